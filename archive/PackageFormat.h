// The package file format (`Zelvona.daz`).
//
//   offset 0   18 bytes   signature "[DBArchiveZip©Kmx]" in Windows-1250 (© is A9)
//   offset 18  chunk records back to back up to the end of the file:
//              112-byte TArchiveChunkHeader, then CompressedSize bytes that form one
//              complete zlib stream (level 1, window bits 15, memory level 8,
//              default strategy) inflating to UncompressedSize bytes.
//
//   header:    0    1   name length, 0..100
//              1  100   stored name, Windows-1250 bytes (only `length` of them count)
//            101    3   unused
//            104    4   UncompressedSize, signed 32-bit little-endian, 1..640000
//            108    4   CompressedSize, signed 32-bit little-endian, > 0
//
// A file of S bytes is cut into ceil(S / 640000) chunks that follow each other
// and carry the same stored name; an empty file takes no chunk. There is no
// directory, count, end marker or overall checksum: a package is read front
// to back. Chunks are grouped into files by the file-name part of their names
// (the text after the last '\' or ':'): a chunk whose file-name part equals,
// byte for byte, that of the chunk that began the current file continues it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelvona {

inline constexpr size_t ArchiveSignatureSize = 18;
inline constexpr std::array<unsigned char, ArchiveSignatureSize> ArchiveSignature = {
    0x5B, 0x44, 0x42, 0x41, 0x72, 0x63, 0x68, 0x69, 0x76,
    0x65, 0x5A, 0x69, 0x70, 0xA9, 0x4B, 0x6D, 0x78, 0x5D};

inline constexpr int32_t ArchiveBufferSize = 640000; // decimal, not 655360
inline constexpr size_t ArchiveMaxNameLength = 100;
inline constexpr size_t ArchiveHeaderSize = 112;

struct TArchiveChunkHeader {
    std::string StoredName; // Windows-1250 bytes, at most 100
    int32_t UncompressedSize = 0;
    int32_t CompressedSize = 0;
};

using EncodedChunkHeader = std::array<unsigned char, ArchiveHeaderSize>;

// The name is cut to its first 100 bytes; the unused bytes are zero.
EncodedChunkHeader EncodeChunkHeader(const TArchiveChunkHeader& header);
// Takes the fields as they stand; the length byte is clamped to the name field
// so that no read goes past it. Use CheckChunkHeader before trusting the sizes.
TArchiveChunkHeader DecodeChunkHeader(const EncodedChunkHeader& bytes,
                                      size_t* nameLength = nullptr);

// Why a header breaks the format, or nullptr when it is sound. `bytesLeft` is
// what remains of the package after the header.
const char* CheckChunkHeader(const EncodedChunkHeader& bytes, int64_t bytesLeft);

// The text after the last '\' or ':' (the whole name when it has neither).
std::string_view FileNamePart(std::string_view name);

// A stored name that stays inside the destination folder: not empty, no
// leading separator, no ':' (drive letters, streams), no ".." component and a
// non-empty file-name part. '/' counts as a separator too, as Windows takes it.
bool IsSafeStoredName(std::string_view name);

} // namespace zelvona
