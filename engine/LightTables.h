// The lit tables of a light or projector (`pLightOpt`, `pLightOptSkin` of its
// slot): the surfaces of the objects on its lit list, grouped by texture, so the
// light passes bind each texture's maps once and then draw every surface that
// uses it. The lights rebuild them from the lit list and the texture registry's
// user lists; the renderer only reads them.
#pragma once
#include "engine/ObjectSlot.h"

#include <cstdint>

struct strtexture;
class EMesh;
class ESkinMesh;

inline constexpr int kLitRows = 256;      // textures per table
inline constexpr int kLitEntries = 256;   // surfaces per texture

// One static-mesh subset a light draws.
struct LightOptEntry {
    EMesh* mesh = nullptr;
    uint32_t subset = 0;
};
// A texture and the lit subsets drawn with it; a row without a texture ends
// the used rows, an entry without a mesh ends the row's entries.
struct LightOptRow {
    strtexture* texture = nullptr;
    int32_t count = 0;
    LightOptEntry entries[kLitEntries];
};
struct LightOptTable {
    int32_t rows = 0;
    LightOptRow row[kLitRows];
};

// One skinned-model material a light draws.
struct LightOptSkinEntry {
    ESkinMesh* skin = nullptr;
    uint32_t material = 0;
};
struct LightOptSkinRow {
    strtexture* texture = nullptr;
    int32_t count = 0;
    LightOptSkinEntry entries[kLitEntries];
};
struct LightOptSkinTable {
    int32_t rows = 0;
    LightOptSkinRow row[kLitRows];
};

// The tables of a slot, null when it has none yet.
inline LightOptTable* LitTableOf(HOBJECT h) { return h ? static_cast<LightOptTable*>(h->pLightOpt) : nullptr; }
inline LightOptSkinTable* LitSkinTableOf(HOBJECT h) {
    return h ? static_cast<LightOptSkinTable*>(h->pLightOptSkin) : nullptr;
}
// Makes the slot's tables when it has none (they are large and most lights
// never need them, so they are made at the first fill). False when memory ran
// out; the tables that could be made are kept.
bool MakeLitTables(HOBJECT h);
// Empties both tables (they stay allocated).
void ClearLitTables(HOBJECT h);
// Frees both tables; the slot's pointers become null.
void FreeLitTables(HOBJECT h);
