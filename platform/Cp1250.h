// Code page 1250 (Central European) to Unicode: the game keeps its text in this
// single-byte code page; windows and font tools need the characters it stands for.
#pragma once
#include <cstddef>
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

// A UTF-16 text from outside (a host's announced session name) into a code
// page 1250 buffer of capacity bytes, always terminated: a character the code
// page lacks, a control character or half of a surrogate pair becomes '?'.
// Reads at most capacity - 1 units. Returns the length written.
size_t Utf16ToCp1250(const char16_t* text, char* out, size_t capacity);

} // namespace plat
