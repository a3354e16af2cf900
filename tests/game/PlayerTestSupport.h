// The player on a fresh engine for one test: a start point, the two bodies made
// by the player itself, the world past its first frames, and neighbours that
// answer keys, record sounds and save requests and stand in for the slide (or
// hand it to the real collision code). A fixed frame time drives the frames.
#pragma once
#include "app/EInput.h"
#include "base/GameSettings.h"
#include "collision/EIntersectSegment.h"
#include "collision/EMovePlayerSlide.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "game/CBronie.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "game/PlayerStatus.h"
#include "game/SaveMgr.h"
#include "multi/CMulti.h"
#include "platform/Random.h"
#include "tests/engine/EngineTestSupport.h"
#include "ui/Panel.h"
#include "world/GameAI.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace playertest {

class FakeNeighbours : public PlayerNeighbours {
public:
    // --- keys ---
    std::set<std::pair<int, int>> down;   // (action, offset)
    void Hold(int action, int offset = 0) { down.insert({action, offset}); }
    void Release(int action, int offset = 0) { down.erase({action, offset}); }
    bool IsActionDown(int action, int offset) override { return down.count({action, offset}) != 0; }

    // --- sounds ---
    std::vector<std::string> sounds2D, sounds3D;
    void PlaySound2D(const char* file, float, float) override { sounds2D.emplace_back(file); }
    void PlaySound3D(const char* file, const Vec3*, float) override { sounds3D.emplace_back(file); }
    int Count2D(const std::string& name) const {
        int n = 0;
        for (const auto& s : sounds2D) n += s == name ? 1 : 0;
        return n;
    }

    // --- saved games: name -> the world it was made in ---
    std::map<std::string, std::string> saves;
    std::vector<std::string> requests;   // "QuickSave", "QuickLoad", "AutoLoad", "Menu" in order
    void QuickSave() override { requests.emplace_back("QuickSave"); }
    void QuickLoad() override { requests.emplace_back("QuickLoad"); }
    void AutoLoad() override { requests.emplace_back("AutoLoad"); }
    void OpenMenu() override { requests.emplace_back("Menu"); }
    bool GetSaveWorld(const char* name, char* out, int capacity) override {
        auto it = saves.find(name);
        if (it == saves.end()) return false;
        std::snprintf(out, size_t(capacity), "%s", it->second.c_str());
        return true;
    }

    // --- the slide: by default the body goes where it is asked, standing on
    // the floor at floorY (walkable), and falls above it ---
    bool realSlide = false;
    float floorY = 0;
    Vec3 slideError{};   // added to every slide result
    int slides = 0, finderReleases = 0;
    bool walkable = true;
    bool spaceFree = true;
    bool segmentBlocked = false;
    bool MovePlayerSlide(HOBJECT body, Vec3* target, bool* onGround, bool refresh) override {
        ++slides;
        if (realSlide) return PlayerNeighbours::MovePlayerSlide(body, target, onGround, refresh);
        if (target->y <= floorY) target->y = floorY;
        *onGround = target->y <= floorY;
        *target += slideError;
        return true;
    }
    bool IsOnWalkableGround() override { return realSlide ? PlayerNeighbours::IsOnWalkableGround() : walkable; }
    bool IsSpaceFree(HOBJECT body, const Vec3* at) override {
        return realSlide ? PlayerNeighbours::IsSpaceFree(body, at) : spaceFree;
    }
    void ReleaseSlideFinder() override { ++finderReleases; }
    // The segment query: no hit unless the test gives one (the ground below).
    bool segmentHits = false;
    IntersectResult segmentHit;
    bool Intersect(const IntersectQuery*, IntersectResult* out) override {
        if (!segmentHits) return false;
        *out = segmentHit;
        return true;
    }
    bool FindSegmentHit(Vec3*, Vec3*, HOBJECT) override { return segmentBlocked; }
};

inline void ResetGame() {
    PlayerStatus = {};
    Bronie.m_fRecoil = 0;
    Bronie.m_fAimBlend = 0;
    Bronie.m_pCurrentWeapon = nullptr;
    Multi.m_iNetMode = 0;
    Multi.m_iGameMode = 0;
    Multi.m_iLastAttacker = -1;
    GameAI.m_pCurrentLevel = nullptr;
    Mouse.m_Current = {};
    Mouse.m_Saved = {};
    GameSettings.SetDefaults();
    plat::SeedRandom(1);
}

// The player stands at the start point (0, floor + 59, 0) of a ready world,
// past the frames that hold its work back.
class PlayerWorld : public ::testing::Test {
public:
    static constexpr float kDt = 0.01f;
    static constexpr float kStandY = 59.0f;

    PlayerWorld() {
        n.floorY = kStandY;
        ResetGame();
        GameSettings.m_bGameActive = true;
        Engine.m_fFrameTime = kDt;
        Engine.m_bWorldReady = true;
        MainGame.worldFrame = 300;
        m_hStart = Add(OT_MESH, "start.x", 0);
        Engine.SetObjectName(m_hStart, "game_start_point");
        const Vec3 at{0, kStandY, 0};
        Engine.SetObjectPosition(m_hStart, &at, false);
        Player.SetNeighbours(&n);
        // The two bodies are static meshes of the player's own files.
        test::EngineTree::WriteMesh(CPlayer::kStandingMesh);
        test::EngineTree::WriteMesh(CPlayer::kCrouchingMesh);
        Player.OnEnterWorld();
        SetBox(Player.m_hStandingBody, CPlayer::kStandingHalf);
        SetBox(Player.m_hCrouchingBody, CPlayer::kCrouchingHalf);
    }
    ~PlayerWorld() {
        Player.SetNeighbours(nullptr);
        ResetGame();
        MainGame.worldFrame = 0;
    }

    static void SetBox(HOBJECT body, const Vec3& half) {
        if (!body) return;
        auto* mesh = static_cast<EMesh*>(body->pObject);
        mesh->m_vMin = -half;
        mesh->m_vMax = half;
    }

    // n frames of the game's order: mouse look early, then the update.
    static void Frames(int n, float dt = kDt) {
        Engine.m_fFrameTime = dt;
        for (int i = 0; i < n; ++i) {
            Player.PreUpdate();
            Player.Update();
        }
    }

    static HOBJECT Add(int32_t type, const char* file, uint32_t flags = OF_DEFAULT) {
        return test::EngineTree::Add(type, file, flags);
    }
    static std::string Line(int back) { return test::EngineTree::Line(back); }

    test::EngineTree tree;   // first: the engine is up before the player and down after it
    FakeNeighbours n;
    HOBJECT m_hStart = nullptr;
};

}  // namespace playertest
