// Process launcher: starts a program shown or hidden and, when asked, waits
// for it while the calling thread's window messages keep being dispatched.
#pragma once

#include "TextRules.h" // QuoteIfNeeded

#include <windows.h>

#include <optional>
#include <string_view>

namespace zelvona {

// What became of a launch.
struct LaunchResult {
    bool Started = false;
    // Set when the process was waited for and has ended.
    std::optional<DWORD> ExitCode;
    // GetLastError() of a launch that failed, or of a wait that failed.
    DWORD Error = ERROR_SUCCESS;
};

// Starts `QuoteIfNeeded(program) + " " + parameters`. The program is found by
// the system's search rules when it is a bare name (the setup program's folder
// first). Visible: shown normally, normal priority; hidden: SW_HIDE and no
// console window. `workingFolder` empty: the new process inherits the current
// folder.
//
// `executable`, when given, is the file that runs, whatever the command line's
// first word says.
//
// With `wait`, returns only when the process has ended, with its exit code;
// meanwhile every message of the calling thread's queue is taken and
// dispatched (TranslateMessage, DispatchMessageW), so windows stay painted and
// any of their handlers may run.
LaunchResult LaunchProcess(std::wstring_view program, std::wstring_view parameters, bool visible,
                           bool wait, std::wstring_view workingFolder = {},
                           std::wstring_view executable = {});

// As LaunchProcess, for callers that only care whether the program started:
// false when it could not be started (not found, not executable, bad folder).
bool RunProcess(std::wstring_view program, std::wstring_view parameters, bool visible, bool wait,
                std::wstring_view workingFolder = {});

// Waits until `object` is signalled, dispatching the calling thread's
// messages meanwhile. Returns false when the wait itself failed.
bool WaitDispatchingMessages(HANDLE object);

} // namespace zelvona
