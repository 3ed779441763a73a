/*
 * Sorts a drive into the install rules' kinds by what GetDriveTypeW reports, for a type already in
 * hand or for a drive letter.
 */
#include "DriveKinds_win.h"

namespace zelvona {

install::DriveKind DriveKindOfType(UINT driveType) {
    using install::DriveKind;
    switch (driveType) {
    case DRIVE_FIXED:
        return DriveKind::Fixed;
    case DRIVE_REMOTE:
        return DriveKind::Network;
    case DRIVE_UNKNOWN:
    case DRIVE_NO_ROOT_DIR:
        return DriveKind::Missing;
    default:
        return DriveKind::Other; // removable, CD, RAM disk
    }
}

install::DriveKind DriveKindOf(char letter) {
    // The call wants the root with its closing backslash: 'C' gives "C:\".
    const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', 0};
    return DriveKindOfType(GetDriveTypeW(root));
}

} // namespace zelvona
