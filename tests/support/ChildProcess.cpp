// Child processes for tests, on posix_spawn and fork.
#include "tests/support/ChildProcess.h"

#include "tests/support/TempTree.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace test {
namespace {

ChildExit Decode(int status) {
    ChildExit e;
    if (WIFEXITED(status)) {
        e.exited = true;
        e.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        e.signal = WTERMSIG(status);
    }
    return e;
}

// This process's environment with the changes applied, as NAME=VALUE strings.
std::vector<std::string> ChangedEnvironment(const EnvChanges& first, const EnvChanges& second) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        size_t eq = kv.find('=');
        if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (const EnvChanges* changes : {&first, &second}) {
        for (const auto& [name, value] : *changes) {
            if (value) env[name] = *value;
            else env.erase(name);
        }
    }
    std::vector<std::string> out;
    for (const auto& [name, value] : env) out.push_back(name + "=" + value);
    return out;
}

} // namespace

std::string BuiltProgram(const std::string& name) { return (fs::path(ZORV_BINARY_DIR) / name).string(); }

EnvChanges SanitizedChildEnvironment() {
    return {
        {"SDL_VIDEODRIVER", "offscreen"},
        {"ALSOFT_DRIVERS", "null"},
        // The built programs run with the leak check on, as the test programs
        // do; the suppressions name only libraries that keep blocks of their own.
        // The checker is not told of the thread-local blocks the C library hands
        // out to shared libraries as they run: its own list of them can name a
        // block that is no longer there, and scanning that at exit crashes the
        // checker whenever the address is unmapped by then, as the layout of a
        // run decides. Those blocks stay heap blocks reached from their
        // threads, so nothing they hold shows as a leak.
        // The quarantine of freed memory is as small as the test programs',
        // and freed memory stays with the allocator as theirs does.
        {"ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0:quarantine_size_mb=16:"
                         "allocator_release_to_os_interval_ms=-1"},
        {"LSAN_OPTIONS", std::string("suppressions=") + ZORV_LSAN_SUPPRESSIONS + ":print_suppressions=0"},
        {"UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1"},
    };
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args, const EnvChanges& env,
                           const std::string& workingFolder) {
    m_folder = MakeTempFolder("zorv-child");
    if (m_folder.empty()) return;

    std::vector<std::string> argStrings;
    argStrings.push_back(program);
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStrings = ChangedEnvironment(SanitizedChildEnvironment(), env);
    std::vector<char*> envp;
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    const fs::path out = fs::path(m_folder) / "out.txt", err = fs::path(m_folder) / "err.txt";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&files, workingFolder.c_str());
    pid_t pid = -1;
    if (::posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), envp.data()) == 0) m_pid = pid;
    posix_spawn_file_actions_destroy(&files);
}

ChildProcess::~ChildProcess() {
    if (Started() && !m_reaped) {
        ::kill(m_pid, SIGKILL);
        Reap(true);
    }
    if (!m_folder.empty()) {
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }
}

bool ChildProcess::Reap(bool block) {
    if (!Started() || m_reaped) return m_reaped;
    int status = 0;
    pid_t got = ::waitpid(m_pid, &status, block ? 0 : WNOHANG);
    if (got != m_pid) return false;
    m_reaped = true;
    m_exit = Decode(status);
    return true;
}

bool ChildProcess::Running() { return Started() && !Reap(false); }

void ChildProcess::Terminate() {
    if (Running()) ::kill(m_pid, SIGTERM);
}

void ChildProcess::Kill() {
    if (Running()) ::kill(m_pid, SIGKILL);
}

ChildExit ChildProcess::Wait(std::chrono::milliseconds limit) {
    if (!Started()) return ChildExit{};
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!Reap(false)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(m_pid, SIGKILL);
            Reap(true);
            m_exit = ChildExit{};
            m_exit.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return m_exit;
}

std::string ChildProcess::Output() const { return ReadWholeFile(fs::path(m_folder) / "out.txt"); }

std::string ChildProcess::Errors() const { return ReadWholeFile(fs::path(m_folder) / "err.txt"); }

std::string ChildProcess::SanitizerReport() const {
    const std::string errors = Errors();
    size_t at = std::string::npos;
    // AddressSanitizer and LeakSanitizer open with "==PID==ERROR: ...Sanitizer",
    // UndefinedBehaviorSanitizer with "FILE:LINE:COLUMN: runtime error:".
    for (const char* mark : {"Sanitizer", "runtime error:"}) at = std::min(at, errors.find(mark));
    if (at == std::string::npos) return {};
    const size_t lineStart = errors.rfind('\n', at);
    return errors.substr(lineStart == std::string::npos ? 0 : lineStart + 1);
}

ChildExit RunForked(const std::function<int()>& body, std::optional<long long> maxFileBytes) {
    pid_t child = ::fork();
    if (child < 0) return ChildExit{};
    if (child == 0) {
        if (maxFileBytes) {
            ::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = {rlim_t(*maxFileBytes), rlim_t(*maxFileBytes)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return ChildExit{};
    return Decode(status);
}

} // namespace test
