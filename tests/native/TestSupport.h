// Small fixtures for the native tests: temporary folders, file bytes, and
// hand-made packages for the reader's error paths.
#pragma once

#include "FileAccess.h"
#include "PackageFormat.h"

#include <gtest/gtest.h>
#include <zlib.h>

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#endif

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace zelvona::test {

namespace fs = std::filesystem;
using Bytes = std::string;

// These tests run natively and as a Windows program. One that needs a POSIX
// facility (a file size limit for a full disk, /proc, symlink()) skips the
// rest of its body on Windows, saying which; its body must still compile.
#ifdef _WIN32
#define ZELVONA_POSIX_ONLY(why) GTEST_SKIP() << "POSIX only: " << why
#else
#define ZELVONA_POSIX_ONLY(why) static_cast<void>(0)
#endif

#ifndef _WIN32
// Makes writes past `bytes` fail as on a full disk, for the life of the object.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};
#endif

// A folder of its own for each test, removed at scope end; the current
// folder is restored too when a test changes it.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = fs::temp_directory_path() /
                ("zelvona-test-" + std::to_string(ProcessId()) + "-" + std::to_string(rd()));
        fs::create_directories(path_);
        saved_ = fs::current_path();
    }
    ~TempDir() {
        std::error_code ec;
        fs::current_path(saved_, ec);
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& rel) const { return path_ / rel; }

private:
    static long ProcessId() {
#ifdef _WIN32
        return ::_getpid();
#else
        return ::getpid();
#endif
    }

    fs::path path_;
    fs::path saved_;
};

// A full path as the file layer's messages show it: in UTF-8, with the
// system's own separators (C:\Temp\x/y.ini is shown as C:\Temp\x\y.ini).
inline std::string ShownPath(fs::path fullPath) {
    return PathToUtf8(fullPath.make_preferred());
}

inline void WriteBytes(const fs::path& path, const Bytes& bytes) {
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Deterministic data that compresses somewhat, like a database page file.
inline Bytes SampleBytes(size_t size, uint32_t seed = 1) {
    Bytes out(size, '\0');
    uint32_t x = seed * 2654435761u + 12345;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        out[i] = static_cast<char>((i % 64) < 40 ? 'A' + (x >> 24) % 8 : (x >> 16));
    }
    return out;
}

// zlib's own output for the package's settings (compress2 uses window bits 15
// and memory level 8, the default strategy).
inline Bytes ZlibLevel1(const Bytes& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
              reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 1);
    out.resize(size);
    return out;
}

inline Bytes Signature() {
    return Bytes(reinterpret_cast<const char*>(ArchiveSignature.data()), ArchiveSignature.size());
}

inline Bytes RawHeader(const std::string& name, int32_t uncompressed, int32_t compressed,
                       int nameLength = -1) {
    TArchiveChunkHeader header{name, uncompressed, compressed};
    EncodedChunkHeader bytes = EncodeChunkHeader(header);
    if (nameLength >= 0)
        bytes[0] = static_cast<unsigned char>(nameLength);
    return Bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A well-formed chunk record for `data` under `name`.
inline Bytes Chunk(const std::string& name, const Bytes& data) {
    const Bytes z = ZlibLevel1(data);
    return RawHeader(name, static_cast<int32_t>(data.size()), static_cast<int32_t>(z.size())) + z;
}

// A link a user could plant at a name the setup is about to write, and what
// it points at.
struct PlantedLink {
    const char* what;
    std::filesystem::path pointsAt;
};

// The three kinds, all within `dir`: at someone else's file, at a name yet to
// be made, at a folder. Each call makes their victims afresh.
inline std::vector<PlantedLink> PlantLinkVictims(const std::filesystem::path& dir) {
    std::filesystem::remove_all(dir / "planted.txt");
    WriteBytes(dir / "victim.txt", "someone else's file");
    WriteBytes(dir / "victim folder" / "inside.txt", "inside");
    return {{"a file", dir / "victim.txt"},
            {"a name yet to be made", dir / "planted.txt"},
            {"a folder", dir / "victim folder"}};
}

// Nothing was written through the link: every victim as it was.
inline void ExpectLinkVictimsUntouched(const std::filesystem::path& dir, const char* what) {
    EXPECT_EQ(ReadBytes(dir / "victim.txt"), "someone else's file") << what;
    EXPECT_FALSE(std::filesystem::exists(dir / "planted.txt")) << what;
    std::vector<std::string> inFolder;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "victim folder"))
        inFolder.push_back(entry.path().filename().string());
    EXPECT_EQ(inFolder, std::vector<std::string>{"inside.txt"}) << what;
}

} // namespace zelvona::test
