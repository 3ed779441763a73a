// BinaryFile::OpenUnlinked on POSIX: O_NOFOLLOW refuses a link at the name,
// and fstat of the opened descriptor tells a second name apart.
#include "FileAccess.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvona {

// AT_FDCWD resolves a relative path against the current folder and is ignored for an absolute one,
// so both kinds go through the one routine.
BinaryFile BinaryFile::OpenUnlinked(const std::filesystem::path& path, bool emptied,
                                    bool& created) {
    return OpenUnlinkedAt(AT_FDCWD, path, path, emptied, created);
}

BinaryFile FolderHandle::OpenUnlinked(const std::filesystem::path& leaf, bool emptied,
                                      bool& created) {
    // Set before the name check, so that a refused name also leaves the caller's flag false.
    created = false;
    if (leaf.empty() || leaf.native().find('/') != std::string::npos || leaf == "." ||
        leaf == "..") {
        // No system call has failed at this point, so errno is set by hand for LastSystemErrorText
        // to read.
        errno = EINVAL;
        Fail("Nem sikerült megnyitni a fájlt", leaf, LastSystemErrorText());
    }
    return BinaryFile::OpenUnlinkedAt(fd_, leaf, path_ / leaf, emptied, created);
}

BinaryFile BinaryFile::OpenUnlinkedAt(int folder, const std::filesystem::path& name,
                                      std::filesystem::path shown, bool emptied, bool& created) {
    BinaryFile file;
    file.path_ = std::move(shown);
    created = false;
    // Made anew, or else opened as it is; a name that comes or goes between
    // the two tries is tried again.
    for (int attempt = 0; attempt < 3 && file.fd_ < 0; ++attempt) {
        file.fd_ = ::openat(folder, name.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (file.fd_ >= 0) {
            created = true;
            break;
        }
        // EEXIST is also the answer for a link at the name, even one that leads nowhere; the
        // second open then tells what stands there.
        if (errno != EEXIST)
            file.Fail("Nem sikerült létrehozni a fájlt");
        file.fd_ = ::openat(folder, name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (file.fd_ < 0 && errno == ELOOP)
            ThrowFileError("Nem sikerült megnyitni a fájlt", file.path_,
                           std::string(kLinkAtNameText));
        if (file.fd_ < 0 && errno != ENOENT)
            file.Fail("Nem sikerült megnyitni a fájlt");
    }
    // Reached without a descriptor only when three rounds each found the name taken and then gone.
    if (file.fd_ < 0)
        file.Fail("Nem sikerült megnyitni a fájlt");
    struct stat st {};
    if (::fstat(file.fd_, &st) != 0)
        file.Fail("Nem sikerült megnyitni a fájlt");
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        file.Fail("Nem sikerült megnyitni a fájlt");
    }
    // A count of 2 means one other name leads to the same bytes. A throw here closes the
    // descriptor through the destructor of `file`.
    if (st.st_nlink > 1)
        ThrowFileError("Nem sikerült megnyitni a fájlt", file.path_, std::string(kHardLinkedText));
    // Cut only after the checks above: O_TRUNC in the open would have emptied a hard-linked file
    // before it was refused.
    if (emptied && !created && ::ftruncate(file.fd_, 0) != 0)
        file.Fail("Nem sikerült megnyitni a fájlt");
    return file;
}

} // namespace zelvona
