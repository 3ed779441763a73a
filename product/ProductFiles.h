// The six product files: what the package holds and where the install puts
// each. One table, in the order the build adds the files; the install takes
// them in an order of its own (the program and its libraries first), which
// each row carries as its install position.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <string_view>

namespace zelvona {

// The folder a file or subfolder belongs to on the broker's machine.
enum class TargetFolder { Program, Data };

inline constexpr std::string_view kProgramExeName = "Zelvona.exe";
inline constexpr std::string_view kUninstallerExeName = "ZelvonaEltavolito.exe";

struct ProductFile {
    // The stored name, which is also the source path relative to the build
    // folder; the database keeps its "data\" prefix. UTF-8, as all text of
    // the program, with '\' between folders: ProductFilePath makes the path.
    std::string_view Name;
    TargetFolder Target = TargetFolder::Program;
    std::size_t InstallPosition = 0;
};

// In build order.
inline constexpr std::array<ProductFile, 6> kProductFiles = {{
    {"data\\Zelvona.fdb", TargetFolder::Data, 4},
    {kProgramExeName, TargetFolder::Program, 0},
    {"Zelvona.ini", TargetFolder::Data, 5},
    {kUninstallerExeName, TargetFolder::Program, 1},
    {"libeay32.dll", TargetFolder::Program, 2},
    {"ssleay32.dll", TargetFolder::Program, 3},
}};

namespace detail {

constexpr bool InstallPositionsArePermutation() {
    std::array<bool, kProductFiles.size()> taken{};
    for (const ProductFile& file : kProductFiles) {
        if (file.InstallPosition >= taken.size() || taken[file.InstallPosition])
            return false;
        taken[file.InstallPosition] = true;
    }
    return true;
}
static_assert(InstallPositionsArePermutation(), "every file needs its own install position");

constexpr std::array<ProductFile, kProductFiles.size()> InInstallOrder() {
    std::array<ProductFile, kProductFiles.size()> ordered{};
    for (const ProductFile& file : kProductFiles)
        ordered[file.InstallPosition] = file;
    return ordered;
}

} // namespace detail

// The same rows in install order.
inline constexpr std::array<ProductFile, kProductFiles.size()> kInstalledFiles =
    detail::InInstallOrder();

// A name of the table as a path of this system, the one conversion of both
// roads: the build reads the file there (below its folder) and stores it
// under that name, and the install asks the package for the same name. The
// package holds it as Windows-1250, which the archive converts at its edge.
std::filesystem::path ProductFilePath(std::string_view name);

} // namespace zelvona
