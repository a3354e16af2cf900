// skinnedskylight.fx: the sun's shadow volumes of skinned models, drawn into
// the stencil buffer before the sun's light (skyprojector.fx), which is added
// only where the stencil stayed 0.
//
// A shadow vertex carries its face's other two corners (the next one's
// position, weights and bone indices, then the one after it), so the vertex
// skins its whole face and takes the posed face's normal: a bent limb casts
// the shadow of its pose. The sun is a direction: corners of faces turned away
// from it move g_fFarClip along g_SkyLightDir, stretching the edge quads into
// the volume's sides; faces towards it keep the transform the skinned scene
// passes gave the surface. The counting is skylight.fx's: depth-fail, and
// depth-pass for the "W" variants; two-sided stencil in one pass, one-sided
// in two. The draw sets the part's whole bone set (at most 256 matrices).

uniform mat4 mWorldMatrixArray[256];
uniform int CurNumBones = 3;
uniform mat4 g_mWorldViewProjection;
uniform mat4 g_mWorldView;
uniform mat4 g_mWorld;
uniform mat4 g_mView;
uniform mat4 g_mViewInv;
uniform mat4 g_mProj;
uniform vec3 g_CameraPosition;

uniform vec4 g_SkyLightDir = vec4(0.0, -1.0, 0.0, 1.0);
uniform vec4 g_SkyLightDiffuse = vec4(1.0, 1.0, 1.0, 1.0);
uniform float g_fFarClip = 4000.0;

attribute vec3 inPosition;
attribute vec4 inBlendWeight;
attribute vec4 inBlendIndices;
attribute vec3 inTexCoord1;
attribute vec4 inTexCoord2;
attribute vec4 inTexCoord3;
attribute vec3 inTexCoord4;
attribute vec4 inTexCoord5;
attribute vec4 inTexCoord6;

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

vec4 SkyVolumeVS() {
    vec3 corner = BlendPoint(inPosition, inBlendWeight, inBlendIndices);
    vec3 next = BlendPoint(inTexCoord1, inTexCoord2, inTexCoord3);
    vec3 after = BlendPoint(inTexCoord4, inTexCoord5, inTexCoord6);
    vec3 normal = cross(next - corner, after - next);
    vec3 direction = normalize(g_SkyLightDir.xyz);
    if (dot(normal, direction) > 0.0) corner += direction * g_fFarClip;
    return vec4(corner, 1.0) * g_mView * g_mProj;
}
#endif

#ifdef FRAGMENT
vec4 SkyVolumePS() { return vec4(0.0); }
#endif

// Two-sided stencil, depth-fail: a back face behind the surface counts up, a
// front face behind it counts down.
technique RenderShadowVolume2Sided {
    pass p0 {
        vertex = SkyVolumeVS;
        fragment = SkyVolumePS;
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
        vertex = SkyVolumeVS;
        fragment = SkyVolumePS;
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
        vertex = SkyVolumeVS;
        fragment = SkyVolumePS;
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
        vertex = SkyVolumeVS;
        fragment = SkyVolumePS;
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
        vertex = SkyVolumeVS;
        fragment = SkyVolumePS;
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
        vertex = SkyVolumeVS;
        fragment = SkyVolumePS;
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
