// TXArchive: appends files to a package and takes them out again.
//
// Each call opens, uses and closes its own files and buffers; the object keeps
// only its two report fields. Memory stays bounded by one chunk's buffers
// whatever the size of the files. A package may also be handed over already
// open (a held package): the setup opens it once, so that the package it
// checked is the one every extraction reads.
#pragma once

#include "PackageFormat.h"
#include "Sha256.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelvona {

class BinaryFile;
class FolderHandle;

// Fixed texts that the archive leaves in LastError.
inline constexpr const char* kArchiveDamagedText = "Hibás fájl.";
inline constexpr const char* kArchiveWriteFailedText =
    "Hiba az adatok írása közben. Lehetséges, hogy a meghajtó megtelt.";
inline constexpr const char* kArchiveReadFailedText = "Hiba az adatok olvasása közben.";

// A name that the package format cannot hold (not Windows-1250, or unsafe).
class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Called once per pass of AddFile: bytes read in this pass (0 in the last
// pass), bytes read so far, and the source's size taken when it was opened.
using TArchiveProgressEvent =
    std::function<void(int64_t passBytes, int64_t bytesRead, int64_t sourceSize)>;

// What ExtractFile does with the finished file.
enum class ExistingTarget {
    Replace, // moved over an existing target
    Keep,    // moved into place only if nothing is there
    // Left flushed at its temporary name, StagedName(target), for the caller
    // to move into place together with other files.
    Stage,
};

// Where an extraction writes before the move, beside the target: also the
// staged file of ExistingTarget::Stage.
std::filesystem::path StagedName(const std::filesystem::path& target);

class TXArchive {
public:
    // AddFile adds the bytes it wrote to the package; ExtractFile sets it to the
    // size of the package it read.
    int64_t ByteCount = 0;
    // Text of the last failure reported by a false result (UTF-8). Never cleared.
    std::string LastError;
    // What the system said about that failure when it was a write or flush
    // the system refused ("no space left on device"), so that a caller can
    // name the cause LastError only guesses at; empty for other failures.
    std::string LastSystemReason;
    // Threads that compress or inflate chunks side by side: 0 means the
    // machine's cores (at most 8). Reading and writing happen on the calling
    // thread, overlapping the work of the others. The package and the
    // extracted files are the same byte for byte whatever the setting.
    int Threads = 0;
    // Whether ExtractFile makes the folders of the stored name that are
    // missing under the destination (which must exist), as an archive tool
    // does: one at a time, each through the folder before it, never through a
    // link; a link, a junction or a file on the way raises FileError and
    // nothing is written (HeldFolder). Off: the folders must exist.
    bool CreateFolders = false;

    // Compresses SourceFile and appends it to PackageFile (a new package when
    // CreateNew is set or none exists). The stored name is EntryName or, when
    // that is empty, SourceFile as passed; '/' is stored as '\'.
    // false: a write fell short (full disk), LastError says so; the package then
    // ends inside this file's chunk. Open and read errors raise FileError,
    // a name Windows-1250 cannot hold raises ArchiveError; the package is not
    // touched when the source cannot be opened. A link or a hard-linked file
    // at PackageFile's name is never written: FileError (BinaryFile::OpenUnlinked).
    bool AddFile(const std::filesystem::path& SourceFile, const std::filesystem::path& PackageFile,
                 bool CreateNew, const TArchiveProgressEvent& OnProgress = nullptr,
                 const std::filesystem::path& EntryName = {});
    // The same from a source and to a package opened by the caller (through
    // a held folder: FolderHandle::OpenRead, FolderHandle::OpenUnlinked), the
    // package written from its end; `PackageIsNew`: it gets the signature
    // first. EntryName is the stored name.
    bool AddFile(BinaryFile& Source, BinaryFile& Package, bool PackageIsNew,
                 const TArchiveProgressEvent& OnProgress, const std::filesystem::path& EntryName);

    // Writes the file whose file-name part matches WantedName's (Windows-1250
    // case rules) to DestFolder + '\' + its stored name; a blank DestFolder
    // means the package's folder. Folders are not created unless CreateFolders
    // is set.
    // All or nothing: the output goes to a temporary file beside the target
    // (whatever was at that name, a link included, is removed first, and a
    // link is never followed), is flushed to the disk and only then moved into
    // place, after the whole package was read and checked.
    // Replace: the move replaces an existing target.
    // Keep: the finished file is moved into place only if nothing is there at
    // that moment; an existing target is left untouched and KeptExisting()
    // answers true (the temporary file is removed; the result is true).
    // Stage: the finished, flushed file stays at StagedName(target); the
    // target is not touched.
    // When the file forms several runs, the last one wins.
    // true: the package is sound (the file may be absent: see WantedFound()).
    // false: foreign or damaged package, a read error, a short write or a
    // failed flush; LastError says which, and no output is left. Open, create
    // and move errors raise FileError.
    bool ExtractFile(const std::filesystem::path& PackageFile,
                     const std::filesystem::path& WantedName,
                     const std::filesystem::path& DestFolder,
                     ExistingTarget existing = ExistingTarget::Replace);
    // The same from a package held open for reading (BinaryFile::Mode::Read),
    // read whole from its start whatever an earlier pass left its position at;
    // a blank DestFolder means the folder of the path it was opened by.
    bool ExtractFile(BinaryFile& Package, const std::filesystem::path& WantedName,
                     const std::filesystem::path& DestFolder,
                     ExistingTarget existing = ExistingTarget::Replace);
    // The same into a held folder: the output is `Leaf` (one name, whatever
    // folders the stored name has) inside `Folder`, its temporary file beside
    // it, every step relative to the folder's handle, so that nothing done at
    // the folder's name or above it meanwhile redirects a byte.
    bool ExtractFile(BinaryFile& Package, const std::filesystem::path& WantedName,
                     FolderHandle& Folder, const std::filesystem::path& Leaf,
                     ExistingTarget existing = ExistingTarget::Replace);

    // Whether the last successful ExtractFile found the wanted file; it was
    // written unless KeptExisting().
    bool WantedFound() const { return wantedFound_; }
    // Whether the last successful ExtractFile left an existing target as it
    // was (ExistingTarget::Keep).
    bool KeptExisting() const { return keptExisting_; }
    // The size of the file the last successful ExtractFile wrote.
    uint64_t ExtractedSize() const { return extractedSize_; }

private:
    bool AddFrom(BinaryFile& source, BinaryFile& package, bool packageIsNew,
                 const TArchiveProgressEvent& OnProgress, const std::string& storedName);
    template <typename Visitor>
    bool Extract(BinaryFile& Package, Visitor& visitor, ExistingTarget existing);
    // Sets LastError and LastSystemReason; false.
    bool Failed(const char* text, std::string systemReason = {});

    bool wantedFound_ = false;
    bool keptExisting_ = false;
    uint64_t extractedSize_ = 0;
};

// Stored names at the archive's edge: native text (UTF-16 on Windows, UTF-8
// elsewhere) <-> Windows-1250 bytes with '\' as the folder separator.
std::string StoredNameFromPath(const std::filesystem::path& name); // throws ArchiveError
std::filesystem::path PathFromStoredName(std::string_view storedName);

// One run of chunks that the grouping rule takes as one file.
struct PackageFileRun {
    std::string StoredName; // of the chunk that began the run (Windows-1250)
    int64_t Size = 0;
    int64_t Chunks = 0;
};

struct PackageScan {
    bool Sound = false;
    std::string Problem; // what and where, when not sound
    std::vector<PackageFileRun> Runs;
    int64_t PackageSize = 0;
    // The SHA-256 of the whole package as the walk read it, when asked for
    // and the package is sound; empty otherwise.
    std::optional<Sha256Digest> Digest;

    // Whether ExtractFile, asked for `wantedName`, finds a file here: a run
    // whose file-name part matches by the same Windows-1250 case rules.
    bool Holds(const std::filesystem::path& wantedName) const;
};

// Walks a whole package: signature, every header's limits and names, and with
// `inflateEveryChunk` every chunk's data (size, end of stream, checksum).
// Raises FileError only when the package cannot be opened.
PackageScan ScanPackage(const std::filesystem::path& packageFile, bool inflateEveryChunk,
                        int threads = 0);
// The same from a package held open for reading, read whole from its start.
// `digest` (with `inflateEveryChunk`): the walk's own reads are hashed too,
// so the digest is of the very bytes that were checked (PackageScan::Digest).
PackageScan ScanPackage(BinaryFile& package, bool inflateEveryChunk, int threads = 0,
                        bool digest = false);

} // namespace zelvona
