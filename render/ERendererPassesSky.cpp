// The sky-light passes: the sun's shadow map, the stencil volumes of what
// moves, and the sun's light over the scene.
#include "render/ERendererPasses.h"

void ERenderer::RenderSkyProjector() {}
bool ERenderer::RenderSkyProjectorSceneShadow(const Mat4&) { return false; }
void ERenderer::RenderSkyProjectorSceneShadowT(const Mat4&) {}
void ERenderer::RenderSceneShadowsForSkyLight() {}
void ERenderer::RenderSkinMeshesShadowsForSkyLight() {}
void ERenderer::RenderSkyProjectorScene(const Mat4&) {}
void ERenderer::RenderSkyProjectorSceneT(const Mat4&) {}
bool ERenderer::RenderSkyProjectorSkinMeshes(const Mat4&, bool, bool) { return false; }
