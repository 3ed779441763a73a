#!/usr/bin/env bash
# Checks that Windows programs import nothing that Windows XP lacks, and ask
# for no later subsystem version than XP's (5.1): either keeps a program from
# loading there at all, whatever the code does.
# The list holds the functions of later Windows that a toolchain or our code
# is likely to reach for.
# Usage: xp-imports.sh EXE...   (exit 1 and the offending imports when found)
set -uo pipefail

LATER_THAN_XP=(
    # kernel32
    GetTickCount64 GetErrorMode SetThreadErrorMode GetSystemTimePreciseAsFileTime
    InitializeSRWLock AcquireSRWLockExclusive AcquireSRWLockShared ReleaseSRWLockExclusive
    ReleaseSRWLockShared TryAcquireSRWLockExclusive TryAcquireSRWLockShared
    InitializeConditionVariable SleepConditionVariableCS SleepConditionVariableSRW
    WakeConditionVariable WakeAllConditionVariable InitOnceExecuteOnce InitOnceBeginInitialize
    InitOnceComplete FlsAlloc FlsFree FlsGetValue FlsSetValue CreateEventExW CreateMutexExW
    CreateSemaphoreExW GetFinalPathNameByHandleW GetFileInformationByHandleEx
    SetFileInformationByHandle CreateSymbolicLinkW CancelIoEx GetQueuedCompletionStatusEx
    QueryFullProcessImageNameW GetLocaleInfoEx LCMapStringEx CompareStringEx
    GetUserDefaultLocaleName InterlockedCompareExchange64 Wow64DisableWow64FsRedirection
    Wow64RevertWow64FsRedirection GetThreadId GetProcessId CreateThreadpoolWork
    SetDefaultDllDirectories AddDllDirectory RemoveDllDirectory
    CreateBoundaryDescriptorW AddSIDToBoundaryDescriptor DeleteBoundaryDescriptor
    CreatePrivateNamespaceW OpenPrivateNamespaceW ClosePrivateNamespace
    # advapi32
    RegDeleteTreeW RegGetValueW RegSetKeyValueW RegDeleteKeyValueW RegDeleteKeyExW RegCopyTreeW
    # user32, shell32, comctl32
    SetProcessDPIAware SetProcessDpiAwarenessContext GetDpiForWindow GetDpiForSystem
    ChangeWindowMessageFilter ChangeWindowMessageFilterEx SHGetStockIconInfo SHGetKnownFolderPath
    ShutdownBlockReasonCreate ShutdownBlockReasonDestroy ShutdownBlockReasonQuery
    SHCreateItemFromParsingName TaskDialog TaskDialogIndirect
    # msvcrt.dll
    _fseeki64 _ftelli64
)

objdump=objdump
command -v i686-w64-mingw32-objdump >/dev/null && objdump=i686-w64-mingw32-objdump

status=0
for exe in "$@"; do
    if [ ! -f "$exe" ]; then
        echo "xp-imports: $exe is missing" >&2
        status=1
        continue
    fi
    headers=$("$objdump" -p "$exe" 2>/dev/null)
    major=$(awk '/^MajorSubsystemVersion/ { print $2 }' <<<"$headers")
    minor=$(awk '/^MinorSubsystemVersion/ { print $2 }' <<<"$headers")
    if [ -z "$major" ] || [ "$major" -gt 5 ] || { [ "$major" -eq 5 ] && [ "${minor:-0}" -gt 1 ]; }; then
        echo "xp-imports: $(basename "$exe") asks for subsystem version ${major:-?}.${minor:-?}, XP is 5.1" >&2
        status=1
    fi
    imports=$(printf '%s\n' "$headers" | awk '/DLL Name:/ { next } /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_]/ { print $NF }')
    if [ -z "$imports" ]; then
        echo "xp-imports: no import table read from $exe" >&2
        status=1
        continue
    fi
    found=$(grep -Fxf <(printf '%s\n' "${LATER_THAN_XP[@]}") <<<"$imports" | sort -u | tr '\n' ' ')
    if [ -n "$found" ]; then
        echo "xp-imports: $(basename "$exe") imports what Windows XP lacks: $found" >&2
        status=1
    fi
done
exit $status
