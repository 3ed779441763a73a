// The payloads a released setup was stamped with: the SHA-256 of the package
// and of the database server's installer that ship beside it.
//
// The setup program carries one reserved block (ReleasePins.cpp), written by
// `zelvona-package stamp` after the build and before signing, so that the
// signature covers it. A block never stamped (a developer's build) pins
// nothing, and such a setup installs whatever package lies beside it.
//
// The block, 84 bytes: "ZELVONA-PINS", the layout's version (32 bits,
// little-endian, 1), the stamped flag (32 bits, 1 when stamped), the
// package's digest, the server installer's digest.
#pragma once

#include "Sha256.h"

#include <cstddef>

namespace zelvona {

struct ReleasePins {
    bool Stamped = false;
    Sha256Digest Package{};
    Sha256Digest ServerInstaller{};
};

inline constexpr size_t kPinsMarkSize = 12; // "ZELVONA-PINS"
inline constexpr size_t kPinsVersionOffset = 12;
inline constexpr size_t kPinsStampedOffset = 16;
inline constexpr size_t kPinsPackageOffset = 20;
inline constexpr size_t kPinsServerInstallerOffset = 52;
inline constexpr size_t kPinsBlockSize = 84;
inline constexpr unsigned kPinsVersion = 1;

// The block's fields; `block` holds kPinsBlockSize bytes.
ReleasePins PinsFromBlock(const unsigned char* block);

// What this program was stamped with, read from its own block.
ReleasePins ThisProgramsPins();

} // namespace zelvona
