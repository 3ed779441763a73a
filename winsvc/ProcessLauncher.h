// Process launcher: starts a program shown or hidden and, when asked, waits
// for it while the calling thread's window messages keep being dispatched.
#pragma once

#include "ServiceRules.h" // QuoteIfNeeded

#include <string_view>

namespace zelvona {

// Starts `QuoteIfNeeded(program) + " " + parameters`. The program is found by
// the system's search rules when it is a bare name (the setup program's folder
// first). Visible: shown normally, normal priority; hidden: SW_HIDE and no
// console window. `workingFolder` empty: the new process inherits the current
// folder.
//
// With `wait`, returns only when the process has ended; meanwhile every message
// of the calling thread's queue is taken and dispatched (TranslateMessage,
// DispatchMessageW), so windows stay painted and any of their handlers may run.
//
// True when the process was started; its own exit status is not looked at.
// False when it could not be started (not found, not executable, bad folder).
bool RunProcess(std::wstring_view program, std::wstring_view parameters, bool visible, bool wait,
                std::wstring_view workingFolder = {});

} // namespace zelvona
