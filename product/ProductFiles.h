// The product files: what the package holds and where the install puts
// each. One table, in the order the build adds the files; the install takes
// the program folder's files first and then the data folder's, each group in
// build order (the program and its libraries are in place before its data).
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
};

// In build order.
inline constexpr auto kProductFiles = std::to_array<ProductFile>({
    {"data\\Zelvona.fdb", TargetFolder::Data},
    {kProgramExeName, TargetFolder::Program},
    {"Zelvona.ini", TargetFolder::Data},
    {kUninstallerExeName, TargetFolder::Program},
    {"libeay32.dll", TargetFolder::Program},
    {"ssleay32.dll", TargetFolder::Program},
});

namespace detail {

constexpr std::array<ProductFile, kProductFiles.size()> InInstallOrder() {
    std::array<ProductFile, kProductFiles.size()> ordered{};
    std::size_t next = 0;
    for (const TargetFolder target : {TargetFolder::Program, TargetFolder::Data})
        for (const ProductFile& file : kProductFiles)
            if (file.Target == target)
                ordered[next++] = file;
    return ordered;
}

} // namespace detail

// The same rows in install order.
inline constexpr std::array<ProductFile, kProductFiles.size()> kInstalledFiles =
    detail::InInstallOrder();
static_assert(!kInstalledFiles.back().Name.empty(), "a folder the install order leaves out");

// A name of the table as a path of this system, the one conversion of both
// roads: the build reads the file there (below its folder) and stores it
// under that name, and the install asks the package for the same name. The
// package holds it as Windows-1250, which the archive converts at its edge.
std::filesystem::path ProductFilePath(std::string_view name);

} // namespace zelvona
