// Prints GetInstallerDir() in UTF-8: run from wherever a test copies it.
#include "ShellFolders.h"
#include "WinError.h"

#include <cstdio>

int wmain() {
    const std::string dir = zelvona::WideToUtf8(zelvona::GetInstallerDir());
    std::fwrite(dir.data(), 1, dir.size(), stdout);
    return 0;
}
