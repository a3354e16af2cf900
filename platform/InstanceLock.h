// Keeps a second copy of the game from running: an exclusive lock on a file in
// the program's directory, held for the life of the process.
#pragma once
#include <string>
#include <string_view>

namespace plat {

class InstanceLock {
public:
    InstanceLock() = default;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    virtual ~InstanceLock();

    // Takes the lock on the named file (a data-file name, created when missing).
    // False when another process holds it.
    bool Acquire(std::string_view fileName = "zorv.lock");
    void Release();
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace plat
