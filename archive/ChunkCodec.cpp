#include "ChunkCodec.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace zelvona {

Deflater::Deflater() {
    // Level 1, 32 KiB window, memory level 8, default strategy: zlib then
    // writes the header 78 01, and the bytes are what the format promises.
    if (deflateInit2(&stream_, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
}

Deflater::~Deflater() {
    deflateEnd(&stream_);
}

size_t Deflater::Compress(const unsigned char* in, size_t size, unsigned char* out,
                          size_t capacity) {
    deflateReset(&stream_);
    stream_.next_in = const_cast<unsigned char*>(in);
    stream_.avail_in = static_cast<uInt>(size);
    stream_.next_out = out;
    stream_.avail_out = static_cast<uInt>(capacity);
    if (deflate(&stream_, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error("deflate did not finish a chunk");
    return capacity - stream_.avail_out;
}

ChunkInflater::ChunkInflater() {
    if (inflateInit(&stream_) != Z_OK)
        throw std::bad_alloc();
}

ChunkInflater::~ChunkInflater() {
    inflateEnd(&stream_);
}

// One inflate call; false when the chunk is already known to be unsound.
bool ChunkInflater::Step(int& ret) {
    ret = inflate(&stream_, Z_NO_FLUSH);
    if (ret == Z_MEM_ERROR)
        throw std::bad_alloc();
    if (ret != Z_OK && ret != Z_STREAM_END)
        return false;              // Z_DATA_ERROR (bad data or checksum), Z_NEED_DICT, Z_BUF_ERROR
    return stream_.avail_out != 0; // no room left: more output than claimed
}

bool ChunkInflater::InflateFrom(BinaryFile& package, int32_t compressed, int32_t uncompressed,
                                unsigned char* out) {
    if (!input_)
        input_ = std::make_unique<unsigned char[]>(kInputPiece);
    inflateReset(&stream_);
    stream_.next_out = out;
    stream_.avail_out = static_cast<uInt>(uncompressed) + 1;
    int64_t left = compressed;
    int ret = Z_OK;
    while (ret != Z_STREAM_END) {
        if (stream_.avail_in == 0) {
            if (left == 0)
                return false; // the stream wants more than the chunk holds
            const auto ask = static_cast<size_t>(std::min<int64_t>(left, kInputPiece));
            const size_t got = package.Read(input_.get(), ask);
            if (got != ask)
                return false; // the package ends inside the chunk
            left -= static_cast<int64_t>(got);
            stream_.next_in = input_.get();
            stream_.avail_in = static_cast<uInt>(got);
        }
        if (!Step(ret))
            return false;
    }
    return stream_.total_out == static_cast<uLong>(uncompressed) && stream_.avail_in == 0 &&
           left == 0;
}

bool ChunkInflater::InflateMemory(const unsigned char* in, size_t compressed, int32_t uncompressed,
                                  unsigned char* out) {
    inflateReset(&stream_);
    stream_.next_in = const_cast<unsigned char*>(in);
    stream_.avail_in = static_cast<uInt>(compressed);
    stream_.next_out = out;
    stream_.avail_out = static_cast<uInt>(uncompressed) + 1;
    int ret = Z_OK;
    while (ret != Z_STREAM_END) {
        if (stream_.avail_in == 0)
            return false;
        if (!Step(ret))
            return false;
    }
    return stream_.total_out == static_cast<uLong>(uncompressed) && stream_.avail_in == 0;
}

} // namespace zelvona
