// What the fuzz targets share: a folder of the process's own for the files
// each input becomes, in memory where the system offers it (speed matters).
#pragma once

#include <filesystem>
#include <string>
#include <unistd.h>

namespace zelvona::fuzz {

inline const std::filesystem::path& WorkDir() {
    static const std::filesystem::path dir = [] {
        namespace fs = std::filesystem;
        const fs::path base =
            fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path d = base / ("zelvona-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

} // namespace zelvona::fuzz
