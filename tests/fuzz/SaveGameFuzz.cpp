// A saved game loaded as the player's load key loads it, over a small running
// game in "worlds\a.w" (one box, "box1"; "worlds\b.w" exists beside it). A
// refused save must leave the running game as it was, every block of it; a
// taken one must leave the world's and the next world's names ended within
// their fields and the blocks no longer loading.
#include "base/GameSettings.h"
#include "characters/CPostacMgr.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/EMeshMgr.h"
#include "game/CBronie.h"
#include "game/CItemMgr.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "game/PlayerStatus.h"
#include "game/SaveMgr.h"
#include "game/SaveMgrInternal.h"
#include "level/GameAI.h"
#include "objects/EEngineObject.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "render/ERenderer.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "ui/Panel.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> RunningGame() {
    std::vector<uint8_t> out;
    plat::ByteWriter f(out);
    if (!SaveMgr.WriteSaveStream(f, "running", false, nullptr)) out.clear();
    return out;
}

[[noreturn]] void Finding(const char* what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("save/fuzz.sav", data, size);
    input.CopyFromSampleData("meshes/testroom/crate.x");
    input.Write("worlds/a.w", "mesh box.x\nname box1\npesel 1 1 1\nxpos 0\nflags 13\n");
    input.Write("worlds/b.w", "mesh box.x\nname box2\npesel 1 1 2\nxpos 0\nflags 13\n");
    plat::CopyFile("meshes\\testroom\\crate.x", "box.x");

    // One moment for every save stamped here, so that two writes of an
    // unchanged game are the same bytes.
    plat::SetLocalTimeSource([] { return plat::LocalTime{2026, 5, 1, 5, 9, 5, 7, 250}; });
    // The running game: the world entered as the game enters it.
    if (!Engine.ProcessStartWorld("worlds\\a.w")) Finding("the small world does not load");
    MainGame.SetWorldFrame(500);
    PlayerStatus.m_fSpecial = 0.25f;
    GameAI.SetVariable("running");
    // Any load, the way back included, asks for the player's collision to be
    // worked out afresh on the next frame.
    Player.ForceCollisionRefresh();
    const std::vector<uint8_t> before = RunningGame();

    SaveMgr.Load("fuzz");
    if (SaveMgr.m_bBlocksLoading) Finding("the blocks are still marked as loading");
    if (!std::memchr(Engine.CurrentWorld(), '\0', sizeof EngineTestAccess::CurrentWorld()) ||
        !std::memchr(MainGame.m_szNextWorld, '\0', sizeof MainGame.m_szNextWorld))
        Finding("a world name does not end within its field");
    if (!SaveMgr.m_bLoadedFromSave) {
        const std::vector<uint8_t> after = RunningGame();
        if (MainGame.WorldFrame() != 500 || after != before) {
            size_t at = 0;
            while (at < after.size() && at < before.size() && after[at] == before[at]) ++at;
            std::fprintf(stderr, "fuzz: the running game differs from byte %zu (%zu bytes, %zu before)\n", at,
                         after.size(), before.size());
            Finding("a refused save changed the running game");
        }
    }

    plat::SetLocalTimeSource({});
    SaveMgr.Reset();
    MainGame.Reset();
    GameAI.Reset();
    ItemMgr.Reset();
    PostacMgr.Reset();
    Player.Reset();
    Bronie.Reset();
    Camera.Reset();
    Panel.Reset();
    PlayerStatus.Reset();
    GameSettings.SetDefaults();
    Engine.Reset();
    MeshMgr.DeleteAll();
    Renderer.DeleteAllTextures();
    EngineObject.Reset();
    return 0;
}
