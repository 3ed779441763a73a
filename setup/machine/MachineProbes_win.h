// What the setup asks the machine before it shows anything: the system's
// version record and whether the database server is installed already.
#pragma once

#include <windows.h>

namespace zelvona {

// The system's version record in its ANSI form (148 bytes), as the start-up
// probe reads it.
OSVERSIONINFOA SystemVersionRecord();

// Whether the Firebird 2.1 server's executable lies in its usual folder under
// the (32-bit) Program Files folder. `owner`: the window any box of the shell
// belongs to, null without one.
bool IsFirebirdInstalled(HWND owner);

} // namespace zelvona
