// ambient.fx: the first image of the frame for static meshes and the rigid
// parts of skinned models, and the passes that finish it. The base pass lays
// down depth (and black); the ambient passes then give each textured surface
// its ambient light, with the sky light where a pass asks for it, detail maps,
// fully bright areas, environment reflections and add-water ripples. Water,
// fog, additive glows and stains come later in the frame; the depth pass feeds
// the depth of field and the debug view shows how many lights reach an object.
// Vertices are the 64-byte mesh vertex: position, normal, tangent, binormal,
// two texture coordinate sets.

uniform mat4 g_mWorldViewProjection;
uniform mat4 g_mWorld;
uniform mat4 g_mWorldView;
uniform mat4 g_mView;
uniform mat4 g_mViewInv;
uniform mat4 g_mProj;
uniform vec3 g_CameraPosition;

uniform vec4 g_AmbientLightDiffuse = vec4(1.0, 1.0, 1.0, 1.0);
uniform vec4 g_SkyLightDir = vec4(0.0, -1.0, 0.0, 1.0);
uniform vec4 g_SkyLightDiffuse = vec4(1.0, 1.0, 1.0, 1.0);
uniform bool g_UseSkyLight = false;
uniform float g_fDebugLights = 0.0;
uniform float g_fDetailDensity = 1.0;
uniform float g_fNormalDensity = 1.0;
uniform float g_fFullyBrightInNormalMask = 0.0;

// Add-water ripples (the pass moves them with the level time).
uniform float g_SinF = 0.0;
uniform float g_LevelTime = 0.0;
uniform float g_AddWaterParam = 1.0;
uniform float g_fAddWaterDensity = 1.0;

// Fog of the object's fog index: none until a pass sets it.
uniform vec4 g_FogColor = vec4(0.0, 0.0, 0.0, 1.0);
uniform float g_FogFar = 1000000.0;
uniform float g_FogNear = 999999.0;

// Water.
uniform vec4 g_WaterColor = vec4(1.0, 1.0, 1.0, 0.0);
uniform float g_WaterHeight = 16.0;
uniform float g_FalaX = 0.0;
uniform float g_FalaZ = 0.5;
uniform float g_WaterFogFar = 20000.0;
uniform float g_WaterFogNear = 0.0;
uniform float g_WaterTransparent = 1.0;

// Depth of field: 1 / focal range and the focal distance.
uniform float g_FocalRange = 1.0;
uniform float g_FocalDist = 0.0;

uniform sampler2D g_Texture;
uniform sampler2D g_Normal;
uniform sampler2D g_Detail;
uniform sampler2D g_AddWaterNormal;
uniform samplerCube g_Environmental;

sampler g_Texture { MinFilter = LINEAR; MagFilter = LINEAR; MipFilter = LINEAR; AddressU = WRAP; AddressV = WRAP; }
sampler g_Normal { MinFilter = LINEAR; MagFilter = LINEAR; MipFilter = LINEAR; AddressU = WRAP; AddressV = WRAP; }
sampler g_Detail { MinFilter = LINEAR; MagFilter = LINEAR; MipFilter = LINEAR; AddressU = WRAP; AddressV = WRAP; }
sampler g_AddWaterNormal { MinFilter = LINEAR; MagFilter = LINEAR; MipFilter = LINEAR; AddressU = WRAP; AddressV = WRAP; }
sampler g_Environmental { MinFilter = LINEAR; MagFilter = LINEAR; MipFilter = LINEAR; AddressU = CLAMP; AddressV = CLAMP; AddressW = CLAMP; }

attribute vec3 inPosition;
attribute vec3 inNormal;
attribute vec2 inTexCoord0;

varying vec2 vTexCoord;
varying vec3 vNormal;
varying vec3 vWorldPosition;
varying float vViewDepth;

#ifdef VERTEX
vec4 SceneVS() {
    vTexCoord = inTexCoord0;
    vNormal = (vec4(inNormal, 0.0) * g_mWorld).xyz;
    vWorldPosition = (vec4(inPosition, 1.0) * g_mWorld).xyz;
    vec4 position = vec4(inPosition, 1.0) * g_mWorldViewProjection;
    vViewDepth = position.w;
    return position;
}

// The depth pass has only the whole transform.
vec4 DepthVS() {
    vTexCoord = inTexCoord0;
    vec4 position = vec4(inPosition, 1.0) * g_mWorldViewProjection;
    vViewDepth = position.w;
    return position;
}
#endif

#ifdef FRAGMENT
// How far into the fog a point lies: 0 before the near distance, 1 at the far.
float FogAmount(float nearDistance, float farDistance) {
    float d = length(vWorldPosition - g_CameraPosition);
    return clamp((d - nearDistance) / max(farDistance - nearDistance, 1.0), 0.0, 1.0);
}

// Depth only: the later passes shade each pixel.
vec4 BasePS() {
    return vec4(0.0, 0.0, 0.0, 1.0);
}

// Transparent textures keep their holes out of the depth buffer.
vec4 BaseTransparentPS() {
    return vec4(0.0, 0.0, 0.0, texture(g_Texture, vTexCoord).a);
}

vec4 AmbientPS() {
    vec4 colour = texture(g_Texture, vTexCoord);
#ifdef DETAIL
    colour.rgb *= texture(g_Detail, vTexCoord * g_fDetailDensity).rgb * 2.0;
#endif
    vec3 light = g_AmbientLightDiffuse.rgb;
    if (g_UseSkyLight) {
        float facing = max(dot(normalize(vNormal), -normalize(g_SkyLightDir.xyz)), 0.0);
        light += g_SkyLightDiffuse.rgb * facing;
    }
#ifdef FULLYBRIGHT
    // The normal map's alpha marks the parts that glow whatever the light.
    float bright = texture(g_Normal, vTexCoord * g_fNormalDensity).a * g_fFullyBrightInNormalMask;
    light = mix(light, vec3(1.0), bright);
#endif
    vec3 lit = colour.rgb * min(light, vec3(1.0));
#ifdef ENVIRONMENTAL
    vec3 normal = normalize(vNormal);
#ifdef ADDWATER
    // Two reads of the ripple map, drifting with the level time, bend the
    // surface a little.
    vec2 uv = vTexCoord * g_fAddWaterDensity;
    vec2 ripple = texture(g_AddWaterNormal, uv + vec2(g_SinF, g_LevelTime)).xy
                + texture(g_AddWaterNormal, uv * 0.7 - vec2(g_LevelTime, g_SinF)).xy - 1.0;
    normal = normalize(normal + vec3(ripple.x, 0.0, ripple.y) * 0.3 * g_AddWaterParam);
#endif
    // The normal map's alpha (1 without a normal map) says how much the
    // surface mirrors its surroundings.
    vec3 toPoint = normalize(vWorldPosition - g_CameraPosition);
    vec3 mirrored = texture(g_Environmental, reflect(toPoint, normal)).rgb;
    float reflectivity = 0.35 * texture(g_Normal, vTexCoord * g_fNormalDensity).a;
    lit += mirrored * reflectivity * min(light, vec3(1.0));
#endif
    return vec4(lit, colour.a);
}

// Depth-of-field blur amount: how far the point lies from the focus.
vec4 DepthPS() {
    // Red: the blur amount, green: the depth (1 at 16384 units and beyond, as
    // the target's first clear leaves it where nothing is drawn).
    const float depthRange = 16384.0;
    float blur = clamp(abs(vViewDepth - g_FocalDist) * g_FocalRange, 0.0, 1.0);
    return vec4(blur, clamp(vViewDepth / depthRange, 0.0, 1.0), 0.0, 1.0);
}

// Water: the water colour under two drifting normal-map reads, mirroring the
// surroundings more at grazing angles, a highlight from the sky light, and its
// own fog towards the far distance.
vec4 WaterPS() {
    float density = g_fNormalDensity;
    vec2 uv = vTexCoord * density;
    vec2 wave = texture(g_Normal, uv + vec2(g_FalaX, g_FalaZ)).xy
              + texture(g_Normal, uv * 0.73 - vec2(g_FalaZ, g_FalaX)).xy - 1.0;
    float swell = 0.25 + 0.05 * g_SinF;
    vec3 normal = normalize(vec3(0.0, 1.0, 0.0) + vec3(wave.x, 0.0, wave.y) * swell);
    vec3 toPoint = normalize(vWorldPosition - g_CameraPosition);
    float grazing = pow(1.0 - max(dot(-toPoint, normal), 0.0), 3.0);
    vec3 base = texture(g_Texture, uv + vec2(g_FalaX, g_FalaZ)).rgb * g_WaterColor.rgb * g_AmbientLightDiffuse.rgb;
    vec3 mirrored = texture(g_Environmental, reflect(toPoint, normal)).rgb;
    vec3 colour = mix(base, mirrored, 0.2 + 0.5 * grazing);
    float highlight = pow(max(dot(reflect(toPoint, normal), normalize(g_SkyLightDir.xyz)), 0.0), 64.0);
    colour += g_SkyLightDiffuse.rgb * highlight;
    float fog = FogAmount(g_WaterFogNear, g_WaterFogFar);
    colour = mix(colour, g_FogColor.rgb, fog);
    float alpha = clamp(mix(g_WaterTransparent, 1.0, max(grazing, fog)), 0.0, 1.0);
    return vec4(colour, alpha);
}

// Fog: the fog colour blended over the lit surface by distance.
vec4 FogPS() {
    return vec4(g_FogColor.rgb, FogAmount(g_FogNear, g_FogFar));
}

// Fog over transparent textures: their holes stay clear.
vec4 FogTransparentPS() {
    if (texture(g_Texture, vTexCoord).a < 0.5) discard;
    return vec4(g_FogColor.rgb, FogAmount(g_FogNear, g_FogFar));
}

// Glows are added on top of what is there.
vec4 AdditivePS() {
    vec4 colour = texture(g_Texture, vTexCoord);
    return vec4(colour.rgb * colour.a, 1.0);
}

// Stains darken what lies below them (multiplied in), fading out in their
// object's fog.
vec4 StainPS() {
    vec4 colour = texture(g_Texture, vTexCoord);
    float strength = colour.a * (1.0 - FogAmount(g_FogNear, g_FogFar));
    return vec4(mix(vec3(1.0), colour.rgb, strength), 1.0);
}

// How many lights reach an object: green for few, red for many.
vec4 DebugLightsPS() {
    return vec4(mix(vec3(0.0, 0.4, 0.0), vec3(1.0, 0.0, 0.0), g_fDebugLights), 1.0);
}
#endif

technique RenderSceneBase {
    pass p0 {
        vertex = SceneVS;
        fragment = BasePS;
        ZEnable = TRUE;
        ZWriteEnable = TRUE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
    }
}

technique RenderSceneBaseT {
    pass p0 {
        vertex = SceneVS;
        fragment = BaseTransparentPS;
        ZEnable = TRUE;
        ZWriteEnable = TRUE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = TRUE;
        AlphaRef = 128;
        AlphaFunc = GREATEREQUAL;
    }
}

// Opaque surfaces over the base pass's depth.
technique RenderSceneAmbient {
    pass p0 {
        vertex = SceneVS;
        fragment = AmbientPS;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
    }
}
technique RenderSceneAmbientDetail : DETAIL;
technique RenderSceneAmbientFullyBright : FULLYBRIGHT;
technique RenderSceneAmbientDetailFullyBright : DETAIL FULLYBRIGHT;
technique RenderSceneAmbientEnvironmental : ENVIRONMENTAL;
technique RenderSceneAmbientEnvironmentalDetail : ENVIRONMENTAL DETAIL;
technique RenderSceneAmbientEnvironmentalWater : ENVIRONMENTAL ADDWATER;
technique RenderSceneAmbientEnvironmentalDetailWater : ENVIRONMENTAL ADDWATER DETAIL;

// Transparent textures: holes by the alpha test, depth written.
technique RenderSceneAmbientT {
    pass p0 {
        vertex = SceneVS;
        fragment = AmbientPS;
        ZEnable = TRUE;
        ZWriteEnable = TRUE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = TRUE;
        AlphaRef = 128;
        AlphaFunc = GREATEREQUAL;
    }
}
technique RenderSceneAmbientDetailT : DETAIL;
technique RenderSceneAmbientFullyBrightT : FULLYBRIGHT;
technique RenderSceneAmbientDetailFullyBrightT : DETAIL FULLYBRIGHT;
technique RenderSceneAmbientEnvironmentalT : ENVIRONMENTAL;
technique RenderSceneAmbientEnvironmentalDetailT : ENVIRONMENTAL DETAIL;
technique RenderSceneAmbientEnvironmentalWaterT : ENVIRONMENTAL ADDWATER;
technique RenderSceneAmbientEnvironmentalDetailWaterT : ENVIRONMENTAL ADDWATER DETAIL;

// Translucent textures: blended over what is behind them, depth kept.
technique RenderSceneAmbientT0 {
    pass p0 {
        vertex = SceneVS;
        fragment = AmbientPS;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = TRUE;
        SrcBlend = SRCALPHA;
        DestBlend = INVSRCALPHA;
        BlendOp = ADD;
        AlphaTestEnable = FALSE;
    }
}
technique RenderSceneAmbientDetailT0 : DETAIL;
technique RenderSceneAmbientFullyBrightT0 : FULLYBRIGHT;
technique RenderSceneAmbientDetailFullyBrightT0 : DETAIL FULLYBRIGHT;
technique RenderSceneAmbientEnvironmentalT0 : ENVIRONMENTAL;
technique RenderSceneAmbientEnvironmentalDetailT0 : ENVIRONMENTAL DETAIL;
technique RenderSceneAmbientEnvironmentalWaterT0 : ENVIRONMENTAL ADDWATER;
technique RenderSceneAmbientEnvironmentalDetailWaterT0 : ENVIRONMENTAL ADDWATER DETAIL;

// Water is not in the base pass's depth: it writes its own and blends over
// the bottom by its transparency.
technique RenderSceneAmbientWater {
    pass p0 {
        vertex = SceneVS;
        fragment = WaterPS;
        ZEnable = TRUE;
        ZWriteEnable = TRUE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = TRUE;
        SrcBlend = SRCALPHA;
        DestBlend = INVSRCALPHA;
        BlendOp = ADD;
        AlphaTestEnable = FALSE;
        CullMode = NONE;
    }
}

// Depth of field: the blur amount into the post-processing's depth target.
technique SceneDepth {
    pass p0 {
        vertex = DepthVS;
        fragment = DepthPS;
        ZEnable = TRUE;
        ZWriteEnable = TRUE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
    }
}

technique RenderFog {
    pass p0 {
        vertex = SceneVS;
        fragment = FogPS;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = TRUE;
        SrcBlend = SRCALPHA;
        DestBlend = INVSRCALPHA;
        BlendOp = ADD;
        AlphaTestEnable = FALSE;
    }
}

technique RenderFogT {
    pass p0 {
        vertex = SceneVS;
        fragment = FogTransparentPS;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = TRUE;
        SrcBlend = SRCALPHA;
        DestBlend = INVSRCALPHA;
        BlendOp = ADD;
        AlphaTestEnable = FALSE;
    }
}

technique Additive {
    pass p0 {
        vertex = SceneVS;
        fragment = AdditivePS;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = TRUE;
        SrcBlend = ONE;
        DestBlend = ONE;
        BlendOp = ADD;
        AlphaTestEnable = FALSE;
    }
}

technique Stain {
    pass p0 {
        vertex = SceneVS;
        fragment = StainPS;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = TRUE;
        SrcBlend = ZERO;
        DestBlend = SRCCOLOR;
        BlendOp = ADD;
        AlphaTestEnable = FALSE;
    }
}

technique DebugLights {
    pass p0 {
        vertex = SceneVS;
        fragment = DebugLightsPS;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
    }
}
