// seed = seed * 214013 + 2531011; value = (seed >> 16) & 0x7FFF.
#include "platform/Random.h"

#include <atomic>

namespace plat {
namespace {
// Network threads may draw numbers too; a compare-exchange keeps each step whole.
std::atomic<uint32_t> g_seed{1};
} // namespace

void SeedRandom(uint32_t seed) { g_seed.store(seed); }

int Random() {
    uint32_t old = g_seed.load(), next;
    do {
        next = old * 214013u + 2531011u;
    } while (!g_seed.compare_exchange_weak(old, next));
    return int((next >> 16) & 0x7FFF);
}

} // namespace plat
