// Two runs of the program on this machine, each on its own copy of the data
// tree: one hosts the sample room, the other searches that host, joins it and
// is given its slot, and says a line the host receives; when the host stops,
// the joiner's session is lost.
#include "base/Console.h"
#include "multi/CMulti.h"
#include "platform/net/Net.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HarnessRun.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

using test::ReportLines;
using test::UseSessionPort;
using test::ValueOf;

bool WaitForConsoleLine(const test::SampleDataCopy& copy, const std::string& text, test::ChildProcess& run) {
    return test::WaitWhileRunning(run, std::chrono::seconds(120), [&] {
        return copy.Read(Console.kLogFile).find(text) != std::string::npos;
    });
}

TEST(SessionScene, AJoinerFindsTheHostTakesSlotOneSpeaksAndLosesTheSessionWhenTheHostStops) {
    const uint16_t port = net::FindFreePortPair();
    ASSERT_NE(port, 0);
    test::SampleDataCopy hostData, joinerData;
    UseSessionPort(hostData, port);
    UseSessionPort(joinerData, port);

    test::ChildProcess host(test::BuiltProgram("zorv-harness"),
                            {"--data", hostData.Root().string(), "--world", "worlds\\test.w", "--host", "1",
                             "--seconds", "40", "--report"});
    ASSERT_TRUE(WaitForConsoleLine(hostData, "Server up and running", host)) << host.Errors();
    // The joiner outlives the host: its report comes after the host stopped.
    // The host's time leaves room for a slow start: a sanitized joiner on a
    // busy two-core machine took over 20 seconds to reach its sixth frame.
    test::ChildProcess joiner(test::BuiltProgram("zorv-harness"),
                              {"--data", joinerData.Root().string(), "--join", "127.0.0.1", "--seconds", "50",
                               "--console", "5:Say hello from the joiner", "--mark", "6:joined", "--report"});

    const test::ChildExit hostExit = host.Wait(std::chrono::minutes(4));
    const test::ChildExit joinerExit = joiner.Wait(std::chrono::minutes(4));
    EXPECT_EQ(hostExit.Code(), 0) << host.Errors();
    EXPECT_EQ(joinerExit.Code(), 0) << joiner.Errors();
    EXPECT_EQ(host.SanitizerReport(), "");
    EXPECT_EQ(joiner.SanitizerReport(), "");

    // The host's leaving takes the joiner's players and hosts with it: they
    // are read where the joiner marked them, while the host still ran.
    const std::string joined = test::MarkedLines(joiner.Output(), "joined");
    const auto hosts = ReportLines(joined, "host");
    ASSERT_FALSE(hosts.empty()) << joiner.Output();
    EXPECT_EQ(hosts[0], (std::vector<std::string>{"host", "Orvenna_Games", "1", "worlds\\test.w", "1/8"}));

    const auto hostSession = ReportLines(host.Output(), "session");
    ASSERT_EQ(hostSession.size(), 1u) << host.Output();
    EXPECT_EQ(ValueOf(hostSession[0], "role"), "1");
    EXPECT_EQ(ValueOf(hostSession[0], "mode"), "1");
    EXPECT_EQ(ValueOf(hostSession[0], "slot"), "0");
    EXPECT_EQ(ValueOf(hostSession[0], "active"), "2");
    // The joiner's line reached the host's chat, after the speaker's name.
    bool heard = false;
    for (const auto& line : ReportLines(host.Output(), "chat")) {
        std::string text;
        for (size_t i = 2; i < line.size(); ++i) text += (i > 2 ? " " : "") + line[i];
        heard |= text == "hello from the joiner";
    }
    EXPECT_TRUE(heard) << host.Output();

    const auto joinedSession = ReportLines(joined, "session");
    ASSERT_EQ(joinedSession.size(), 1u) << joiner.Output();
    EXPECT_EQ(ValueOf(joinedSession[0], "role"), "2");
    EXPECT_EQ(ValueOf(joinedSession[0], "mode"), "1");
    EXPECT_EQ(ValueOf(joinedSession[0], "slot"), "1");
    EXPECT_EQ(ValueOf(joinedSession[0], "lost"), "0");
    // The end report, once the host has stopped: the session lost.
    const auto joinerSession = ReportLines(joiner.Output(), "session");
    ASSERT_EQ(joinerSession.size(), 2u) << joiner.Output();
    EXPECT_EQ(ValueOf(joinerSession[1], "role"), "2");
    EXPECT_EQ(ValueOf(joinerSession[1], "lost"), "1");
}

// A client of our own that joins a hosting run and sends what no game of
// ours sends: every code cut to its code byte alone, padded far past its
// layout, filled with another player's slot and with counts beyond what
// follows, then random bytes and replays of what it sent before. The host
// keeps running to its end with no sanitizer report, and its session is still
// its own: hosted from slot 0 in the mode it was set up with, with no other
// player than the sender.
TEST(SessionScene, AHostSurvivesAClientSendingMalformedMessages) {
    const uint16_t port = net::FindFreePortPair();
    ASSERT_NE(port, 0);
    test::SampleDataCopy hostData;
    UseSessionPort(hostData, port);
    test::ChildProcess host(test::BuiltProgram("zorv-harness"),
                            {"--data", hostData.Root().string(), "--world", "worlds\\test.w", "--host", "1",
                             "--seconds", "15", "--report"});
    ASSERT_TRUE(WaitForConsoleLine(hostData, "Server up and running", host)) << host.Errors();

    std::atomic<bool> terminated{false};
    net::Client client;
    ASSERT_TRUE(client.Initialize([&](net::Event& e) {
        if (e.type == net::EventType::TerminateSession) terminated = true;
    }));
    net::ApplicationDesc desc;
    desc.application = MultiTestAccess::ApplicationGuid();
    net::Address address;
    std::snprintf(address.host, sizeof address.host, "127.0.0.1");
    address.port = port;
    ASSERT_TRUE(client.Connect(desc, address));

    std::mt19937 random(7);
    std::vector<std::vector<uint8_t>> sent;
    auto send = [&](std::vector<uint8_t> m) {
        client.Send(m.data(), m.size(), 0, net::kGuaranteed | net::kPriorityHigh);
        sent.push_back(std::move(m));
    };
    for (int code = 0; code < 64; ++code) {
        const uint8_t c = uint8_t(code);
        send({c});                                              // cut to its code
        send(std::vector<uint8_t>(4200, c));                    // far past any layout
        for (uint8_t slot : {uint8_t(0), uint8_t(2), uint8_t(15), uint8_t(16), uint8_t(255)}) {
            std::vector<uint8_t> m(40, 0xFF);                   // another player, counts beyond it
            m[0] = c;
            m[1] = slot;
            send(m);
        }
        std::vector<uint8_t> unterminated(200, 'x');            // texts without their end
        unterminated[0] = c;
        unterminated[1] = 1;
        send(unterminated);
    }
    for (int i = 0; i < 2000; ++i) {
        std::vector<uint8_t> m(1 + random() % 600);
        for (uint8_t& b : m) b = uint8_t(random());
        send(m);
        if (i % 4 == 0) send(sent[random() % sent.size()]);     // a replay of something sent before
    }

    const test::ChildExit hostExit = host.Wait(std::chrono::minutes(4));
    client.Close();
    EXPECT_EQ(hostExit.Code(), 0) << host.Errors();
    EXPECT_EQ(host.SanitizerReport(), "");
    const auto hostSession = ReportLines(host.Output(), "session");
    ASSERT_EQ(hostSession.size(), 1u) << host.Output();
    EXPECT_EQ(ValueOf(hostSession[0], "role"), "1");
    EXPECT_EQ(ValueOf(hostSession[0], "mode"), "1");
    EXPECT_EQ(ValueOf(hostSession[0], "slot"), "0");
    // The sender's own slot may have gone, never the host's.
    const std::string active = ValueOf(hostSession[0], "active");
    EXPECT_TRUE(active == "1" || active == "2") << active;
    EXPECT_EQ(ValueOf(hostSession[0], "lost"), "0");
}

}  // namespace
