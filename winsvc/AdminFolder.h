// A folder of the setup's own that only Administrators and SYSTEM can change,
// to run a program elevated where nobody else can swap it or plant a library
// beside it (a program looks for the libraries it loads by name in its own
// folder first).
//
// It is made anew in the system's temporary folder (GetSystemWindowsDirectory
// + "\Temp", not the user's: see docs/security.md) under an unpredictable
// name by CreateAdministratorsFolder (FolderSafety.h), with nobody but
// Administrators and SYSTEM in its protected access list, and is refused
// when anything already stands at that name. It goes with everything in it
// when its owner does.
#pragma once

#include "Sha256.h"

#include <windows.h>

#include <string>

namespace zelvona {

class AdminOnlyFolder {
public:
    // A new folder, or none with the system's reason and the path it concerns.
    struct Made;
    static Made Create();

    AdminOnlyFolder() = default;
    AdminOnlyFolder(AdminOnlyFolder&& other) noexcept;
    AdminOnlyFolder& operator=(AdminOnlyFolder&& other) noexcept;
    AdminOnlyFolder(const AdminOnlyFolder&) = delete;
    AdminOnlyFolder& operator=(const AdminOnlyFolder&) = delete;
    ~AdminOnlyFolder() { Remove(); }

    bool IsMade() const { return !path_.empty(); }
    const std::wstring& Path() const { return path_; }

    // Copies `source` into the folder under its file name. The source is read
    // through one handle that nobody may write, rename or delete through while
    // it is open, so the copy holds the bytes of one file; the copy is made
    // new (CREATE_NEW). ERROR_SUCCESS with `copy` set, or the system's code
    // with `failedPath` naming the file it concerns.
    // `digest`, when given, is fed every byte copied, as read from the
    // source's handle.
    DWORD CopyIn(const std::wstring& source, std::wstring& copy, std::wstring& failedPath,
                 Sha256* digest = nullptr);

    // Removes the folder and what it holds. A program that ran from it may
    // still let go of its file for a moment, so this retries briefly; what
    // still stands then is left to go at the next restart. ERROR_SUCCESS once
    // the folder is gone; later calls do nothing.
    DWORD Remove() noexcept;

private:
    std::wstring path_;
};

struct AdminOnlyFolder::Made {
    AdminOnlyFolder Folder; // IsMade() when made
    DWORD Error = ERROR_SUCCESS;
    std::wstring Path; // the folder tried
};

} // namespace zelvona
