// ambient.fx: the first image of the frame for static meshes and the rigid
// parts of skinned models. The base pass lays down depth (and black); the
// ambient passes then give each textured surface its ambient light, with the
// sky light where a pass asks for it, detail maps and fully bright areas.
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

uniform sampler2D g_Texture;
uniform sampler2D g_Normal;
uniform sampler2D g_Detail;

sampler g_Texture { MinFilter = LINEAR; MagFilter = LINEAR; MipFilter = LINEAR; AddressU = WRAP; AddressV = WRAP; }
sampler g_Normal { MinFilter = LINEAR; MagFilter = LINEAR; MipFilter = LINEAR; AddressU = WRAP; AddressV = WRAP; }
sampler g_Detail { MinFilter = LINEAR; MagFilter = LINEAR; MipFilter = LINEAR; AddressU = WRAP; AddressV = WRAP; }

attribute vec3 inPosition;
attribute vec3 inNormal;
attribute vec2 inTexCoord0;

varying vec2 vTexCoord;
varying vec3 vNormal;

#ifdef VERTEX
vec4 SceneVS() {
    vTexCoord = inTexCoord0;
    vNormal = (vec4(inNormal, 0.0) * g_mWorld).xyz;
    return vec4(inPosition, 1.0) * g_mWorldViewProjection;
}
#endif

#ifdef FRAGMENT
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
    return vec4(colour.rgb * min(light, vec3(1.0)), colour.a);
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
