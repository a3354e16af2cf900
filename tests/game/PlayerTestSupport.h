// The player on a small real world for one test: a floor mesh under a start
// point, the two bodies the player makes itself from their box models, the world
// past its first frames. Around it the real components: the key bindings (an
// action is held by its bound key's state), the sound manager on a loopback
// output (nothing plays, so its live list tells every sound started), the slide
// movement and the segment queries on the collision world, and the save
// manager's stand-in, whose calls are watched, and the menu's. A fixed frame
// time drives the frames.
#pragma once
#include "audio/SoundCache.h"
#include "audio/SoundMgr.h"
#include "base/CallNotes.h"
#include "base/GameSettings.h"
#include "base/SavedBlock.h"
#include "collision/EIntersectSegment.h"
#include "collision/EMovePlayerSlide.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "engine/GameView.h"
#include "game/CBronie.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "game/PlayerStatus.h"
#include "game/SaveMgr.h"
#include "input/CmdMgr.h"
#include "input/EInput.h"
#include "level/GameAI.h"
#include "multi/CMulti.h"
#include "platform/Files.h"
#include "platform/Random.h"
#include "platform/sound/SampleMedia.h"
#include "platform/sound/SoundDevice.h"
#include "tests/collision/CollisionTestSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/PlayerTestAccess.h"
#include "ui/CMenu.h"
#include "ui/Panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace playertest {

// Holds or lets go of an action through its primary bound key (offset: the
// weapon groups' digits).
inline void Hold(int action, int offset = 0) { CmdMgr.m_KeyStates[CmdMgr.m_Bindings[action][0] + offset] = 1; }
inline void Release(int action, int offset = 0) { CmdMgr.m_KeyStates[CmdMgr.m_Bindings[action][0] + offset] = 0; }

// Every sound the sound manager holds, oldest first; with `threeD` only the
// positional ones, else only the flat ones.
inline std::vector<std::string> Sounds(bool threeD) {
    std::vector<std::string> names;
    for (const strSound* s = SoundMgr.FirstSound(); s; s = s->next)
        if ((s->buffer3D != nullptr) == threeD) names.emplace_back(s->name);
    std::reverse(names.begin(), names.end());
    return names;
}
inline int Count2D(const std::string& name) {
    const std::vector<std::string> names = Sounds(false);
    return int(std::count(names.begin(), names.end(), name));
}

// The calls the save manager's stand-in received, in order.
inline std::vector<std::string>& Requests() {
    static std::vector<std::string> calls;
    return calls;
}

// The player stands at the start point (0, kStandY, 0) on a floor whose top is
// y = 0, in a ready world past the frames that hold its work back.
class PlayerWorld : public ::testing::Test {
public:
    static constexpr float kDt = 0.01f;
    static constexpr float kStandY = 59.5f;   // half a unit above the floor

    // The sounds the player plays, as short waves in the data tree.
    static constexpr const char* kSounds[] = {"serducho", "spad", "skok", "DallanSpecial", "wcialo1", "wcialo2",
                                              "wcialo3"};
    static constexpr const char* kStepStems[] = {"ekwip", "krokm", "krokd", "kroks"};

    // The scene has brought every global back to its start.
    PlayerWorld() {
        GameSettings.m_bGameActive = true;
        CmdMgr.SetDefaultConfig();
        Requests().clear();
        SetCallObserver([](const char* call) {
            if (std::string_view(call).starts_with("SaveMgr::")) Requests().push_back(call);
        });
        WriteSounds();
        plat::SoundDevice::UseLoopbackAsDefault(44100, 2);
        SoundMgr.Init();

        EngineTestAccess::FrameTime() = kDt;
        Engine.SetWorldReady(true);
        MainGame.SetWorldFrame(300);
        coltest::MakeBox(PlayerTestAccess::kStandingMesh, -PlayerTestAccess::kStandingHalf,
                         PlayerTestAccess::kStandingHalf);
        coltest::MakeBox(PlayerTestAccess::kCrouchingMesh, -PlayerTestAccess::kCrouchingHalf,
                         PlayerTestAccess::kCrouchingHalf);
        m_hFloor = AddBox("floor", {-2000, -40, -2000}, {2000, 0, 2000});
        coltest::MakeBox("start.x", {-1, -1, -1}, {1, 1, 1});
        m_hStart = coltest::CollisionScene::AddMesh("start.x", {0, kStandY, 0}, NOINTERSECT);
        Engine.SetObjectName(m_hStart, "game_start_point");
        // The two bodies the player makes are static meshes of its own files.
        coltest::CollisionScene::Install(PlayerTestAccess::kStandingMesh);
        coltest::CollisionScene::Install(PlayerTestAccess::kCrouchingMesh);
        PlayerTestAccess::OnEnterWorld();
    }
    // The scene then brings every global back to its start again.
    ~PlayerWorld() override {
        PlayerTestAccess::OnExitWorld();
        MovePlayerSlide.ReleaseFinder(true);
        SoundMgr.Destroy();
        plat::SoundDevice::UseLoopbackAsDefault(0);
        SetCallObserver(nullptr);
    }

    // A solid box from min to max in world space, named.
    HOBJECT AddBox(const char* name, const Vec3& min, const Vec3& max) {
        char model[32];
        std::snprintf(model, sizeof model, "box%d.x", m_nModels++);
        const Vec3 centre = (min + max) * 0.5f;
        coltest::MakeBox(model, min - centre, max - centre);
        HOBJECT h = coltest::CollisionScene::AddMesh(model, centre);
        if (h) Engine.SetObjectName(h, name);
        return h;
    }

    // n frames of the game's order: mouse look early, then the update.
    static void Frames(int n, float dt = kDt) {
        EngineTestAccess::FrameTime() = dt;
        for (int i = 0; i < n; ++i) {
            PlayerTestAccess::PreUpdate();
            PlayerTestAccess::Update();
        }
    }

    // A save file whose header says it was made in `world`.
    void WriteSave(const char* name, const char* world) const {
        plat::MakeFolder("save");
        char path[64];
        std::snprintf(path, sizeof path, "save\\%s.sav", name);
        std::vector<uint8_t> bytes;
        plat::ByteWriter f(bytes);
        WriteInt(f, SaveMgr::kVersion);
        WriteBool(f, true);
        WriteInt(f, 1);
        WriteString(f, world);
        WriteString(f, "Quick save");
        ASSERT_TRUE(plat::WriteWholeFile(path, bytes.data(), bytes.size()));
    }

    // Console line n counted back from the newest (0 = the newest).
    static std::string Line(int back) { return Console.GetLine(Console.kLines - 1 - back); }

    coltest::CollisionScene scene;   // first: the engine is up before the player and down after it
    HOBJECT m_hFloor = nullptr;
    HOBJECT m_hStart = nullptr;

private:
    void WriteSounds() const {
        const std::vector<int16_t> silence(441, 0);
        const std::vector<uint8_t> wave =
            plat::MakeWaveFile(plat::PcmFormat(1, 44100, 16), silence.data(), silence.size() * sizeof(int16_t));
        const std::string bytes(wave.begin(), wave.end());
        for (const char* name : kSounds) scene.Write(std::string("sounds/hero/") + name + ".wav", bytes);
        for (const char* stem : kStepStems)
            for (int i = 1; i <= 10; ++i)
                scene.Write(std::string("sounds/hero/") + stem + std::to_string(i) + ".wav", bytes);
    }

    int m_nModels = 0;
};

}  // namespace playertest
