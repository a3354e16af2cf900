// Code page 1250 (Central European) to Unicode, for tools that turn the game's
// single-byte text into characters of a TrueType face.
#pragma once
#include <cstdint>

namespace fontgen {

// The Unicode code point of a code page 1250 byte. Bytes 0x00-0x7F are ASCII
// (controls included); the five bytes the code page leaves unassigned (0x81,
// 0x83, 0x88, 0x90, 0x98) give 0.
uint32_t Cp1250ToUnicode(uint8_t byte);

// True for a byte that stands for a visible character or a blank: assigned,
// and neither a C0 control nor DEL.
bool Cp1250IsPrintable(uint8_t byte);

} // namespace fontgen
