// The stand-in search host: a blocking UDP socket polled by a thread of its own.
#include "tests/support/SearchAnswerer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace test {

SearchAnswerer::SearchAnswerer(uint16_t port, std::vector<std::vector<uint8_t>> replies)
    : m_replies(std::move(replies)) {
    m_socket = socket(AF_INET, SOCK_DGRAM, 0);
    if (m_socket < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    if (bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(m_socket);
        m_socket = -1;
        return;
    }
    // The thread starts last, once the socket is bound, so Run can read m_socket without a lock:
    // nothing writes it again until the thread has been joined.
    m_thread = std::thread([this] { Run(); });
}

SearchAnswerer::~SearchAnswerer() {
    // Stop, join, then close: the thread must be out of poll and recvfrom before their descriptor
    // goes away.
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_socket >= 0) close(m_socket);
}

void SearchAnswerer::Run() {
    while (!m_stop) {
        pollfd wait{m_socket, POLLIN, 0};
        // The 50 ms timeout bounds how long a quiet socket keeps the loop from seeing m_stop, and
        // so how long the destructor waits.
        if (poll(&wait, 1, 50) <= 0) continue;
        uint8_t bytes[2048];
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t got = recvfrom(m_socket, bytes, sizeof bytes, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (got < 0) continue;
        // Counted before the replies go out, so Heard can rise while they are still unsent.
        ++m_heard;
        for (const std::vector<uint8_t>& reply : m_replies)
            sendto(m_socket, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&from), fromSize);
    }
}

}  // namespace test
