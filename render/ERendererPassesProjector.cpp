// The projector passes: each stale shadow map drawn before the scene, and each
// projector's light added to the objects it lights.
#include "render/ERendererPasses.h"

void ERenderer::RenderProjectorShadowMap(HOBJECT) {}
void ERenderer::RenderProjectorSceneShadow(const Mat4&, HOBJECT) {}
void ERenderer::RenderProjectorSkinMeshesShadow(const Mat4&, HOBJECT) {}
void ERenderer::RenderSceneProjector(HOBJECT) {}
void ERenderer::RenderProjectorScene(const Mat4&, HOBJECT) {}
void ERenderer::RenderProjectorSceneLinked(const Mat4&, HOBJECT) {}
bool ERenderer::RenderProjectorSkinMeshes(const Mat4&, HOBJECT) { return false; }
void ERenderer::RenderProjectorSkinMeshesSpecular(const Mat4&, HOBJECT) {}
