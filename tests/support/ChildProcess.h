// Child processes for the tests that run a built program (zorv, zorv-harness)
// or run a piece of code in a copy of the test process: start with arguments
// and a changed environment, wait with a time limit, ask to end, read the exit
// status and what it printed. Only this helper (and the platform's own tests)
// deals with the operating system's process calls.
#pragma once
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test {

// Environment changes for a child: a value sets the variable, nullopt removes it.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

// How a child ended.
struct ChildExit {
    bool exited = false;     // it returned from main or called exit
    int status = -1;         // its exit status when it exited
    int signal = 0;          // the signal that ended it otherwise (0: none, or still running)
    bool timedOut = false;   // it was still running when the wait gave up (it is killed then)

    // The exit status, or -1 for any other end: the form most checks compare.
    int Code() const { return exited ? status : -1; }
};

// Where the built programs are (the build tree's top).
std::string BuiltProgram(const std::string& name);

// The environment every child of a test starts with, on top of the test's own:
// headless video and sound, and the sanitizers set to report memory errors
// and undefined behaviour, with the suppression file that names the libraries
// which keep memory of their own for the life of the process.
EnvChanges SanitizedChildEnvironment();

class ChildProcess {
public:
    // Starts `program` with `args` (not counting the program's own name) in
    // this process's environment changed first by SanitizedChildEnvironment()
    // and then by `env`, in `workingFolder` (empty: this process's own).
    // Standard output and error go to files the test reads with Output() and
    // Errors().
    ChildProcess(const std::string& program, const std::vector<std::string>& args, const EnvChanges& env = {},
                 const std::string& workingFolder = {});
    // A child still running is killed and waited for.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    bool Running();

    // Asks the child to end as the system does at shutdown (SIGTERM).
    void Terminate();
    // Ends it at once (SIGKILL).
    void Kill();

    // Waits for the end, at most `limit`; a child still running then is
    // killed and reported as timed out.
    ChildExit Wait(std::chrono::milliseconds limit = std::chrono::seconds(300));

    // What it printed so far.
    std::string Output() const;
    std::string Errors() const;
    // The first sanitizer report on its error stream, from its first line on;
    // empty when there is none.
    std::string SanitizerReport() const;

private:
    bool Reap(bool block);

    int m_pid = -1;
    bool m_reaped = false;
    ChildExit m_exit;
    std::string m_folder;    // holds the captured output
};

// Runs `body` in a forked copy of this process and returns how that ended; the
// copy exits with body's return value. With `maxFileBytes` set the copy cannot
// write a file past that size (a write beyond it fails instead of raising a
// signal), which lets a test make a write fail half-way.
ChildExit RunForked(const std::function<int()>& body, std::optional<long long> maxFileBytes = std::nullopt);

} // namespace test
