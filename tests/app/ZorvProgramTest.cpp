// The built zorv program, run headless on a copy of the sample data tree: the
// start-up trace, the console's first and last lines, a second instance, a
// quit by SIGTERM, the cancelled start-up, a window that cannot be made and a
// data folder that cannot be used.
#include "app/WinMain.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every shell trace line of a run that reaches its main loop, in order.
const std::vector<std::string> kRunTrace = {
    "Console variables read", "WinMain entry", "Class registered", "Window shown and updated!",
    "Window created", "Entering StartUp loop", "Exiting StartUp loop", "further on",
    "Before g_D3DMain.Init(hWnd);", "***", "***", "Przed FacusMgr.Init()", "entering first render",
    "after first render", "MainGame initialized", "Entering main loop", "Exiting main loop",
    "Exiting program OK",
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// True when `wanted` appears in `lines` in the same order (other lines may lie
// between: the engine's own components trace too).
bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
    size_t k = 0;
    for (const std::string& line : lines)
        if (k < wanted.size() && line == wanted[k]) ++k;
    return k == wanted.size();
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}

// A copy of data/ as a first start finds it (no stored key bindings), with the
// trace switch on.
class DataCopy {
public:
    DataCopy() {
        fs::remove(m_copy.Root() / "save" / "keys.cfg");
        std::ofstream(m_copy.Root() / "zq.cfg", std::ios::app) << "raporttechs 1\n";
        m_config = Read("zq.cfg");
    }
    const fs::path& Root() const { return m_copy.Root(); }
    std::string Read(const char* name) const { return m_copy.Read(name); }
    std::vector<std::string> ReadLines(const char* name) const { return Lines(Read(name)); }
    const std::string& OriginalConfig() const { return m_config; }

    // Name, size and modification time of every file: what "touching" changes.
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(Root())) {
            std::error_code ec;
            const auto size = e.is_regular_file(ec) ? e.file_size(ec) : 0;
            const auto written = fs::last_write_time(e.path(), ec).time_since_epoch().count();
            out[e.path().string()] = std::to_string(size) + "@" + std::to_string(written);
        }
        return out;
    }

private:
    test::SampleDataCopy m_copy;
    std::string m_config;
};

// One run of the program on a data tree, with a changed environment.
class Program : public test::ChildProcess {
public:
    Program(const fs::path& data, const test::EnvChanges& changes)
        : ChildProcess(test::BuiltProgram("zorv"), {}, WithData(data, changes)) {}

private:
    static test::EnvChanges WithData(const fs::path& data, test::EnvChanges changes) {
        changes.emplace("ZORV_DATA", data.string());
        return changes;
    }
};

bool WaitForLine(const DataCopy& data, const char* file, const std::string& line,
                 std::chrono::seconds limit = 120s) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (Contains(data.ReadLines(file), line)) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

TEST(ZorvProgram, RunsItsLoopRefusesASecondCopyAndEndsOnSigterm) {
    DataCopy data;
    Program first(data.Root(), {{"ZORV_STARTUP", "start"}});
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(WaitForLine(data, "!techs.txt", "Entering main loop")) << data.Read("!techs.txt");
    // Once the loop draws the world, loading (and its mesh cache) is over.
    auto drawnInLoop = [&] {
        return InOrder(data.ReadLines("!techs.txt"), {"Entering main loop", "g_pD3DInterface->Present() OK"});
    };
    for (auto until = std::chrono::steady_clock::now() + 120s; !drawnInLoop() && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(drawnInLoop()) << data.Read("!techs.txt");

    // A second copy leaves at once with 0 and touches nothing. The first one
    // keeps playing meanwhile: its trace and its console log may only grow.
    auto before = data.Snapshot();
    const char* const growing[] = {"!techs.txt", "!console.txt"};
    std::vector<std::string> logsBefore;
    for (const char* log : growing) logsBefore.push_back(data.Read(log));
    Program second(data.Root(), {{"ZORV_STARTUP", "start"}});
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(second.Wait(60s).Code(), 0) << second.Errors();
    auto after = data.Snapshot();
    for (const char* log : growing) {
        before.erase((data.Root() / log).string());
        after.erase((data.Root() / log).string());
    }
    EXPECT_EQ(after, before);
    for (size_t i = 0; i < std::size(growing); ++i)
        EXPECT_EQ(data.Read(growing[i]).compare(0, logsBefore[i].size(), logsBefore[i]), 0) << growing[i];

    // Ended as the system ends it: it leaves its loop, shuts down and exits
    // with 0, and the sanitizers report nothing.
    first.Terminate();
    EXPECT_EQ(first.Wait(120s).Code(), 0) << first.Errors();
    EXPECT_EQ(first.SanitizerReport(), "");
    EXPECT_EQ(second.SanitizerReport(), "");

    std::vector<std::string> trace = data.ReadLines("!techs.txt");
    EXPECT_TRUE(InOrder(trace, kRunTrace)) << data.Read("!techs.txt");
    // The device was made and the loop presented frames of the start world.
    EXPECT_TRUE(InOrder(trace, {"CreateDevice OK", "Exiting D3DMain::Init", "Entering main loop",
                                "g_pD3DInterface->Present() OK", "Exiting main loop"}));
    std::vector<std::string> console = data.ReadLines("!console.txt");
    ASSERT_FALSE(console.empty());
    EXPECT_EQ(console.front(), "Welcome to The Zorv by Orvenna Games 2006 - powered by Kyrin2 engine.");
    EXPECT_EQ(console.back(), "Kyrin2 engine out, good bye!");

    // The first start writes the default bindings; the dialog's rewrite of the
    // unchanged mode leaves "zq.cfg" exactly as it was.
    EXPECT_EQ(fs::file_size(data.Root() / "save" / "keys.cfg"), 2120u);
    EXPECT_EQ(data.Read("zq.cfg"), data.OriginalConfig());
    EXPECT_FALSE(fs::exists(data.Root() / "zq.bak"));
}

TEST(ZorvProgram, ACancelledStartUpEndsWithZeroAndNoDevice) {
    DataCopy data;
    Program run(data.Root(), {{"ZORV_STARTUP", std::nullopt}});
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.Wait(120s).Code(), 0) << run.Errors();
    EXPECT_EQ(run.SanitizerReport(), "");
    std::vector<std::string> trace = data.ReadLines("!techs.txt");
    EXPECT_TRUE(InOrder(trace, {"Window created", "Entering StartUp loop", "Exiting StartUp loop", "cancel detected"}))
        << data.Read("!techs.txt");
    EXPECT_FALSE(Contains(trace, "Before g_D3DMain.Init(hWnd);"));
    EXPECT_FALSE(Contains(trace, "Entering main loop"));
    EXPECT_EQ(data.Read("zq.cfg"), data.OriginalConfig());
}

// A save cut short by a kill leaves its temporary file beside it: the next
// start removes it (and only what a save's write leaves), with a line.
TEST(ZorvProgram, StartUpRemovesWhatAnInterruptedSaveLeft) {
    DataCopy data;
    fs::create_directories(data.Root() / "save");
    const std::vector<std::string> stale = {"_quick.sav.tmp", "7.sav.tmp", "7.bmp.tmp"};
    // Not "keys.cfg.tmp": the start-up writes the key bindings atomically
    // through that very name.
    const std::vector<std::string> kept = {"7.sav", "notes.tmp", "settings.cfg.tmp"};
    for (const std::string& name : stale) std::ofstream(data.Root() / "save" / name) << "half a save";
    for (const std::string& name : kept) std::ofstream(data.Root() / "save" / name) << "kept";
    Program run(data.Root(), {{"ZORV_STARTUP", std::nullopt}});
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.Wait(120s).Code(), 0) << run.Errors();
    EXPECT_EQ(run.SanitizerReport(), "");
    for (const std::string& name : stale) EXPECT_FALSE(fs::exists(data.Root() / "save" / name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(data.Root() / "save" / name)) << name;
    EXPECT_TRUE(Contains(data.ReadLines("!console.txt"), "Removed what an interrupted save left: save\\7.sav.tmp"))
        << data.Read("!console.txt");
}

TEST(ZorvProgram, AWindowThatCannotBeMadeEndsWithAFailure) {
    DataCopy data;
    Program run(data.Root(), {{"ZORV_STARTUP", "start"}, {"SDL_VIDEODRIVER", "no-such-driver"}});
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.Wait(120s).Code(), kExitNoWindow) << run.Errors();
    EXPECT_EQ(run.SanitizerReport(), "");
    std::vector<std::string> trace = data.ReadLines("!techs.txt");
    EXPECT_TRUE(InOrder(trace, {"WinMain entry", "Window shown and updated!", "Window could not be created!"}))
        << data.Read("!techs.txt");
    EXPECT_FALSE(Contains(trace, "Window created"));
}

// A data folder that is missing, is a file or cannot be written is no second
// copy running: the program says what is wrong on its error stream and fails,
// leaving the place as it was.
TEST(ZorvProgram, ADataFolderThatCannotBeUsedEndsWithAFailureThatSaysWhy) {
    const fs::path top = test::MakeTempFolder("zorv-datafolder");
    ASSERT_FALSE(top.empty());
    const fs::path missing = top / "brak", file = top / "plik", readOnly = top / "tylko_do_odczytu";
    std::ofstream(file) << "not a folder\n";
    fs::create_directory(readOnly);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // Where the test runs with the right to write anywhere (as root), a
    // read-only folder is still written: that case cannot be made then.
    const bool readOnlyHolds = !std::ofstream(readOnly / "probe").is_open();
    fs::remove(readOnly / "probe");

    struct Case {
        const char* what;
        fs::path data;
        const char* said;
    } cases[] = {
        {"missing", missing, " does not exist"},
        {"a file", file, " is not a folder"},
        {"read-only", readOnly, " cannot be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.data == readOnly && !readOnlyHolds) {
            std::printf("[ SKIPPED  ] the read-only data folder: this test may write into read-only folders\n");
            continue;
        }
        Program run(c.data, {{"ZORV_STARTUP", "start"}});
        ASSERT_TRUE(run.Started());
        EXPECT_EQ(run.Wait(60s).Code(), kExitNoDataFolder) << run.Errors();
        EXPECT_EQ(run.SanitizerReport(), "");
        const std::string said = "zorv: the data folder " + c.data.string() + c.said;
        EXPECT_NE(run.Errors().find(said), std::string::npos) << run.Errors();
    }
    EXPECT_FALSE(fs::exists(missing)) << "nothing is made where the folder should be";
    EXPECT_EQ(test::ReadWholeFile(file), "not a folder\n");
    EXPECT_TRUE(fs::is_empty(readOnly));

    fs::permissions(readOnly, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(top);
}

} // namespace
