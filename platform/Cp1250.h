// Code page 1250 (Central European) to Unicode: the game keeps its text in this
// single-byte code page; windows and font tools need the characters it stands for.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// The Unicode code point of a code page 1250 byte. Bytes 0x00-0x7F are ASCII
// (controls included); the five bytes the code page leaves unassigned (0x81,
// 0x83, 0x88, 0x90, 0x98) give 0.
uint32_t Cp1250ToUnicode(uint8_t byte);

// True for a byte that stands for a visible character or a blank: assigned,
// and neither a C0 control nor DEL.
bool Cp1250IsPrintable(uint8_t byte);

// The text as UTF-8 for SDL and other Unicode interfaces; unassigned bytes become '?'.
std::string Cp1250ToUtf8(std::string_view text);

} // namespace plat
