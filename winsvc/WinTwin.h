// The one place where the 64-bit test twin differs from the shipped 32-bit
// program. On 64-bit Windows the 32-bit program's registry keys lie in the
// 32-bit view and its Program Files folder is the 32-bit one; the twin asks
// for both explicitly, so it leaves on a machine exactly what the 32-bit
// program leaves. In the 32-bit build both are no-ops (no view flag, the
// folder numbers as given), so the shipped program calls what it always did.
#pragma once

#include <windows.h>
#include <shlobj.h>

namespace zelvona {

#ifdef _WIN64
inline constexpr bool kIsTwinBuild = true;
#else
inline constexpr bool kIsTwinBuild = false;
#endif

// Combine with every registry access mask (RegCreateKeyExW, RegOpenKeyExW,
// RegDeleteKeyExW).
inline constexpr REGSAM kRegistryView = kIsTwinBuild ? KEY_WOW64_32KEY : 0;

// The special folder the 32-bit program would get for `csidl` (flags such as
// CSIDL_FLAG_CREATE are kept).
constexpr int TwinFolderCsidl(int csidl) {
    if constexpr (!kIsTwinBuild)
        return csidl;
    const int flags = csidl & CSIDL_FLAG_MASK;
    switch (csidl & ~CSIDL_FLAG_MASK) {
    case CSIDL_PROGRAM_FILES:
        return CSIDL_PROGRAM_FILESX86 | flags;
    case CSIDL_PROGRAM_FILES_COMMON:
        return CSIDL_PROGRAM_FILES_COMMONX86 | flags;
    default:
        return csidl;
    }
}

} // namespace zelvona
