// A small world for the phase tests: the real engine table with a floor, a
// tiny soldier model (the bones and sockets the phases name, short keyframed
// animations written by the game's own writer), descriptions read from script
// text by the real reader, characters whose bodies are made of that model, and
// a recorder of the calls components note.
#pragma once
#include "base/GameSettings.h"
#include "characters/CPostacMgr.h"
#include "engine/EEngine.h"
#include "game/CItemMgr.h"
#include "game/CPlayer.h"
#include "platform/Files.h"
#include "platform/Random.h"
#include "skin/ESkinMesh.h"
#include "skin/ESkinMeshAnimation.h"
#include "tests/support/CallLog.h"
#include "tests/collision/CollisionTestSupport.h"
#include "tests/skin/SkinTestSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/PlayerTestAccess.h"
#include "tests/support/PostacMgrTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace phasetest {

// The model's animations: name and length in seconds.
struct ModelAnimation {
    const char* name;
    double seconds;
};
inline constexpr ModelAnimation kAnimations[] = {
    {"stoi", 1.0},        {"salutuje", 0.25}, {"czujna_nuda", 1.0}, {"dol_kleczy", 1.0},
    {"gora_celuje", 1.0}, {"dol_idzie", 1.0}, {"lezy", 0.5},
};
inline constexpr const char* kModel = "models\\postac\\postac.x";

// The calls noted since the recorder was installed, in order.
inline std::vector<std::string>& Calls() { return test::CallLog::Calls(); }
inline size_t CountCalls(const char* name) { return size_t(test::CallLog::Count(name)); }

// The character's phase by name, "(none)" without one.
inline std::string PhaseName(const strpostac& c) { return c.pActFaza ? c.pActFaza->name : "(none)"; }

// Whether `expected` appears in the log in this order (other calls may come
// between); on failure, the first name not found after its predecessors.
inline testing::AssertionResult CalledInOrder(const std::vector<std::string>& expected) {
    size_t at = 0;
    for (const std::string& name : expected) {
        auto found = std::find(Calls().begin() + long(at), Calls().end(), name);
        if (found == Calls().end()) {
            std::string log;
            for (const std::string& c : Calls()) log += "\n  " + c;
            return testing::AssertionFailure() << "no " << name << " after the calls before it; the log:" << log;
        }
        at = size_t(found - Calls().begin()) + 1;
    }
    return testing::AssertionSuccess();
}

class PhaseScene : public coltest::CollisionScene {
public:
    PhaseScene() {
        plat::SeedRandom(1);
        GameSettings.UpdateModels = 1;
        WriteModel();
        coltest::MakeBox("floor", {-4000, -16, -4000}, {4000, 0, 4000});
        floor = AddMesh("floor", {0, 0, 0});
        test::CallLog::Clear();   // the log starts with the test, not with the scene's making
    }

    // "scripts\postacie.txt" with this text, read alone.
    void ReadScript(const std::string& text) const {
        PostacMgr.FreeDescriptions();
        Write("scripts/postacie.txt", text);
        PostacMgrTestAccess::ReadDescriptionFile("scripts\\postacie.txt");
    }

    // A character of the description named `name`, standing at `at` in a
    // body of the test model (made as the character's own body is: kind 2,
    // named after it), with no phase yet.
    strpostac& Character(const char* description, const char* name, const Vec3& at = {}) {
        strpostac* c = PostacMgrTestAccess::NewCharacterByDescription(description);
        EXPECT_NE(c, nullptr) << description;
        if (!c) return PostacMgr.Characters()[PostacMgr.MAX_POSTACI - 1];
        std::snprintf(c->name, sizeof c->name, "%s", name);
        c->vPos = at;
        c->bInitialized = true;
        c->hObject = Body(at, name);
        return *c;
    }

    static HOBJECT Body(const Vec3& at, const char* name) {
        const Vec3 unscaled{1, 1, 1};
        HOBJECT h = Engine.AddObjectFromFile(OT_SKINMESH, kModel, 0x2011, 0x22000000, &at, &unscaled);
        EXPECT_NE(h, nullptr);
        if (!h) return nullptr;
        Engine.SetObjectKind(h, KIND_CHARACTER, 0xFFFFFFFF);
        Engine.SetObjectName(h, name);
        Engine.UpdateSkinMeshMatrices(h);
        return h;
    }

    // A plain box object with this name (a world mesh a phase names).
    HOBJECT Thing(const char* name, const Vec3& at) {
        if (!m_thing) coltest::MakeBox("thing", {-8, 0, -8}, {8, 16, 8});
        m_thing = true;
        HOBJECT h = AddMesh("thing", at);
        Engine.SetObjectName(h, name);
        return h;
    }

    // A held weapon for the character: an item of a weapon description with
    // this shot delay, its world object a small box.
    ItemInstance* Arm(strpostac& c, float shootDelay) {
        if (!m_thing) Thing("skrzynka_broni", {0, -1000, 0});
        ItemDescription* d = ItemMgr.AddDescription();
        std::snprintf(d->Name, sizeof d->Name, "karabin");
        std::snprintf(d->Drop_Object, sizeof d->Drop_Object, "thing");
        d->Weapon = true;
        d->Shoot_Delay = shootDelay;
        ItemInstance* item = ItemMgr.AddItemFromDescription(d, &c.vPos, nullptr);
        EXPECT_TRUE(item && item->object);
        if (item) item->state = ItemInstance::kStateHeld;
        c.pWeapon = item;
        return item;
    }

    // The player's body standing at `at`, the target characters choose.
    HOBJECT PlayerAt(const Vec3& at) {
        HOBJECT h = Thing("hero", at);
        Engine.SetObjectKind(h, KIND_PLAYER_BODY, 0xFFFFFFFF);
        PlayerTestAccess::SetBodies(h, h, Player.CrouchingBody());
        PlayerTestAccess::Position() = at;
        return h;
    }

    // One frame of the body's own animation step.
    static void StepBody(HOBJECT body, float seconds) {
        EngineTestAccess::FrameTime() = seconds;
        static_cast<ESkinMesh*>(body->pObject)->Update();
    }

    // The console lines written since the last call.
    std::string NewConsole() {
        const std::string all = ConsoleText();
        std::string fresh = all.substr(std::min(m_read, all.size()));
        m_read = all.size();
        return fresh;
    }

    HOBJECT floor = nullptr;

private:
    test::CallLog m_calls;   // every noted call while the scene lives

    void WriteModel() const {
        if (Exists("models/postac/postac.x")) return;
        Write("models/postac/postac.x",
              skintest::FramesX({{"Bip01", 0}, {"Bip01_Spine1", 1}, {"Bip01_Neck", 2}, {"Bip01_L_Foot", 1},
                                 {"Bip01_R_Foot", 1}}));
        Write("models/postac/sockets.txt",
              "bron Bip01_Spine1 10 20 5 0 0 0\n"
              "oczy Bip01_Neck 0 10 5 0 0 0\n"
              "krzeslo Bip01 0 0 300 0 0 0\n");
        EXPECT_TRUE(plat::MakeFolder("models\\postac\\animations"));
        for (const ModelAnimation& a : kAnimations) {
            skintest::AnimationSetSource set;
            set.period = a.seconds;
            set.ticksPerSecond = 1;
            set.tracks.push_back(skintest::Track("Bip01_Spine1", {{0, 0, 0, 1}, {float(a.seconds), 0, 0, 1}}));
            const std::string file = std::string("models\\postac\\animations\\") + a.name + ".bin";
            EXPECT_TRUE(SkinMeshAnimation.ExportAnimation(file.c_str(), &set)) << file;
        }
    }

    bool m_thing = false;
    size_t m_read = 0;
};

}  // namespace phasetest
