// EFileScrambler: data files that may be shipped scrambled (the effect sources
// of "fx"). A scrambled file is a 4-byte signature followed by the plain bytes,
// each with its bits permuted by a table that changes from byte to byte. Files
// without the signature are read as they are, so both kinds mix freely.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class EFileScrambler {
public:
    static constexpr int kSignatureSize = 4;

    EFileScrambler() = default;
    virtual ~EFileScrambler() = default;

    // Reads a whole data file, unscrambled when it carries the signature. False
    // only when the file cannot be opened (or its name leaves the data tree).
    // A file under 4 bytes, or one whose start is not the signature, is plain.
    bool LoadFile(const char* path, std::vector<uint8_t>& out) const;

    // In place; the second undoes the first for the same length.
    void ScrambleBuffer(size_t length, uint8_t* bytes) const;
    void UnscrambleBuffer(size_t length, uint8_t* bytes) const;

    // The scrambled form of a plain file's bytes: signature and scrambled bytes.
    std::vector<uint8_t> MakeScrambled(const std::vector<uint8_t>& plain) const;
    // The plain bytes of a file's contents: stripped and unscrambled when they
    // carry the signature, else left as they are.
    void ToPlain(std::vector<uint8_t>& bytes) const;
    // True when the bytes start with the signature.
    bool IsScrambled(const uint8_t* bytes, size_t length) const;

    // The permutation of the eight bit positions and the signature. Every
    // program that writes or reads these files uses these same values; the
    // signature holds bytes no text file starts with.
    static constexpr int32_t kTable[8] = {5, 2, 7, 0, 3, 6, 1, 4};
    static constexpr uint8_t kSignature[kSignatureSize] = {0xB5, 0x00, 0x7A, 0xF1};
};

extern EFileScrambler FileScrambler;
