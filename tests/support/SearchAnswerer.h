// A stand-in host for the session search: a plain UDP socket on a port of
// this machine that answers every datagram it hears with the bytes it was
// given, whatever game asked. Tests use it to send replies no real host of
// ours would send.
#pragma once
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace test {

class SearchAnswerer {
public:
    // Listens on every interface at the port (so broadcasts reach it too) and
    // answers each datagram with every reply in turn.
    SearchAnswerer(uint16_t port, std::vector<std::vector<uint8_t>> replies);
    ~SearchAnswerer();
    SearchAnswerer(const SearchAnswerer&) = delete;
    SearchAnswerer& operator=(const SearchAnswerer&) = delete;

    // False when the port could not be taken.
    bool Listening() const { return m_socket >= 0; }
    // Datagrams heard so far.
    int Heard() const { return m_heard.load(); }

private:
    void Run();

    int m_socket = -1;
    std::vector<std::vector<uint8_t>> m_replies;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_heard{0};
    std::thread m_thread;
};

}  // namespace test
