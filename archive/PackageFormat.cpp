#include "PackageFormat.h"

#include <algorithm>
#include <cstring>

namespace zelvona {
namespace {

void PutLe32(unsigned char* p, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

int32_t GetLe32(const unsigned char* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                uint32_t(p[3]) << 24);
}

constexpr size_t kUncompressedOffset = 104;
constexpr size_t kCompressedOffset = 108;

} // namespace

EncodedChunkHeader EncodeChunkHeader(const TArchiveChunkHeader& header) {
    EncodedChunkHeader bytes{};
    const size_t length = std::min(header.StoredName.size(), ArchiveMaxNameLength);
    bytes[0] = static_cast<unsigned char>(length);
    std::memcpy(bytes.data() + 1, header.StoredName.data(), length);
    PutLe32(bytes.data() + kUncompressedOffset, header.UncompressedSize);
    PutLe32(bytes.data() + kCompressedOffset, header.CompressedSize);
    return bytes;
}

TArchiveChunkHeader DecodeChunkHeader(const EncodedChunkHeader& bytes, size_t* nameLength) {
    const size_t length = bytes[0];
    if (nameLength)
        *nameLength = length;
    TArchiveChunkHeader header;
    header.StoredName.assign(reinterpret_cast<const char*>(bytes.data() + 1),
                             std::min(length, ArchiveMaxNameLength));
    header.UncompressedSize = GetLe32(bytes.data() + kUncompressedOffset);
    header.CompressedSize = GetLe32(bytes.data() + kCompressedOffset);
    return header;
}

const char* CheckChunkHeader(const EncodedChunkHeader& bytes, int64_t bytesLeft) {
    if (bytes[0] > ArchiveMaxNameLength)
        return "name length over 100";
    const int32_t uncompressed = GetLe32(bytes.data() + kUncompressedOffset);
    if (uncompressed < 1 || uncompressed > ArchiveBufferSize)
        return "uncompressed size out of range";
    const int32_t compressed = GetLe32(bytes.data() + kCompressedOffset);
    if (compressed < 1)
        return "compressed size below 1";
    if (compressed > bytesLeft)
        return "compressed data reaches past the end of the package";
    return nullptr;
}

std::string_view FileNamePart(std::string_view name) {
    const size_t cut = name.find_last_of("\\:");
    return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

bool IsSafeStoredName(std::string_view name) {
    if (name.empty() || name.front() == '\\' || name.front() == '/')
        return false;
    if (name.find(':') != std::string_view::npos)
        return false;
    if (name.find('\0') != std::string_view::npos)
        return false;
    size_t start = 0;
    while (true) {
        const size_t end = name.find_first_of("\\/", start);
        const std::string_view part =
            name.substr(start, end == std::string_view::npos ? end : end - start);
        if (part == "..")
            return false;
        if (end == std::string_view::npos)
            return !part.empty(); // the file-name part itself
        start = end + 1;
    }
}

} // namespace zelvona
