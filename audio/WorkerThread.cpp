// The worker thread's start and stop.
#include "audio/WorkerThread.h"

#include <system_error>

std::atomic<int> CWorkerThread::s_failStarts{0};

CWorkerThread::~CWorkerThread() { Stop(); }

void CWorkerThread::FailThreadCreationForTests(int count) { s_failStarts = count; }

bool CWorkerThread::Start() {
    // A thread whose Run has returned stays joinable until joined, and assigning over a joinable
    // std::thread would end the program.
    if (m_Thread.joinable()) Stop();
    m_bRunning = true;
    try {
        if (s_failStarts > 0) {
            --s_failStarts;
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        m_Thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        m_bRunning = false;
        return false;
    }
    return true;
}

void CWorkerThread::Stop() {
    if (!m_Thread.joinable()) return;
    Lock();
    m_bRunning = false;
    // Released before the join, or a thread waiting for the lock could never end. Call Stop
    // neither from Run nor holding the lock.
    Unlock();
    m_Thread.join();
}
