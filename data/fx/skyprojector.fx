// skyprojector.fx: the sun's shadow map and the sun's light.
//
// "RenderShadow" draws the static world seen from the sun into the map, a
// one-channel float target cleared to 0. It stores 1 - depth (the projection
// is orthographic, so depth runs evenly from the sun's near plane to its far
// one): 0 stays where nothing stands in front of the sun, and the nearest
// surface keeps the largest value.
//
// The lit techniques add the sun's light over the ambient image: the texture's
// colour times the sun's colour and power times the normal map's facing to the
// sun, where the map has nothing nearer the sun (within SHADOW_EPSILON) and the
// stencil is 0 (the sky volumes drawn before leave it non-zero in their
// shadow). "tech" and "techT" (holes of transparent textures get no light)
// light static meshes and rigid parts (64-byte mesh vertices, with their
// normal maps); the "RenderSkinMesh" ones and "techSimple" light the
// bone-weighted parts of skinned models (no tangent frame: their own normals).
//
// The lit techniques work in the camera's view space: g_vLightDir is the
// direction the sunlight travels in it, and g_mViewToLightProj takes a view
// position to the sun's projection.

uniform mat4 g_mWorld;
uniform mat4 g_mWorldView;
uniform mat4 g_mWorldViewProjection;
uniform mat4 g_mView;
uniform mat4 g_mProj;
uniform mat4 g_mViewToLightProj;
uniform mat4 mWorldMatrixArray[256];
uniform int CurNumBones = 3;

uniform vec4 g_vLightPos;
uniform vec4 g_vLightDir = vec4(0.0, -1.0, 0.0, 0.0);
uniform vec4 g_LightPos;
uniform vec4 g_LightDiffuse = vec4(1.0, 1.0, 1.0, 1.0);
uniform float g_LightPower = 1.0;
uniform vec4 g_CameraPosition;
uniform float SMAP_SIZE = 2048.0;
uniform float SMAP_SIZE1 = 0.00048828125;
uniform float SHADOW_EPSILON = 0.0037;

uniform float g_SpecularPower = 1.05;
uniform float g_SpecularCone = 24.0;
uniform float g_fNormalDensity = 1.0;
uniform float g_fDetailDensity = 16.0;

uniform sampler2D g_Texture;
uniform sampler2D g_Normal;
uniform sampler2D g_Detail;
uniform sampler2D g_txShadow;

sampler g_Texture { MinFilter = LINEAR; MagFilter = LINEAR; MipFilter = LINEAR; AddressU = WRAP; AddressV = WRAP; }
sampler g_Normal { MinFilter = LINEAR; MagFilter = LINEAR; MipFilter = LINEAR; AddressU = WRAP; AddressV = WRAP; }
sampler g_Detail { MinFilter = LINEAR; MagFilter = LINEAR; MipFilter = LINEAR; AddressU = WRAP; AddressV = WRAP; }
sampler g_txShadow { MinFilter = POINT; MagFilter = POINT; MipFilter = NONE; AddressU = CLAMP; AddressV = CLAMP; }

attribute vec3 inPosition;
attribute vec4 inBlendWeight;
attribute vec4 inBlendIndices;
attribute vec3 inNormal;
attribute vec3 inTangent;
attribute vec3 inBinormal;
attribute vec2 inTexCoord0;

varying vec2 vTexCoord;
varying vec3 vViewPosition;
varying vec3 vNormal;
varying vec3 vTangent;
varying vec3 vBinormal;
varying float vMapDepth;

#ifdef VERTEX
vec4 ShadowMapVS() {
    vec4 clip = vec4(inPosition, 1.0) * g_mWorldView * g_mProj;
    vMapDepth = clip.z / clip.w;
    return clip;
}

// Static meshes and rigid parts: the full transform the ambient pass used, so
// the light lands exactly on the depth it laid down.
vec4 SunVS() {
    vTexCoord = inTexCoord0;
    vViewPosition = (vec4(inPosition, 1.0) * g_mWorldView).xyz;
    vNormal = (vec4(inNormal, 0.0) * g_mWorldView).xyz;
    vTangent = (vec4(inTangent, 0.0) * g_mWorldView).xyz;
    vBinormal = (vec4(inBinormal, 0.0) * g_mWorldView).xyz;
    return vec4(inPosition, 1.0) * g_mWorldViewProjection;
}

// Bone-weighted parts, blended as the skinned passes blend them: the first
// CurNumBones weights as given, the next bone takes what they leave.
vec4 SkinSunVS() {
    float last = 1.0;
    vec3 position = vec3(0.0);
    vec3 normal = vec3(0.0);
    for (int i = 0; i < 4; ++i) {
        int bone = int(inBlendIndices[i]);
        float weight = i < CurNumBones ? inBlendWeight[i] : last;
        if (i < CurNumBones) last -= weight;
        position += (vec4(inPosition, 1.0) * mWorldMatrixArray[bone]).xyz * weight;
        normal += (vec4(inNormal, 0.0) * mWorldMatrixArray[bone]).xyz * weight;
        if (i >= CurNumBones) break;
    }
    vTexCoord = inTexCoord0;
    vViewPosition = (vec4(position, 1.0) * g_mView).xyz;
    vNormal = (vec4(normal, 0.0) * g_mView).xyz;
    vTangent = vec3(0.0);
    vBinormal = vec3(0.0);
    return vec4(position, 1.0) * g_mView * g_mProj;
}
#endif

#ifdef FRAGMENT
vec4 ShadowMapPS() { return vec4(1.0 - vMapDepth, 0.0, 0.0, 1.0); }

// The surface normal from the normal map (tangent space); without a tangent
// frame the surface's own normal stands.
vec3 SurfaceNormal(vec4 normalTexel) {
    vec3 n = normalize(vNormal);
    if (dot(vTangent, vTangent) < 1e-8 || dot(vBinormal, vBinormal) < 1e-8) return n;
    vec3 t = normalTexel.xyz * 2.0 - 1.0;
    return normalize(normalize(vTangent) * t.x + normalize(vBinormal) * t.y + n * t.z);
}

// How much of the sun reaches the point: the share of four neighbouring map
// texels with nothing nearer the sun. Outside the map nothing is known to
// stand in front.
float SunVisible() {
    vec4 light = vec4(vViewPosition, 1.0) * g_mViewToLightProj;
    vec3 p = light.xyz / light.w;
    vec2 uv = vec2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5);
    if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0 || p.z > 1.0) return 1.0;
    float depth = 1.0 - p.z;
    vec2 corner = uv - vec2(0.5 * SMAP_SIZE1);
    float visible = 0.0;
    for (int i = 0; i < 4; ++i) {
        vec2 offset = vec2(float(i & 1), float(i >> 1)) * SMAP_SIZE1;
        float nearest = texture(g_txShadow, corner + offset).r;
        visible += nearest > depth + SHADOW_EPSILON ? 0.0 : 1.0;
    }
    return visible * 0.25;
}

vec3 SunLight(vec3 colour, vec4 normalTexel, vec3 normal) {
    vec3 toSun = -normalize(g_vLightDir.xyz);
    float facing = max(dot(normal, toSun), 0.0);
    float visible = SunVisible();
    vec3 lit = colour * g_LightDiffuse.rgb * g_LightPower * facing;
#ifdef SPECULAR
    vec3 toEye = normalize(-vViewPosition);
    float highlight = pow(max(dot(reflect(-toSun, normal), toEye), 0.0), g_SpecularCone);
    lit += g_LightDiffuse.rgb * highlight * g_SpecularPower * normalTexel.a * step(0.0, dot(normal, toSun));
#endif
    return lit * visible;
}

vec4 SunPS() {
    vec4 colour = texture(g_Texture, vTexCoord);
#ifdef DETAIL
    colour.rgb *= texture(g_Detail, vTexCoord * g_fDetailDensity).rgb * 2.0;
#endif
    vec4 normalTexel = texture(g_Normal, vTexCoord * g_fNormalDensity);
    return vec4(SunLight(colour.rgb, normalTexel, SurfaceNormal(normalTexel)), colour.a);
}

// Far away: the surface's own normal, no highlight.
vec4 SunSimplePS() {
    vec4 colour = texture(g_Texture, vTexCoord);
    vec3 toSun = -normalize(g_vLightDir.xyz);
    float facing = max(dot(normalize(vNormal), toSun), 0.0);
    return vec4(colour.rgb * g_LightDiffuse.rgb * g_LightPower * facing * SunVisible(), colour.a);
}
#endif

// The map: depth only matters, both sides of every face.
technique RenderShadow {
    pass p0 {
        vertex = ShadowMapVS;
        fragment = ShadowMapPS;
        ZEnable = TRUE;
        ZWriteEnable = TRUE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
        StencilEnable = FALSE;
        CullMode = NONE;
    }
}

// Opaque surfaces: added over the ambient image where the stencil is 0.
technique tech {
    pass p0 {
        vertex = SunVS;
        fragment = SunPS;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = TRUE;
        SrcBlend = ONE;
        DestBlend = ONE;
        BlendOp = ADD;
        AlphaTestEnable = FALSE;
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
technique techDet : DETAIL;
technique techSpec : SPECULAR;
technique techSpecDet : SPECULAR DETAIL;

// Transparent textures: their holes get no light.
technique techT {
    pass p0 {
        vertex = SunVS;
        fragment = SunPS;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = TRUE;
        SrcBlend = ONE;
        DestBlend = ONE;
        BlendOp = ADD;
        AlphaTestEnable = TRUE;
        AlphaRef = 128;
        AlphaFunc = GREATEREQUAL;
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
technique techSpecT : SPECULAR;

// Bone-weighted parts of skinned models.
technique RenderSkinMesh {
    pass p0 {
        vertex = SkinSunVS;
        fragment = SunPS;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = TRUE;
        SrcBlend = ONE;
        DestBlend = ONE;
        BlendOp = ADD;
        AlphaTestEnable = FALSE;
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
technique RenderSkinMeshSpecular : SPECULAR;

technique RenderSkinMeshT {
    pass p0 {
        vertex = SkinSunVS;
        fragment = SunPS;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = TRUE;
        SrcBlend = ONE;
        DestBlend = ONE;
        BlendOp = ADD;
        AlphaTestEnable = TRUE;
        AlphaRef = 128;
        AlphaFunc = GREATEREQUAL;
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
technique RenderSkinMeshSpecularT : SPECULAR;

technique techSimple {
    pass p0 {
        vertex = SkinSunVS;
        fragment = SunSimplePS;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = TRUE;
        SrcBlend = ONE;
        DestBlend = ONE;
        BlendOp = ADD;
        AlphaTestEnable = FALSE;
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
