// A setup program's file as the stamp tool sees it: the PE headers it must
// respect (the signature's directory, the checksum) and the reserved block.
#pragma once

#include "ReleasePins.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelvona {

struct PeFacts {
    size_t ChecksumOffset = 0; // of the optional header's CheckSum field
    uint32_t Checksum = 0;
    bool Signed = false; // the security directory names a certificate table
};

// Whether the bytes begin like a Windows program ("MZ"): what `verify` tells
// a setup from a package by.
bool LooksLikeProgram(const std::string& bytes);
// The headers, or nullopt with `problem` set when they are not a PE's.
std::optional<PeFacts> ReadPeFacts(const std::string& bytes, std::string& problem);
// The PE checksum of the file as Windows' loader and signing tools count it:
// 16-bit sums with the carry folded, the CheckSum field counted as zero,
// plus the file's length.
uint32_t PeChecksum(const std::string& bytes, size_t checksumOffset);
// Offsets of every reserved block (the mark and the layout's version).
std::vector<size_t> FindPinsBlocks(const std::string& bytes);

} // namespace zelvona
