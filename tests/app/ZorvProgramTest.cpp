// The built zorv program, run headless on a copy of the sample data tree: the
// start-up trace, the console's first and last lines, a second instance, a
// quit by SIGTERM, the cancelled start-up and a window that cannot be made.
#include "app/WinMain.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The program presents frames to its window: the graphics driver keeps small
// blocks of its own from that path that the leak checker cannot put down to
// the driver (it is built without frame pointers), so a whole-program run is
// checked for memory errors and undefined behaviour but not for leaks; our
// code's leaks are caught by the in-process tests.
constexpr const char* kChildAsanOptions = "detect_leaks=0:abort_on_error=0";

// Every shell trace line of a run that reaches its main loop, in order.
const std::vector<std::string> kRunTrace = {
    "Console variables read", "WinMain entry", "Class registered", "Window shown and updated!",
    "Window created", "Entering StartUp loop", "Exiting StartUp loop", "further on",
    "Before g_D3DMain.Init(hWnd);", "***", "***", "Przed FacusMgr.Init()", "entering first render",
    "after first render", "MainGame initialized", "Entering main loop", "Exiting main loop",
    "Exiting program OK",
};

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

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

// A copy of data/ without what a run leaves behind, with the trace switch on.
class DataCopy {
public:
    DataCopy() {
        std::string pattern = (fs::temp_directory_path() / "zorv-run-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data())) m_root = made;
        fs::copy(ZORV_SOURCE_DATA_DIR, m_root, fs::copy_options::recursive);
        for (const auto& entry : fs::directory_iterator(m_root)) {
            std::string name = entry.path().filename().string();
            if (name[0] == '!' || name == "zorv.lock" || name == "zq.bak") fs::remove_all(entry.path());
        }
        fs::remove(m_root / "save" / "keys.cfg");
        std::ofstream(m_root / "zq.cfg", std::ios::app) << "raporttechs 1\n";
        m_config = ReadFile(m_root / "zq.cfg");
    }
    ~DataCopy() {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    const fs::path& Root() const { return m_root; }
    std::string Read(const char* name) const { return ReadFile(m_root / name); }
    std::vector<std::string> ReadLines(const char* name) const { return Lines(Read(name)); }
    const std::string& OriginalConfig() const { return m_config; }

    // Name, size and modification time of every file: what "touching" changes.
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(m_root)) {
            struct stat st;
            if (::stat(e.path().c_str(), &st) != 0) continue;
            out[e.path().string()] = std::to_string(st.st_size) + "@" + std::to_string(st.st_mtim.tv_sec) + "." +
                                     std::to_string(st.st_mtim.tv_nsec);
        }
        return out;
    }

private:
    fs::path m_root;
    std::string m_config;
};

// One run of the program with a changed environment.
class Program {
public:
    Program(const fs::path& data, const std::map<std::string, const char*>& changes) {
        std::map<std::string, std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string kv = *e;
            size_t eq = kv.find('=');
            if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        env["SDL_VIDEODRIVER"] = "offscreen";
        env["ASAN_OPTIONS"] = kChildAsanOptions;
        env["ALSOFT_DRIVERS"] = "null";
        env["ZORV_DATA"] = data.string();
        for (const auto& [name, value] : changes) {
            if (value) env[name] = value;
            else env.erase(name);
        }
        std::vector<std::string> strings;
        for (const auto& [name, value] : env) strings.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (std::string& s : strings) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string binary = std::string(ZORV_BINARY_DIR) + "/zorv";
        char* argv[] = {binary.data(), nullptr};
        m_started = ::posix_spawn(&m_pid, binary.c_str(), nullptr, nullptr, argv, envp.data()) == 0;
    }
    ~Program() {
        if (m_started && !m_done) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool Started() const { return m_started; }
    void Signal(int sig) { ::kill(m_pid, sig); }

    // The exit status, or -1 when the program did not end normally in time.
    int Wait(std::chrono::seconds limit = 120s) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            pid_t got = ::waitpid(m_pid, &status, WNOHANG);
            if (got == m_pid) {
                m_done = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }

private:
    pid_t m_pid = -1;
    bool m_started = false;
    bool m_done = false;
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
    // keeps tracing its frames meanwhile: its trace may only grow.
    auto before = data.Snapshot();
    std::string traceBefore = data.Read("!techs.txt");
    Program second(data.Root(), {{"ZORV_STARTUP", "start"}});
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(second.Wait(60s), 0);
    auto after = data.Snapshot();
    std::string tracePath = (data.Root() / "!techs.txt").string();
    before.erase(tracePath);
    after.erase(tracePath);
    EXPECT_EQ(after, before);
    EXPECT_EQ(data.Read("!techs.txt").compare(0, traceBefore.size(), traceBefore), 0);

    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(), 0);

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
    Program run(data.Root(), {{"ZORV_STARTUP", nullptr}});
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.Wait(), 0);
    std::vector<std::string> trace = data.ReadLines("!techs.txt");
    EXPECT_TRUE(InOrder(trace, {"Window created", "Entering StartUp loop", "Exiting StartUp loop", "cancel detected"}))
        << data.Read("!techs.txt");
    EXPECT_FALSE(Contains(trace, "Before g_D3DMain.Init(hWnd);"));
    EXPECT_FALSE(Contains(trace, "Entering main loop"));
    EXPECT_EQ(data.Read("zq.cfg"), data.OriginalConfig());
}

TEST(ZorvProgram, AWindowThatCannotBeMadeEndsWithAFailure) {
    DataCopy data;
    Program run(data.Root(), {{"ZORV_STARTUP", "start"}, {"SDL_VIDEODRIVER", "no-such-driver"}});
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.Wait(), kExitNoWindow);
    std::vector<std::string> trace = data.ReadLines("!techs.txt");
    EXPECT_TRUE(InOrder(trace, {"WinMain entry", "Window shown and updated!", "Window could not be created!"}))
        << data.Read("!techs.txt");
    EXPECT_FALSE(Contains(trace, "Window created"));
}

} // namespace
