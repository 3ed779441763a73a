// zlib for one chunk at a time: the writer's deflate and the reader's checked
// inflate. Each owner ends its zlib stream on every path.
#pragma once

#include "FileAccess.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zelvona {

class Deflater {
public:
    Deflater();
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // deflateBound's figure for the package's settings, computed without a stream.
    static size_t Bound(size_t n) { return n + (n >> 12) + (n >> 14) + (n >> 25) + 13 + 6; }

    // One complete zlib stream of `in` into `out` (at least Bound(size) bytes).
    size_t Compress(const unsigned char* in, size_t size, unsigned char* out, size_t capacity);

private:
    z_stream stream_{};
};

// A chunk is sound when its data is one zlib stream that inflates to exactly
// UncompressedSize bytes, passes its Adler-32 and ends exactly at
// CompressedSize. `out` holds at least uncompressed + 1 bytes: the extra byte
// catches a chunk that inflates to more than it claims.
class ChunkInflater {
public:
    ChunkInflater();
    ~ChunkInflater();
    ChunkInflater(const ChunkInflater&) = delete;
    ChunkInflater& operator=(const ChunkInflater&) = delete;

    // Reads the compressed bytes from the package in pieces, so memory stays
    // bounded even for a chunk that claims a huge CompressedSize. A package
    // that ends early makes the chunk unsound; read errors raise FileError.
    bool InflateFrom(BinaryFile& package, int32_t compressed, int32_t uncompressed,
                     unsigned char* out);
    // The same check for compressed bytes already in memory.
    bool InflateMemory(const unsigned char* in, size_t compressed, int32_t uncompressed,
                       unsigned char* out);

private:
    bool Step(int& ret);

    static constexpr size_t kInputPiece = 256 * 1024;
    z_stream stream_{};
    std::unique_ptr<unsigned char[]> input_; // only for InflateFrom
};

} // namespace zelvona
