// Small helpers the player's source files share.
#pragma once
#include "platform/Random.h"
#include "platform/math/Math.h"

namespace player_detail {

// A random unit axis: each component a random sign times a random fraction,
// then normalised (the zero vector stays zero).
inline Vec3 RandomAxis() {
    Vec3 v;
    for (int i = 0; i < 3; ++i) {
        const float sign = (plat::Random() & 1) ? -1.0f : 1.0f;
        v[i] = sign * float(plat::Random() & 0xFFFF) / 65536.0f;
    }
    return Normalize(v);
}

}  // namespace player_detail
