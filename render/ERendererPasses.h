// What the scene passes of the renderer share: finding their effect, the
// camera and object parameters, drawing one mesh subset through every pass of
// the current technique, the users a pass may draw, colours from the
// environment and the polygon statistics. Only the renderer's own files use it.
#pragma once
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/EEffectMgr.h"
#include "engine/EMesh.h"
#include "engine/LightTables.h"
#include "platform/gfx/GfxTypes.h"
#include "render/ERenderer.h"

#include <algorithm>
#include <cstdint>

struct LightOptTable;
struct LightOptSkinTable;

namespace passes {

using plat::effect::Effect;

inline bool InView(HOBJECT h) { return h && h->m_bVisible; }
inline bool Shown(HOBJECT h) { return h && (h->m_nFlags & OF_VISIBLE); }

// The effect record of that name when it has its compiled effect, else null.
efekt* FindPassEffect(const char* name);

// Sets a technique by name directly on the effect, past the renderer's cache.
void SetTechniqueByName(Effect& effect, const char* name);

// "g_mView", "g_mViewInv", "g_mProj" and "g_CameraPosition" from the camera.
void SetCameraParameters(const efekt& fx);
// "g_mWorldViewProjection" and "g_mWorld" (and "g_mWorldView" when asked) of a
// placed mesh under the camera.
void SetObjectMatrices(const efekt& fx, const EMesh& mesh, bool worldView);

// Begin; in every pass the subset; End. The number of passes the effect has.
uint32_t DrawSubset(Effect& effect, const plat::Mesh& mesh, unsigned subset);
// Begin; in every pass each subset of the mesh that needs no pass of its own
// (transparent, additive, ...); End. True when such a subset was left out.
bool DrawPlainSubsets(Effect& effect, const EMesh& mesh);

// The mesh a static user draws with when it can be drawn this frame (the node
// has a mesh, its object is in view and the mesh has its video copy), else null.
plat::Mesh* DrawableUser(const strlistameshy* node);
// The same for the mesh object of a slot (used, in view, with its video mesh).
EMesh* DrawableMeshSlot(HOBJECT h);

// The light technique of a material: "tech", then the suffixes of a specular
// highlight, an environment map and a detail map, then "T" for a transparent
// texture or else "T0" for a translucent one (24 names), and its cached handle
// in the effect record.
const char* LightTechniqueName(bool specular, bool env, bool det, bool transparent, bool translucent);
EffectHandle LightTechnique(const efekt& fx, bool specular, bool env, bool det, bool transparent, bool translucent);

// The light-counted byte and the per-frame light counter of an object drawn
// by a light or projector pass (the lights debug view reads them).
void CountLight(HOBJECT h);

// The screen rectangle a point light's range, or a projector's cone out to its
// range, covers under the scene camera, within the current viewport (see
// render/ScreenReach.h).
plat::gfx::Rect ReachOfLight(plat::gfx::Device& d, HOBJECT light);
plat::gfx::Rect ReachOfProjector(plat::gfx::Device& d, HOBJECT projector);
// The smallest rectangle holding both; an empty one adds nothing.
plat::gfx::Rect UnionOf(const plat::gfx::Rect& a, const plat::gfx::Rect& b);
// Keeps the draws and clears that follow inside the rectangle, and lets them
// cover the whole target again.
void ScissorTo(plat::gfx::Device& d, const plat::gfx::Rect& rect);
void ScissorOff(plat::gfx::Device& d);
// No depth bias for the draws that follow.
void DepthBiasZero(plat::gfx::Device& d);
// With DebugLights on, the objects of a lit table's entries are counted afresh.
void ClearLightCounted(const LightOptTable& table);
void ClearLightCounted(const LightOptSkinTable& table);
// A texture of the opaque passes: neither transparent, translucent, additive
// nor a stain.
inline bool OpaqueTexture(const strtexture* t) {
    return !t->m_bTransparent && !t->m_bTranslucent && !t->m_bAdditive && !t->m_bStain;
}
// Rows of the skinned lit table the skinned light passes take: opaque
// textures with a normal map and skinned users.
bool OpaqueSkinLightRow(const strtexture* t);

// The object a skinned lit entry draws.
HOBJECT SkinEntryObject(const LightOptSkinEntry& entry);

// Walks a light's or projector's skinned lit table: every row up to the first
// empty one that `takeRow(texture)` accepts, and in it every entry up to the
// first empty one whose object is in view. `visit(texture, entry, firstOfRow)`
// draws the entry and returns false to leave the row.
template <class TakeRow, class Visit>
void ForEachLitSkinEntry(const LightOptSkinTable& table, TakeRow takeRow, Visit visit) {
    for (int r = 0; r < std::min(table.rows, kLitRows); ++r) {
        const LightOptSkinRow& row = table.row[r];
        const strtexture* t = row.texture;
        if (!t) break;
        if (!takeRow(t)) continue;
        bool firstOfRow = true;
        for (int k = 0; k < std::min(row.count, kLitEntries); ++k) {
            const LightOptSkinEntry& entry = row.entries[k];
            if (!entry.skin) break;
            if (!InView(SkinEntryObject(entry))) continue;
            if (!visit(t, entry, firstOfRow)) break;
            firstOfRow = false;
        }
    }
}

// One skinned model's shadow volume under the camera, with the skinned shadow
// declaration and the plain or the depth-pass ("W") technique.
void DrawSkinShadowVolume(ERenderer& r, plat::gfx::Device& d, efekt& fx, ESkinMesh& skin, bool depthPass);

// Clears every slot's polygon-counted byte, so the next pass counts again.
void ClearCountedThisFrame();

// A colour 0x00RRGGBB as 0..1 channels with alpha 1.
Vec4 ColourOf(uint32_t rgb);
// The ambient colour of the object's ambient index (0..3).
Vec4 AmbientColour(HOBJECT h);

// The fog of one fog index, loaded into the effect only when the index differs
// from the one loaded last in this pass (a new pass starts with none).
class FogCache {
public:
    // Colour, far and near; with colour false only far and near.
    void Apply(const efekt& fx, HOBJECT h, bool colour = true);
    int Loads() const { return m_nLoads; }

private:
    int m_nLast = 255;
    int m_nLoads = 0;
};

// Polygon statistics while PrintPolygonCount is on: an object's faces once a
// frame per counter family, and each drawn subset by its size.
void CountObjectFaces(HOBJECT h, const EMesh& mesh, int32_t& counter);
void CountSubset(ERenderer::PolygonStats& stats, const EMesh& mesh, unsigned subset);

} // namespace passes
