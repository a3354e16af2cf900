// skinnedmesh.fx: skinned models' first image and depth and their ambient
// colour, the finishing passes (fog, additive glows, stains), their depth for
// the depth of field, the light of point lights and of the hands light, the
// models' shadow volumes and the light-count debug view. A vertex is moved by
// up to four bones of mWorldMatrixArray (the last weight is what the others
// leave).
//
// A part's draw sets its palette (at most 64 bones), a shadow draw the part's
// whole bone set: 256 matrices fill the 16 KB uniform block every device
// offers, and only the matrices a draw sets are sent.

uniform mat4 mWorldMatrixArray[256];
uniform int CurNumBones = 3;
uniform mat4 g_mView;
uniform mat4 g_mViewInv;
uniform mat4 g_mProj;
uniform vec3 g_CameraPosition;

uniform vec4 g_FogColor = vec4(0.0, 0.0, 0.0, 1.0);
uniform float g_FogFar = 1000000.0;
uniform float g_FogNear = 999999.0;
uniform float g_FocalRange = 1.0;
uniform float g_FocalDist = 0.0;
uniform float g_fDebugLights = 0.0;

uniform vec3 g_LightPos;
uniform vec4 g_LightDiffuse = vec4(1.0, 1.0, 1.0, 0.0);
uniform float g_LightRange = 128.0;
uniform float g_LightPower = 3.0;
uniform float g_SpecularPower = 1.05;
uniform float g_SpecularCone = 24.0;
uniform float g_fNormalDensity = 1.0;
uniform float g_fFullyBrightInNormalMask = 0.0;
uniform vec4 g_LightView = vec4(0.0, 0.0, 0.0, 1.0);
uniform float g_fFarClip = 320.0;
uniform vec4 g_AmbientLightDiffuse = vec4(1.0, 1.0, 1.0, 1.0);

uniform sampler2D g_Texture;
uniform sampler2D g_Normal;
uniform samplerCube g_Environmental;

sampler g_Texture { MinFilter = LINEAR; MagFilter = LINEAR; MipFilter = LINEAR; AddressU = WRAP; AddressV = WRAP; }
sampler g_Normal { MinFilter = LINEAR; MagFilter = LINEAR; MipFilter = LINEAR; AddressU = WRAP; AddressV = WRAP; }
sampler g_Environmental { MinFilter = LINEAR; MagFilter = LINEAR; MipFilter = LINEAR; AddressU = CLAMP; AddressV = CLAMP; AddressW = CLAMP; }

attribute vec3 inPosition;
attribute vec4 inBlendWeight;
attribute vec4 inBlendIndices;
attribute vec3 inNormal;
attribute vec2 inTexCoord0;
// A shadow-volume vertex carries its face's other two corners: the next one's
// position, weights and bone indices, then the one after it.
attribute vec3 inTexCoord1;
attribute vec4 inTexCoord2;
attribute vec4 inTexCoord3;
attribute vec3 inTexCoord4;
attribute vec4 inTexCoord5;
attribute vec4 inTexCoord6;

varying vec2 vTexCoord;
varying vec3 vWorldPosition;
varying vec3 vNormal;
varying float vViewDepth;

#ifdef VERTEX
// A point moved by its bones into world space: the first CurNumBones weights
// as given, the next bone takes what they leave.
vec3 BlendPoint(vec3 point, vec4 weights, vec4 indices) {
    float last = 1.0;
    vec3 position = vec3(0.0);
    for (int i = 0; i < 4; ++i) {
        int bone = int(indices[i]);
        float weight = i < CurNumBones ? weights[i] : last;
        if (i < CurNumBones) last -= weight;
        position += (vec4(point, 1.0) * mWorldMatrixArray[bone]).xyz * weight;
        if (i >= CurNumBones) break;
    }
    return position;
}

// The vertex moved by its bones into world space.
void Blend(out vec3 position, out vec3 normal) {
    position = BlendPoint(inPosition, inBlendWeight, inBlendIndices);
    float last = 1.0;
    normal = vec3(0.0);
    for (int i = 0; i < 4; ++i) {
        int bone = int(inBlendIndices[i]);
        float weight = i < CurNumBones ? inBlendWeight[i] : last;
        if (i < CurNumBones) last -= weight;
        normal += (vec4(inNormal, 0.0) * mWorldMatrixArray[bone]).xyz * weight;
        if (i >= CurNumBones) break;
    }
}

vec4 SkinVS() {
    vec3 position, normal;
    Blend(position, normal);
    vTexCoord = inTexCoord0;
    vWorldPosition = position;
    vNormal = normal;
    vec4 clip = vec4(position, 1.0) * g_mView * g_mProj;
    vViewDepth = clip.w;
    return clip;
}

// Shadow volumes of skinned models. The vertex skins its whole face, so the
// face's normal is the posed one: a bent limb casts the shadow of its pose.
// Corners of faces turned away from the light move away from it by
// g_fFarClip, which stretches the edge quads into the volume's sides (see
// light.fx); faces towards the light keep the transform the scene passes gave
// the surface.
vec4 ShadowVolumeVS() {
    vec3 corner = BlendPoint(inPosition, inBlendWeight, inBlendIndices);
    vec3 next = BlendPoint(inTexCoord1, inTexCoord2, inTexCoord3);
    vec3 after = BlendPoint(inTexCoord4, inTexCoord5, inTexCoord6);
    vec3 normal = cross(next - corner, after - next);
    vec3 fromLight = corner - g_LightView.xyz;
    if (dot(normal, fromLight) > 0.0) corner += normalize(fromLight) * g_fFarClip;
    return vec4(corner, 1.0) * g_mView * g_mProj;
}
#endif

#ifdef FRAGMENT
// The first image is black; it lays down the depth the later passes add to.
vec4 BasePS() { return vec4(0.0, 0.0, 0.0, 1.0); }

// Transparent textures keep their holes out of the depth buffer.
vec4 BaseTransparentPS() { return vec4(0.0, 0.0, 0.0, texture(g_Texture, vTexCoord).a); }

vec4 AmbientPS() {
    vec4 colour = texture(g_Texture, vTexCoord);
    return vec4(colour.rgb * g_AmbientLightDiffuse.rgb, colour.a);
}

float FogAmount() {
    float d = length(vWorldPosition - g_CameraPosition);
    return clamp((d - g_FogNear) / max(g_FogFar - g_FogNear, 1.0), 0.0, 1.0);
}

vec4 FogPS() { return vec4(g_FogColor.rgb, FogAmount()); }

vec4 AdditivePS() {
    vec4 colour = texture(g_Texture, vTexCoord);
    return vec4(colour.rgb * colour.a, 1.0);
}

vec4 StainPS() {
    vec4 colour = texture(g_Texture, vTexCoord);
    return vec4(mix(vec3(1.0), colour.rgb, colour.a * (1.0 - FogAmount())), 1.0);
}

vec4 DepthPS() {
    // Red: the blur amount, green: the depth (1 at 16384 units and beyond, as
    // the target's first clear leaves it where nothing is drawn).
    const float depthRange = 16384.0;
    float blur = clamp(abs(vViewDepth - g_FocalDist) * g_FocalRange, 0.0, 1.0);
    return vec4(blur, clamp(vViewDepth / depthRange, 0.0, 1.0), 0.0, 1.0);
}

vec4 ShadowVolumePS() { return vec4(0.0); }

vec4 DebugLightsPS() {
    return vec4(mix(vec3(0.0, 0.4, 0.0), vec3(1.0, 0.0, 0.0), g_fDebugLights), 1.0);
}

// The hands light: one point light near the eye, with an optional highlight
// and environment reflection.
vec4 HandsLightPS() {
    vec3 normal = normalize(vNormal);
    vec3 toLight = g_LightPos - vWorldPosition;
    float distance = length(toLight);
    vec3 direction = toLight / max(distance, 0.001);
    float reach = clamp(1.0 - distance / g_LightRange, 0.0, 1.0);
    vec4 colour = texture(g_Texture, vTexCoord);
    vec3 light = g_LightDiffuse.rgb * max(dot(normal, direction), 0.0) * reach * g_LightPower;
    vec3 lit = colour.rgb * light;
#ifdef SPECULAR
    vec3 toEye = normalize(g_CameraPosition - vWorldPosition);
    float highlight = pow(max(dot(reflect(-direction, normal), toEye), 0.0), g_SpecularCone);
    lit += g_LightDiffuse.rgb * highlight * g_SpecularPower * reach;
#endif
#ifdef ENV
    vec3 toPoint = normalize(vWorldPosition - g_CameraPosition);
    lit += texture(g_Environmental, reflect(toPoint, normal)).rgb * 0.35 * reach;
#endif
    return vec4(lit, 1.0);
}
#endif

technique RenderFog {
    pass p0 {
        vertex = SkinVS;
        fragment = FogPS;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = TRUE;
        SrcBlend = SRCALPHA;
        DestBlend = INVSRCALPHA;
        BlendOp = ADD;
    }
}

technique Additive {
    pass p0 {
        vertex = SkinVS;
        fragment = AdditivePS;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = TRUE;
        SrcBlend = ONE;
        DestBlend = ONE;
        BlendOp = ADD;
    }
}

technique Stain {
    pass p0 {
        vertex = SkinVS;
        fragment = StainPS;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = TRUE;
        SrcBlend = ZERO;
        DestBlend = SRCCOLOR;
        BlendOp = ADD;
    }
}

technique RenderDepth {
    pass p0 {
        vertex = SkinVS;
        fragment = DepthPS;
        ZEnable = TRUE;
        ZWriteEnable = TRUE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = FALSE;
    }
}

technique DebugLights {
    pass p0 {
        vertex = SkinVS;
        fragment = DebugLightsPS;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = FALSE;
    }
}

// A point light added where the stencil is 0 (outside the light's shadow
// volumes; the hands light finds the stencil cleared).
technique tech {
    pass p0 {
        vertex = SkinVS;
        fragment = HandsLightPS;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = TRUE;
        SrcBlend = ONE;
        DestBlend = ONE;
        BlendOp = ADD;
        StencilEnable = TRUE;
        TwoSidedStencilMode = FALSE;
        StencilFunc = EQUAL;
        StencilRef = 0;
        StencilMask = 255;
        StencilWriteMask = 0;
        StencilFail = KEEP;
        StencilZFail = KEEP;
        StencilPass = KEEP;
    }
}
technique techSpec : SPECULAR;
technique techEnv : ENV;
// Far away: no highlight, no reflection.
technique techSimple : SIMPLE;

// Shadow volumes, counted as light.fx counts them: depth-fail, and depth-pass
// for the "W" variants.
technique RenderShadowVolume2Sided {
    pass p0 {
        vertex = ShadowVolumeVS;
        fragment = ShadowVolumePS;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        ZFunc = LESS;
        ColorWriteEnable = 0;
        AlphaBlendEnable = FALSE;
        CullMode = NONE;
        StencilEnable = TRUE;
        TwoSidedStencilMode = TRUE;
        StencilRef = 1;
        StencilMask = 255;
        StencilWriteMask = 255;
        StencilFunc = ALWAYS;
        StencilFail = KEEP;
        StencilZFail = DECR;
        StencilPass = KEEP;
        CcwStencilFunc = ALWAYS;
        CcwStencilFail = KEEP;
        CcwStencilZFail = INCR;
        CcwStencilPass = KEEP;
    }
}
technique RenderShadowVolume2SidedW {
    pass p0 {
        vertex = ShadowVolumeVS;
        fragment = ShadowVolumePS;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        ZFunc = LESS;
        ColorWriteEnable = 0;
        AlphaBlendEnable = FALSE;
        CullMode = NONE;
        StencilEnable = TRUE;
        TwoSidedStencilMode = TRUE;
        StencilRef = 1;
        StencilMask = 255;
        StencilWriteMask = 255;
        StencilFunc = ALWAYS;
        StencilFail = KEEP;
        StencilZFail = KEEP;
        StencilPass = INCR;
        CcwStencilFunc = ALWAYS;
        CcwStencilFail = KEEP;
        CcwStencilZFail = KEEP;
        CcwStencilPass = DECR;
    }
}

// The first image and depth of skinned models and their ambient colour over
// it, as the static models have theirs (ambient.fx).
technique RenderBase {
    pass p0 {
        vertex = SkinVS;
        fragment = BasePS;
        ZEnable = TRUE;
        ZWriteEnable = TRUE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
    }
}

technique RenderBaseT {
    pass p0 {
        vertex = SkinVS;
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

// The ambient colour added over the base pass's depth.
technique RenderAmbient {
    pass p0 {
        vertex = SkinVS;
        fragment = AmbientPS;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
    }
}

technique RenderAmbientT {
    pass p0 {
        vertex = SkinVS;
        fragment = AmbientPS;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = TRUE;
        AlphaRef = 128;
        AlphaFunc = GREATEREQUAL;
    }
}
