#include "Archive.h"

#include "ChunkCodec.h"
#include "Cp1250.h"
#include "FileAccess.h"
#include "PackageWalk.h"
#include "ScopeExit.h"
#include "WorkerPool.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace zelvona {
namespace {

namespace fs = std::filesystem;

bool IsBlank(const fs::path& folder) {
    const auto& text = folder.native();
    return std::all_of(text.begin(), text.end(), [](auto c) { return c >= 0 && c <= 32; });
}

// What extraction matches a name by: its file-name part, in Windows-1250
// capitals ("zelvona.EXE" finds "data\\Zelvona.exe").
std::string MatchKey(std::string_view storedName) {
    return Cp1250UpperCase(FileNamePart(storedName));
}

fs::path JoinWithBackslash(const fs::path& folder, const fs::path& name) {
    auto text = folder.native();
    text += fs::path::preferred_separator;
    text += name.native();
    return fs::path(std::move(text));
}

// The temporary output of one ExtractFile call; removed unless committed.
// By path, or as a leaf of a held folder, reached only through its handle.
class PendingOutput {
public:
    explicit PendingOutput(fs::path target)
        : target_(std::move(target)), temp_(StagedName(target_)) {
        // Whatever is at our temporary name goes first: a leftover of a cut
        // run, or a link someone planted there to have us write through it.
        RemoveFileQuietly(temp_);
        Create([&] { return BinaryFile::Open(temp_, BinaryFile::Mode::CreateNew); });
    }
    PendingOutput(FolderHandle& folder, fs::path leaf)
        : folder_(&folder), target_(std::move(leaf)), temp_(StagedName(target_)) {
        Create([&] {
            folder_->Remove(temp_);
            return folder_->CreateNew(temp_);
        });
    }
    ~PendingOutput() {
        file_.Close();
        if (!committed_)
            RemoveTemp();
    }
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    BinaryFile& File() { return file_; }

    // Writes the next piece. Every few megabytes what was written so far is
    // flushed on another thread: the flush before the move would otherwise
    // put the whole file on the disk at the end, with the inflating threads
    // idle, where now the disk works while they inflate.
    bool Write(const unsigned char* data, size_t size) {
        if (file_.Write(data, size) != size)
            return false;
        if (file_.Position() - flushedBehind_ >= kFlushStep) {
            file_.FlushBehind();
            flushedBehind_ = file_.Position();
        }
        return true;
    }

    // Moves the finished, flushed file into place. false: `Keep` found
    // something at the target, which stays as it was.
    bool Commit(ExistingTarget existing) {
        file_.Close();
        if (existing == ExistingTarget::Stage) {
            // Left for the caller's move; already flushed.
        } else if (folder_) {
            if (!folder_->Rename(temp_, target_, existing == ExistingTarget::Replace))
                return false;
        } else if (existing == ExistingTarget::Keep) {
            if (!MoveFileIfAbsent(temp_, target_))
                return false;
        } else {
            ReplaceFileWith(temp_, target_);
        }
        committed_ = true;
        return true;
    }

private:
    static constexpr int64_t kFlushStep = 8 << 20;

    template <typename Make> void Create(Make make) {
        try {
            file_ = make();
        } catch (const FileError& e) {
            // Name the file the caller asked for, not our temporary one.
            ThrowFileError("Nem sikerült létrehozni a fájlt",
                           folder_ ? folder_->Path() / target_ : target_, e.Reason());
        }
    }
    void RemoveTemp() noexcept {
        if (!folder_) {
            RemoveFileQuietly(temp_);
            return;
        }
        try {
            folder_->Remove(temp_);
        } catch (const FileError&) {
        }
    }

    FolderHandle* folder_ = nullptr;
    fs::path target_;
    fs::path temp_;
    BinaryFile file_;
    int64_t flushedBehind_ = 0;
    bool committed_ = false;
};

// Writes the wanted file's chunks; a later run of it starts the output afresh.
class ExtractVisitor : public ChunkVisitor {
public:
    ExtractVisitor(std::string wantedKey, fs::path destination, bool createFolders)
        : wantedKey_(std::move(wantedKey)), destination_(std::move(destination)),
          createFolders_(createFolders) {}
    ExtractVisitor(std::string wantedKey, FolderHandle& folder, fs::path leaf)
        : wantedKey_(std::move(wantedKey)), folder_(&folder), leaf_(std::move(leaf)) {}

    bool OnHeader(const TArchiveChunkHeader& header, bool beginsFile) override {
        if (beginsFile) {
            wanted_ = MatchKey(header.StoredName) == wantedKey_;
            if (wanted_) {
                output.reset();
                if (folder_) {
                    output.emplace(*folder_, leaf_);
                } else if (createFolders_) {
                    // The stored name's folders made and held one by one, and
                    // the file made relative to the last of them: nothing on
                    // the way is reached by its path again.
                    const fs::path name = PathFromStoredName(header.StoredName);
                    madeIn_ = folders_
                                  .emplace_back(HeldFolder::Open(
                                      destination_.empty() ? fs::path(".") : destination_,
                                      name.parent_path(), true))
                                  .Folder();
                    output.emplace(madeIn_, name.filename());
                } else {
                    const fs::path name = PathFromStoredName(header.StoredName);
                    output.emplace(destination_.empty() ? name
                                                        : JoinWithBackslash(destination_, name));
                }
            }
        }
        return wanted_;
    }

    bool OnData(const unsigned char* data, size_t size) override {
        return output->Write(data, size);
    }

private:
    // Declared before `output`: held until its temporary file is moved or gone.
    std::vector<HeldFolder> folders_;
    FolderHandle madeIn_;

public:
    std::optional<PendingOutput> output;

private:
    std::string wantedKey_;
    fs::path destination_;
    bool createFolders_ = false;
    FolderHandle* folder_ = nullptr; // with leaf_, in place of destination_
    fs::path leaf_;
    bool wanted_ = false;
};

// Groups chunks into file runs; inflates them all when verifying.
class ScanVisitor : public ChunkVisitor {
public:
    ScanVisitor(std::vector<PackageFileRun>& runs, bool inflate) : runs_(runs), inflate_(inflate) {}

    bool OnHeader(const TArchiveChunkHeader& header, bool beginsFile) override {
        if (beginsFile)
            runs_.push_back({header.StoredName, 0, 0});
        runs_.back().Size += header.UncompressedSize;
        runs_.back().Chunks += 1;
        return inflate_;
    }
    bool OnData(const unsigned char*, size_t) override { return true; }

private:
    std::vector<PackageFileRun>& runs_;
    bool inflate_;
};

// One chunk of the writer: its piece of the source and its zlib stream.
struct CompressJob : PoolJob {
    std::vector<Deflater>* deflaters = nullptr;
    std::unique_ptr<unsigned char[]> in = std::make_unique<unsigned char[]>(ArchiveBufferSize);
    const size_t capacity = Deflater::Bound(ArchiveBufferSize);
    std::unique_ptr<unsigned char[]> out = std::make_unique<unsigned char[]>(capacity);
    size_t n = 0;
    size_t outSize = 0;
    int64_t bytesRead = 0; // of the source, this piece included

    void Run(int worker) override {
        outSize =
            (*deflaters)[static_cast<size_t>(worker)].Compress(in.get(), n, out.get(), capacity);
    }
};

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

    // The source first: a missing source leaves the package as it was.
    BinaryFile source = BinaryFile::Open(SourceFile, BinaryFile::Mode::Read);
    // A name the reader refuses would make the whole package unreadable, the
    // files stored before it included: it is never written. An empty source
    // stores no name.
    if (source.Size() > 0 &&
        !IsSafeStoredName(std::string_view(storedName).substr(0, ArchiveMaxNameLength)))
        throw ArchiveError("A név nem tárolható a csomagban (üres fájlnév, meghajtó, \"..\" vagy "
                           "a gyökérből induló útvonal, a 100. bájtnál levágva is): \"" +
                           Cp1250ToUtf8(storedName) + "\"");
    // A package that is its own source would read what it appends, or, made
    // anew, lose itself. Windows refuses the second open; POSIX does not.
    std::error_code sameFileError;
    if (fs::equivalent(SourceFile, PackageFile, sameFileError))
        throw ArchiveError("A csomag nem veheti fel saját magát: \"" + PathToUtf8(PackageFile) +
                           "\"");
    // Packages are built in folders others can write to, often elevated: a
    // link or a second name planted at the package's name would have this
    // write to another file.
    bool created = false;
    BinaryFile package = BinaryFile::OpenUnlinked(PackageFile, CreateNew, created);
    return AddFrom(source, package, CreateNew || created, OnProgress, storedName);
}

bool TXArchive::AddFile(BinaryFile& Source, BinaryFile& Package, bool PackageIsNew,
                        const TArchiveProgressEvent& OnProgress, const fs::path& EntryName) {
    const std::string storedName = StoredNameFromPath(EntryName);
    if (Source.Size() > 0 &&
        !IsSafeStoredName(std::string_view(storedName).substr(0, ArchiveMaxNameLength)))
        throw ArchiveError("A név nem tárolható a csomagban (üres fájlnév, meghajtó, \"..\" vagy "
                           "a gyökérből induló útvonal, a 100. bájtnál levágva is): \"" +
                           Cp1250ToUtf8(storedName) + "\"");
    return AddFrom(Source, Package, PackageIsNew, OnProgress, storedName);
}

bool TXArchive::AddFrom(BinaryFile& source, BinaryFile& package, bool packageIsNew,
                        const TArchiveProgressEvent& OnProgress, const std::string& storedName) {
    const int threads = ResolveThreads(Threads);

    // Pieces are read in order, compressed by `threads` workers side by side
    // and written strictly in order by this thread. With one worker there are
    // still two pieces, so that reading and writing overlap compressing.
    std::vector<Deflater> deflaters(static_cast<size_t>(threads));
    std::vector<std::unique_ptr<CompressJob>> slots;
    std::vector<CompressJob*> free;
    for (int i = 0; i < std::max(threads, 2); ++i) {
        slots.push_back(std::make_unique<CompressJob>());
        slots.back()->deflaters = &deflaters;
        free.push_back(slots.back().get());
    }
    std::deque<CompressJob*> inflight;
    // Last: destroyed first, so no worker runs once the call is over.
    WorkerPool pool(threads);

    int64_t written = 0;
    bool failed = false;
    if (packageIsNew) {
        written =
            static_cast<int64_t>(package.Write(ArchiveSignature.data(), ArchiveSignatureSize));
        failed = written != static_cast<int64_t>(ArchiveSignatureSize);
    } else {
        package.SeekToEnd();
    }

    const int64_t sourceSize = source.Size();
    int64_t bytesRead = 0;
    bool sourceEnded = false;
    // A read error counts only after the pieces read before it were written,
    // as a plain loop would have done.
    std::exception_ptr readError;
    while (!failed) {
        while (!sourceEnded && !readError && !free.empty()) {
            CompressJob* job = free.back();
            try {
                job->n = source.Read(job->in.get(), ArchiveBufferSize);
            } catch (const FileError&) {
                readError = std::current_exception();
                break;
            }
            bytesRead += static_cast<int64_t>(job->n);
            if (job->n == 0) {
                sourceEnded = true;
                break;
            }
            free.pop_back();
            job->bytesRead = bytesRead;
            inflight.push_back(job);
            pool.Submit(*job);
        }
        if (inflight.empty())
            break;
        CompressJob* job = inflight.front();
        pool.Wait(*job);
        inflight.pop_front();
        free.push_back(job);

        TArchiveChunkHeader header;
        header.StoredName = storedName;
        header.UncompressedSize = static_cast<int32_t>(job->n);
        header.CompressedSize = static_cast<int32_t>(job->outSize);
        const EncodedChunkHeader bytes = EncodeChunkHeader(header);
        const size_t headerWritten = package.Write(bytes.data(), bytes.size());
        written += static_cast<int64_t>(headerWritten);
        if (headerWritten == bytes.size()) {
            const size_t dataWritten = package.Write(job->out.get(), job->outSize);
            written += static_cast<int64_t>(dataWritten);
            failed = dataWritten != job->outSize;
        } else {
            failed = true;
        }
        if (OnProgress)
            OnProgress(static_cast<int64_t>(job->n), job->bytesRead, sourceSize);
    }
    if (readError && !failed)
        std::rethrow_exception(readError);
    // The last, empty read is a pass of its own.
    if (!failed && OnProgress)
        OnProgress(0, bytesRead, sourceSize);
    ByteCount += written;
    if (failed)
        return Failed(kArchiveWriteFailedText, package.WriteErrorText());
    return true;
}

template <typename Visitor>
bool TXArchive::Extract(BinaryFile& Package, Visitor& visitor, ExistingTarget existing) {
    wantedFound_ = false;
    keptExisting_ = false;
    extractedSize_ = 0;
    const int64_t packageSize = Package.Size();
    const WalkResult walk = WalkPackage(Package, visitor, ResolveThreads(Threads));
    ByteCount = packageSize;
    switch (walk.Outcome) {
    case WalkOutcome::Complete:
        break;
    case WalkOutcome::NotAPackage:
    case WalkOutcome::Damaged:
        return Failed(kArchiveDamagedText); // the visitor's output removes its temporary file
    case WalkOutcome::ReadFailed:
        return Failed(kArchiveReadFailedText);
    case WalkOutcome::StoreFailed:
        return Failed(kArchiveWriteFailedText,
                      visitor.output ? visitor.output->File().WriteErrorText() : std::string());
    }
    if (visitor.output) {
        // On the disk before it has the target's name: a power cut must not
        // leave a renamed but empty or partial file.
        if (!visitor.output->File().Flush())
            return Failed(kArchiveWriteFailedText, visitor.output->File().WriteErrorText());
        extractedSize_ = static_cast<uint64_t>(visitor.output->File().Position());
        keptExisting_ = !visitor.output->Commit(existing);
        wantedFound_ = true;
    }
    return true;
}

bool TXArchive::ExtractFile(const fs::path& PackageFile, const fs::path& WantedName,
                            const fs::path& DestFolder, ExistingTarget existing) {
    StoredNameFromPath(WantedName); // a name the format cannot hold raises first
    BinaryFile package = BinaryFile::Open(PackageFile, BinaryFile::Mode::Read);
    return ExtractFile(package, WantedName, DestFolder, existing);
}

bool TXArchive::ExtractFile(BinaryFile& Package, const fs::path& WantedName,
                            const fs::path& DestFolder, ExistingTarget existing) {
    std::string wantedKey = MatchKey(StoredNameFromPath(WantedName));
    const fs::path destination = IsBlank(DestFolder) ? Package.Path().parent_path() : DestFolder;
    ExtractVisitor visitor(std::move(wantedKey), destination, CreateFolders);
    return Extract(Package, visitor, existing);
}

bool TXArchive::ExtractFile(BinaryFile& Package, const fs::path& WantedName, FolderHandle& Folder,
                            const fs::path& Leaf, ExistingTarget existing) {
    std::string wantedKey = MatchKey(StoredNameFromPath(WantedName));
    ExtractVisitor visitor(std::move(wantedKey), Folder, Leaf);
    return Extract(Package, visitor, existing);
}

bool TXArchive::Failed(const char* text, std::string systemReason) {
    LastError = text;
    LastSystemReason = std::move(systemReason);
    return false;
}

fs::path StagedName(const fs::path& target) {
    fs::path staged = target;
    staged += ".zelvona-tmp";
    return staged;
}

bool PackageScan::Holds(const fs::path& wantedName) const {
    const std::string key = MatchKey(StoredNameFromPath(wantedName));
    return std::any_of(Runs.begin(), Runs.end(),
                       [&](const PackageFileRun& run) { return MatchKey(run.StoredName) == key; });
}

PackageScan ScanPackage(const fs::path& packageFile, bool inflateEveryChunk, int threads) {
    BinaryFile package = BinaryFile::Open(packageFile, BinaryFile::Mode::Read);
    return ScanPackage(package, inflateEveryChunk, threads);
}

PackageScan ScanPackage(BinaryFile& package, bool inflateEveryChunk, int threads, bool digest) {
    PackageScan scan;
    scan.PackageSize = package.Size();
    ScanVisitor visitor(scan.Runs, inflateEveryChunk);
    std::optional<Sha256> sha;
    if (digest && inflateEveryChunk) {
        sha.emplace();
        package.DigestReads(&*sha);
    }
    const ScopeExit stopDigest([&] { package.DigestReads(nullptr); });
    const WalkResult walk = WalkPackage(package, visitor, ResolveThreads(threads));
    scan.Sound = walk.Outcome == WalkOutcome::Complete;
    scan.Problem = walk.Problem;
    // Every byte, front to back, or no digest at all.
    if (sha && scan.Sound && package.DigestedBytes() == scan.PackageSize)
        scan.Digest = sha->Final();
    return scan;
}

} // namespace zelvona
