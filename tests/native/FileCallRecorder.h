// Records the file system calls that make an extracted file durable (fsync,
// fdatasync, rename, renameat2, link), by defining them in the test program in front of
// the C library's, so the archive's own code is watched unchanged. Only calls
// on paths under the watched folder are kept.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zelvona::test {

struct FileCall {
    std::string name; // "fsync", "fdatasync", "rename", "renameat2", "link"
    std::filesystem::path path;
    std::filesystem::path to; // the new name of a rename or link
    bool operator==(const FileCall&) const = default;
};

// Starts a fresh record of calls under `folder`; no faults.
void WatchFileCalls(const std::filesystem::path& folder);
std::vector<FileCall> WatchedFileCalls();
// A `call` ("fsync" or "fdatasync") of a path ending with `suffix` fails with
// EIO (empty: none).
void FailFlushOf(const std::string& call, const std::string& suffix);
// renameat2 fails with EINVAL, as on a file system without RENAME_NOREPLACE.
void WithoutRenameNoReplace(bool on);

} // namespace zelvona::test
