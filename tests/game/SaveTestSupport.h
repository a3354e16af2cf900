// A game on a fresh engine with a save folder, the shipped text keys, a fixed
// local time and two small worlds ("worlds\a.w" with the box "box1",
// "worlds\b.w" with "box2"), and helpers to read the files a save leaves.
#pragma once
#include "base/TextKeys.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "tests/game/MainGameTestSupport.h"
#include "tests/support/WrittenBytes.h"
#include "tests/ui/PanelTestAccess.h"
#include "ui/Panel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace savetest {

using Bytes = std::vector<uint8_t>;

class SaveTree : public ::testing::Test, public test::GameTree {
public:
    SaveTree() {
        Write("scripts/text_keys.txt",
              test::ReadWholeFile(std::string(ZORV_SOURCE_DATA_DIR) + "/scripts/text_keys.txt"));
        TextKeys.Init();
        plat::MakeFolder("save");
        Clock() = DefaultTime();
        plat::SetLocalTimeSource([] { return Clock(); });
        WriteMesh("box.x");
        Write("worlds/a.w", "mesh box.x\nname box1\npesel 1 1 1\nxpos 0\nflags 13\n");
        Write("worlds/b.w", "mesh box.x\nname box2\npesel 1 1 2\nxpos 0\nflags 13\n");
    }
    ~SaveTree() {
        plat::SetLocalTimeSource({});
        TextKeys.Shutdown();
    }

    // 1 May 2026, a Friday, five past nine and 7.25 seconds.
    static plat::LocalTime DefaultTime() {
        //                     year month day dow hour min sec ms
        return plat::LocalTime{2026, 5, 1, 5, 9, 5, 7, 250};
    }
    static plat::LocalTime& Clock() {
        static plat::LocalTime now;
        return now;
    }

    static void Enter(const char* world) {
        ASSERT_TRUE(Engine.ProcessStartWorld(world)) << world;
        MainGame.SetWorldFrame(300);
    }

    Bytes File(const std::string& relative) const {
        const std::string text = Exists(relative) ? Read(relative) : std::string();
        return Bytes(text.begin(), text.end());
    }
    void WriteBytes(const std::string& relative, const Bytes& bytes) const {
        Write(relative, std::string(bytes.begin(), bytes.end()));
    }

    static std::string Subtitle() { return PanelTestAccess::SubtitleStrings()[0]; }
    static std::string Text(const char* key) { return TextKeys.GetText(key); }
};

// What a writer puts on a stream.
template <class Writer>
Bytes Written(Writer write) {
    return test::WrittenBytes(write);
}

// Where two byte strings first differ (the shorter one's length when one
// begins the other), for failure messages.
inline size_t FirstDifference(const Bytes& a, const Bytes& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

inline void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }
inline void AppendInt(Bytes& to, uint32_t v) {
    for (int shift : {0, 8, 16, 24}) to.push_back(uint8_t(v >> shift));
}
inline void AppendText(Bytes& to, const std::string& text) {
    AppendInt(to, uint32_t(text.size()));
    to.insert(to.end(), text.begin(), text.end());
}

} // namespace savetest
