// The console's text buffer, log, lock, backups and the platform line sink.
#include "base/Console.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/MultiTestAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// The newest `count` lines, oldest first.
std::vector<std::string> Newest(int count) {
    std::vector<std::string> lines;
    for (int i = Console::kLines - count; i < Console::kLines; ++i) lines.push_back(Console.GetLine(i));
    return lines;
}

std::string Digits(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += char('0' + i % 10);
    return s;
}

// A long text is split on screen, and each remainder is printed again as a
// text of its own: the log gets the whole text, then each remainder, each cut
// to 256 characters.
TEST(Console, SplitsLongTextsOnScreenAndLogsEachRemainder) {
    struct Case {
        size_t length;
        std::vector<size_t> lineLengths;
    } cases[] = {
        {5, {5}},
        {79, {79}},
        {80, {79, 1}},
        {200, {79, 79, 42}},
        {2000, {79, 79, 79, 79, 79, 79, 79, 79, 79, 79, 79, 79, 75}},   // only the first 1023 reach the screen
    };
    for (const Case& c : cases) {
        test::AppTree tree;
        std::string text = Digits(c.length);
        Console.Print("before");
        Console.Print(text.c_str());
        std::vector<std::string> lines = Newest(int(c.lineLengths.size()) + 1);
        EXPECT_EQ(lines[0], "before");
        std::string joined;
        for (size_t k = 0; k < c.lineLengths.size(); ++k) {
            EXPECT_EQ(lines[k + 1].size(), c.lineLengths[k]) << c.length << " line " << k;
            joined += lines[k + 1];
        }
        EXPECT_EQ(joined, text.substr(0, 1023));   // no character lost at a split
        // The whole text, then the remainder after each screen line of 79 (of
        // the first 1023 characters), each at most 256 characters.
        const std::string shown = text.substr(0, 1023);
        std::string log = "before\n" + text.substr(0, 256) + "\n";
        for (size_t k = 1; k < c.lineLengths.size(); ++k) log += shown.substr(79 * k, 256) + "\n";
        EXPECT_EQ(tree.Read("!console.txt"), log) << c.length;
    }
    // 200 characters: the whole text, its last 121, then its last 42.
    test::AppTree tree;
    const std::string text = Digits(200);
    Console.Print(text.c_str());
    EXPECT_EQ(tree.Read("!console.txt"), text + "\n" + text.substr(79) + "\n" + text.substr(158) + "\n");
    EXPECT_EQ(text.substr(79).size(), 121u);
}

TEST(Console, EmptyAndNullAddAnEmptyLineAndLogNothing) {
    test::AppTree tree;
    Console.Print("x");
    Console.Print("");
    Console.Print(nullptr);
    EXPECT_EQ(Newest(3), (std::vector<std::string>{"x", "", ""}));
    EXPECT_EQ(tree.Read("!console.txt"), "x\n");
}

TEST(Console, BufferKeeps128Lines) {
    test::AppTree tree;
    for (int i = 0; i < 200; ++i) Console.PrintInt("line ", i);
    EXPECT_EQ(Console.GetLine(0), "line 72");
    EXPECT_EQ(Console.GetLine(Console::kLines - 1), "line 199");
    EXPECT_EQ(Console.GetLine(-1), "");
    EXPECT_EQ(Console.GetLine(Console::kLines), "");
}

TEST(Console, FormattedVariants) {
    test::AppTree tree;
    struct V {
        float x, y, z;
    } v{1, 2.5f, -3};
    Console.PrintVector("pos ", &v);
    Console.PrintConcat2("a", "b");
    Console.PrintConcat3("a", nullptr, "c");
    Console.PrintConcat4("a", "b", "c", "d");
    Console.PrintFloat("f=", 0.5f);
    Console.PrintInt("i=", -7);
    Console.PrintFloatText("t=", 2.0f, " s");
    EXPECT_EQ(tree.Read("!console.txt"),
              "pos (1.000000, 2.500000, -3.000000)\nab\nac\nabcd\nf=0.500000\ni=-7\nt=2.000000 s\n");
    // Formatted texts are cut to 255 characters.
    std::string big(300, 'b');
    Console.PrintConcat2(big.c_str(), "tail");
    std::string log = tree.Read("!console.txt");
    EXPECT_NE(log.find(std::string(255, 'b') + "\n"), std::string::npos);
    EXPECT_EQ(log.find("tail"), std::string::npos);
}

TEST(Console, PrintsFromSeveralThreadsAtOnce) {
    test::AppTree tree;
    constexpr int kThreads = 6;
    constexpr int kPrints = 150;
    std::atomic<bool> go{false};
    std::atomic<bool> done{false};
    std::vector<std::thread> printers;
    for (int t = 0; t < kThreads; ++t)
        printers.emplace_back([t, &go] {
            while (!go) std::this_thread::yield();
            std::string tag = "thread " + std::to_string(t) + " ";
            for (int i = 0; i < kPrints; ++i) {
                // Every second print is long enough to split, so the split lines of
                // one print must stay together.
                std::string text = tag + std::to_string(i) + (i % 2 ? std::string(100, char('a' + t)) : "");
                Console.Print(text.c_str());
            }
        });
    // A reader snapshots the buffer meanwhile, as the drawing does every frame.
    std::thread reader([&] {
        while (!go) std::this_thread::yield();
        while (!done)
            for (int i = 0; i < Console::kLines; ++i) {
                std::string line = Console.GetLine(i);
                ASSERT_LT(line.size(), size_t(Console::kLineBytes));
            }
    });
    go = true;
    for (std::thread& p : printers) p.join();
    done = true;
    reader.join();

    // Every print made its log lines (a second one for the remainder of a
    // split print), none torn.
    std::string log = tree.Read("!console.txt");
    int lines = 0;
    for (char c : log) lines += c == '\n';
    EXPECT_EQ(lines, kThreads * kPrints + kThreads * (kPrints / 2));
    for (int t = 0; t < kThreads; ++t) {
        std::string last = "thread " + std::to_string(t) + " " + std::to_string(kPrints - 1) + std::string(100, char('a' + t));
        EXPECT_NE(log.find(last + "\n"), std::string::npos);
    }
    // A split print's continuation line follows its own first line.
    for (int i = 1; i < Console::kLines; ++i) {
        std::string line = Console.GetLine(i);
        if (!line.empty() && line[0] >= 'a' && line[0] <= 'f' && line.size() < 79) {
            std::string first = Console.GetLine(i - 1);
            EXPECT_EQ(first.substr(0, 7), "thread ") << "line " << i;
            EXPECT_EQ(first.back(), line[0]);
        }
    }
}

TEST(Console, PlatformLinesReachTheConsole) {
    test::AppTree tree;
    plat::LogLine("a platform note");
    EXPECT_EQ(Console.GetLine(Console::kLines - 1), "a platform note");
    Console.Destroy();
    plat::LogLine("to standard error");   // the sink is handed back
    Console.Create();
    EXPECT_EQ(Console.GetLine(Console::kLines - 1), "");
}

TEST(Console, BackupNamesTheCopyByTheLocalTime) {
    test::AppTree tree;
    plat::SetLocalTimeSource([] {
        plat::LocalTime t;
        t.year = 2006;
        t.month = 9;
        t.day = 25;
        t.hour = 14;
        t.minute = 3;
        t.second = 7;
        return t;
    });
    tree.Write("!console.txt", "previous run\n");
    Console.SetVariable("BackupConsole", 1.0f, true);
    Console.BackupLogAtStart();
    EXPECT_EQ(tree.Read("!Console 2006-9-25 at 14-3-7.txt"), "previous run\n");
    EXPECT_FALSE(tree.Exists("!console.txt"));
    Console.Print("this run");
    Console.BackupLogAtExit();
    EXPECT_EQ(tree.Read("!Console 2006-9-25 at 14-3-7.txt"), "this run\n");
    EXPECT_FALSE(tree.Exists("!console.txt"));
    plat::SetLocalTimeSource({});
}

TEST(Console, WithoutBackupTheStartDeletesAndTheExitKeeps) {
    test::AppTree tree;
    tree.Write("!Console.txt", "previous run\n");
    Console.BackupLogAtStart();
    EXPECT_FALSE(tree.Exists("!Console.txt"));
    Console.Print("kept");
    Console.SetVariable("BackupConsole", 0.0f, false);
    Console.BackupLogAtExit();
    EXPECT_EQ(tree.Read("!console.txt"), "kept\n");
}

TEST(Console, MultiplayerSwitchesCheatsOff) {
    struct Case {
        int netMode, gameMode;
        bool noClip, wireframe, god;
    } cases[] = {
        {0, 3, true, true, true},
        {1, 1, false, false, true},
        {2, 2, false, false, false},
    };
    for (const Case& c : cases) {
        test::AppTree tree;
        MultiTestAccess::SetRole(NetRole(c.netMode));
        MultiTestAccess::GameMode() = c.gameMode;
        GameSettings.NoClip = GameSettings.m_bWireframe = GameSettings.God = true;
        Console.Render();
        EXPECT_EQ(GameSettings.NoClip, c.noClip);
        EXPECT_EQ(GameSettings.m_bWireframe, c.wireframe);
        EXPECT_EQ(GameSettings.God, c.god);
    }
}

} // namespace
