#include "ProductBuild.h"

#include "FileAccess.h" // PathFromUtf8

namespace zelvona {

bool BuildProductPackage(TXArchive& archive, const std::filesystem::path& folder) {
    // The build runs elevated, often in a folder others can write to: the
    // folder is held for the whole build, and the package and the product
    // files are reached through its handle only, so that whoever renames it
    // or a folder above it, or puts a link in its place, redirects nothing.
    FolderHandle held =
        FolderHandle::Open(folder.empty() ? std::filesystem::current_path() : folder);
    BinaryFile package;
    bool packageIsNew = false;
    for (const ProductFile& file : kProductFiles) {
        const std::filesystem::path relative = ProductFilePath(file.Name);
        // The source first: a missing one leaves the package as it was.
        BinaryFile source = held.OpenRead(relative);
        if (!package.IsOpen())
            package = held.OpenUnlinked(PathFromUtf8(kPackageFileName), false, packageIsNew);
        // The stored name is the relative source path, whatever folder we build in.
        if (!archive.AddFile(source, package, packageIsNew, nullptr, relative))
            return false;
        packageIsNew = false;
    }
    return true;
}

PackageBuildOutcome BuildProductPackageFor(TXArchive& archive,
                                           const std::filesystem::path& folder) {
    using Result = PackageBuildOutcome::Result;
    try {
        if (!BuildProductPackage(archive, folder))
            return {Result::ShortWrite, std::string(kPackageFileName) + ": " + archive.LastError};
    } catch (const std::exception& e) {
        return {Result::Raised, e.what()};
    }
    return {};
}

} // namespace zelvona
