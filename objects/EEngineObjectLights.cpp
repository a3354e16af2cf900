// The lights' share of the object behaviour: the per-frame light pass, lit
// lists and the lit tables made from them, light control, objects lit like the
// ground below them, blinking and the world-entry preparation of objects.
#include "objects/EEngineObject.h"

#include "audio/SoundMgr.h"
#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "collision/EIntersectSegment.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "engine/EMeshMgr.h"
#include "engine/LightTables.h"
#include "engine/ObjectFilters.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "level/CutScene.h"
#include "multi/CMulti.h"
#include "physics/ERigidBodySimulation.h"
#include "platform/Random.h"
#include "render/CFX.h"
#include "render/ERenderer.h"
#include "skin/ESkinMesh.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>

// ---- The lit tables' memory --------------------------------------------------------

bool MakeLitTables(HOBJECT h) {
    // The allocations do not throw: a failed one leaves its pointer null and the result false.
    // Tables that exist are kept with their content, so calling this again is harmless.
    if (!h) return false;
    if (!h->pLightOpt) h->pLightOpt = new (std::nothrow) LightOptTable;
    if (!h->pLightOptSkin) h->pLightOptSkin = new (std::nothrow) LightOptSkinTable;
    return h->pLightOpt && h->pLightOptSkin;
}

// Only the rows in use are reset. Their entries stay in memory but a count of 0 puts them out of
// reach, and FillLitTable relies on that 0 when it opens a row again.
void ClearLitTables(HOBJECT h) {
    if (LightOptTable* t = LitTableOf(h)) {
        for (int r = 0; r < t->rows && r < kLitRows; ++r) {
            t->row[r].texture = nullptr;
            t->row[r].count = 0;
        }
        t->rows = 0;
    }
    if (LightOptSkinTable* t = LitSkinTableOf(h)) {
        for (int r = 0; r < t->rows && r < kLitRows; ++r) {
            t->row[r].texture = nullptr;
            t->row[r].count = 0;
        }
        t->rows = 0;
    }
}

void FreeLitTables(HOBJECT h) {
    if (!h) return;
    delete LitTableOf(h);
    delete LitSkinTableOf(h);
    // MakeLitTables allocates only where these pointers are null, so a pointer left in place would
    // stop it from making a new table.
    h->pLightOpt = nullptr;
    h->pLightOptSkin = nullptr;
}

namespace {

constexpr Vec3 kFarAway{0.0f, -1e7f, 1e8f};   // a last lit-list position no light is near
constexpr float kGroundAbove = 32.0f;          // the ground test looks from this far above the object
constexpr float kGroundBelow = 992.0f;         // to this far below it
constexpr float kNoLightingTest = -1e8f;       // a last lighting-test height that forces a new test
constexpr float kNeverLit = 9999999.0f;         // a last listed position no object stands at

// Null gives false, so a handle can be tested straight from a lookup or a light-control record.
bool IsLightSlot(HOBJECT h) { return h && h->m_bUsed && (h->m_nType == OT_LIGHT || h->m_nType == OT_PROJECTOR); }

bool LightControlOn(HOBJECT h) { return h->pLightControlParams && h->pLightControlParams->enabled; }

// The two spheres need only touch: with a light range of 10 and an object range of 2, a distance
// of 12 still counts and 12.5 does not.
bool InSphereOf(HOBJECT light, HOBJECT object) {
    return Length(object->m_vPosition - light->m_vPosition) <= light->m_fRange + object->m_fRange;
}

// The stored count is clamped here so that no walk over m_LitObjects can leave the array.
int LitCount(HOBJECT light) { return std::clamp(light->m_nLitCount, 0, MAX_LIT_OBJECTS); }

bool OnLitList(HOBJECT light, HOBJECT object) {
    const int count = LitCount(light);
    for (int i = 0; i < count; ++i)
        if (light->m_LitObjects[i] == object) return true;
    return false;
}

// Appends the object while the list holds fewer than `below` entries.
bool AppendToLitList(HOBJECT light, HOBJECT object, int below) {
    // With `below` at MAX_LIT_OBJECTS - 1, as the ground-lit objects pass it, the last entry is
    // never filled by them. Duplicates are not looked for, and the lit tables stay as they were
    // until UpdateLitTables runs.
    const int count = LitCount(light);
    if (count >= below || count >= MAX_LIT_OBJECTS) return false;
    light->m_LitObjects[count] = object;
    light->m_nLitCount = count + 1;
    return true;
}

// Closes the gaps in place and keeps the order, taking out every occurrence: removing B from A, B,
// C, B leaves A, C and two nulls, with a count of 2. The caller must rebuild the lit tables
// afterwards.
void RemoveFromLitList(HOBJECT light, HOBJECT object) {
    const int count = LitCount(light);
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (light->m_LitObjects[i] != object) light->m_LitObjects[kept++] = light->m_LitObjects[i];
    for (int i = kept; i < count; ++i) light->m_LitObjects[i] = nullptr;
    light->m_nLitCount = kept;
}

// Whether the object's light-control record names the light (by its resolved
// handle, or by name before the names are resolved).
bool ControlNames(HOBJECT object, HOBJECT light) {
    // The record is used without a null test, so callers check LightControlOn first.
    const LightControlParams& p = *object->pLightControlParams;
    for (int k = 0; k < LightControlParams::kLights; ++k) {
        if (p.handles[k] == light) return true;
        // A stored name may fill its field without a closing zero; the copy is one byte longer and
        // always ends in one.
        char name[LightControlParams::kNameBytes + 1];
        std::memcpy(name, p.names[k], LightControlParams::kNameBytes);
        name[LightControlParams::kNameBytes] = 0;
        // Empty names on either side are ruled out first, otherwise an unused entry would match
        // every unnamed light.
        if (name[0] && light->m_szName[0] && CompareNoCase(name, light->m_szName) == 0) return true;
    }
    return false;
}

// The lights an object's light-control record names, resolved.
template <typename F>
void ForNamedLights(HOBJECT object, F f) {
    // Works from the resolved handles alone, so it reaches nothing until ResolveLightControl has
    // run. The enabled flag is left to the caller.
    if (!object->pLightControlParams) return;
    for (HOBJECT light : object->pLightControlParams->handles)
        if (IsLightSlot(light)) f(light);
}

float BlinkCountdown(HOBJECT h) {
    float f;
    // The element keeps the bits of a float, so they are copied and not converted. m_BlinkState[0]
    // next to it holds the blink phase.
    std::memcpy(&f, &h->m_BlinkState[1], sizeof f);
    return f;
}
void SetBlinkCountdown(HOBJECT h, float f) { std::memcpy(&h->m_BlinkState[1], &f, sizeof f); }

// A value in [0, range) of the game's generator; 0 for a range that is not positive.
float RandomUpTo(float range) {
    return range > 0.0f ? range * float(plat::Random()) / float(plat::kRandomMax + 1) : 0.0f;
}

// Fills an emptied table from the texture registry: one row per texture that
// has a listed user, one entry per such user, cut at the limits with their
// console lines.
template <typename Table, typename Node, typename EntryOf>
void FillLitTable(Table& table, Node* strtexture::*users, EntryOf entryOf) {
    for (strtexture* t = Renderer.Textures(); t; t = t->next) {
        if (t->m_bDoNotRender) continue;
        // The row is opened only at the first accepted user, so a texture without listed users
        // takes none of the kLitRows rows.
        auto* row = static_cast<decltype(&table.row[0])>(nullptr);
        for (const Node* n = t->*users; n; n = n->next) {
            typename std::remove_reference_t<decltype(row->entries[0])> entry;
            if (!entryOf(n, &entry)) continue;
            if (!row) {
                if (table.rows == kLitRows) {
                    Console.Print("Lit textures limit exceeded!");
                    // Running out of rows ends the whole fill and the remaining textures go
                    // without entries, while a full row further down ends only its own texture.
                    return;
                }
                row = &table.row[table.rows++];
                row->texture = t;
            }
            if (row->count == kLitEntries) {
                Console.Print("Lit subsets limit exceeded!");
                break;
            }
            row->entries[row->count++] = entry;
        }
    }
}

} // namespace

// ---- The per-frame light pass ----------------------------------------------------------

void EEngineObject::UpdateLights() {
    const bool forced = Engine.CameraForced() || CutScene.IsPlaying();
    if (forced) m_bRefresh = 1;
    const float frameTime = Engine.GetFrameTime();
    // The walk covers object, skin and light slots up to the higher of the two ends and stops
    // before the sprite slots.
    const int end = std::min<int>(std::max(g_nLightSlotsEnd, g_nSkinSlotsEnd), kSpriteSlotsFirst);
    bool prepared = false;
    for (int i = 0; i < end; ++i) {
        HOBJECT h = &Engine.Objects()[i];
        // Frozen objects miss the whole pass: their timer stands still and they are not prepared
        // until they thaw.
        if (!h->m_bUsed || (h->m_nFlags & OF_FROZEN)) continue;
        h->m_nLightPasses = 0;
        // Has to be read before the visibility tests below, because the later steps look for the
        // change from hidden to visible.
        const bool wasVisible = h->m_bVisible != 0;
        h->m_fLightUpdateTimer -= frameTime;
        const bool timerOut = h->m_fLightUpdateTimer <= 0.0f;
        const bool light = h->m_nType == OT_LIGHT || h->m_nType == OT_PROJECTOR;
        if (light) {
            TestLightVisibility(h);
            // While the camera is forced or a cutscene plays, a visible light that is on gets its
            // tables remade once per period even if it has not moved.
            if (timerOut && h->m_bVisible && h->m_bLightOn && forced) UpdateLitTables(h);
        } else if (h->m_nType != OT_SPRITE) {
            TestObjectVisibility(h);
        }
        if (!h->m_bPrepared) {
            PrepareObjectForWorld(h);
            prepared = true;
        }
        // A skin mesh with light control has the whole lists of its named lights rebuilt, once per
        // period and only in forced views.
        if (h->m_nType == OT_SKINMESH && h->m_bVisible && LightControlOn(h) && timerOut && forced)
            ForNamedLights(h, [&](HOBJECT l) { RebuildLitList(l); });
        // A mesh coming into view needs only the tables of its named lights made again; who is on
        // their lists is left alone.
        if (h->m_nType == OT_MESH && h->m_bVisible && !wasVisible && LightControlOn(h))
            ForNamedLights(h, [&](HOBJECT l) { UpdateLitTables(l); });
        if (h->m_nType == OT_PROJECTOR && h->m_bVisible && !wasVisible) h->m_bProjectorDrawn = 0;
        // The timer starts over at the full period whether or not a step used it, and time overrun
        // is not carried on.
        if (timerOut) h->m_fLightUpdateTimer = kLightUpdatePeriod;
    }
    // Bodies joined to objects that got no body of their own are joined now
    // that every object of this pass has had its chance to get one.
    if (prepared) RigidBodySimulation.AddMissingJoints();
}

// ---- Lit lists ---------------------------------------------------------------------------

void EEngineObject::RebuildLitList(HOBJECT light) {
    NoteCall("EEngineObject::RebuildLitList");
    if (!IsLightSlot(light)) return;
    // The far position makes the distance test in UpdateLitList pass. For a hidden light it stays
    // set, so the list is built anew at the first UpdateLitList after the light becomes visible.
    light->m_vLastLitPosition = kFarAway;
    if (light->m_bVisible) UpdateLitList(light);
    else ClearLitTables(light);   // no table may keep surfaces of objects that left the list
}

void EEngineObject::UpdateLitList(HOBJECT light) {
    if (!IsLightSlot(light)) return;
    // The distance is taken from where the list was last built, not from the last frame, so slow
    // movement adds up until it reaches kLitListMove. Turning alone does not trigger a rebuild.
    if (Length(light->m_vPosition - light->m_vLastLitPosition) < kLitListMove) return;
    light->m_vLastLitPosition = light->m_vPosition;
    light->m_vLastLitDirection = light->m_Rotation.forward;
    light->m_bProjectorDrawn = 0;
    // This also drops the ground-lit objects, which the loop below skips; UpdateGroundLight puts
    // each back on its light's list.
    ClearLitList(light);
    const bool anyLight = (light->m_nFlags2 & OF2_LIT_BY_ANY_LIGHT) != 0;
    const int end = std::min<int>(g_nSkinSlotsEnd, kLightSlotsFirst);
    int count = 0;
    for (int i = 0; i < end; ++i) {
        HOBJECT o = &Engine.Objects()[i];
        if (!o->m_bUsed || !o->pObject || (o->m_nFlags & OF_NOT_LIT)) continue;
        if (o->m_nFlags2 & OF2_GROUND_LIT) continue;   // they join their light themselves
        if (!InSphereOf(light, o)) continue;
        // An object with light control enabled accepts only the lights it names, unless the light
        // itself carries OF2_LIT_BY_ANY_LIGHT.
        if (!anyLight && LightControlOn(o) && !ControlNames(o, light)) continue;
        // Tested before the write, so the array cannot overflow. Slots are taken in order, which
        // means the objects in the highest slots are the ones left out.
        if (count == MAX_LIT_OBJECTS) {
            Console.Print("MAX_LIT_OBJECTS exceeded!");
            break;
        }
        light->m_LitObjects[count++] = o;
    }
    light->m_nLitCount = count;
    UpdateLitTables(light);
}

// The whole array is nulled, not just the counted part, and the tables go with it so that none
// keeps surfaces of objects no longer listed.
void EEngineObject::ClearLitList(HOBJECT light) {
    if (!light) return;
    for (HOBJECT& o : light->m_LitObjects) o = nullptr;
    light->m_nLitCount = 0;
    ClearLitTables(light);
}

// Turns the list of objects into surfaces grouped by texture. It must run after every change of
// the list, since the tables do not follow it by themselves.
void EEngineObject::UpdateLitTables(HOBJECT light) {
    if (!IsLightSlot(light)) return;
    MakeLitTables(light);
    if (!light->pLightOpt) TraceTechs("Brak pLightOpt:"), TraceTechs(light->m_szName);
    if (!light->pLightOptSkin) TraceTechs("Brak pLightOptSkin:"), TraceTechs(light->m_szName);
    ClearLitTables(light);

    // One bit per object slot. The fill asks about every user of every texture, and a bit test
    // spares a scan of the lit list each time.
    std::bitset<kMaxObjects> lit;
    const int count = LitCount(light);
    for (int i = 0; i < count; ++i) {
        HOBJECT o = light->m_LitObjects[i];
        if (o && o >= Engine.Objects() && o < Engine.Objects() + kMaxObjects) lit.set(size_t(o - Engine.Objects()));
    }
    auto listed = [&](HOBJECT o) {
        return o && o >= Engine.Objects() && o < Engine.Objects() + kMaxObjects && lit.test(size_t(o - Engine.Objects()));
    };

    // Each table is filled on its own, so a failed allocation of one still leaves the other
    // usable.
    if (LightOptTable* table = LitTableOf(light))
        FillLitTable(*table, &strtexture::m_pMeshUsers, [&](const strlistameshy* n, LightOptEntry* out) {
            if (!listed(n->m_hObject) || !n->m_pMesh || !n->m_pMesh->GetVideoMesh()) return false;
            *out = LightOptEntry{n->m_pMesh, n->m_iSubset};
            return true;
        });
    if (LightOptSkinTable* table = LitSkinTableOf(light))
        FillLitTable(*table, &strtexture::m_pSkinMeshUsers, [&](const strlistaskinmeshy* n, LightOptSkinEntry* out) {
            if (!listed(n->m_hObject) || !n->m_pSkinMesh) return false;
            *out = LightOptSkinEntry{n->m_pSkinMesh, n->m_iMaterial};
            return true;
        });
}

void EEngineObject::ResolveLightControl(HOBJECT object) {
    if (!object || !object->pLightControlParams) return;
    LightControlParams& p = *object->pLightControlParams;
    for (int k = 0; k < LightControlParams::kLights; ++k) {
        char name[LightControlParams::kNameBytes + 1];
        std::memcpy(name, p.names[k], LightControlParams::kNameBytes);
        name[LightControlParams::kNameBytes] = 0;
        // Cleared before the lookup, so a name that is empty, unknown or not a light's ends as
        // null and never as the handle of an earlier call.
        p.handles[k] = nullptr;
        if (!name[0]) continue;
        HOBJECT found = Engine.FindObject(name);
        if (!found) continue;
        if (!IsLightSlot(found)) {
            WriteLog("light control set non-light object as light source!");
            WriteLog(found->m_szName);
            continue;   // only lights can be named
        }
        p.handles[k] = found;
    }
}

// Reaches only the lights whose sphere touches the object where it is now. Lights it has moved
// away from are dealt with in OnObjectMoved.
void EEngineObject::RelightObject(HOBJECT object) {
    if (!object || !object->m_bUsed) return;
    const int end = std::min<int>(g_nLightSlotsEnd, kSpriteSlotsFirst);
    for (int i = kLightSlotsFirst; i < end; ++i) {
        HOBJECT light = &Engine.Objects()[i];
        if (IsLightSlot(light) && light != object && InSphereOf(light, object)) RebuildLitList(light);
    }
}

// Computes nothing itself; it only spoils the remembered positions, so that the next
// UpdateGroundLight or OnObjectMoved sees a large move and does the work.
void EEngineObject::RequestLighting(HOBJECT object) {
    if (!object) return;
    object->m_bGroundTestDone = 0;
    object->m_vLastLightingTestPosition.y = kNoLightingTest;
    object->m_vLastLitPositionOfObject = Vec3{kNeverLit, kNeverLit, kNeverLit};
}

void EEngineObject::OnObjectMoved(HOBJECT object) {
    if (!object || !object->m_bUsed || object->m_nType == OT_LIGHT) return;
    object->m_bGroundTestDone = 0;
    // A moving platform: the player standing on it must collide with where it is now.
    if (object == Player.Platform()) Player.ForceCollisionRefresh();
    // A humming machine carried along is heard where it is now.
    if (object->pObjectSound && object->pObjectSound->handle)
        SoundMgr.SetSoundPosition(object->pObjectSound->handle, &object->m_vPosition);
    // Ground-lit objects stop here because UpdateGroundLight chooses their light; the cleared
    // m_bGroundTestDone above is what lets it test again.
    if (!object->m_bVisible || (object->m_nFlags & OF_NOT_LIT) || (object->m_nFlags2 & OF2_GROUND_LIT)) return;
    const int end = std::min<int>(g_nLightSlotsEnd, kSpriteSlotsFirst);
    auto forListingProjectors = [&](auto f) {
        for (int i = kLightSlotsFirst; i < end; ++i) {
            HOBJECT p = &Engine.Objects()[i];
            if (p->m_bUsed && p->m_nType == OT_PROJECTOR && OnLitList(p, object)) f(p);
        }
    };
    const bool castsProjectorShadow = !(object->m_nFlags2 & OF2_NO_PROJECTOR_SHADOW);
    // Any move, however small, marks the projectors listing this object to be drawn again. The
    // costlier list rebuilds below wait for a move of kLitListMove.
    if (castsProjectorShadow && !(object->m_nFlags & OF_SKY_STENCIL))
        forListingProjectors([](HOBJECT p) { p->m_bProjectorDrawn = 0; });
    if (Length(object->m_vPosition - object->m_vLastLitPositionOfObject) < kLitListMove) return;
    object->m_vLastLitPositionOfObject = object->m_vPosition;
    for (int i = kLightSlotsFirst; i < end; ++i) {
        HOBJECT light = &Engine.Objects()[i];
        // Looks for a light that still lists the object although their spheres no longer touch.
        // The first one found gets its list rebuilt and ends the call, so the projector rebuild
        // below is skipped that time.
        if (IsLightSlot(light) && OnLitList(light, object) && !InSphereOf(light, object)) {
            RebuildLitList(light);
            return;
        }
    }
    if (castsProjectorShadow) forListingProjectors([&](HOBJECT p) { RebuildLitList(p); });
}

// ---- Steps of the object step ---------------------------------------------------------

void EEngineObject::UpdateBlinking(HOBJECT object) {
    if (!object || !object->pLightBlinking || !object->pLightBlinking->On()) return;
    const LightBlinking& b = *object->pLightBlinking;
    float countdown = BlinkCountdown(object) - Engine.GetFrameTime();
    if (countdown <= 0.0f) {
        // The next wait is drawn afresh at each switch, and the overrun of the last one is
        // dropped.
        countdown = b.Get(LightBlinking::kPeriod) + RandomUpTo(b.Get(LightBlinking::kPeriodRandom));
        object->m_BlinkState[0] = object->m_BlinkState[0] ? 0 : 1;
        object->m_fPower = object->m_BlinkState[0]
                               ? b.Get(LightBlinking::kHigh) + RandomUpTo(b.Get(LightBlinking::kHighRandom))
                               : b.Get(LightBlinking::kLow) + RandomUpTo(b.Get(LightBlinking::kLowRandom));
        // The highest power either phase can reach is full brightness. With low 1 + 1 and high 3 +
        // 1 the top is 4, so a power of 3 gives 3 / 4 * 255 = 191.25, cut to 191, and a packed
        // colour of 0xBFBFBFBF.
        const float top = std::max(b.Get(LightBlinking::kLow) + b.Get(LightBlinking::kLowRandom),
                                   b.Get(LightBlinking::kHigh) + b.Get(LightBlinking::kHighRandom));
        // A blink between two dark levels has nothing to scale the effect by.
        strFX* fx = Engine.LiveFX(object);
        if (fx && top > 0.0f) {
            const float grey = std::clamp(object->m_fPower / top, 0.0f, 1.0f) * 255.0f;
            const uint32_t v = uint32_t(grey);
            fx->packedColor = v << 24 | v << 16 | v << 8 | v;
        }
    }
    // Written back every frame, not only at a switch, as otherwise the wait would never run down.
    SetBlinkCountdown(object, countdown);
}

void EEngineObject::UpdateGroundLight(HOBJECT object) {
    if (!object || !object->m_bUsed || !(object->m_nFlags2 & OF2_GROUND_LIT)) return;
    const Vec3 p = object->m_vPosition;
    // Both conditions must hold. Once ground is found the flag rests the test until OnObjectMoved
    // or RequestLighting clears it, and the distance keeps small moves from casting a ray each
    // time.
    if (!object->m_bGroundTestDone && Length(p - object->m_vLastLightingTestPosition) >= kGroundTestMove) {
        // Recorded before the ray is cast, so a miss counts as a test at this place too.
        object->m_vLastLightingTestPosition = p;
        const SegmentHit r = IntersectSegment.GroundBelow(
            p, kGroundAbove, kGroundBelow,
            {.m_pFilter = FilterWorldObjects, .m_hUser = object, .m_bCoarseFar = 1, .m_fCoarseDistance = 1.0f});
        if (r.m_bHit && r.m_hObject) {
            object->m_bGroundTestDone = 1;
            HOBJECT ground = r.m_hObject;
            object->m_nAmbientIndex = ground->m_nAmbientIndex;
            object->m_nFogIndex = ground->m_nFogIndex;
            // Only the sky-light bit is taken from the ground; the object's other flags are kept.
            object->m_nFlags2 = (object->m_nFlags2 & ~OF2_NO_SKY_LIGHT) | (ground->m_nFlags2 & OF2_NO_SKY_LIGHT);
            // The light that reaches the ground most strongly; a later one wins a tie.
            HOBJECT best = nullptr;
            float bestScore = 0.0f;
            const int end = std::min<int>(g_nLightSlotsEnd, kSpriteSlotsFirst);
            for (int i = kLightSlotsFirst; i < end; ++i) {
                HOBJECT l = &Engine.Objects()[i];
                if (!l->m_bUsed || l->m_nType != OT_LIGHT || !l->m_bLightOn || !l->m_bVisible) continue;
                // Candidates must list the ground, not this object. The range and power limits
                // also keep the division below away from zero.
                if (l->m_fRange < 1.0f || l->m_fPower <= 0.0f || !OnLitList(l, ground)) continue;
                // Lower is stronger: range 10 and power 2 at distance 5 give 0.25, while distance
                // 25 gives 1.25 and is rejected as out of reach.
                const float score = Length(p - l->m_vPosition) / (l->m_fRange * l->m_fPower);
                if (score > 1.0f) continue;
                if (!best || score <= bestScore) best = l, bestScore = score;
            }
            const int newIndex = best ? best->m_nIndex : kNoLight;
            const int oldIndex = object->m_nLightIndex;
            if (newIndex != oldIndex) {
                // kNoLight or any index outside the light slots means there is no list to leave.
                if (oldIndex >= kLightSlotsFirst && oldIndex < kSpriteSlotsFirst) {
                    HOBJECT old = &Engine.Objects()[oldIndex];
                    RemoveFromLitList(old, object);
                    UpdateLitTables(old);
                }
                if (best && AppendToLitList(best, object, MAX_LIT_OBJECTS - 1)) UpdateLitTables(best);
                // Stored even when the new light's list was full; the last line of this method
                // then tries to join it again on each call.
                object->m_nLightIndex = newIndex;
            }
        }
    }
    // Every frame the object stays on its light's list; without a light (or
    // with an index that names no light, 4096 among them) it looks again.
    const int index = object->m_nLightIndex;
    HOBJECT light = index >= 0 && index < kMaxObjects ? &Engine.Objects()[index] : nullptr;
    if (!light || !light->m_bUsed || light->m_nType != OT_LIGHT) {
        object->m_vLastLightingTestPosition.y = kNoLightingTest;
        object->m_nLightIndex = kNoLight;
        return;
    }
    // A rebuild by UpdateLitList leaves ground-lit objects out, so the object is put back here.
    // The tables are remade only if it really was appended.
    if (!OnLitList(light, object) && AppendToLitList(light, object, MAX_LIT_OBJECTS - 1)) UpdateLitTables(light);
}

void EEngineObject::UpdateLightObject(HOBJECT light) {
    if (!IsLightSlot(light)) return;
    if (MainGame.WorldFrame() == kRelightFrame) RebuildLitList(light);
    // This is the object's own shown flag, separate from m_bVisible, which decides below whether
    // the list is kept up to date.
    const bool shown = (light->m_nFlags & OF_VISIBLE) != 0;
    const bool shownBefore = light->m_bVisibleLastFrame != 0;
    if (shownBefore && !shown) ClearLitList(light);
    // Hiding emptied the list, and a light that has not moved would fail the distance test in
    // UpdateLitList and stay without one.
    if (!shownBefore && shown) light->m_vLastLitPosition = kFarAway;
    if (light->m_bVisible) UpdateLitList(light);
}

// ---- World entry -------------------------------------------------------------------------

void EEngineObject::PrepareObjectForWorld(HOBJECT object) {
    if (!object || !object->m_bUsed) return;
    // Set first and never cleared here, so UpdateLights prepares an object once, even if a step
    // below fails.
    object->m_bPrepared = 1;
    if (object->m_nType == OT_MESH && (object->m_nFlags & OF_SHADOW)) {
        EMesh* mesh = static_cast<EMesh*>(object->pObject);
        // The shadow data hangs on the inner mesh, so it is made only if that mesh has none yet.
        if (mesh && mesh->m_pMesh && !mesh->m_pMesh->m_pShadowMesh) {
            MeshMgr.CreateShadowData(mesh->m_pMesh);
            if (!mesh->m_pMesh->m_pShadowMesh) Console.PrintConcat2(mesh->m_szName, ": creation of shadow data failed!");
        }
    }
    if (IsLightSlot(object)) {
        RebuildLitList(object);
    } else if (object->m_nType != OT_SPRITE) {
        if (object->m_nFlags2 & OF2_GROUND_LIT) {
            object->m_bGroundTestDone = 0;
            object->m_vLastLightingTestPosition.y = kNoLightingTest;
        } else {
            // Runs before the control names are resolved; ControlNames can compare by name, so the
            // lights named by this object still accept it.
            RelightObject(object);
        }
        ResolveLightControl(object);
    }
    if (const ActionParams* a = object->pActionParams) {
        if (a->knob && a->knobObject[0]) {
            HOBJECT knob = Engine.FindObject(a->knobObject);
            Vec3 at;
            ERotation socketRotation;
            // The knob takes its place from the socket but its rotation from the object; the
            // socket's rotation is fetched and not used. An object naming itself as its knob is
            // left where it is.
            if (knob && knob != object && Engine.GetSocketPosition(object, a->knobSocket, &at, &socketRotation))
                Engine.SetObjectPositionAndRotation(knob, &at, &object->m_Rotation);
        }
        for (const char* sound : {a->soundActivate, a->soundDeactivate})
            if (sound[0]) Engine.Precache(sound, 8);
        const struct {
            const char* folder;
            const char* line;
        } voices[] = {{"voices\\Rusko\\", a->voiceRusko}, {"voices\\Dallan\\", a->voiceDallan},
                      {"voices\\Other\\", a->voiceOther}};
        for (const auto& v : voices) {
            if (!v.line[0]) continue;
            // A longer path is cut to 255 characters by snprintf, not written past the buffer.
            char file[256];
            std::snprintf(file, sizeof file, "%s%s.wav", v.folder, v.line);
            Engine.Precache(file, 8);
        }
    }
    // Only single-player meshes without a body get one here. UpdateLights adds the missing joints
    // after its loop, when the other objects of the pass have had their bodies made.
    if (Multi.IsSinglePlayer() && object->m_nType == OT_MESH && !object->pPhysicsBody)
        object->pPhysicsBody = RigidBodySimulation.AddObject(object);
}
