// light.fx: the light of one point light added over the frame, and the shadow
// volumes that keep it off what lies in the light's shadow.
//
// The "tech" family lights static-mesh surfaces per pixel with their normal
// maps: diffuse light falling off to nothing at the light's range, scaled by its
// power, with an optional specular highlight, environment reflection and
// detail map (each adds its suffix to the name); "T" techniques keep the holes of transparent textures, "T0"
// ones add the light of translucent textures by their alpha. Light is added
// only where the stencil is 0: the shadow volumes drawn before leave it
// non-zero inside the light's shadow.
//
// The shadow volumes are drawn from the mesh shadow data: every face has
// vertices of its own with the face normal, every edge a degenerate quad. The
// vertex shader pushes the vertices of faces that look away from the light
// g_fFarClip further away from it, which stretches the quads into the volume's
// sides; faces towards the light stay as the front cap and the pushed faces
// make the back cap. The volumes are counted by the depth-fail rule (pixels
// whose surface lies inside a volume end non-zero, wherever the camera is);
// the "W" variants count by the depth-pass rule, which needs no caps and suits
// meshes that are not closed. Devices with two-sided stencil count both sides
// in one pass; the others need two.
//
// Vertices are the 64-byte mesh vertex (position, normal, tangent, binormal,
// two texture coordinate sets); the shadow vertex is position and normal.

uniform mat4 g_mWorldViewProjection;
uniform mat4 g_mWorld;
uniform mat4 g_mWorldView;
uniform mat4 g_mView;
uniform mat4 g_mViewInv;
uniform mat4 g_mProj;
uniform vec3 g_CameraPosition;

uniform vec3 g_LightPos;
uniform vec4 g_LightDiffuse = vec4(1.0, 1.0, 1.0, 0.0);
uniform float g_LightRange = 320.0;
uniform float g_LightPower = 2.0;
uniform float g_SpecularPower = 1.05;
uniform float g_SpecularCone = 24.0;
uniform float g_fNormalDensity = 1.0;
uniform float g_fDetailDensity = 16.0;
uniform float g_fFullyBrightInNormalMask = 0.0;

// Shadow volumes: the light's position (w = 1) and how far they reach.
uniform vec4 g_LightView = vec4(0.0, 0.0, 0.0, 1.0);
uniform float g_fFarClip = 480.0;

uniform sampler2D g_Texture;
uniform sampler2D g_Normal;
uniform sampler2D g_Detail;
uniform samplerCube g_Environmental;

sampler g_Texture { MinFilter = LINEAR; MagFilter = LINEAR; MipFilter = LINEAR; AddressU = WRAP; AddressV = WRAP; }
sampler g_Normal { MinFilter = LINEAR; MagFilter = LINEAR; MipFilter = LINEAR; AddressU = WRAP; AddressV = WRAP; }
sampler g_Detail { MinFilter = LINEAR; MagFilter = LINEAR; MipFilter = LINEAR; AddressU = WRAP; AddressV = WRAP; }
sampler g_Environmental { MinFilter = LINEAR; MagFilter = LINEAR; MipFilter = LINEAR; AddressU = CLAMP; AddressV = CLAMP; AddressW = CLAMP; }

attribute vec3 inPosition;
attribute vec3 inNormal;
attribute vec3 inTangent;
attribute vec3 inBinormal;
attribute vec2 inTexCoord0;

varying vec2 vTexCoord;
varying vec3 vWorldPosition;
varying vec3 vNormal;
varying vec3 vTangent;
varying vec3 vBinormal;

#ifdef VERTEX
vec4 LightVS() {
    vTexCoord = inTexCoord0;
    vWorldPosition = (vec4(inPosition, 1.0) * g_mWorld).xyz;
    vNormal = (vec4(inNormal, 0.0) * g_mWorld).xyz;
    vTangent = (vec4(inTangent, 0.0) * g_mWorld).xyz;
    vBinormal = (vec4(inBinormal, 0.0) * g_mWorld).xyz;
    return vec4(inPosition, 1.0) * g_mWorldViewProjection;
}

// Faces turned away from the light move away from it by g_fFarClip. Faces
// towards it keep exactly the transform the scene passes gave the surface, so
// the front cap lies on the surface's own depth and does not shadow it.
vec4 ShadowVolumeVS() {
    vec3 position = (vec4(inPosition, 1.0) * g_mWorld).xyz;
    vec3 normal = (vec4(inNormal, 0.0) * g_mWorld).xyz;
    vec3 fromLight = position - g_LightView.xyz;
    if (dot(normal, fromLight) <= 0.0) return vec4(inPosition, 1.0) * g_mWorldViewProjection;
    position += normalize(fromLight) * g_fFarClip;
    return vec4(position, 1.0) * g_mView * g_mProj;
}
#endif

#ifdef FRAGMENT
// The surface normal from the normal map (tangent space, D3D's frame). A mesh
// without texture coordinates has no tangent frame: its own normal stands.
vec3 SurfaceNormal(vec4 normalTexel) {
    vec3 n = normalize(vNormal);
    if (dot(vTangent, vTangent) < 1e-8 || dot(vBinormal, vBinormal) < 1e-8) return n;
    vec3 t = normalTexel.xyz * 2.0 - 1.0;
    return normalize(normalize(vTangent) * t.x + normalize(vBinormal) * t.y + n * t.z);
}

vec4 LightPS() {
    vec4 colour = texture(g_Texture, vTexCoord);
#ifdef DETAIL
    colour.rgb *= texture(g_Detail, vTexCoord * g_fDetailDensity).rgb * 2.0;
#endif
    vec4 normalTexel = texture(g_Normal, vTexCoord * g_fNormalDensity);
    vec3 normal = SurfaceNormal(normalTexel);
    vec3 toLight = g_LightPos - vWorldPosition;
    float distance = length(toLight);
    vec3 direction = toLight / max(distance, 0.001);
    // Full power at the light, nothing at its range and beyond.
    float reach = clamp(1.0 - distance / max(g_LightRange, 0.001), 0.0, 1.0);
    float facing = max(dot(normal, direction), 0.0);
    // Parts the normal map's alpha marks fully bright have all the light they can take.
    float bright = normalTexel.a * g_fFullyBrightInNormalMask;
    vec3 light = g_LightDiffuse.rgb * facing * reach * g_LightPower * (1.0 - bright);
    vec3 lit = colour.rgb * light;
#ifdef SPECULAR
    vec3 toEye = normalize(g_CameraPosition - vWorldPosition);
    float highlight = pow(max(dot(reflect(-direction, normal), toEye), 0.0), g_SpecularCone);
    lit += g_LightDiffuse.rgb * highlight * g_SpecularPower * reach * normalTexel.a * step(0.0, dot(normal, direction));
#endif
#ifdef ENV
    vec3 toPoint = normalize(vWorldPosition - g_CameraPosition);
    lit += texture(g_Environmental, reflect(toPoint, normal)).rgb * 0.35 * normalTexel.a * light;
#endif
    return vec4(lit, colour.a);
}

// Without the normal map, for surfaces far away.
vec4 LightSimplePS() {
    vec4 colour = texture(g_Texture, vTexCoord);
    vec3 toLight = g_LightPos - vWorldPosition;
    float distance = length(toLight);
    float reach = clamp(1.0 - distance / max(g_LightRange, 0.001), 0.0, 1.0);
    float facing = max(dot(normalize(vNormal), toLight / max(distance, 0.001)), 0.0);
    return vec4(colour.rgb * g_LightDiffuse.rgb * facing * reach * g_LightPower, colour.a);
}

vec4 ShadowVolumePS() {
    return vec4(0.0);
}
#endif

// Opaque surfaces: added over the ambient image where the stencil is 0.
technique tech {
    pass p0 {
        vertex = LightVS;
        fragment = LightPS;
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
technique techEnv : ENV;
technique techEnvDet : ENV DETAIL;
technique techSpec : SPECULAR;
technique techSpecDet : SPECULAR DETAIL;
technique techSpecEnv : SPECULAR ENV;
technique techSpecEnvDet : SPECULAR ENV DETAIL;

// Transparent textures: their holes get no light.
technique techT {
    pass p0 {
        vertex = LightVS;
        fragment = LightPS;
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
technique techDetT : DETAIL;
technique techEnvT : ENV;
technique techEnvDetT : ENV DETAIL;
technique techSpecT : SPECULAR;
technique techSpecDetT : SPECULAR DETAIL;
technique techSpecEnvT : SPECULAR ENV;
technique techSpecEnvDetT : SPECULAR ENV DETAIL;

// Translucent textures: the light they let through, by their alpha.
technique techT0 {
    pass p0 {
        vertex = LightVS;
        fragment = LightPS;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = TRUE;
        SrcBlend = SRCALPHA;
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
technique techDetT0 : DETAIL;
technique techEnvT0 : ENV;
technique techEnvDetT0 : ENV DETAIL;
technique techSpecT0 : SPECULAR;
technique techSpecDetT0 : SPECULAR DETAIL;
technique techSpecEnvT0 : SPECULAR ENV;
technique techSpecEnvDetT0 : SPECULAR ENV DETAIL;

technique techSimple {
    pass p0 {
        vertex = LightVS;
        fragment = LightSimplePS;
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

// Shadow volumes with two-sided stencil, depth-fail: a back face behind the
// surface counts up, a front face behind it counts down.
technique RenderShadowVolume2Sided {
    pass p0 {
        vertex = ShadowVolumeVS;
        fragment = ShadowVolumePS;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        ZFunc = LESS;
        ColorWriteEnable = 0;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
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

// Depth-pass: a front face in front of the surface counts up, a back face in
// front of it counts down.
technique RenderShadowVolume2SidedW {
    pass p0 {
        vertex = ShadowVolumeVS;
        fragment = ShadowVolumePS;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        ZFunc = LESS;
        ColorWriteEnable = 0;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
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

// The same counts with one-sided stencil: front faces, then back faces.
technique RenderShadowVolume {
    pass front {
        vertex = ShadowVolumeVS;
        fragment = ShadowVolumePS;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        ZFunc = LESS;
        ColorWriteEnable = 0;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
        CullMode = CCW;
        StencilEnable = TRUE;
        TwoSidedStencilMode = FALSE;
        StencilRef = 1;
        StencilMask = 255;
        StencilWriteMask = 255;
        StencilFunc = ALWAYS;
        StencilFail = KEEP;
        StencilZFail = DECR;
        StencilPass = KEEP;
    }
    pass back {
        vertex = ShadowVolumeVS;
        fragment = ShadowVolumePS;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        ZFunc = LESS;
        ColorWriteEnable = 0;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
        CullMode = CW;
        StencilEnable = TRUE;
        TwoSidedStencilMode = FALSE;
        StencilRef = 1;
        StencilMask = 255;
        StencilWriteMask = 255;
        StencilFunc = ALWAYS;
        StencilFail = KEEP;
        StencilZFail = INCR;
        StencilPass = KEEP;
    }
}

technique RenderShadowVolumeW {
    pass front {
        vertex = ShadowVolumeVS;
        fragment = ShadowVolumePS;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        ZFunc = LESS;
        ColorWriteEnable = 0;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
        CullMode = CCW;
        StencilEnable = TRUE;
        TwoSidedStencilMode = FALSE;
        StencilRef = 1;
        StencilMask = 255;
        StencilWriteMask = 255;
        StencilFunc = ALWAYS;
        StencilFail = KEEP;
        StencilZFail = KEEP;
        StencilPass = INCR;
    }
    pass back {
        vertex = ShadowVolumeVS;
        fragment = ShadowVolumePS;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        ZFunc = LESS;
        ColorWriteEnable = 0;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
        CullMode = CW;
        StencilEnable = TRUE;
        TwoSidedStencilMode = FALSE;
        StencilRef = 1;
        StencilMask = 255;
        StencilWriteMask = 255;
        StencilFunc = ALWAYS;
        StencilFail = KEEP;
        StencilZFail = KEEP;
        StencilPass = DECR;
    }
}
