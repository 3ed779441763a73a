// Throughput and memory of the package archive against plain zlib, as ratios
// measured in one run on the same data.
//
//   archive_bench [--durable] [WORKDIR [DISKDIR]]
//
// WORKDIR (default: /dev/shm where present, else the temporary folder) holds
// the corpus and the comparisons with zlib. DISKDIR (default: WORKDIR when it
// is on a disk, else the temporary folder, else the current one) is where the
// extraction is timed as the setup does it, every file flushed before its
// move: in memory a flush costs nothing. --durable runs that part alone.
//
// Corpus: about 200 MB in six product files (a database-like file, program
// files, a small ini). Each timing is the best of five runs.
#include "Archive.h"
#include "FileAccess.h"
#include "PackageWalk.h"
#include "ProductBuild.h"

#include <zlib.h>

#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zelvona;

namespace {

using Bytes = std::vector<unsigned char>;

// Database pages: record-like rows with repeating field layouts, numbers and
// names, and partly empty pages, so that level 1 compresses it about 3:1.
Bytes DatabaseLike(size_t size, uint32_t seed) {
    Bytes out(size);
    std::mt19937 rng(seed);
    static const char* names[] = {"Kovács", "Nagy", "Tóth", "Szabó", "Horváth", "Varga", "Kiss"};
    size_t at = 0;
    while (at < size) {
        const size_t page = std::min<size_t>(8192, size - at);
        const bool sparse = rng() % 4 == 0;
        for (size_t i = 0; i < page;) {
            if (sparse && i > 1024) {
                out[at + i++] = 0;
                continue;
            }
            char row[96];
            const int n = std::snprintf(row, sizeof row, "%08u|%s %s|%06u|%c|", unsigned(rng()),
                                        names[rng() % 7], names[rng() % 7],
                                        unsigned(rng() % 999999), "AKNP"[rng() % 4]);
            for (int k = 0; k < n && i < page; ++k)
                out[at + i++] = static_cast<unsigned char>(row[k]);
        }
        at += page;
    }
    return out;
}

// Machine code is neither random nor text: short repeating opcodes mixed
// with addresses.
Bytes ProgramLike(size_t size, uint32_t seed) {
    Bytes out(size);
    std::mt19937 rng(seed);
    static const unsigned char ops[][4] = {{0x55, 0x8B, 0xEC, 0x83},
                                           {0xE8, 0, 0, 0},
                                           {0x89, 0x45, 0xF8, 0x8B},
                                           {0xC3, 0xCC, 0xCC, 0xCC},
                                           {0x6A, 0x00, 0xFF, 0x15}};
    for (size_t i = 0; i < size; i += 4) {
        const uint32_t r = rng();
        const unsigned char* src = r % 3 ? ops[r % 5] : reinterpret_cast<const unsigned char*>(&r);
        std::memcpy(out.data() + i, src, std::min<size_t>(4, size - i));
    }
    return out;
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Best of several runs of each, taken in turns, so that a busy moment of the
// machine hits both sides alike.
std::pair<double, double> BestOfPair(const std::function<void()>& baseline,
                                     const std::function<void()>& ours, int runs = 5) {
    double best[2] = {1e99, 1e99};
    for (int i = 0; i < runs; ++i) {
        best[0] = std::min(best[0], Seconds(baseline));
        best[1] = std::min(best[1], Seconds(ours));
    }
    return {best[0], best[1]};
}

void Require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "benchmark failed: %s\n", what);
        std::exit(2);
    }
}

// Chunks of a package as (compressed bytes, uncompressed size), in order.
struct RawChunk {
    std::string name;
    Bytes data;
    int32_t size;
};

std::vector<RawChunk> ReadChunks(const fs::path& package) {
    const Bytes bytes = ReadFile(package);
    std::vector<RawChunk> chunks;
    for (size_t at = ArchiveSignatureSize; at < bytes.size();) {
        EncodedChunkHeader h;
        std::memcpy(h.data(), bytes.data() + at, h.size());
        const TArchiveChunkHeader header = DecodeChunkHeader(h);
        at += h.size();
        chunks.push_back({header.StoredName,
                          Bytes(bytes.begin() + at, bytes.begin() + at + header.CompressedSize),
                          header.UncompressedSize});
        at += header.CompressedSize;
    }
    return chunks;
}

// The floor we compare against: zlib alone, on data already in memory.
void RawDeflate(const std::vector<Bytes>& files) {
    z_stream s{};
    deflateInit2(&s, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&s, ArchiveBufferSize));
    for (const Bytes& file : files) {
        for (size_t at = 0; at < file.size(); at += ArchiveBufferSize) {
            deflateReset(&s);
            s.next_in = const_cast<unsigned char*>(file.data() + at);
            s.avail_in = static_cast<uInt>(std::min<size_t>(ArchiveBufferSize, file.size() - at));
            s.next_out = out.data();
            s.avail_out = static_cast<uInt>(out.size());
            Require(deflate(&s, Z_FINISH) == Z_STREAM_END, "raw deflate");
        }
    }
    deflateEnd(&s);
}

void RawInflate(const std::vector<const RawChunk*>& chunks) {
    z_stream s{};
    inflateInit(&s);
    Bytes out(ArchiveBufferSize + 1);
    for (const RawChunk* c : chunks) {
        inflateReset(&s);
        s.next_in = const_cast<unsigned char*>(c->data.data());
        s.avail_in = static_cast<uInt>(c->data.size());
        s.next_out = out.data();
        s.avail_out = static_cast<uInt>(out.size());
        Require(inflate(&s, Z_FINISH) == Z_STREAM_END, "raw inflate");
    }
    inflateEnd(&s);
}

long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field)));
    return -1;
}

// Peak memory above the process's own baseline while adding and extracting a
// file of `size` bytes, measured in a child so that nothing else counts.
long PeakAboveBaselineKb(const fs::path& work, size_t size, int threads) {
    int pipefd[2];
    Require(pipe(pipefd) == 0, "pipe");
    const fs::path source = work / "big.bin";
    {
        // A 1 MiB pattern over and over, written in pieces: the file is never in memory.
        const Bytes pattern = DatabaseLike(1 << 20, 99);
        std::ofstream file(source, std::ios::binary);
        for (size_t done = 0; done < size; done += pattern.size())
            file.write(reinterpret_cast<const char*>(pattern.data()),
                       static_cast<std::streamsize>(std::min(pattern.size(), size - done)));
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipefd[0]);
        // Start the peak from what the process holds now (Linux: clear_refs 5).
        std::ofstream("/proc/self/clear_refs") << "5";
        const long baseline = StatusKb("VmRSS:");
        TXArchive archive;
        archive.Threads = threads;
        Require(archive.AddFile(source, work / "big.daz", true, nullptr, "big.bin"),
                "add big file");
        fs::remove(source);
        fs::create_directories(work / "bigout");
        Require(archive.ExtractFile(work / "big.daz", "big.bin", work / "bigout"),
                "extract big file");
        Require(fs::file_size(work / "bigout" / "big.bin") == size, "big file size");
        const long delta = StatusKb("VmHWM:") - baseline;
        Require(write(pipefd[1], &delta, sizeof delta) == sizeof delta, "report");
        _exit(0);
    }
    close(pipefd[1]);
    long delta = -1;
    Require(read(pipefd[0], &delta, sizeof delta) == sizeof delta, "child report");
    close(pipefd[0]);
    int status = 0;
    waitpid(child, &status, 0);
    fs::remove(work / "big.daz");
    fs::remove_all(work / "bigout");
    return delta;
}

int failures = 0;

void Report(const char* what, double ratio, double target, const std::string& detail) {
    const bool met = ratio >= target;
    failures += !met;
    std::printf("%-52s %6.3f  (target >= %.2f) %s  %s\n", what, ratio, target,
                met ? "met" : "MISSED", detail.c_str());
}

std::string Rate(double bytes, double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f MB/s", bytes / seconds / 1e6);
    return text;
}

} // namespace

TXArchive WithThreads(int threads) {
    TXArchive archive;
    archive.Threads = threads;
    return archive;
}

// Seconds for a shell command (a peer program), best of several runs.
double CommandSeconds(const std::string& command, int runs = 3) {
    double best = 1e99;
    for (int i = 0; i < runs; ++i)
        best = std::min(
            best, Seconds([&] { Require(std::system(command.c_str()) == 0, command.c_str()); }));
    return best;
}

bool Have(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// tmpfs and ramfs keep files in memory, where a flush has nothing to do.
bool InMemory(const fs::path& folder) {
    struct statfs st {};
    return statfs(folder.c_str(), &st) == 0 &&
           (st.f_type == TMPFS_MAGIC || st.f_type == RAMFS_MAGIC);
}

fs::path DiskFolder(const char* given, const fs::path& base) {
    if (given)
        return given;
    for (const fs::path& folder : {base, fs::temp_directory_path()})
        if (!InMemory(folder))
            return folder;
    return fs::current_path();
}

// Six ExtractFile calls as the setup makes them, each file flushed before its
// move and the folder after, against the archive's own inflate pass over the
// whole package (no output) and against pigz with each output flushed. The
// targets read the same package from the page cache.
void DurableExtraction(const fs::path& diskBase, const fs::path& package,
                       const std::vector<Bytes>& files, const std::string& fileList) {
    const fs::path disk = diskBase / ("zelvona-bench-disk-" + std::to_string(getpid()));
    std::printf("\n-- durable extraction: %s%s --\n", disk.string().c_str(),
                InMemory(disk.parent_path()) ? " (in memory: the flushes cost nothing here)" : "");
    fs::create_directories(disk / "out" / "data");
    const fs::path diskPackage = disk / "Zelvona.daz";
    fs::copy_file(package, diskPackage);
    auto durableSix = [&] {
        TXArchive archive = WithThreads(2);
        for (const ProductFile& file : kProductFiles)
            Require(archive.ExtractFile(diskPackage, PathFromStoredName(file.Name), disk / "out") &&
                        archive.WantedFound(),
                    "durable extraction");
    };
    // What the corpus and the package left unwritten is not ours to flush.
    sync();
    const auto [inflatePass, durable] = BestOfPair(
        [&] { Require(ScanPackage(diskPackage, true, 2).Sound, "inflate pass"); }, durableSix);
    for (size_t i = 0; i < files.size(); ++i)
        Require(ReadFile(disk / "out" / PathFromStoredName(kProductFiles[i].Name)) == files[i],
                "durably extracted bytes");
    auto seconds = [](double s) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f s", s);
        return std::string(text);
    };
    Report("six extractions (2 thr) / one 2-thread inflate pass", inflatePass / durable, 0.55,
           seconds(durable) + " vs " + seconds(inflatePass));
    if (Have("pigz")) {
        const std::string gz = (disk / "gz").string(), unpack = (disk / "unpacked").string();
        fs::create_directories(gz);
        fs::create_directories(unpack);
        Require(std::system(("for f in" + fileList + "; do pigz -1 -p 2 -c \"$f\" > '" + gz +
                             "'/\"$(basename \"$f\")\".gz || exit 1; done")
                                .c_str()) == 0,
                "pigz -1");
        sync();
        // `sync FILE` flushes that file alone (coreutils 8.24 and later).
        const std::string pigzSync =
            "for f in '" + gz + "'/*.gz; do o='" + unpack +
            "'/\"$(basename \"$f\" .gz)\"; pigz -d -p 2 -c \"$f\" > \"$o\" "
            "&& sync \"$o\" || exit 1; done";
        const auto [pigzDurable, durableAgain] = BestOfPair(
            [&] { Require(std::system(pigzSync.c_str()) == 0, "pigz -d + sync"); }, durableSix);
        Report("six extractions (2 thr) / pigz -d + sync", pigzDurable / durableAgain, 1.0,
               seconds(durableAgain) + " vs " + seconds(pigzDurable));
    } else {
        failures += 1;
        std::printf("pigz not installed: the durable comparison with it is MISSED\n");
    }
    fs::remove_all(disk);
}

int main(int argc, char** argv) {
    // --durable: only the corpus, its package and the durable extraction.
    const bool durableOnly = argc > 1 && std::strcmp(argv[1], "--durable") == 0;
    if (durableOnly) {
        --argc;
        ++argv;
    }
    const char* diskArg = argc > 2 ? argv[2] : nullptr;
    // Memory-backed files by default: the ratios then measure our work against
    // zlib's, not the file system's; pass a disk folder to see that cost too.
    const fs::path base = argc > 1                 ? fs::path(argv[1])
                          : fs::exists("/dev/shm") ? fs::path("/dev/shm")
                                                   : fs::temp_directory_path();
    const fs::path work = base / ("zelvona-bench-" + std::to_string(getpid()));
    fs::create_directories(work);
    const int cores = ResolveThreads(0);

    // The corpus, in the build's order and under its names.
    const size_t sizes[] = {150'000'000, 28'000'000, 2'000, 4'000'000, 12'000'000, 6'000'000};
    std::vector<Bytes> files;
    size_t total = 0;
    std::string fileList;
    for (size_t i = 0; i < kProductFiles.size(); ++i) {
        files.push_back(i == 0 ? DatabaseLike(sizes[i], 7) : ProgramLike(sizes[i], 11 + i));
        const fs::path path = work / "src" / PathFromStoredName(kProductFiles[i].Name);
        WriteFile(path, files.back());
        fileList += " '" + path.string() + "'";
        total += sizes[i];
    }
    std::printf("corpus: %.1f MB in %zu files, work folder %s, %d cores\n", total / 1e6,
                files.size(), work.string().c_str(), cores);
    const fs::path package = work / "src" / "Zelvona.daz";
    auto buildWith = [&](int threads) {
        return [&, threads] {
            fs::remove(package);
            TXArchive archive = WithThreads(threads);
            Require(BuildProductPackage(archive, work / "src"), "build");
        };
    };
    auto extractSixWith = [&](int threads) {
        return [&, threads] {
            TXArchive archive = WithThreads(threads);
            for (const ProductFile& file : kProductFiles)
                Require(archive.ExtractFile(package, PathFromStoredName(file.Name), work / "out") &&
                            archive.WantedFound(),
                        "extract six");
        };
    };
    fs::create_directories(work / "out" / "data");
    if (durableOnly) {
        buildWith(2)();
        DurableExtraction(DiskFolder(diskArg, base), package, files, fileList);
        fs::remove_all(work);
        return failures == 0 ? 0 : 1;
    }

    std::printf("\n-- one thread against plain zlib --\n");
    const auto [rawDeflate, build1] = BestOfPair([&] { RawDeflate(files); }, buildWith(1));
    const Bytes reference = ReadFile(package);
    std::printf("package: %.1f MB (%.2f of the corpus)\n", reference.size() / 1e6,
                double(reference.size()) / total);
    const std::vector<RawChunk> chunks = ReadChunks(package);
    std::vector<const RawChunk*> all, database;
    for (const RawChunk& c : chunks) {
        all.push_back(&c);
        if (c.name == "data\\Zelvona.fdb")
            database.push_back(&c);
    }
    const auto [rawInflateDb, extractDb] =
        BestOfPair([&] { RawInflate(database); },
                   [&] {
                       TXArchive archive = WithThreads(1);
                       Require(archive.ExtractFile(package, "data\\Zelvona.fdb", work / "out") &&
                                   archive.WantedFound(),
                               "extract");
                   });
    const auto [rawInflateAll, extract1] = BestOfPair([&] { RawInflate(all); }, extractSixWith(1));
    Report("AddFile (six-file build) / raw level-1 deflate", rawDeflate / build1, 0.95,
           Rate(total, build1) + " vs " + Rate(total, rawDeflate));
    Report("ExtractFile of the database / raw inflate of it", rawInflateDb / extractDb, 0.95,
           Rate(sizes[0], extractDb) + " vs " + Rate(sizes[0], rawInflateDb));
    Report("six ExtractFile calls / one inflate pass", rawInflateAll / extract1, 0.90,
           Rate(total, extract1) + " vs " + Rate(total, rawInflateAll));

    std::printf("\n-- two threads --\n");
    const auto [build1Again, build2] = BestOfPair(buildWith(1), buildWith(2));
    Require(ReadFile(package) == reference, "2-thread package differs");
    const auto [extract1Again, extract2] = BestOfPair(extractSixWith(1), extractSixWith(2));
    for (size_t i = 0; i < files.size(); ++i)
        Require(ReadFile(work / "out" / PathFromStoredName(kProductFiles[i].Name)) == files[i],
                "extracted bytes");
    Report("writer, 2 threads / 1 thread", build1Again / build2, 1.7,
           Rate(total, build2) + " vs " + Rate(total, build1Again));
    Report("six extractions, 2 threads / 1 thread", extract1Again / extract2, 1.6,
           Rate(total, extract2) + " vs " + Rate(total, extract1Again));
    for (const int threads : {3, 8}) {
        buildWith(threads)();
        const bool same = ReadFile(package) == reference;
        failures += !same;
        std::printf(
            "package written with %d threads is byte-identical to the 1-thread package: %s\n",
            threads, same ? "yes" : "NO");
    }
    std::printf("package written with 2 threads is byte-identical to the 1-thread package: yes\n");

    if (Have("pigz")) {
        const std::string gz = (work / "gz").string();
        fs::create_directories(gz);
        const double pigzWrite =
            CommandSeconds("for f in" + fileList + "; do pigz -1 -p 2 -c \"$f\" > '" + gz +
                           "'/\"$(basename \"$f\")\".gz; done");
        buildWith(2)(); // the same machine state for both sides
        const double ours = std::min(build2, Seconds(buildWith(2)));
        Report("writer, 2 threads / pigz -1 -p 2", pigzWrite / ours, 1.0,
               Rate(total, ours) + " vs " + Rate(total, pigzWrite));
        const std::string unpack = (work / "unpacked").string();
        fs::create_directories(unpack);
        const double pigzRead =
            CommandSeconds("for f in '" + gz + "'/*.gz; do pigz -d -c \"$f\" > '" + unpack +
                           "'/\"$(basename \"$f\" .gz)\"; done");
        Report("six extractions, 2 threads / pigz -d", pigzRead / extract2, 1.0,
               Rate(total, extract2) + " vs " + Rate(total, pigzRead));
        if (Have("igzip")) {
            const double igzipRead =
                CommandSeconds("for f in '" + gz + "'/*.gz; do igzip -d -c \"$f\" > '" + unpack +
                               "'/\"$(basename \"$f\" .gz)\"; done");
            std::printf("%-52s %6.3f  (reported; aim 1.0)  %s vs %s\n",
                        "six extractions, 2 threads / igzip -d", igzipRead / extract2,
                        Rate(total, extract2).c_str(), Rate(total, igzipRead).c_str());
        } else {
            std::printf("igzip not installed (Debian package isal): no comparison\n");
        }
    } else {
        std::printf("pigz not installed: no comparison with it\n");
    }

    DurableExtraction(DiskFolder(diskArg, base), package, files, fileList);

    std::printf("\n-- peak memory above the process's baseline --\n");
    for (const int threads : {1, 2}) {
        // 64 MiB already fills every buffer in flight; 1 GiB must need no more.
        const long small = PeakAboveBaselineKb(work, size_t(64) << 20, threads);
        const long big = PeakAboveBaselineKb(work, size_t(1) << 30, threads);
        const long limit = threads == 1 ? 4096 : static_cast<long>((threads + 2) * 1.3 * 1024);
        const bool met = big < limit && big - small < 512;
        failures += !met;
        std::printf("%d thread(s), 1 GiB file: %6ld KB (64 MiB file: %ld KB; target < %ld KB, "
                    "independent of size) %s\n",
                    threads, big, small, limit, met ? "met" : "MISSED");
    }

    fs::remove_all(work);
    std::printf("\n%s\n", failures == 0 ? "all targets met" : "some targets missed");
    return failures == 0 ? 0 : 1;
}
