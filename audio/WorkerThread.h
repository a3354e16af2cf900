// CWorkerThread: a thread of its own running the virtual Run, and the lock
// (a binary semaphore in spirit: never taken twice by one thread) that the
// thread and its owner share.
#pragma once
#include <atomic>
#include <mutex>
#include <thread>

class CWorkerThread {
public:
    static constexpr int kPriorityNormal = 0;

    CWorkerThread() = default;
    // Stops the thread. A derived class stops it in its own destructor first,
    // while the members its Run uses still exist.
    virtual ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Stops a thread already there, sets running and starts a new thread
    // that calls Run. False, with running cleared, when the system gives no
    // thread.
    bool Start();
    // Clears running under the lock and waits for the thread to end. Safe to
    // call twice, and without a thread.
    void Stop();
    // The thread keeps the system's normal priority; the value is kept.
    void SetPriority(int priority) { m_nPriority = priority; }
    int GetPriority() const { return m_nPriority; }

    // The shared lock. Not re-entrant: whoever holds it calls nothing that
    // takes it again.
    void Lock() { m_Lock.lock(); }
    void Unlock() { m_Lock.unlock(); }

    bool HasThread() const { return m_Thread.joinable(); }
    // Read under the lock.
    bool IsRunning() const { return m_bRunning; }

    // Tests: the next `count` Starts fail as if the system had no thread to give.
    static void FailThreadCreationForTests(int count);

protected:
    // The thread's body; the base version returns 0 at once.
    virtual int Run() { return 0; }

    bool m_bRunning = false;

private:
    std::thread m_Thread;
    std::mutex m_Lock;
    int m_nPriority = kPriorityNormal;
    static std::atomic<int> s_failStarts;
};
