// skylight.fx: the sun's shadow volumes of static meshes and of the rigid
// parts of skinned models, drawn into the stencil buffer before the sun's
// light (skyprojector.fx), which is added only where the stencil stayed 0.
//
// The volumes are drawn from the mesh shadow data (every face with vertices of
// its own and the face normal, every edge a degenerate quad). The sun is a
// direction, not a point: the vertices of faces turned away from it move
// g_fFarClip along g_SkyLightDir, which stretches the edge quads into the
// volume's sides; faces towards it keep exactly the transform the scene passes
// gave the surface, so the front cap lies on the surface and does not shadow
// it. The counting is light.fx's: depth-fail, and depth-pass for the "W"
// variants (for meshes that are not closed); two-sided stencil in one pass,
// one-sided in two.
//
// The shadow vertex is position and normal.

uniform mat4 g_mWorldViewProjection;
uniform mat4 g_mWorld;
uniform mat4 g_mWorldView;
uniform mat4 g_mView;
uniform mat4 g_mViewInv;
uniform mat4 g_mProj;
uniform vec3 g_CameraPosition;

// The direction the sunlight travels (normalised, w = 1), its colour, and how
// far the volumes reach.
uniform vec4 g_SkyLightDir = vec4(0.0, -1.0, 0.0, 1.0);
uniform vec4 g_SkyLightDiffuse = vec4(1.0, 1.0, 1.0, 1.0);
uniform float g_fFarClip = 4000.0;

attribute vec3 inPosition;
attribute vec3 inNormal;

#ifdef VERTEX
vec4 SkyVolumeVS() {
    vec3 normal = (vec4(inNormal, 0.0) * g_mWorld).xyz;
    vec3 direction = normalize(g_SkyLightDir.xyz);
    if (dot(normal, direction) <= 0.0) return vec4(inPosition, 1.0) * g_mWorldViewProjection;
    vec3 position = (vec4(inPosition, 1.0) * g_mWorld).xyz + direction * g_fFarClip;
    return vec4(position, 1.0) * g_mView * g_mProj;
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
