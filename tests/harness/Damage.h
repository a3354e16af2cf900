// Seeded damage to the bytes of a data file, for the runs of the whole game on
// damaged data: the same damage with the same seed makes the same bytes again,
// so a run that fails can be repeated from its name alone.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace test {

enum class Damage {
    Cut,            // the file ends early
    Emptied,        // nothing left
    FlippedBits,    // a few bits flipped, most near the start where the headers are
    LongLine,       // a line of 70,000 characters put in
    BadNumbers,     // numbers made huge or negative (text), counts and sizes (binary)
    ClimbingNames,  // file names that climb out of the tree or are absolute
    Junk,           // random bytes in place of the file
};

inline constexpr Damage kAllDamages[] = {Damage::Cut,        Damage::Emptied,       Damage::FlippedBits,
                                         Damage::LongLine,   Damage::BadNumbers,    Damage::ClimbingNames,
                                         Damage::Junk};

// The length of the long line.
inline constexpr size_t kLongLineLength = 70000;

// A short name for case names ("cut", "bits", ...), and back.
const char* DamageName(Damage damage);
std::optional<Damage> DamageFromName(std::string_view name);

// The bytes damaged; nullopt when the damage finds nothing to change in them
// (no number, no name) or would leave them as they were. `outside` is an
// absolute folder outside the data tree: absolute names point into it.
std::optional<std::string> Damaged(const std::string& bytes, Damage damage, uint32_t seed,
                                   const std::string& outside);

} // namespace test
