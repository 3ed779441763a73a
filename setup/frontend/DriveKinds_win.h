// The kind of a drive, for both front ends' choice of a target drive: the
// wizard's drive list and the run without it apply the same rule to it
// (install::IsUsableDrive).
#pragma once

#include "install/InstallRules.h" // DriveKind

#include <windows.h>

namespace zelvona {

// The drive kind of a type GetDriveTypeW gave, and of a drive letter.
install::DriveKind DriveKindOfType(UINT driveType);
install::DriveKind DriveKindOf(char letter);

} // namespace zelvona
