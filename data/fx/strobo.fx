// strobo.fx: the short flashes of muzzle fire and explosions. Up to five point
// lights (an expired one lies far below the world and lights nothing) are
// added on top of the lit scene over normal-mapped opaque surfaces.
// Vertices are the 64-byte mesh vertex: position, normal, tangent, binormal,
// two texture coordinate sets.

uniform mat4 g_mWorldViewProjection;
uniform mat4 g_mWorld;
uniform mat4 g_mView;
uniform mat4 g_mViewInv;
uniform mat4 g_mProj;
uniform vec3 g_CameraPosition;

uniform vec3 g_LightPos[5];
uniform vec4 g_LightDiffuse = vec4(1.0, 0.9, 0.7, 1.0);
uniform float g_LightRange = 400.0;
uniform float g_LightPower = 3.0;
uniform float g_fNormalDensity = 1.0;

uniform sampler2D g_Texture;
uniform sampler2D g_Normal;

sampler g_Texture { MinFilter = LINEAR; MagFilter = LINEAR; MipFilter = LINEAR; AddressU = WRAP; AddressV = WRAP; }
sampler g_Normal { MinFilter = LINEAR; MagFilter = LINEAR; MipFilter = LINEAR; AddressU = WRAP; AddressV = WRAP; }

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
vec4 StroboVS() {
    vTexCoord = inTexCoord0;
    vWorldPosition = (vec4(inPosition, 1.0) * g_mWorld).xyz;
    vNormal = (vec4(inNormal, 0.0) * g_mWorld).xyz;
    vTangent = (vec4(inTangent, 0.0) * g_mWorld).xyz;
    vBinormal = (vec4(inBinormal, 0.0) * g_mWorld).xyz;
    return vec4(inPosition, 1.0) * g_mWorldViewProjection;
}
#endif

#ifdef FRAGMENT
vec4 StroboPS() {
    vec3 bump = texture(g_Normal, vTexCoord * g_fNormalDensity).xyz * 2.0 - 1.0;
    vec3 normal = normalize(normalize(vTangent) * bump.x + normalize(vBinormal) * bump.y + normalize(vNormal) * bump.z);
    vec3 light = vec3(0.0);
    for (int i = 0; i < 5; ++i) {
        vec3 toLight = g_LightPos[i] - vWorldPosition;
        float distance = length(toLight);
        float reach = clamp(1.0 - distance / g_LightRange, 0.0, 1.0);
        float facing = max(dot(normal, toLight / max(distance, 0.001)), 0.0);
        light += g_LightDiffuse.rgb * facing * reach * reach * g_LightPower;
    }
    return vec4(texture(g_Texture, vTexCoord).rgb * light, 1.0);
}
#endif

technique tech {
    pass p0 {
        vertex = StroboVS;
        fragment = StroboPS;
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
