// A world for character tests: the engine table with the player's two bodies
// (real meshes, kind 128, the standing one in use and on the player's side), a
// tiny skinned model written into a fresh data tree, descriptions read from
// script text by the real reader, and characters made by CreateCharacter and
// given their bodies by InitCharacter, as their first update does.
//
//     charworld::CharacterWorld world;            // frame 1000, frames of 1/30 s, far plane 30000,
//                                                 // the player standing at (0, 56, 0)
//     world.ReadScript(charworld::Enemy("wrog")); // a description with the tiny model and a phase "stoi"
//     strpostac* c = world.Make("wrog", {0, 0, 1000});   // named "wrog", body made
//     world.paths.Box({-100, 0, 400}, {100, 300, 440});  // a wall (and a graph, with paths.Grow)
//
// The tiny model "models\postac\postac.x" stands on its feet at the object's
// position and faces +z: Bip01 at 90 up, Bip01_Spine1 at 120, Bip01_Neck at
// 150, Bip01_Head at 160, Bip01_L_Foot at (10, 8, 0), Bip01_R_Foot at
// (-10, 8, 0); its sockets are "oczy" on the head (10 forward) and "bron" on
// the spine; hit spheres on the hips, spine, neck, head and feet. It has no
// animations: starting one records its name in the slot.
// A CallLog records the noted calls in order.
#pragma once
#include "base/Console.h"
#include "base/TextUtils.h"
#include "characters/CPostacMgr.h"
#include "collision/ECollisionMgr.h"
#include "collision/EIntersectSegment.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "skin/ESkinMesh.h"
#include "tests/support/CallLog.h"
#include "tests/app/AppTestSupport.h"
#include "tests/characters/PathWorldSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/PlayerTestAccess.h"
#include "tests/support/PostacMgrTestAccess.h"

#include <algorithm>
#include <string>
#include <vector>

namespace charworld {

using test::CallLog;

inline constexpr const char* kModel = "models\\postac\\postac.x";
// The player's bodies are boxes 48 wide and 112 high around their position.
inline constexpr Vec3 kPlayerBodyMin{-24, -56, -24}, kPlayerBodyMax{24, 56, 24};
inline constexpr Vec3 kPlayerAt{0, 56, 0};

// Bone positions of the tiny model, relative to its feet.
inline constexpr Vec3 kSpine1{0, 120, 0}, kLeftFoot{10, 8, 0}, kRightFoot{-10, 8, 0};

// A description block with the tiny model, `default_faza stoi` and a looping
// phase "stoi"; `keys` are more description keys (one a line), `phases` more
// phase blocks ("faza NAME\n..."), both put in as they stand.
inline std::string Describe(const std::string& name, const std::string& keys = "", const std::string& phases = "") {
    return "postac " + name + "\nmodel " + kModel + "\nHP 100\ndefault_faza stoi\n" + keys +
           "\nfaza stoi\nanimacja stoi\nloop\n" + phases + "\n";
}
inline std::string Enemy(const std::string& name, const std::string& keys = "", const std::string& phases = "") {
    return Describe(name, keys, phases);
}
inline std::string Partner(const std::string& name, const std::string& keys = "", const std::string& phases = "") {
    return Describe(name, "partner\n" + keys, phases);
}

class CharacterWorld : public test::AppTree {
public:
    CharacterWorld() {
        WriteModel();
        pathworld::InstallBoxModel(PlayerTestAccess::kStandingMesh, kPlayerBodyMin, kPlayerBodyMax);
        pathworld::InstallBoxModel(PlayerTestAccess::kCrouchingMesh, kPlayerBodyMin, kPlayerBodyMax);
        PlayerTestAccess::OnEnterWorld();
        if (Player.StandingBody()) Player.StandingBody()->m_bSide = 1;
        if (Player.CrouchingBody()) Player.CrouchingBody()->m_bSide = 1;
        PlacePlayer(kPlayerAt);
        MainGame.SetWorldFrame(1000);   // past the first frames in which nobody sees
        Camera.m_fFarZ = 30000;
        EngineTestAccess::FrameTime() = 1.0f / 30;
    }

    // The descriptions of this script text, as "scripts\postacie.txt" (every
    // earlier description freed first).
    void ReadScript(const std::string& text) const {
        PostacMgr.FreeDescriptions();
        Write("scripts/postacie.txt", text);
        PostacMgrTestAccess::ReadDescriptionFile("scripts\\postacie.txt");
    }

    // A character of the description at `at`, named `name` (the description's
    // name when null), facing along the rotation, its bodies made by its first
    // update's InitCharacter and its bones placed. Null when the description
    // is missing or the table is full.
    static strpostac* Make(const char* description, const Vec3& at, const char* name = nullptr,
                           const ERotation& facing = ERotation{}) {
        strpostac* c = PostacMgrTestAccess::CreateCharacter(description, &at, &facing);
        if (!c) return nullptr;
        CopyText(c->name, sizeof c->name, name ? name : description);
        PostacMgrTestAccess::InitCharacter(c);
        PlaceBones(c);
        return c;
    }

    // Refreshes the bones of a character's body where its object stands, and
    // what the body's frame update tells the segment queries and collisions.
    static void PlaceBones(strpostac* c) {
        if (!c || !c->hObject) return;
        Engine.UpdateSkinMeshMatrices(c->hObject);
        IntersectSegment.Refresh(c->hObject);
        CollisionMgr.UpdateObject(c->hObject);
    }

    // Moves the player, standing or crouching: the body in use collides and is
    // moved there; the other one, as when the player swaps them, is left out of
    // segment tests (it follows to the same place).
    static void PlacePlayer(const Vec3& at, bool crouching = false) {
        PlayerTestAccess::Position() = at;
        PlayerTestAccess::Crouching() = crouching;
        HOBJECT inUse = crouching ? Player.CrouchingBody() : Player.StandingBody();
        HOBJECT other = crouching ? Player.StandingBody() : Player.CrouchingBody();
        PlayerTestAccess::SetBody(inUse);
        if (other) {
            other->m_bPlayerBody = 0;
            Engine.SetObjectFlags(other, PlayerTestAccess::kInactiveFlags, 0xFFFFFFFFu);
            Engine.SetObjectFlags2(other, PlayerTestAccess::kInactiveFlags2, 0xFFFFFFFFu);
            Engine.SetObjectName(other, PlayerTestAccess::kInactiveName);
            Engine.SetObjectPosition(other, &at);
        }
        if (inUse) {
            inUse->m_bPlayerBody = 1;
            Engine.SetObjectFlags(inUse, PlayerTestAccess::kActiveFlags, 0xFFFFFFFFu);
            Engine.SetObjectName(inUse, PlayerTestAccess::kActiveName);
            Engine.SetObjectPosition(inUse, &at);
        }
    }

    // Whether a console line so far holds the text.
    bool ConsoleSaid(const std::string& text) const { return Read("!console.txt").find(text) != std::string::npos; }

    pathworld::PathWorld paths;   // walls and the navigation graph

private:
    void WriteModel() const {
        Write("models/postac/postac.x",
              "xof 0303txt 0032\n"
              "Frame Bip01 {\n FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,90,0,1;; }\n"
              " Frame Bip01_Spine1 {\n  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,30,0,1;; }\n"
              "  Frame Bip01_Neck {\n   FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,30,0,1;; }\n"
              "   Frame Bip01_Head {\n    FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,10,0,1;; }\n"
              "   }\n  }\n }\n"
              " Frame Bip01_L_Foot {\n  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,-82,0,1;; }\n }\n"
              " Frame Bip01_R_Foot {\n  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, -10,-82,0,1;; }\n }\n"
              "}\n");
        Write("models/postac/physics.txt",
              "Bip01 1 14.000000 dolny_tulow\n"
              "Bip01_Spine1 1 16.000000 gorny_tulow\n"
              "Bip01_Neck 1 7.000000 gorny_tulow\n"
              "Bip01_Head 1 11.000000 glowa\n"
              "Bip01_L_Foot 1 6.000000 nogi\n"
              "Bip01_R_Foot 1 6.000000 nogi\n");
        Write("models/postac/sockets.txt",
              "oczy Bip01_Head 0.000000 0.000000 10.000000 0.000000 0.000000 0.000000\n"
              "bron Bip01_Spine1 8.000000 0.000000 10.000000 0.000000 0.000000 0.000000\n");
    }
};

}  // namespace charworld
