#include "SetupImage.h"

#include <cstring>
#include <string_view>

namespace zelvona {

namespace {

uint32_t Le32(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

uint16_t Le16(const std::string& bytes, size_t at) {
    return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

constexpr std::string_view kMark = "ZELVONA-PINS";
static_assert(kMark.size() == kPinsMarkSize);

} // namespace

bool LooksLikeProgram(const std::string& bytes) {
    return bytes.size() >= 2 && bytes[0] == 'M' && bytes[1] == 'Z';
}

std::optional<PeFacts> ReadPeFacts(const std::string& bytes, std::string& problem) {
    if (!LooksLikeProgram(bytes) || bytes.size() < 0x40) {
        problem = "not a Windows program (no MZ header)";
        return std::nullopt;
    }
    const uint32_t pe = Le32(bytes, 0x3c);
    if (pe > bytes.size() || bytes.size() - pe < 24 || bytes.compare(pe, 4, std::string("PE\0\0", 4)) != 0) {
        problem = "not a Windows program (no PE header)";
        return std::nullopt;
    }
    const size_t optional = pe + 24;
    const uint16_t optionalSize = Le16(bytes, pe + 20);
    if (bytes.size() - optional < optionalSize || optionalSize < 2) {
        problem = "the PE optional header is cut short";
        return std::nullopt;
    }
    const uint16_t magic = Le16(bytes, optional);
    size_t directories;
    if (magic == 0x10b)
        directories = 96; // PE32
    else if (magic == 0x20b)
        directories = 112; // PE32+
    else {
        problem = "unknown PE optional header";
        return std::nullopt;
    }
    PeFacts facts;
    facts.ChecksumOffset = optional + 64;
    facts.Checksum = Le32(bytes, facts.ChecksumOffset);
    const uint32_t directoryCount = Le32(bytes, optional + directories - 4);
    constexpr uint32_t kSecurity = 4; // IMAGE_DIRECTORY_ENTRY_SECURITY
    if (directoryCount > kSecurity && directories + 8 * (kSecurity + 1) <= optionalSize) {
        const size_t entry = optional + directories + 8 * kSecurity;
        facts.Signed = Le32(bytes, entry) != 0 || Le32(bytes, entry + 4) != 0;
    }
    return facts;
}

uint32_t PeChecksum(const std::string& bytes, size_t checksumOffset) {
    uint64_t sum = 0;
    for (size_t at = 0; at < bytes.size(); at += 2) {
        if (at >= checksumOffset && at < checksumOffset + 4)
            continue;
        uint32_t word = uint8_t(bytes[at]);
        if (at + 1 < bytes.size())
            word |= uint32_t(uint8_t(bytes[at + 1])) << 8;
        sum += word;
        sum = (sum & 0xffff) + (sum >> 16);
    }
    sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<uint32_t>(sum + bytes.size());
}

std::vector<size_t> FindPinsBlocks(const std::string& bytes) {
    std::vector<size_t> found;
    for (size_t at = bytes.find(kMark); at != std::string::npos; at = bytes.find(kMark, at + 1))
        if (bytes.size() - at >= kPinsBlockSize && Le32(bytes, at + kPinsVersionOffset) == kPinsVersion)
            found.push_back(at);
    return found;
}

} // namespace zelvona
