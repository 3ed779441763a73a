/*
 * Defines fsync, fdatasync, rename, renameat2 and link for the test program, each noting its paths
 * before passing the call on to the next definition that dlsym finds. The record, the watched
 * folder and the requested faults are globals behind one mutex, as calls may come from more than
 * one thread. WatchFileCalls resets them all, so it has to come before FailFlushOf and
 * WithoutRenameNoReplace. A watched call that is made to fail is still recorded, but does not
 * reach the C library.
 */
#include "FileCallRecorder.h"

#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <unistd.h>

namespace zelvona::test {
namespace {

std::mutex mutex;
std::filesystem::path watched;
std::vector<FileCall> calls;
std::string failingCall, failingSuffix;
bool noRenameNoReplace = false;

// RTLD_NEXT searches after the object that holds this code; an ordinary lookup could find the
// wrapper itself and recurse. The cast is unchecked, so F has to match the C signature.
template <typename F> F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// A flush gets only a descriptor, so the name is read from the kernel's link for it. On an error
// the path is empty, which Under rejects.
std::filesystem::path PathOf(int fd) {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
}

// The full path with the folders' links resolved, the last name as it is
// (it may be a link itself, or not there yet).
std::filesystem::path Full(const std::filesystem::path& path) {
    if (path.empty())
        return path;
    const std::filesystem::path absolute = std::filesystem::absolute(path);
    std::error_code error;
    return std::filesystem::weakly_canonical(absolute.parent_path(), error) / absolute.filename();
}

bool Under(const std::filesystem::path& path) {
    return !watched.empty() && path.string().rfind(watched.string(), 0) == 0;
}

void Record(const char* name, const std::filesystem::path& path,
            const std::filesystem::path& to = {}) {
    const std::filesystem::path full = Full(path);
    std::lock_guard lock(mutex);
    if (Under(full))
        calls.push_back({name, full, Full(to)});
}

bool Fails(const char* call, const std::filesystem::path& path) {
    std::lock_guard lock(mutex);
    if (failingSuffix.empty() || failingCall != call || !Under(path))
        return false;
    const std::string text = path.string();
    // With the suffix ".zelvona-tmp" the last 12 characters of the path are compared; the size
    // test keeps the subtraction from wrapping below zero.
    return text.size() >= failingSuffix.size() &&
           text.compare(text.size() - failingSuffix.size(), std::string::npos, failingSuffix) == 0;
}

// fsync and fdatasync alike: recorded, failed when asked to, else done.
int Flush(const char* name, int fd) {
    const std::filesystem::path path = PathOf(fd);
    Record(name, path);
    if (Fails(name, path)) {
        errno = EIO;
        return -1;
    }
    static const auto nextFsync = Next<int (*)(int)>("fsync");
    static const auto nextFdatasync = Next<int (*)(int)>("fdatasync");
    return std::string_view(name) == "fsync" ? nextFsync(fd) : nextFdatasync(fd);
}

} // namespace

void WatchFileCalls(const std::filesystem::path& folder) {
    std::lock_guard lock(mutex);
    // Recorded paths have their folders' links resolved, so the prefix must be resolved too.
    // canonical throws for a folder that does not exist; an empty one turns recording off.
    watched = folder.empty() ? folder : std::filesystem::canonical(folder);
    calls.clear();
    failingCall.clear();
    failingSuffix.clear();
    noRenameNoReplace = false;
}

std::vector<FileCall> WatchedFileCalls() {
    std::lock_guard lock(mutex);
    return calls;
}

void FailFlushOf(const std::string& call, const std::string& suffix) {
    std::lock_guard lock(mutex);
    failingCall = call;
    failingSuffix = suffix;
}

void WithoutRenameNoReplace(bool on) {
    std::lock_guard lock(mutex);
    noRenameNoReplace = on;
}

} // namespace zelvona::test

using namespace zelvona::test;

extern "C" int fsync(int fd) {
    return Flush("fsync", fd);
}

extern "C" int fdatasync(int fd) {
    return Flush("fdatasync", fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    Record("rename", from, to);
    return next(from, to);
}

extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to,
                         unsigned int flags) noexcept {
    static const auto next =
        Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    // Recorded before the refusal, so the attempt stands in the record ahead of a link that
    // replaces it.
    Record("renameat2", from, to);
    bool unsupported;
    {
        std::lock_guard lock(mutex);
        unsupported = noRenameNoReplace;
    }
    if (unsupported) {
        errno = EINVAL;
        return -1;
    }
    return next(fromDir, from, toDir, to, flags);
}

extern "C" int link(const char* from, const char* to) noexcept {
    static const auto next = Next<int (*)(const char*, const char*)>("link");
    Record("link", from, to);
    return next(from, to);
}
