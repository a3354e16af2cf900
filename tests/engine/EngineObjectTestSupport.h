// The object behaviour on the engine test tree: the game side it asks (world
// frame, session role, cutscene, player, multiplayer messages) answered from
// values a test sets, a clean collision manager for the view cone, no
// visibility blockers, and meshes that can be given a video mesh.
#pragma once
#include "collision/ECollisionMgr.h"
#include "engine/EMeshMgr.h"
#include "engine/GameLinks.h"
#include "platform/mesh/Mesh.h"
#include "render/VisBlockers.h"
#include "tests/engine/EngineTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace objtest {

// What the game side answers, and what was sent to it.
struct GameState {
    uint32_t worldFrame = 300;
    int32_t netMode = 0;
    bool cutscene = false;
    Vec3 player{0, 0, 0};
    HOBJECT playerBody = nullptr;
    std::vector<Vec3> pointerTargets;
    std::vector<HOBJECT> deathsSent;
    struct Grenade {
        uint8_t thrower;
        int32_t throwerId;
        std::string effect;
        Vec3 position;
    };
    std::vector<Grenade> grenades;
    int32_t attacker = -5;
};

inline GameState& Game() {
    static GameState state;
    return state;
}

class ObjectTree : public test::EngineTree {
public:
    ObjectTree() {
        Game() = GameState();
        GameLinks& g = GameSide();
        g.worldFrame = [] { return Game().worldFrame; };
        g.netMode = [] { return Game().netMode; };
        g.cutscenePlaying = [] { return Game().cutscene; };
        g.playerPosition = [] { return Game().player; };
        g.playerBody = [] { return Game().playerBody; };
        g.setDirectionPointerTarget = [](const Vec3& v) { Game().pointerTargets.push_back(v); };
        g.sendObjectDeath = [](HOBJECT h) {
            test::Calls().push_back("CMulti::SendObjectDeath");
            Game().deathsSent.push_back(h);
        };
        g.sendGrenadeExplosion = [](uint8_t thrower, int32_t id, const char* effect, const Vec3& at) {
            test::Calls().push_back("CMulti::SendGrenadeExplosion");
            Game().grenades.push_back({thrower, id, effect, at});
        };
        g.currentAttacker = [] { return Game().attacker; };
        g.setCurrentAttacker = [](int32_t a) { Game().attacker = a; };
        // A camera at the origin looking along +Z with the settings' far distance.
        SetCamera({0, 0, 0}, ERotation(Vec3{0, 0, 1}));
        Camera.m_fFarZ = 10000.0f;
    }
    ~ObjectTree() {
        EngineObject.OnExitWorld();
        test::ResetAllGlobals();   // while the game side still answers
        ResetGameLinks();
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

inline DeathParams EnabledDeath() {
    DeathParams d;
    d.enabled = 1;
    return d;
}

}  // namespace objtest
