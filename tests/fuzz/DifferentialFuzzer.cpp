// libFuzzer target: one thread against several must never differ.
//
// The input picks a thread count, a file size (up to a little over three
// chunks) and a byte of the package to damage; its bytes, tiled, are the
// file's content. The packages written with 1 and with N threads must be
// identical, and extracting the (possibly damaged) package with 1 and with N
// threads must give the same result, the same text and the same output.
#include "Archive.h"
#include "FileAccess.h"
#include "FuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace zelvona;

namespace {

using fuzz::WorkDir;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
}

struct Outcome {
    bool ok;
    std::string lastError;
    bool found;
    std::string output;
    bool operator==(const Outcome&) const = default;
};

Outcome Extract(const fs::path& package, int threads) {
    const fs::path dest = WorkDir() / ("out" + std::to_string(threads));
    fs::remove_all(dest);
    fs::create_directories(dest);
    TXArchive archive;
    archive.Threads = threads;
    Outcome outcome{};
    outcome.ok = archive.ExtractFile(package, "src.bin", dest);
    outcome.lastError = archive.LastError;
    outcome.found = archive.WantedFound();
    if (fs::exists(dest / "src.bin"))
        outcome.output = Read(dest / "src.bin");
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6)
        return 0;
    const int threads = 2 + data[0] % 7;
    const size_t fileSize = ((size_t(data[1]) << 16 | size_t(data[2]) << 8 | data[3]) %
                             (3 * size_t(ArchiveBufferSize) + 7));
    const size_t damageAt = size_t(data[4]) << 8 | data[5];
    const uint8_t* body = data + 6;
    const size_t bodySize = size - 6;

    std::string content(fileSize, '\0');
    for (size_t i = 0; i < fileSize && bodySize > 0; ++i)
        content[i] = static_cast<char>(body[i % bodySize] ^ ((i / bodySize) & 0x0F));
    Write(WorkDir() / "src.bin", content);

    std::string packages[2];
    for (int k = 0; k < 2; ++k) {
        TXArchive archive;
        archive.Threads = k == 0 ? 1 : threads;
        const fs::path package = WorkDir() / "p.daz";
        if (!archive.AddFile(WorkDir() / "src.bin", package, true, nullptr, "src.bin"))
            std::abort();
        packages[k] = Read(package);
    }
    if (packages[0] != packages[1])
        std::abort(); // threads changed the package

    std::string damaged = packages[0];
    if (!damaged.empty() && damageAt % 3 != 0)
        damaged[damageAt % damaged.size()] ^= static_cast<char>(1 + damageAt % 255);
    Write(WorkDir() / "p.daz", damaged);
    if (!(Extract(WorkDir() / "p.daz", 1) == Extract(WorkDir() / "p.daz", threads)))
        std::abort(); // threads changed the outcome
    return 0;
}
