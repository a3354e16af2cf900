// Two runs of the program on this machine, each on its own copy of the data
// tree: one hosts the sample room, the other searches that host, joins it and
// is given its slot; when the host stops, the joiner's session is lost.
#include "base/Console.h"
#include "platform/net/Net.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The report lines that start with the kind, each as its words.
std::vector<std::vector<std::string>> LinesOf(const std::string& out, const std::string& kind) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (!w.empty() && w[0] == kind) lines.push_back(w);
    }
    return lines;
}

// The value after a key on a line; empty when the key is missing.
std::string ValueOf(const std::vector<std::string>& line, const std::string& key) {
    for (size_t i = 1; i + 1 < line.size(); ++i)
        if (line[i] == key) return line[i + 1];
    return {};
}

// A copy of the data tree whose session port is the given one.
void UsePort(const test::SampleDataCopy& copy, uint16_t port) {
    std::ofstream cfg(copy.Root() / "zq.cfg", std::ios::app);
    cfg << "\nNetPort " << port << "\n";
}

bool WaitForConsoleLine(const test::SampleDataCopy& copy, const std::string& text, test::ChildProcess& run) {
    for (auto end = std::chrono::steady_clock::now() + 120s; std::chrono::steady_clock::now() < end;) {
        if (copy.Read(Console.kLogFile).find(text) != std::string::npos) return true;
        if (!run.Running()) return false;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

TEST(SessionScene, AJoinerFindsTheHostTakesSlotOneAndLosesTheSessionWhenTheHostStops) {
    const uint16_t port = net::FindFreePortPair();
    ASSERT_NE(port, 0);
    test::SampleDataCopy hostData, joinerData;
    UsePort(hostData, port);
    UsePort(joinerData, port);

    test::ChildProcess host(test::BuiltProgram("zorv-harness"),
                            {"--data", hostData.Root().string(), "--world", "worlds\\test.w", "--host", "1",
                             "--seconds", "20", "--report"});
    ASSERT_TRUE(WaitForConsoleLine(hostData, "Server up and running", host)) << host.Errors();
    // The joiner outlives the host: its report comes after the host stopped.
    test::ChildProcess joiner(test::BuiltProgram("zorv-harness"),
                              {"--data", joinerData.Root().string(), "--join", "127.0.0.1", "--seconds", "30",
                               "--report"});

    const test::ChildExit hostExit = host.Wait(std::chrono::minutes(4));
    const test::ChildExit joinerExit = joiner.Wait(std::chrono::minutes(4));
    EXPECT_EQ(hostExit.Code(), 0) << host.Errors();
    EXPECT_EQ(joinerExit.Code(), 0) << joiner.Errors();
    EXPECT_EQ(host.SanitizerReport(), "");
    EXPECT_EQ(joiner.SanitizerReport(), "");

    const auto hosts = LinesOf(joiner.Output(), "host");
    ASSERT_FALSE(hosts.empty()) << joiner.Output();
    EXPECT_EQ(hosts[0], (std::vector<std::string>{"host", "Orvenna_Games", "1", "worlds\\test.w", "1/8"}));

    const auto hostSession = LinesOf(host.Output(), "session");
    ASSERT_EQ(hostSession.size(), 1u) << host.Output();
    EXPECT_EQ(ValueOf(hostSession[0], "role"), "1");
    EXPECT_EQ(ValueOf(hostSession[0], "mode"), "1");
    EXPECT_EQ(ValueOf(hostSession[0], "slot"), "0");
    EXPECT_EQ(ValueOf(hostSession[0], "active"), "2");

    const auto joinerSession = LinesOf(joiner.Output(), "session");
    ASSERT_EQ(joinerSession.size(), 1u) << joiner.Output();
    EXPECT_EQ(ValueOf(joinerSession[0], "role"), "2");
    EXPECT_EQ(ValueOf(joinerSession[0], "mode"), "1");
    EXPECT_EQ(ValueOf(joinerSession[0], "slot"), "1");
    EXPECT_EQ(ValueOf(joinerSession[0], "lost"), "1");
}

}  // namespace
