#include "ProductBuild.h"

#include "FileAccess.h" // PathFromUtf8

namespace zelvona {

bool BuildProductPackage(TXArchive& archive, const std::filesystem::path& folder) {
    const std::filesystem::path package = folder / PathFromUtf8(kPackageFileName);
    for (const ProductFile& file : kProductFiles) {
        const std::filesystem::path relative = ProductFilePath(file.Name);
        // The stored name is the relative source path, whatever folder we build in.
        if (!archive.AddFile(folder / relative, package, false, nullptr, relative))
            return false;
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
