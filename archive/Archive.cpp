#include "Archive.h"

#include "Cp1250.h"
#include "FileAccess.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

namespace zelvona {
namespace {

namespace fs = std::filesystem;

// zlib stream owners: deflateEnd / inflateEnd run on every path.
class Deflater {
public:
    Deflater() {
        // Level 1, 32 KiB window, memory level 8, default strategy: zlib then
        // writes the header 78 01, and the bytes are what the format promises.
        if (deflateInit2(&stream_, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
    }
    ~Deflater() { deflateEnd(&stream_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    static size_t Bound(size_t n) {
        // deflateBound's figure for these settings, computed without a stream.
        return n + (n >> 12) + (n >> 14) + (n >> 25) + 13 + 6;
    }

    // One complete zlib stream of `in` into `out` (at least Bound(size) bytes).
    size_t Compress(const unsigned char* in, size_t size, unsigned char* out, size_t capacity) {
        deflateReset(&stream_);
        stream_.next_in = const_cast<unsigned char*>(in);
        stream_.avail_in = static_cast<uInt>(size);
        stream_.next_out = out;
        stream_.avail_out = static_cast<uInt>(capacity);
        if (deflate(&stream_, Z_FINISH) != Z_STREAM_END)
            throw std::runtime_error("deflate did not finish a chunk");
        return capacity - stream_.avail_out;
    }

private:
    z_stream stream_{};
};

// Inflates one chunk straight from the package, reading its compressed bytes
// in pieces so that memory stays bounded even for a chunk that claims a
// huge CompressedSize.
class ChunkInflater {
public:
    ChunkInflater() : input_(new unsigned char[kInputPiece]) {
        if (inflateInit(&stream_) != Z_OK)
            throw std::bad_alloc();
    }
    ~ChunkInflater() { inflateEnd(&stream_); }
    ChunkInflater(const ChunkInflater&) = delete;
    ChunkInflater& operator=(const ChunkInflater&) = delete;

    // `out` holds at least uncompressed + 1 bytes: the extra byte catches a
    // chunk that inflates to more than it claims. Returns false for a damaged
    // chunk (bad stream, wrong size, bad checksum, bytes after the stream's end,
    // the package ending early); read errors raise FileError.
    bool Inflate(BinaryFile& package, int32_t compressed, int32_t uncompressed,
                 unsigned char* out) {
        inflateReset(&stream_);
        stream_.next_out = out;
        stream_.avail_out = static_cast<uInt>(uncompressed) + 1;
        int64_t left = compressed;
        int ret = Z_OK;
        while (ret != Z_STREAM_END) {
            if (stream_.avail_in == 0) {
                if (left == 0)
                    return false; // the stream wants more than the chunk holds
                const size_t ask = static_cast<size_t>(std::min<int64_t>(left, kInputPiece));
                const size_t got = package.Read(input_.get(), ask);
                if (got != ask)
                    return false; // the package ends inside the chunk
                left -= static_cast<int64_t>(got);
                stream_.next_in = input_.get();
                stream_.avail_in = static_cast<uInt>(got);
            }
            ret = inflate(&stream_, Z_NO_FLUSH);
            if (ret == Z_MEM_ERROR)
                throw std::bad_alloc();
            if (ret != Z_OK && ret != Z_STREAM_END)
                return false; // Z_DATA_ERROR (bad data or checksum), Z_NEED_DICT, Z_BUF_ERROR
            if (stream_.avail_out == 0)
                return false; // more output than UncompressedSize
        }
        // The stream must end exactly at UncompressedSize and at CompressedSize.
        return stream_.total_out == static_cast<uLong>(uncompressed) && stream_.avail_in == 0 &&
               left == 0;
    }

private:
    static constexpr size_t kInputPiece = 256 * 1024;
    z_stream stream_{};
    std::unique_ptr<unsigned char[]> input_;
};

bool IsBlank(const fs::path& folder) {
    const auto& text = folder.native();
    return std::all_of(text.begin(), text.end(), [](auto c) { return c >= 0 && c <= 32; });
}

fs::path JoinWithBackslash(const fs::path& folder, const fs::path& name) {
    auto text = folder.native();
    text += fs::path::preferred_separator;
    text += name.native();
    return fs::path(std::move(text));
}

// The temporary output of one ExtractFile call; removed unless committed.
class PendingOutput {
public:
    PendingOutput(fs::path target) : target_(std::move(target)) {
        temp_ = target_;
        temp_ += ".zelvona-tmp";
        try {
            file_ = BinaryFile::Open(temp_, BinaryFile::Mode::CreateAlways);
        } catch (const FileError& e) {
            // Name the file the caller asked for, not our temporary one.
            ThrowFileError("Nem sikerült létrehozni a fájlt", target_, e.Reason());
        }
    }
    ~PendingOutput() {
        if (file_.IsOpen() || !committed_) {
            file_.Close();
            if (!committed_)
                RemoveFileQuietly(temp_);
        }
    }
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    BinaryFile& File() { return file_; }

    void Commit() {
        file_.Close();
        ReplaceFileWith(temp_, target_);
        committed_ = true;
    }

private:
    fs::path target_;
    fs::path temp_;
    BinaryFile file_;
    bool committed_ = false;
};

// Reads and checks the next header. nullopt at the clean end of the package;
// `problem` is set when the header is damaged.
std::optional<TArchiveChunkHeader> NextHeader(BinaryFile& package, int64_t packageSize,
                                              std::string& problem) {
    EncodedChunkHeader bytes{};
    const int64_t at = package.Position();
    const size_t n = package.Read(bytes.data(), bytes.size());
    if (n == 0)
        return std::nullopt;
    if (n < bytes.size()) {
        problem = "header cut short at offset " + std::to_string(at);
        return std::nullopt;
    }
    if (const char* why = CheckChunkHeader(bytes, packageSize - package.Position())) {
        problem = std::string(why) + " (header at offset " + std::to_string(at) + ")";
        return std::nullopt;
    }
    TArchiveChunkHeader header = DecodeChunkHeader(bytes);
    if (!IsSafeStoredName(header.StoredName)) {
        problem = "stored name \"" + Cp1250ToUtf8(header.StoredName) +
                  "\" leads outside the destination folder (header at offset " +
                  std::to_string(at) + ")";
        return std::nullopt;
    }
    return header;
}

bool HasSignature(BinaryFile& package) {
    unsigned char signature[ArchiveSignatureSize];
    return package.Read(signature, sizeof signature) == sizeof signature &&
           std::equal(std::begin(signature), std::end(signature), ArchiveSignature.begin());
}

} // namespace

std::string StoredNameFromPath(const fs::path& name) {
#ifdef _WIN32
    const auto& wide = name.native();
    auto bytes = Utf16ToCp1250(
        std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
#else
    auto bytes = Utf8ToCp1250(name.native());
#endif
    if (!bytes)
        throw ArchiveError("A név nem írható le a Windows-1250 kódlappal: \"" + PathToUtf8(name) +
                           "\"");
    std::replace(bytes->begin(), bytes->end(), '/', '\\');
    return *bytes;
}

fs::path PathFromStoredName(std::string_view storedName) {
#ifdef _WIN32
    const std::u16string wide = Cp1250ToUtf16(storedName);
    return fs::path(std::wstring(wide.begin(), wide.end()));
#else
    std::string utf8 = Cp1250ToUtf8(storedName);
    std::replace(utf8.begin(), utf8.end(), '\\', '/');
    return fs::path(std::move(utf8));
#endif
}

bool TXArchive::AddFile(const fs::path& SourceFile, const fs::path& PackageFile, bool CreateNew,
                        const TArchiveProgressEvent& OnProgress, const fs::path& EntryName) {
    const std::string storedName = StoredNameFromPath(EntryName.empty() ? SourceFile : EntryName);
    auto buffer = std::make_unique<unsigned char[]>(ArchiveBufferSize);
    const size_t compressedCapacity = Deflater::Bound(ArchiveBufferSize);
    auto compressed = std::make_unique<unsigned char[]>(compressedCapacity);
    Deflater deflater;

    // The source first: a missing source leaves the package as it was.
    BinaryFile source = BinaryFile::Open(SourceFile, BinaryFile::Mode::Read);
    BinaryFile package;
    int64_t written = 0;
    bool failed = false;
    if (CreateNew || !FileExists(PackageFile)) {
        package = BinaryFile::Open(PackageFile, BinaryFile::Mode::CreateAlways);
        written =
            static_cast<int64_t>(package.Write(ArchiveSignature.data(), ArchiveSignatureSize));
        failed = written != static_cast<int64_t>(ArchiveSignatureSize);
    } else {
        package = BinaryFile::Open(PackageFile, BinaryFile::Mode::ReadWrite);
        package.SeekToEnd();
    }

    const int64_t sourceSize = source.Size();
    int64_t bytesRead = 0;
    while (!failed) {
        const size_t n = source.Read(buffer.get(), ArchiveBufferSize);
        bytesRead += static_cast<int64_t>(n);
        if (n > 0) {
            TArchiveChunkHeader header;
            header.StoredName = storedName;
            header.UncompressedSize = static_cast<int32_t>(n);
            header.CompressedSize = static_cast<int32_t>(
                deflater.Compress(buffer.get(), n, compressed.get(), compressedCapacity));
            const EncodedChunkHeader bytes = EncodeChunkHeader(header);
            const size_t headerWritten = package.Write(bytes.data(), bytes.size());
            written += static_cast<int64_t>(headerWritten);
            if (headerWritten == bytes.size()) {
                const auto dataSize = static_cast<size_t>(header.CompressedSize);
                const size_t dataWritten = package.Write(compressed.get(), dataSize);
                written += static_cast<int64_t>(dataWritten);
                failed = dataWritten != dataSize;
            } else {
                failed = true;
            }
        }
        if (OnProgress)
            OnProgress(static_cast<int64_t>(n), bytesRead, sourceSize);
        if (n == 0)
            break;
    }
    if (failed)
        LastError = kArchiveWriteFailedText;
    ByteCount += written;
    return !failed;
}

bool TXArchive::ExtractFile(const fs::path& PackageFile, const fs::path& WantedName,
                            const fs::path& DestFolder) {
    const std::string wantedKey = Cp1250UpperCase(FileNamePart(StoredNameFromPath(WantedName)));
    fs::path destination = DestFolder;
    if (IsBlank(DestFolder))
        destination = PackageFile.parent_path();

    wantedFound_ = false;
    auto buffer = std::make_unique<unsigned char[]>(ArchiveBufferSize + 1);
    ChunkInflater inflater;
    BinaryFile package = BinaryFile::Open(PackageFile, BinaryFile::Mode::Read);
    const int64_t packageSize = package.Size();

    const char* failure = nullptr;
    std::optional<PendingOutput> output;
    bool creatingOutput = false;
    try {
        if (!HasSignature(package))
            failure = kArchiveDamagedText;
        std::string previousNamePart;
        bool wanted = false;
        while (!failure) {
            std::string problem;
            const auto header = NextHeader(package, packageSize, problem);
            if (!problem.empty()) {
                failure = kArchiveDamagedText;
                break;
            }
            if (!header)
                break;
            const std::string_view namePart = FileNamePart(header->StoredName);
            if (namePart != previousNamePart) {
                previousNamePart = std::string(namePart);
                wanted = Cp1250UpperCase(namePart) == wantedKey;
                if (wanted) {
                    // A later run of the same file replaces an earlier one.
                    output.reset();
                    const fs::path name = PathFromStoredName(header->StoredName);
                    creatingOutput = true;
                    output.emplace(destination.empty() ? name
                                                       : JoinWithBackslash(destination, name));
                    creatingOutput = false;
                }
            }
            if (wanted) {
                if (!inflater.Inflate(package, header->CompressedSize, header->UncompressedSize,
                                      buffer.get())) {
                    failure = kArchiveDamagedText;
                    break;
                }
                const auto size = static_cast<size_t>(header->UncompressedSize);
                if (output->File().Write(buffer.get(), size) != size) {
                    failure = kArchiveWriteFailedText;
                    break;
                }
            } else {
                // Not wanted: pass its data by seeking; NextHeader already made
                // sure it lies inside the package.
                package.Seek(package.Position() + header->CompressedSize);
            }
        }
    } catch (const FileError&) {
        if (creatingOutput)
            throw;                        // the output cannot be created: the caller is told why
        failure = kArchiveReadFailedText; // a failing read is not the end of the package
    }
    ByteCount = packageSize;
    if (failure) {
        LastError = failure;
        return false; // `output` removes its temporary file
    }
    if (output) {
        output->Commit();
        wantedFound_ = true;
    }
    return true;
}

PackageScan ScanPackage(const fs::path& packageFile, bool inflateEveryChunk) {
    PackageScan scan;
    BinaryFile package = BinaryFile::Open(packageFile, BinaryFile::Mode::Read);
    scan.PackageSize = package.Size();
    std::unique_ptr<unsigned char[]> buffer;
    std::optional<ChunkInflater> inflater;
    if (inflateEveryChunk) {
        buffer = std::make_unique<unsigned char[]>(ArchiveBufferSize + 1);
        inflater.emplace();
    }
    try {
        if (!HasSignature(package)) {
            scan.Problem = "not a package: the signature is missing or wrong";
            return scan;
        }
        std::string previousNamePart;
        int64_t chunkIndex = 0;
        while (true) {
            const int64_t at = package.Position();
            const auto header = NextHeader(package, scan.PackageSize, scan.Problem);
            if (!scan.Problem.empty())
                return scan;
            if (!header)
                break;
            ++chunkIndex;
            const std::string_view namePart = FileNamePart(header->StoredName);
            if (scan.Runs.empty() || namePart != previousNamePart) {
                previousNamePart = std::string(namePart);
                scan.Runs.push_back({header->StoredName, 0, 0});
            }
            scan.Runs.back().Size += header->UncompressedSize;
            scan.Runs.back().Chunks += 1;
            if (inflater) {
                if (!inflater->Inflate(package, header->CompressedSize, header->UncompressedSize,
                                       buffer.get())) {
                    scan.Problem = "chunk " + std::to_string(chunkIndex) + " of \"" +
                                   Cp1250ToUtf8(header->StoredName) + "\" (header at offset " +
                                   std::to_string(at) +
                                   ") does not inflate to its size with a valid checksum";
                    return scan;
                }
            } else {
                package.Seek(package.Position() + header->CompressedSize);
            }
        }
    } catch (const FileError& e) {
        scan.Problem = e.what();
        return scan;
    }
    scan.Sound = true;
    return scan;
}

} // namespace zelvona
