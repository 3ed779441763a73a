#include "ReleasePins.h"

#include <algorithm>

namespace zelvona {

ReleasePins PinsFromBlock(const unsigned char* block) {
    ReleasePins pins;
    pins.Stamped = block[kPinsStampedOffset] == 1 && block[kPinsStampedOffset + 1] == 0 &&
                   block[kPinsStampedOffset + 2] == 0 && block[kPinsStampedOffset + 3] == 0;
    if (!pins.Stamped)
        return pins;
    std::copy_n(block + kPinsPackageOffset, pins.Package.size(), pins.Package.begin());
    std::copy_n(block + kPinsServerInstallerOffset, pins.ServerInstaller.size(),
                pins.ServerInstaller.begin());
    return pins;
}

} // namespace zelvona
