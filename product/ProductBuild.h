// The product build: packs the product files (ProductFiles.h) into Zelvona.daz.
//
// One routine serves the setup program's build mode ("létrehoz") and
// `zelvona-package build`, so both make the same package.
#pragma once

#include "Archive.h"
#include "ProductFiles.h"
#include "ProductInfo.h"

#include <filesystem>
#include <string>

namespace zelvona {

// Appends the product files of `folder` (empty: the working folder), in build
// order, to folder\Zelvona.daz, creating it when missing; an existing package
// is appended to, as the build always did, so a fresh package needs the old
// one removed first. A file that cannot be opened raises FileError after the
// files before it were added. A short write (full disk) stops the build and
// returns false with archive.LastError set: the package is then damaged.
bool BuildProductPackage(TXArchive& archive, const std::filesystem::path& folder = {});

// How a build for a person ended, with the text to show or log.
struct PackageBuildOutcome {
    enum class Result {
        Written,
        ShortWrite, // the package is damaged
        Raised,     // a product file could not be read; the files before it were added
    };
    Result Ended = Result::Written;
    std::string Failure; // empty when written
};

// BuildProductPackage for the setup's build mode, with or without the
// wizard: a short write and a raised error become the outcome's text, worded
// the same for both front ends.
PackageBuildOutcome BuildProductPackageFor(TXArchive& archive,
                                           const std::filesystem::path& folder = {});

} // namespace zelvona
