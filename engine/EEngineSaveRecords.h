// The records of the engine's block of a saved game, each written and read
// field by field in its stored order and width: the object slot, its sound,
// blinking, action, death and light-control records. Pointers are stored as
// four zero bytes and read back as null; every fixed text comes back ended.
#pragma once
#include "engine/ObjectSlot.h"
#include "platform/Bytes.h"

#include <cstddef>

namespace engine_save {

inline constexpr size_t kSlotBytes = kSavedSlotBytes;   // 2592
inline constexpr size_t kObjectSoundBytes = 328;
inline constexpr size_t kLightBlinkingBytes = 28;
inline constexpr size_t kFXNameBytes = ObjectSlot::kFXNameBytes;   // 64
inline constexpr size_t kActionParamsBytes = 3780;
inline constexpr size_t kDeathParamsBytes = 1720;
inline constexpr size_t kLightControlBytes = 1156;

// Each writer appends exactly its record's bytes; false when its field list
// no longer matches the stored layout (nothing sensible was written then).
bool WriteSlot(plat::ByteWriter& out, const ObjectSlot& slot);
bool WriteObjectSound(plat::ByteWriter& out, const ObjectSound& sound);
bool WriteLightBlinking(plat::ByteWriter& out, const LightBlinking& blinking);
bool WriteActionParams(plat::ByteWriter& out, const ActionParams& params);
bool WriteDeathParams(plat::ByteWriter& out, const DeathParams& params);
bool WriteLightControlParams(plat::ByteWriter& out, const LightControlParams& params);

// Each reader takes exactly its record's bytes from the reader's position into
// a record of its own; false when they are not all there or a number or an
// orientation holds a value that is not a finite number. Pointers stay null.
bool ReadSlot(plat::ByteReader& in, ObjectSlot& slot);
bool ReadObjectSound(plat::ByteReader& in, ObjectSound& sound);
bool ReadLightBlinking(plat::ByteReader& in, LightBlinking& blinking);
bool ReadActionParams(plat::ByteReader& in, ActionParams& params);
bool ReadDeathParams(plat::ByteReader& in, DeathParams& params);
bool ReadLightControlParams(plat::ByteReader& in, LightControlParams& params);

}  // namespace engine_save
