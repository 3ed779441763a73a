/*
 * Implements the file and folder types on POSIX descriptors. A BinaryFile keeps position_ beside
 * the descriptor's own offset; reads, writes and seeks move both, and Read hands its bytes to the
 * digest. FlushBehind starts a helper thread that syncs while the owner writes on, and Flush joins
 * it before the last fsync, so an early failure still reaches the caller. The folder types pass
 * one name at a time to the *at calls, with O_NOFOLLOW where a link must not be entered. Errors
 * travel through errno, so its text is taken before any cleanup that could change it.
 */
#include "FileAccess.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <vector>

namespace zelvona {

// Reads errno at the moment of the call, so it has to come before any close or other call that may
// overwrite it.
std::string LastSystemErrorText() {
    return std::strerror(errno);
}

namespace {

// Makes a finished rename survive a power cut: the folder's entry is on the
// disk only once the folder itself is synced.
void SyncFolderOf(const std::filesystem::path& file) {
    // A bare file name has no parent path; its folder is then the current one, ".".
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // EINVAL: a file system that cannot sync a folder, nothing to wait for.
    if (fd < 0 || (::fsync(fd) != 0 && errno != EINVAL)) {
        // Taken before the close below, which may set errno itself.
        const std::string reason = LastSystemErrorText();
        if (fd >= 0)
            ::close(fd);
        ThrowFileError("Nem sikerült a mappát a lemezre írni", folder, reason);
    }
    ::close(fd);
}

} // namespace

// Flushes the file's data on its own thread each time it is asked, while the
// owner writes on through the same descriptor. The first failure is kept:
// the system reports a write-back error to one flush only, so the owner's
// last flush would not see it.
struct BinaryFile::Flusher {
    // The descriptor is borrowed: its owner has to end this object before closing it.
    explicit Flusher(int fd) : fd_(fd), thread_([this] { Run(); }) {}
    // Joins the thread, because destroying a std::thread that is still joinable ends the program.
    // A failure found here is dropped; only Flush() reports one.
    ~Flusher() { Finish(); }
    Flusher(const Flusher&) = delete;
    Flusher& operator=(const Flusher&) = delete;

    // Requests are a flag and not a count: three calls during one running flush lead to a single
    // further flush, which covers the writes made before them.
    void Ask() {
        {
            // The flag changes under the mutex, so the thread cannot test it, miss the change and
            // then sleep through the notification.
            const std::lock_guard<std::mutex> lock(mutex_);
            asked_ = true;
        }
        wake_.notify_one();
    }

    // Waits for the flushes asked for, then ends the thread; the first
    // failure's errno, or 0.
    int Finish() {
        // A second call, such as the destructor's after Flush(), finds the thread joined and
        // returns the same result.
        if (!thread_.joinable())
            return error_;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            finishing_ = true;
        }
        wake_.notify_one();
        thread_.join();
        return error_;
    }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (true) {
            wake_.wait(lock, [this] { return asked_ || finishing_; });
            // A pending request wins over finishing_: the thread ends only once nothing is asked
            // for, so a request made just before Finish() is still carried out.
            if (!asked_)
                return;
            // Cleared before the flush begins, so that a request arriving during it brings another
            // round for the newer data.
            asked_ = false;
            // The disk may take long; with the mutex released, Ask() does not make the writer wait
            // for it.
            lock.unlock();
            const int error = ::fdatasync(fd_) == 0 ? 0 : errno;
            lock.lock();
            // A later success or a different error does not replace the first failure.
            if (error_ == 0)
                error_ = error;
        }
    }

    const int fd_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool asked_ = false;
    bool finishing_ = false;
    int error_ = 0;      // written by the thread, read after the join
    std::thread thread_; // last: starts once the rest is made
};

// Defined here because Flusher is an incomplete type in the header, where unique_ptr could not
// delete it.
void BinaryFile::FlusherDeleter::operator()(Flusher* flusher) const noexcept {
    delete flusher;
}

// Translates the mode into open flags. On any throw after the open, the descriptor is closed by
// the destructor of `file`.
BinaryFile BinaryFile::Open(const std::filesystem::path& path, Mode mode) {
    BinaryFile file;
    file.path_ = path;
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::Read:
        flags |= O_RDONLY;
        break;
    case Mode::CreateAlways:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
    case Mode::ReadWrite:
        flags |= O_RDWR;
        break;
    case Mode::CreateNew:
        // O_EXCL alone already refuses a link at the name; O_NOFOLLOW says so.
        flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
        break;
    case Mode::Rewrite:
        // O_NOFOLLOW makes a link at the name fail with ELOOP, before O_TRUNC could empty the
        // link's target.
        flags |= O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW;
        break;
    }
    file.fd_ = ::open(path.c_str(), flags, 0644);
    if (file.fd_ < 0 && mode == Mode::Rewrite && errno == ELOOP) {
        // A link at the name: the link goes, its target is never touched.
        ::unlink(path.c_str());
        // O_EXCL here: if something new takes the name after the unlink, the open fails instead of
        // writing into it.
        file.fd_ = ::open(path.c_str(), O_CLOEXEC | O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
    }
    // Only chooses the wording of the message: creating failed, or opening failed.
    const bool creates =
        mode == Mode::CreateAlways || mode == Mode::CreateNew || mode == Mode::Rewrite;
    if (file.fd_ < 0)
        file.Fail(creates ? "Nem sikerült létrehozni a fájlt" : "Nem sikerült megnyitni a fájlt");
    struct stat st {};
    // POSIX lets a folder be opened read only, and the failure would otherwise show up only at the
    // first read.
    if (::fstat(file.fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        file.Fail("Nem sikerült megnyitni a fájlt");
    }
    return file;
}

bool BinaryFile::IsOpen() const {
    return fd_ >= 0;
}

// One read call may return fewer bytes than asked, so the loop goes on until the buffer is full or
// the file ends. A result below `size` therefore means the end of the file.
size_t BinaryFile::Read(void* buffer, size_t size) {
    auto* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < size) {
        // Asked before each system call with the offset of the next byte: 300 bytes into a read
        // begun at 1000, the hook sees 1300.
        if (g_readFaultForTesting && g_readFaultForTesting(path_, position_ + int64_t(done))) {
            errno = EIO;
            Fail("Hiba a fájl olvasása közben");
        }
        const ssize_t n = ::read(fd_, out + done, size - done);
        if (n < 0) {
            // A signal interrupted the call before any byte came; the same read is tried again.
            if (errno == EINTR)
                continue;
            Fail("Hiba a fájl olvasása közben");
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    // Comes before position_ moves, because Digest compares position_, as the start of this read,
    // with what it has already hashed.
    Digest(out, done);
    position_ += static_cast<int64_t>(done);
    return done;
}

// Repeats short writes until everything is taken or the system refuses. If 4096 bytes are asked
// and only 1000 fit, it returns 1000, position_ moves by 1000 and writeError_ holds the reason.
size_t BinaryFile::Write(const void* data, size_t size) {
    const auto* in = static_cast<const unsigned char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_, in + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A result of 0 sets no errno, so a fixed text stands in for the system's.
            writeError_ = n < 0 ? LastSystemErrorText() : "no space left";
            break;
        }
        done += static_cast<size_t>(n);
    }
    position_ += static_cast<int64_t>(done);
    return done;
}

bool BinaryFile::Flush() {
    // The helper is finished and dropped first, which also lets a later FlushBehind() start a
    // fresh one.
    if (flusher_) {
        const int behind = flusher_->Finish();
        flusher_.reset();
        // An fsync after this could succeed without the lost data, so the helper's failure decides
        // the result by itself.
        if (behind != 0) {
            writeError_ = std::strerror(behind);
            return false;
        }
    }
    if (::fsync(fd_) == 0)
        return true;
    writeError_ = LastSystemErrorText();
    return false;
}

void BinaryFile::FlushBehind() noexcept {
    try {
        // One thread serves repeated calls until Flush() or Close() ends it; it is made with the
        // descriptor open at that time.
        if (!flusher_)
            flusher_.reset(new Flusher(fd_));
        flusher_->Ask();
    } catch (const std::exception&) {
        // No thread to spare: Flush() does all of it, as it would anyway.
    }
}

void BinaryFile::Seek(int64_t offset) {
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
        Fail("Hiba a fájl olvasása közben");
    // Set only after lseek succeeded, so a failed seek leaves the recorded position as it was.
    position_ = offset;
}

int64_t BinaryFile::SeekToEnd() {
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    if (end < 0)
        Fail("Hiba a fájl olvasása közben");
    position_ = end;
    return end;
}

// Asks the descriptor and not the path, and leaves the read and write position alone.
int64_t BinaryFile::Size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        Fail("Hiba a fájl olvasása közben");
    return st.st_size;
}

void BinaryFile::Close() noexcept {
    // The reset waits for the helper thread. Closing first could let it sync an unrelated file
    // that had been given the same descriptor number.
    flusher_.reset(); // before the descriptor it flushes goes
    if (fd_ >= 0) {
        ::close(fd_);
        // Makes a second Close(), such as the destructor's, do nothing.
        fd_ = -1;
    }
}

// Walks down one folder at a time, holding only the deepest one reached. For root "/srv" and
// inside "a/b" it opens /srv, then a relative to /srv, then b relative to a; renaming /srv
// meanwhile does not divert the later steps.
HeldFolder HeldFolder::Open(const std::filesystem::path& root, const std::filesystem::path& inside,
                            bool create) {
    // The names are checked before anything is opened or made, so a refused path leaves no folders
    // behind.
    const std::vector<std::filesystem::path> names = FolderNamesInside(root, inside);
    HeldFolder folder;
    folder.path_ = root;
    // No O_NOFOLLOW here: a link in `root` is followed, unlike one in the names below it. An empty
    // root means the current folder.
    folder.fd_ = ::open(root.empty() ? "." : root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder.fd_ < 0)
        ThrowFileError("Nem sikerült megnyitni a mappát", root, LastSystemErrorText());
    for (const std::filesystem::path& name : names) {
        // Extended before the attempt, so that a message names the very folder that failed.
        folder.path_ /= name;
        // EEXIST is no failure yet: a folder, a file or a link may be there, and the open below
        // tells them apart.
        if (create && ::mkdirat(folder.fd_, name.c_str(), 0777) != 0 && errno != EEXIST)
            ThrowFileError("Nem sikerült létrehozni a mappát", folder.path_, LastSystemErrorText());
        // O_NOFOLLOW: a link at the name, made before or after the mkdirat,
        // fails here instead of being entered.
        const int next =
            ::openat(folder.fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            const int error = errno;
            struct stat st {};
            // With O_DIRECTORY and O_NOFOLLOW together a link may be reported as ENOTDIR and not
            // ELOOP, so the name itself is looked at before choosing the message.
            if (error == ELOOP ||
                (::fstatat(folder.fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                 S_ISLNK(st.st_mode)))
                ThrowFileError("Nem sikerült megnyitni a mappát", folder.path_,
                               std::string(kLinkAtNameText));
            // fstatat may have overwritten errno; the open's own error is put back for the
            // message.
            errno = error;
            ThrowFileError("Nem sikerült megnyitni a mappát", folder.path_, LastSystemErrorText());
        }
        ::close(folder.fd_);
        // folder.fd_ is an open descriptor whenever this loop can throw, so the destructor closes
        // exactly the one still held.
        folder.fd_ = next;
    }
    return folder;
}

FolderHandle HeldFolder::Folder() const {
    // The duplicate has a life of its own: closing either the HeldFolder or the returned handle
    // leaves the other usable.
    const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        ThrowFileError("Nem sikerült megnyitni a mappát", path_, LastSystemErrorText());
    return FolderHandle::Adopt(fd, path_);
}

void HeldFolder::Close() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

// stat follows links, so a link to a regular file counts as existing. Any failure to look, a
// refused access included, answers false.
bool FileExists(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void RemoveFileQuietly(const std::filesystem::path& path) noexcept {
    ::unlink(path.c_str());
}

// rename works only within one file system; across two it fails and throws. A throw from the
// folder sync comes after the move, when `to` is already the new file.
void ReplaceFileWith(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        ThrowFileError("Nem sikerült létrehozni a fájlt", to, LastSystemErrorText());
    SyncFolderOf(to);
}

bool MoveFileIfAbsent(const std::filesystem::path& from, const std::filesystem::path& to) {
    // RENAME_NOREPLACE makes the check and the move one step; a separate look at `to` would let
    // another process take the name in between.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST)
            return false;
        // EINVAL and ENOSYS are taken to mean that the flag or the call is not supported; other
        // errors are real failures.
        if (errno != EINVAL && errno != ENOSYS)
            ThrowFileError("Nem sikerült létrehozni a fájlt", to, LastSystemErrorText());
        // A file system without the no-replace rename: a new name for the
        // file refuses an existing one as well, then the old name goes.
        if (::link(from.c_str(), to.c_str()) != 0) {
            if (errno == EEXIST)
                return false;
            ThrowFileError("Nem sikerült létrehozni a fájlt", to, LastSystemErrorText());
        }
        ::unlink(from.c_str());
    }
    // Both ways of moving end here. If this throws, the file is already at its new name.
    SyncFolderOf(to);
    return true;
}

namespace {

// A leaf is one name inside the folder: a separator or a dot name would
// reach elsewhere.
bool IsLeaf(const std::filesystem::path& leaf) {
    const std::string& name = leaf.native();
    // "data.bin" passes; "", ".", ".." and "a/b" do not. A name starting with a dot, such as ".x",
    // is an ordinary leaf.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

} // namespace

FolderHandle FolderHandle::Open(const std::filesystem::path& folder) {
    // O_NOFOLLOW concerns the last name only: links earlier in the path are still followed.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const std::string reason = LastSystemErrorText();
        ThrowFileError("Nem sikerült megnyitni a mappát", folder, reason);
    }
    return Adopt(fd, folder);
}

// Takes ownership: the returned handle closes `fd`, so the caller must not. Nothing is checked,
// and the path serves for messages.
FolderHandle FolderHandle::Adopt(int fd, std::filesystem::path folder) {
    FolderHandle held;
    held.fd_ = fd;
    held.path_ = std::move(folder);
    return held;
}

bool FolderHandle::IsOpen() const {
    return fd_ >= 0;
}

void FolderHandle::Close() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

// Looks at the name twice when it is a link: first at the link, then at its target. A link to a
// folder gives Kind Folder with Link set, and a missing name gives the default Missing entry.
FolderHandle::Entry FolderHandle::Query(const std::filesystem::path& leaf) const {
    if (!IsLeaf(leaf))
        Fail("Nem sikerült megnyitni a fájlt", leaf, std::strerror(EINVAL));
    Entry entry;
    struct stat st {};
    if (::fstatat(fd_, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return entry;
        Fail("Nem sikerült megnyitni a fájlt", leaf, LastSystemErrorText());
    }
    entry.Link = S_ISLNK(st.st_mode);
    if (entry.Link && ::fstatat(fd_, leaf.c_str(), &st, 0) != 0)
        st.st_mode = S_IFREG; // a link to nothing is a file-like name
    entry.Kind = S_ISDIR(st.st_mode) ? EntryKind::Folder : EntryKind::File;
    return entry;
}

BinaryFile FolderHandle::CreateNew(const std::filesystem::path& leaf) {
    if (!IsLeaf(leaf))
        Fail("Nem sikerült létrehozni a fájlt", leaf, std::strerror(EINVAL));
    const int fd =
        ::openat(fd_, leaf.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        Fail("Nem sikerült létrehozni a fájlt", leaf, LastSystemErrorText());
    // The descriptor goes straight into the BinaryFile, whose destructor closes it from here on.
    BinaryFile file;
    file.fd_ = fd;
    file.path_ = path_ / leaf;
    return file;
}

void FolderHandle::Remove(const std::filesystem::path& leaf) {
    if (!IsLeaf(leaf))
        Fail("Nem sikerült törölni a fájlt", leaf, std::strerror(EINVAL));
    // unlinkat without AT_REMOVEDIR refuses a folder and removes a link itself.
    if (::unlinkat(fd_, leaf.c_str(), 0) != 0 && errno != ENOENT)
        Fail("Nem sikerült törölni a fájlt", leaf, LastSystemErrorText());
}

// Both names lie in the held folder, so one fsync of fd_ covers the old entry and the new one.
// That sync may throw after the move has been made; false means that nothing was moved.
bool FolderHandle::Rename(const std::filesystem::path& from, const std::filesystem::path& to,
                          bool replace) {
    if (!IsLeaf(from) || !IsLeaf(to))
        Fail("Nem sikerült átnevezni a fájlt", to, std::strerror(EINVAL));
    if (replace) {
        if (::renameat(fd_, from.c_str(), fd_, to.c_str()) != 0)
            Fail("Nem sikerült átnevezni a fájlt", to, LastSystemErrorText());
    } else if (::renameat2(fd_, from.c_str(), fd_, to.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST)
            return false;
        if (errno != EINVAL && errno != ENOSYS)
            Fail("Nem sikerült átnevezni a fájlt", to, LastSystemErrorText());
        // Without the no-replace rename: a new name refuses an existing one too.
        if (::linkat(fd_, from.c_str(), fd_, to.c_str(), 0) != 0) {
            if (errno == EEXIST)
                return false;
            Fail("Nem sikerült átnevezni a fájlt", to, LastSystemErrorText());
        }
        ::unlinkat(fd_, from.c_str(), 0);
    }
    // EINVAL: a file system that cannot sync a folder, nothing to wait for.
    if (::fsync(fd_) != 0 && errno != EINVAL)
        Fail("Nem sikerült a mappát a lemezre írni", {}, LastSystemErrorText());
    return true;
}

// For "a/b/c.bin" it opens a from this folder, b from a and c.bin from b. The descriptors of a and
// b wait in `opened` and are closed on each way out; this folder's own fd_ is not among them.
BinaryFile FolderHandle::OpenRead(const std::filesystem::path& relative) const {
    std::vector<std::filesystem::path> names(relative.begin(), relative.end());
    int at = fd_;
    std::vector<int> opened;
    const auto close = [&] {
        for (const int fd : opened)
            ::close(fd);
    };
    BinaryFile file;
    for (size_t i = 0; i < names.size(); ++i) {
        const bool last = i + 1 == names.size();
        // An absolute path fails here because its first element is "/", and a trailing separator
        // fails because it leaves an empty last name.
        if (!IsLeaf(names[i])) {
            close();
            Fail("Nem sikerült megnyitni a fájlt", relative, std::strerror(EINVAL));
        }
        const int fd = ::openat(at, names[i].c_str(),
                                O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (last ? 0 : O_DIRECTORY));
        if (fd < 0) {
            // The text is saved first, since closing the folders may change errno.
            const std::string reason = LastSystemErrorText();
            close();
            Fail("Nem sikerült megnyitni a fájlt", relative, reason);
        }
        if (last) {
            file.fd_ = fd;
        } else {
            opened.push_back(fd);
            at = fd;
        }
    }
    // The file's descriptor does not depend on the folders it was reached through, so they can go
    // now.
    close();
    file.path_ = path_ / relative;
    struct stat st {};
    // The last name is opened without O_DIRECTORY, so a folder there opens as well and has to be
    // refused here.
    if (::fstat(file.fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        file.Fail("Nem sikerült megnyitni a fájlt");
    }
    return file;
}

bool FolderHandle::CreateFolder(const std::filesystem::path& leaf) {
    if (!IsLeaf(leaf))
        Fail("Nem sikerült létrehozni a mappát", leaf, std::strerror(EINVAL));
    if (::mkdirat(fd_, leaf.c_str(), 0755) == 0)
        return true;
    // The name may be taken by a file or a link too; false does not promise that a folder is
    // there.
    if (errno == EEXIST)
        return false;
    Fail("Nem sikerült létrehozni a mappát", leaf, LastSystemErrorText());
}

// The second parameter is unnamed because it has no effect here: POSIX removes by name in the
// parent folder and needs no special access on the handle.
FolderHandle FolderHandle::OpenFolder(const std::filesystem::path& leaf, bool) const {
    if (!IsLeaf(leaf))
        Fail("Nem sikerült megnyitni a mappát", leaf, std::strerror(EINVAL));
    int fd = ::openat(fd_, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // A link or a file in the folder's place is held as itself.
    if (fd < 0 && (errno == ELOOP || errno == ENOTDIR))
        fd = ::openat(fd_, leaf.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    // A missing name is no error: fd stays -1 and the result's IsOpen() answers false.
    if (fd < 0 && errno != ENOENT)
        Fail("Nem sikerült megnyitni a mappát", leaf, LastSystemErrorText());
    FolderHandle held;
    held.path_ = path_ / leaf;
    held.fd_ = fd;
    return held;
}

} // namespace zelvona
