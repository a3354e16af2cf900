// The quick-save and quick-load keys, pressed through the key bindings and
// taken by the player's frame: whenever a press cannot save or load, a
// console line says why, once per press.
#include "base/Console.h"
#include "tests/game/PlayerTestSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using playertest::Hold;
using playertest::Release;

class QuickKeys : public playertest::PlayerWorld {
protected:
    // Whether the console holds the text (a long line is split over screen
    // lines, so they are searched joined), and how often.
    static int Said(const std::string& text) {
        std::string all;
        for (int i = 0; i < Console.kLines; ++i) all += Console.GetLine(i);
        int n = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
        return n;
    }
    // One press of the action's key: held for two frames, then let go.
    static void Press(int action) {
        Hold(action);
        Frames(2);
        Release(action);
        Frames(1);
    }
};

TEST_F(QuickKeys, EveryPressThatCannotActSaysWhyOnce) {
    struct Case {
        const char* what;
        std::function<void()> set;
        int action;
        const char* said;
    };
    const Case cases[] = {
        {"a script holds the camera", [] { EngineTestAccess::CameraForced() = true; }, PlayerTestAccess::kActionQuickSave,
         "Quick save refused: while a scene or a script holds the camera"},
        {"a script holds the camera, load", [] { EngineTestAccess::CameraForced() = true; }, PlayerTestAccess::kActionQuickLoad,
         "Quick load refused: while a scene or a script holds the camera"},
        {"the world is being set up", [] { MainGame.SetWorldFrame(120); }, PlayerTestAccess::kActionQuickSave,
         "Quick save refused: while the world is being set up"},
        {"the world is being set up, load", [] { MainGame.SetWorldFrame(120); }, PlayerTestAccess::kActionQuickLoad,
         "Quick load refused: while the world is being set up"},
        {"the mission is lost", [] { Panel.SetMissionLost(true); }, PlayerTestAccess::kActionQuickSave,
         "Save refused: the player is dead or the mission is lost"},
        {"the player is dead", [] { PlayerStatus.m_bDead = true; }, PlayerTestAccess::kActionQuickSave,
         "Save refused: the player is dead or the mission is lost"},
        {"a scene's black bars", [] { Panel.SetLetterbox(true); }, PlayerTestAccess::kActionQuickSave,
         "Save refused: during a scene"},
        {"no quick save to load", [] {}, PlayerTestAccess::kActionQuickLoad, "Saved game not found: save\\_quick.sav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineTestAccess::CameraForced() = false;
        MainGame.SetWorldFrame(300);
        Panel.SetMissionLost(false);
        Panel.SetLetterbox(false);
        PlayerStatus.m_bDead = false;
        c.set();
        const int before = Said(c.said);
        Press(c.action);
        EXPECT_EQ(Said(c.said), before + 1) << "one line for the press";
        Frames(3);
        EXPECT_EQ(Said(c.said), before + 1) << "nothing more while the key is up";
        EXPECT_FALSE(plat::FileExists("save\\_quick.sav")) << "nothing saved";
    }
}

}  // namespace
