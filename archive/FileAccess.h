// The archive's only door to the file system: one small, move-only file type
// and a few path operations, with a POSIX and a Windows implementation.
//
// On Windows a file opened only for reading is shared with other readers (a
// package on a network share is read by many PCs at once, a virus scanner
// may hold a fresh download open); a file opened for writing is shared with
// nobody, except a log (Mode::Rewrite), which others may read while it is
// written. Failures to open, read, seek or rename raise FileError whose text
// names the full path and the system's reason; a write or a flush reports
// its failure, so a full disk can be told apart by the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zelvona {

class Sha256;

// Why OpenUnlinked refused a name.
inline constexpr std::string_view kLinkAtNameText =
    "csatolási pont vagy szimbolikus hivatkozás, így bárhová mutathat";
inline constexpr std::string_view kHardLinkedText =
    "a fájlnak más neve is van (hard link), így írása máshol levő fájlt is módosítana";
// Why HeldFolder::Open refused a folder name.
inline constexpr std::string_view kLeavesTheFolderText =
    "a név kivezet a mappából (\"..\", meghajtó vagy gyökér)";

// `what()` is the whole message; Reason() is the system's part of it alone.
class FileError : public std::runtime_error {
public:
    FileError(const std::string& message, std::string reason = {})
        : std::runtime_error(message), reason_(std::move(reason)) {}
    const std::string& Reason() const { return reason_; }

private:
    std::string reason_;
};

// Throws FileError "<what>: "<path>". <reason>", the path made absolute as
// the system's own messages show it.
[[noreturn]] void ThrowFileError(std::string_view what, const std::filesystem::path& path,
                                 const std::string& reason);

// Paths travel as std::filesystem::path (UTF-16 on Windows); messages are UTF-8.
std::string PathToUtf8(const std::filesystem::path& path);
std::filesystem::path PathFromUtf8(std::string_view utf8);

class BinaryFile {
public:
    enum class Mode {
        // Existing file, read only; other readers may share it. On Windows
        // nobody can write, replace, rename or delete it while it is open, so
        // a package held this way stays the one that was checked (POSIX has
        // no share modes: there the open file is the one first opened,
        // whatever is put at its name later).
        Read,
        CreateAlways, // new or truncated file, read and write
        ReadWrite,    // existing file, read and write
        // A new file, read and write. Fails when anything is at the name: a
        // link there is neither followed nor replaced.
        CreateNew,
        // A file written from its start, write only, other readers allowed
        // (a log). An existing file is replaced; a link at the name is
        // removed and never followed.
        Rewrite,
    };

    static BinaryFile Open(const std::filesystem::path& path, Mode mode);

    // A file written in place in a folder others can write to (a package
    // built in a shared folder): the existing file opened read and write, or
    // a new one made when nothing is at the name; shared with nobody.
    // `emptied`: an existing file is cut to nothing. A link at the name (a
    // symbolic link, a junction, any reparse point) is neither followed nor
    // replaced, and a file with another name too (a hard link) is not
    // written: both raise FileError naming the path. The check is made
    // through the handle that is returned, so what is written is the file
    // that was checked. `created`: this call made the file.
    // (FileAccessUnlinked_win.cpp, FileAccessUnlinked_posix.cpp)
    static BinaryFile OpenUnlinked(const std::filesystem::path& path, bool emptied, bool& created);

    BinaryFile() = default;
    BinaryFile(BinaryFile&& other) noexcept;
    BinaryFile& operator=(BinaryFile&& other) noexcept;
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;
    ~BinaryFile();

    bool IsOpen() const;
    const std::filesystem::path& Path() const { return path_; }

    // Reads until `size` bytes or the end of the file; throws FileError on a read error.
    size_t Read(void* buffer, size_t size);
    // Writes as much as the system takes; fewer bytes than asked means the write
    // failed (a full disk, a quota, a device error): WriteErrorText() says why.
    size_t Write(const void* data, size_t size);
    std::string WriteErrorText() const { return writeError_; }
    // Puts the written data on the disk (fsync, FlushFileBuffers) before the
    // call returns; false when the system cannot, and WriteErrorText() says why.
    bool Flush();
    // Puts the bytes written so far on the disk on another thread while the
    // caller writes on, so that Flush() finds little left. A failure there is
    // kept and reported by Flush(): the system tells it only once. No-op on
    // Windows.
    void FlushBehind() noexcept;

    // Hands every byte that Read returns to `digest` (nullptr: none) while the
    // reads follow each other from the file's start: a check that reads the
    // file front to back hashes what it checked in the same pass. A seek
    // that skips or goes back ends the count: DigestedBytes() then stays short
    // of Size(), and the digest covers only the bytes before the gap.
    void DigestReads(Sha256* digest) {
        digest_ = digest;
        digested_ = 0;
    }
    int64_t DigestedBytes() const { return digested_; }

    void Seek(int64_t offset);
    int64_t SeekToEnd();
    int64_t Position() const { return position_; }
    int64_t Size() const;
    void Close() noexcept;

private:
    [[noreturn]] void Fail(std::string_view what) const;
    // Feeds the digest with `size` bytes just read at position_.
    void Digest(const unsigned char* data, size_t size);
    friend class FolderHandle; // hands over the files it makes
#ifndef _WIN32
    // OpenUnlinked for `name` relative to the folder descriptor `folder`
    // (AT_FDCWD: as named), `shown` in messages.
    static BinaryFile OpenUnlinkedAt(int folder, const std::filesystem::path& name,
                                     std::filesystem::path shown, bool emptied, bool& created);
#endif

    std::filesystem::path path_;
    int64_t position_ = 0;
    std::string writeError_;
    Sha256* digest_ = nullptr;
    int64_t digested_ = 0;
#ifdef _WIN32
    void* handle_ = nullptr; // INVALID_HANDLE_VALUE is mapped to nullptr
#else
    int fd_ = -1;
    // The thread of FlushBehind(), made on first use (FileAccess_posix.cpp).
    struct Flusher;
    struct FlusherDeleter {
        void operator()(Flusher* flusher) const noexcept;
    };
    std::unique_ptr<Flusher, FlusherDeleter> flusher_;
#endif
};

// A folder held open and reached only through its handle: every name given
// to it is a leaf inside it (no separator), opened, made, moved and removed
// relative to the handle (openat, renameat, unlinkat; NtCreateFile with the
// handle as its root, a rename relative to it, deletion by disposition). What
// anyone does at the folder's name meanwhile (moves it, puts a link there,
// makes the folder itself a junction) changes nothing of what these reach.
// Failures raise FileError naming the folder's path and the leaf.
class FolderHandle {
public:
    // Opens the folder itself, a link or junction at the name refused rather
    // than followed. On Windows it is shared for reading and writing, not for
    // deleting: nobody renames or removes it while it is held.
    static FolderHandle Open(const std::filesystem::path& folder);
    // Takes over a folder handle opened elsewhere (the install's hold).
#ifdef _WIN32
    static FolderHandle Adopt(void* handle, std::filesystem::path folder);
#else
    static FolderHandle Adopt(int fd, std::filesystem::path folder);
#endif

    FolderHandle() = default;
    FolderHandle(FolderHandle&& other) noexcept;
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    ~FolderHandle();

    bool IsOpen() const;
    // The name it was opened by: for messages only, never used to reach it.
    const std::filesystem::path& Path() const {
        return path_;
    }

    enum class EntryKind { Missing, File, Folder };
    struct Entry {
        EntryKind Kind = EntryKind::Missing;
        bool Link = false; // a link or junction, looked at itself
    };
    // What is at `leaf`, a link there looked at itself.
    Entry Query(const std::filesystem::path& leaf) const;
    // A new file at `leaf`, read and write, shared with nobody; refused when
    // anything is there, a link neither followed nor replaced.
    BinaryFile CreateNew(const std::filesystem::path& leaf);
    // A file to read below the folder, `relative` reached one name at a time
    // through each folder's own handle, a link anywhere on the way refused
    // rather than followed; shared with readers only.
    BinaryFile OpenRead(const std::filesystem::path& relative) const;
    // BinaryFile::OpenUnlinked for the file `leaf` of this folder.
    BinaryFile OpenUnlinked(const std::filesystem::path& leaf, bool emptied, bool& created);
    // Removes the file at `leaf`, or a link there itself; nothing there
    // counts as removed, a folder is refused.
    void Remove(const std::filesystem::path& leaf);
    // Moves `from` to `to`, both leaves of this folder; a link is moved
    // itself. `replace`: a file at `to` goes in the same step; otherwise
    // false when anything is there, and both stay as they were. On POSIX the
    // folder is synced after.
    bool Rename(const std::filesystem::path& from, const std::filesystem::path& to, bool replace);
    // Makes the folder `leaf`; false when anything is at the name already.
    bool CreateFolder(const std::filesystem::path& leaf);
    // Opens what is at `leaf` itself to hold it, as Open does a folder by
    // its path, a link there opened (or, where the system cannot, refused)
    // rather than followed; not open when nothing is there. `removable`:
    // with delete access too, for RemoveSelf (Windows).
    FolderHandle OpenFolder(const std::filesystem::path& leaf, bool removable = false) const;
#ifdef _WIN32
    // Removes the held folder itself, which must be empty, by its
    // disposition through this handle (opened with delete access), and lets
    // the handle go: the folder is gone once it closes.
    void RemoveSelf();
    void* NativeHandle() const {
        return handle_;
    }
#else
    int NativeHandle() const {
        return fd_;
    }
#endif
    void Close() noexcept;

private:
    [[noreturn]] void Fail(std::string_view what, const std::filesystem::path& leaf,
                           const std::string& reason) const;

    std::filesystem::path path_;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

// A folder held open, reached from a folder the caller names one folder name
// at a time, each through the folder before it, so that no link on the way is
// followed. On Windows every folder on the way is held, shared for reading
// and writing but not for deleting: while held, none of them can be renamed,
// removed or replaced by a link, so a path through them reaches the folders
// that were checked. On POSIX the last folder's descriptor is kept, for the
// calls relative to it (openat and its kin).
class HeldFolder {
public:
    // Opens `root` as named (a link in `root` itself is the caller's choice),
    // then each name of `inside`, a relative path, through the folder before
    // it; a missing folder is made first when `create`. FileError naming the
    // path so far when a name leaves the folder ("..", a drive, a stream, a
    // root: kLeavesTheFolderText), when a link, a junction or any other
    // reparse point is on the way (neither followed nor replaced:
    // kLinkAtNameText), when a file stands where a folder should, and when
    // the system refuses.
    static HeldFolder Open(const std::filesystem::path& root, const std::filesystem::path& inside,
                           bool create);

    HeldFolder() = default;
    HeldFolder(HeldFolder&& other) noexcept;
    HeldFolder& operator=(HeldFolder&& other) noexcept;
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    ~HeldFolder();

    // `root` and `inside` joined: the folder that is held.
    const std::filesystem::path& Path() const { return path_; }
    // The held folder as a FolderHandle of its own (a second handle to the
    // same folder), to make what goes inside it relative to it.
    FolderHandle Folder() const;
#ifdef _WIN32
    void* Handle() const {
        return handles_.empty() ? nullptr : handles_.back();
    }
#else
    int Descriptor() const {
        return fd_;
    }
#endif

private:
    void Close() noexcept;

    std::filesystem::path path_;
#ifdef _WIN32
    std::vector<void*> handles_; // `root`, then each folder inside it
#else
    int fd_ = -1;
#endif
};

// The folder names of `inside` in order, without "." and empty ones;
// FileError (kLeavesTheFolderText, naming `root` joined with `inside`) when
// one leaves the folder. Shared by both HeldFolder::Open.
std::vector<std::filesystem::path> FolderNamesInside(const std::filesystem::path& root,
                                                     const std::filesystem::path& inside);

// Test seam: when set, a read of a file at `position` for which the hook
// answers true fails as a device error would. Set only by tests.
using ReadFaultHook = bool (*)(const std::filesystem::path& path, int64_t position);
extern ReadFaultHook g_readFaultForTesting;

// True when a regular file (not a folder) exists at the path.
bool FileExists(const std::filesystem::path& path);
// Removes the file, or a link (to a file or a folder) itself, if it is there;
// never throws (used on failure paths).
void RemoveFileQuietly(const std::filesystem::path& path) noexcept;
// Moves `from` over `to`, replacing it in one step; throws FileError. A link at
// `to` is replaced itself, never followed. On POSIX the folder is synced after.
void ReplaceFileWith(const std::filesystem::path& from, const std::filesystem::path& to);
// Moves `from` to `to` only if nothing is at `to` at that moment (the system
// decides, in one step). false: something was there, and both are untouched.
// Other failures throw FileError. On POSIX the folder is synced after.
bool MoveFileIfAbsent(const std::filesystem::path& from, const std::filesystem::path& to);
// The system's text for its last error (errno or GetLastError()).
std::string LastSystemErrorText();

} // namespace zelvona
