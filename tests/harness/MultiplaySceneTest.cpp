// A match of map control on this machine, between two runs of the program on
// their own copies of the data tree: one hosts a multiplayer world, the other
// joins it under a profile of its own. Both players come into the world once
// the game has started, the world's items are offered as pickups and its flags
// stand; the joiner's death by the console counts on both sides as a suicide
// (a frag off, a death on), it comes back and its chat line reaches the
// host. The host ends first, so that its report still holds both players; the
// joiner's session is read where it marked the end of its part.
#include "base/Console.h"
#include "platform/net/Net.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HarnessRun.h"
#include "tests/support/MultiProfile.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr const char* kWorld = "worlds\\mp_dziedziniec.w";

using test::ReportLines;
using test::ValueOf;

bool LogHas(const test::SampleDataCopy& copy, const std::string& text) {
    return copy.Read(Console.kLogFile).find(text) != std::string::npos;
}

// What the two runs printed, with how they ended.
struct MatchRuns {
    int hostStatus = -1, joinerStatus = -1;
    std::string host, joiner;           // standard output: the reports
    // The joiner's session as it stood when it had spoken: once the host has
    // gone, its end report holds no player.
    std::string joinerPlaying;
    std::string hostErrors, joinerErrors;
    std::string hostSanitizer, joinerSanitizer;
};

// Both runs step twenty frames a game second and draw no pixel: few frames,
// as each costs the machine much, and only the reports are judged. The host holds fire until the game starts (every player waits
// for it a hundred frames after the world is ready, five seconds here); each
// player then asks to come into the world with the use key. The joiner dies
// by the console at 12 s, asks again seven seconds later and speaks at 22 s.
// The runs would go on for long: the test ends the host once the joiner has
// spoken and the line has had time to arrive, then the joiner.
std::unique_ptr<MatchRuns> PlayMatch() {
    auto runs = std::make_unique<MatchRuns>();
    const uint16_t port = net::FindFreePortPair();
    if (port == 0) return runs;
    test::SampleDataCopy hostData, joinerData;
    test::UseSessionPort(hostData, port);
    test::UseSessionPort(joinerData, port);
    EXPECT_TRUE(test::WriteMultiProfile(hostData, "Orla Brenn", 1, 2));
    EXPECT_TRUE(test::WriteMultiProfile(joinerData, "Kestrel", 0, 3));

    const std::vector<std::string> common = {"--step", "0.05", "--seconds", "600", "--report", "--undrawn",
                                             "--hold", "use:5@6"};
    std::vector<std::string> hostArgs = {"--data", hostData.Root().string(), "--world", kWorld, "--host", "2",
                                         "--hold", "fire:5.5"};
    hostArgs.insert(hostArgs.end(), common.begin(), common.end());
    test::ChildProcess host(test::BuiltProgram("zorv-harness"), hostArgs);
    const bool hosting = test::WaitWhileRunning(host, 120s, [&] { return LogHas(hostData, "Server up and running"); });
    EXPECT_TRUE(hosting) << host.Errors();

    std::vector<std::string> joinerArgs = {"--data", joinerData.Root().string(), "--join", "127.0.0.1",
                                           "--console", "240:Health 0", "--hold", "use:3@19",
                                           "--console", "440:Say ready when you are", "--mark", "440:spoken"};
    joinerArgs.insert(joinerArgs.end(), common.begin(), common.end());
    std::unique_ptr<test::ChildProcess> joiner;
    if (hosting) {
        joiner = std::make_unique<test::ChildProcess>(test::BuiltProgram("zorv-harness"), joinerArgs);
        EXPECT_TRUE(test::WaitWhileRunning(*joiner, 240s, [&] {
            return joiner->Output().find("mark spoken") != std::string::npos;
        })) << joiner->Errors();
        std::this_thread::sleep_for(2s);
    }
    host.Terminate();
    const test::ChildExit hostExit = host.Wait(std::chrono::minutes(2));
    runs->hostStatus = hostExit.Code();
    runs->host = host.Output();
    runs->hostErrors = host.Errors();
    runs->hostSanitizer = host.SanitizerReport();
    if (joiner) {
        joiner->Terminate();
        const test::ChildExit joinerExit = joiner->Wait(std::chrono::minutes(2));
        runs->joinerStatus = joinerExit.Code();
        runs->joiner = joiner->Output();
        runs->joinerPlaying = test::MarkedLines(runs->joiner, "spoken");
        runs->joinerErrors = joiner->Errors();
        runs->joinerSanitizer = joiner->SanitizerReport();
    }
    return runs;
}

class MultiplayScene : public ::testing::Test {
protected:
    static const MatchRuns& Match() {
        static const std::unique_ptr<MatchRuns> runs = PlayMatch();
        return *runs;
    }
    // The slot line of the report for a slot; empty when the slot has none.
    static std::vector<std::string> Slot(const std::string& out, int slot) {
        for (const auto& line : ReportLines(out, "slot"))
            if (line.size() > 1 && line[1] == std::to_string(slot)) return line;
        return {};
    }
};

TEST_F(MultiplayScene, BothRunsEndWholeWithoutASanitizerReport) {
    const MatchRuns& m = Match();
    EXPECT_EQ(m.hostStatus, 0) << m.hostErrors;
    EXPECT_EQ(m.joinerStatus, 0) << m.joinerErrors;
    EXPECT_EQ(m.hostSanitizer, "");
    EXPECT_EQ(m.joinerSanitizer, "");
}

// Each side lists both players under the names and teams of their profiles,
// both in the world, on a game of map control whose flags stand and whose
// items lie ready to be taken.
TEST_F(MultiplayScene, EachSideSeesBothPlayersInTheWorldWithTheirProfiles) {
    const MatchRuns& m = Match();
    struct Side {
        const char* name;
        const std::string& out;
        const char* role;
    };
    for (const Side& side : {Side{"host", m.host, "1"}, Side{"joiner", m.joinerPlaying, "2"}}) {
        SCOPED_TRACE(side.name);
        const auto session = ReportLines(side.out, "session");
        ASSERT_EQ(session.size(), 1u) << side.out;
        EXPECT_EQ(ValueOf(session[0], "role"), side.role);
        EXPECT_EQ(ValueOf(session[0], "mode"), "2");
        EXPECT_EQ(ValueOf(session[0], "active"), "2");
        EXPECT_EQ(ValueOf(session[0], "started"), "1");
        struct Expected {
            int slot;
            const char* name;
            const char* team;
        };
        for (const Expected& e : {Expected{0, "Orla_Brenn", "1"}, Expected{1, "Kestrel", "0"}}) {
            const auto slot = Slot(side.out, e.slot);
            ASSERT_FALSE(slot.empty()) << "slot " << e.slot << "\n" << side.out;
            EXPECT_EQ(ValueOf(slot, "name"), e.name);
            EXPECT_EQ(ValueOf(slot, "team"), e.team);
            EXPECT_EQ(ValueOf(slot, "spawned"), "1") << "slot " << e.slot;
        }
        EXPECT_FALSE(ReportLines(side.out, "flag").empty()) << side.out;
        const auto pickups = ReportLines(side.out, "pickups");
        ASSERT_EQ(pickups.size(), 1u);
        EXPECT_GT(std::stoi(pickups[0][1]), 0);
        const auto over = ReportLines(side.out, "gameover");
        ASSERT_EQ(over.size(), 1u);
        EXPECT_EQ(over[0][1], "0");
    }
}

// The joiner's death by its own hand costs it a frag and counts a death on
// both sides; the host's record is untouched. Map control keeps no team
// points (a game of team points does), so neither team has any.
TEST_F(MultiplayScene, ADeathByTheConsoleCountsAsASuicideOnBothSides) {
    const MatchRuns& m = Match();
    for (const std::string* out : {&m.host, &m.joinerPlaying}) {
        SCOPED_TRACE(out == &m.host ? "host" : "joiner");
        const auto joiner = Slot(*out, 1);
        ASSERT_FALSE(joiner.empty()) << *out;
        EXPECT_EQ(ValueOf(joiner, "frags"), "-1");
        EXPECT_EQ(ValueOf(joiner, "deaths"), "1");
        const auto host = Slot(*out, 0);
        ASSERT_FALSE(host.empty()) << *out;
        EXPECT_EQ(ValueOf(host, "frags"), "0");
        EXPECT_EQ(ValueOf(host, "deaths"), "0");
        const auto teams = ReportLines(*out, "team");
        ASSERT_EQ(teams.size(), 2u);
        for (const auto& team : teams) EXPECT_EQ(ValueOf(team, "points"), "0") << "team " << team[1];
    }
}

// The joiner's line, said after its comeback, reaches the host under the
// joiner's name.
TEST_F(MultiplayScene, TheJoinersChatLineReachesTheHostUnderItsName) {
    const MatchRuns& m = Match();
    bool heard = false;
    for (const auto& line : ReportLines(m.host, "chat")) {
        std::string text;
        for (size_t i = 2; i < line.size(); ++i) text += (i > 2 ? " " : "") + line[i];
        heard |= line[1] == "Kestrel" && text == "ready when you are";
    }
    EXPECT_TRUE(heard) << m.host;
}

}  // namespace
