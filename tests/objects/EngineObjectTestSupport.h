// The object behaviour on the engine test tree: the game side it reads (world
// frame, session role, cutscene, player, the attacker of record) set on the
// game's own objects, a clean collision manager for the view cone, no
// visibility blockers, and meshes that can be given a video mesh.
#pragma once
#include "collision/ECollisionMgr.h"
#include "engine/EMeshMgr.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "game/PlayerStatus.h"
#include "level/CutScene.h"
#include "multi/CMulti.h"
#include "platform/mesh/Mesh.h"
#include "render/VisBlockers.h"
#include "tests/engine/EngineTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace objtest {

class ObjectTree : public test::EngineTree {
public:
    ObjectTree() {
        // Well past the world's staged set-up, so nothing waits on the frame count.
        MainGame.SetWorldFrame(300);
        // A camera at the origin looking along +Z with the settings' far distance.
        SetCamera({0, 0, 0}, ERotation(Vec3{0, 0, 1}));
        Camera.m_fFarZ = 10000.0f;
    }
    ~ObjectTree() {
        EngineObject.OnExitWorld();
        test::ResetAllGlobals();
    }

    static void SetCamera(const Vec3& position, const ERotation& rotation) {
        Camera.SetPosition(&position);
        Camera.SetOrientation(&rotation);
    }

    static HOBJECT AddAt(int32_t type, const Vec3& position, uint32_t flags = OF_DEFAULT) {
        HOBJECT h = Add(type, "box.x", flags);
        Engine.SetObjectPosition(h, &position);
        return h;
    }

    // A mesh object whose mesh record has a video mesh (one triangle), so the
    // visibility test may count it in view.
    HOBJECT AddDrawableMesh(const Vec3& position, uint32_t flags = OF_DEFAULT) {
        HOBJECT h = AddAt(OT_MESH, position, flags);
        auto record = std::make_unique<strmesh>();
        record->m_pVideoMesh = plat::Mesh::Create(1, 3, 0, EMeshMgr::MeshVertexDecl());
        static_cast<EMesh*>(h->pObject)->m_pMesh = record.get();
        m_Records.push_back(std::move(record));
        return h;
    }

private:
    std::vector<std::unique_ptr<strmesh>> m_Records;
};

inline ActionParams EnabledAction() {
    ActionParams a;
    a.enabled = 1;
    return a;
}

// Death parameters switched on; the object stays in its slot after its death,
// so a test can look at what the death left.
inline DeathParams EnabledDeath() {
    DeathParams d;
    d.enabled = 1;
    d.deleteAtDeath = 0;
    return d;
}

}  // namespace objtest
