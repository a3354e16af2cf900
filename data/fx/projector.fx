// projector.fx: a projector's shadow map and its light.
//
// The shadow map is drawn from the projector: "RenderShadow" for static
// meshes, "RenderSkinMeshShadow" for skinned models. It is an R32F target
// cleared to 0, and every surface stores the reciprocal of its depth along
// the projector's axis, so 0 means nothing in front and a larger value a
// surface nearer to the projector. The reciprocal keeps the precision near
// the projector, where shadows are seen, and it is taken from the depth
// itself: 1 - z/w would be the small difference of two values near 1, which
// the rasteriser's interpolation over large triangles spoils.
//
// The light passes add the projector's light over the frame: the projected
// texture g_txLight thrown along g_mViewToLightProj (camera space to the
// projector's clip space), only inside the cone (g_fCosTheta, the cosine of
// half the cone angle), fading out over g_LightRange, times g_LightPower and
// g_LightDiffuse, and only where the shadow map says nothing lies nearer to
// the projector than the surface (within SHADOW_EPSILON). The "tech" family
// lights static meshes per pixel with their normal maps, the
// "RenderSkinMeshScene" family skinned models; the techniques ending in "3"
// soften the shadow's edge by nine samples of the map, SMAP_SIZE texels wide.
// The light passes compute in camera space: g_vLightPos and g_vLightDir are
// the projector's position and direction there.

uniform mat4 g_mWorld;
uniform mat4 g_mWorldView;
uniform mat4 g_mWorldViewProjection;
uniform mat4 g_mView;
uniform mat4 g_mProj;
uniform mat4 g_mViewToLightProj;
uniform mat4 mWorldMatrixArray[256];
uniform int CurNumBones = 3;
uniform vec3 g_CameraPosition;

uniform vec4 g_vLightDir = vec4(0.0, 0.0, 1.0, 0.0);
uniform vec4 g_vLightPos = vec4(0.0, 0.0, 0.0, 1.0);
uniform vec4 g_LightPos;
uniform vec4 g_LightDiffuse = vec4(1.0, 1.0, 1.0, 0.0);
uniform float g_LightRange = 320.0;
uniform float g_LightPower = 2.0;
uniform float g_fCosTheta = 0.7071;
uniform float SHADOW_EPSILON = 0.00007;
uniform float SMAP_SIZE = 256.0;
uniform float g_fNormalDensity = 1.0;
uniform float g_SpecularPower = 1.05;
uniform float g_SpecularCone = 24.0;

uniform sampler2D g_Texture;
uniform sampler2D g_Normal;
uniform sampler2D g_txLight;
uniform sampler2D g_txShadow;

sampler g_Texture { MinFilter = LINEAR; MagFilter = LINEAR; MipFilter = LINEAR; AddressU = WRAP; AddressV = WRAP; }
sampler g_Normal { MinFilter = LINEAR; MagFilter = LINEAR; MipFilter = LINEAR; AddressU = WRAP; AddressV = WRAP; }
sampler g_txLight { MinFilter = LINEAR; MagFilter = LINEAR; MipFilter = LINEAR; AddressU = CLAMP; AddressV = CLAMP; }
sampler g_txShadow { MinFilter = POINT; MagFilter = POINT; MipFilter = NONE; AddressU = CLAMP; AddressV = CLAMP; }

attribute vec3 inPosition;
attribute vec3 inNormal;
attribute vec3 inTangent;
attribute vec3 inBinormal;
attribute vec2 inTexCoord0;
attribute vec4 inBlendWeight;
attribute vec4 inBlendIndices;

varying vec2 vTexCoord;
varying vec3 vViewPosition;
varying vec3 vNormal;
varying vec3 vTangent;
varying vec3 vBinormal;
varying vec4 vLightClip;
varying float vDepth;

#ifdef VERTEX
// A point or direction (w = 0) moved by its bones into world space: the
// first CurNumBones weights as given, the next bone takes what they leave.
vec3 Blend(vec4 point) {
    float last = 1.0;
    vec3 result = vec3(0.0);
    for (int i = 0; i < 4; ++i) {
        int bone = int(inBlendIndices[i]);
        float weight = i < CurNumBones ? inBlendWeight[i] : last;
        if (i < CurNumBones) last -= weight;
        result += (point * mWorldMatrixArray[bone]).xyz * weight;
        if (i >= CurNumBones) break;
    }
    return result;
}

vec4 ShadowVS() {
    vec4 clip = vec4(inPosition, 1.0) * g_mWorldView * g_mProj;
    vDepth = clip.w;
    return clip;
}

vec4 SkinShadowVS() {
    vec4 clip = vec4(Blend(vec4(inPosition, 1.0)), 1.0) * g_mView * g_mProj;
    vDepth = clip.w;
    return clip;
}

// The light lands exactly on the depth the scene's first pass laid down: the
// position goes through the same matrix as there.
vec4 SceneVS() {
    vec4 view = vec4(inPosition, 1.0) * g_mWorldView;
    vViewPosition = view.xyz;
    vNormal = (vec4(inNormal, 0.0) * g_mWorldView).xyz;
    vTangent = (vec4(inTangent, 0.0) * g_mWorldView).xyz;
    vBinormal = (vec4(inBinormal, 0.0) * g_mWorldView).xyz;
    vTexCoord = inTexCoord0;
    vLightClip = view * g_mViewToLightProj;
    return vec4(inPosition, 1.0) * g_mWorldViewProjection;
}

// Skinned vertices have no tangent frame: their own normal lights them. The
// position goes through the camera as in the models' first pass.
vec4 SkinSceneVS() {
    vec4 view = vec4(Blend(vec4(inPosition, 1.0)), 1.0) * g_mView;
    vViewPosition = view.xyz;
    vNormal = (vec4(Blend(vec4(inNormal, 0.0)), 0.0) * g_mView).xyz;
    vTangent = vec3(0.0);
    vBinormal = vec3(0.0);
    vTexCoord = inTexCoord0;
    vLightClip = view * g_mViewToLightProj;
    return view * g_mProj;
}
#endif

#ifdef FRAGMENT
// Nearness: the reciprocal of the depth along the projector's axis (at least
// its near plane, 1).
float Nearness(float depth) { return 1.0 / max(depth, 1.0); }

// What the map stores: the nearness, pushed back by its change across one map
// texel, so that a surface is not shadowed by its own samples falling between
// the map's texels.
vec4 ShadowPS() {
    float nearness = Nearness(vDepth);
    float slope = max(abs(dFdx(nearness)), abs(dFdy(nearness)));
    return vec4(max(nearness - 2.0 * slope, 0.0), 0.0, 0.0, 1.0);
}

// The surface normal from the normal map (tangent space); without a tangent
// frame the surface's own normal stands.
vec3 SurfaceNormal(vec4 normalTexel) {
    vec3 n = normalize(vNormal);
    if (dot(vTangent, vTangent) < 1e-8 || dot(vBinormal, vBinormal) < 1e-8) return n;
    vec3 t = normalTexel.xyz * 2.0 - 1.0;
    return normalize(normalize(vTangent) * t.x + normalize(vBinormal) * t.y + n * t.z);
}

// 1 where nothing lies between the projector and the surface, 0 in shadow.
float Unshadowed(vec2 uv, float nearness) {
#ifdef SOFT
    float lit = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            lit += texture(g_txShadow, uv + vec2(x, y) / SMAP_SIZE).r <= nearness + SHADOW_EPSILON ? 1.0 : 0.0;
    return lit / 9.0;
#else
    return texture(g_txShadow, uv).r <= nearness + SHADOW_EPSILON ? 1.0 : 0.0;
#endif
}

vec4 ScenePS() {
    // Behind the projector nothing is lit.
    float inFront = vLightClip.w > 0.0 ? 1.0 : 0.0;
    vec3 ndc = vLightClip.xyz / max(vLightClip.w, 0.0001);
    vec2 uv = vec2(ndc.x * 0.5 + 0.5, 0.5 - ndc.y * 0.5);
    vec3 toLight = g_vLightPos.xyz - vViewPosition;
    float distance = length(toLight);
    vec3 direction = toLight / max(distance, 0.001);
    float inCone = smoothstep(g_fCosTheta, g_fCosTheta + 0.01, dot(-direction, normalize(g_vLightDir.xyz)));
    // Most of the light carries over the near part of the range and fades to
    // nothing at its end: a ceiling spot's circle on the floor stands out.
    float along = distance / max(g_LightRange, 0.001);
    float reach = clamp(1.0 - along * along, 0.0, 1.0);
    float amount = inFront * inCone * reach * Unshadowed(uv, Nearness(vLightClip.w));
    vec3 thrown = texture(g_txLight, uv).rgb * g_LightDiffuse.rgb * amount;

    vec4 colour = texture(g_Texture, vTexCoord);
    vec4 normalTexel = texture(g_Normal, vTexCoord * g_fNormalDensity);
    vec3 normal = SurfaceNormal(normalTexel);
    float facing = max(dot(normal, direction), 0.0);
    vec3 lit = colour.rgb * thrown * facing * g_LightPower;
#ifdef SPECULAR
    vec3 toEye = normalize(-vViewPosition);
    float highlight = pow(max(dot(reflect(-direction, normal), toEye), 0.0), g_SpecularCone);
    lit += thrown * highlight * g_SpecularPower * normalTexel.a * step(0.0, dot(normal, direction));
#endif
    return vec4(lit, 1.0);
}
#endif

// The shadow map: the nearest surface's depth, both faces of every triangle.
technique RenderShadow {
    pass p0 {
        vertex = ShadowVS;
        fragment = ShadowPS;
        ZEnable = TRUE;
        ZWriteEnable = TRUE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
        StencilEnable = FALSE;
        CullMode = NONE;
        ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
    }
}

technique RenderSkinMeshShadow {
    pass p0 {
        vertex = SkinShadowVS;
        fragment = ShadowPS;
        ZEnable = TRUE;
        ZWriteEnable = TRUE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
        StencilEnable = FALSE;
        CullMode = NONE;
        ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
    }
}

// The light on static meshes, added over the frame.
technique tech {
    pass p0 {
        vertex = SceneVS;
        fragment = ScenePS;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = TRUE;
        SrcBlend = ONE;
        DestBlend = ONE;
        BlendOp = ADD;
        AlphaTestEnable = FALSE;
        StencilEnable = FALSE;
    }
}
technique tech3 : SOFT;
technique techSpec : SPECULAR;
technique techSpec3 : SPECULAR SOFT;

// The light on skinned models.
technique RenderSkinMeshScene {
    pass p0 {
        vertex = SkinSceneVS;
        fragment = ScenePS;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = TRUE;
        SrcBlend = ONE;
        DestBlend = ONE;
        BlendOp = ADD;
        AlphaTestEnable = FALSE;
        StencilEnable = FALSE;
    }
}
technique RenderSkinMeshScene3 : SOFT;
technique RenderSkinMeshSceneSpecular : SPECULAR;
technique RenderSkinMeshSceneSpecular3 : SPECULAR SOFT;
