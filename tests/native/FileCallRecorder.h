// Records the file system calls that make an extracted file durable (fsync,
// sync_file_range, rename, renameat2, link), by defining them in the test program in front of
// the C library's, so the archive's own code is watched unchanged. Only calls
// on paths under the watched folder are kept.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zelvona::test {

struct FileCall {
    std::string name; // "fsync", "sync_file_range", "rename", "renameat2", "link"
    std::filesystem::path path;
    std::filesystem::path to; // the new name of a rename or link
    int64_t offset = 0;       // the range of a sync_file_range
    int64_t size = 0;
    bool operator==(const FileCall&) const = default;
};

// Starts a fresh record of calls under `folder`; no faults.
void WatchFileCalls(const std::filesystem::path& folder);
std::vector<FileCall> WatchedFileCalls();
// An fsync of a path ending with `suffix` fails with EIO (empty: none).
void FailFsyncOf(const std::string& suffix);
// renameat2 fails with EINVAL, as on a file system without RENAME_NOREPLACE.
void WithoutRenameNoReplace(bool on);

} // namespace zelvona::test
