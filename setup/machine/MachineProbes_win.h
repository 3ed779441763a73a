// What the setup asks the machine before it shows anything: the system's
// version record, whether the database server is installed already, and the
// facts the install's plan takes.
#pragma once

#include "install/InstallPlan.h"

#include <windows.h>

namespace zelvona {

// The system's version record in its ANSI form (148 bytes), as the start-up
// probe reads it.
OSVERSIONINFOA SystemVersionRecord();

// Whether the Firebird 2.1 server's executable lies in its usual folder under
// the (32-bit) Program Files folder. `owner`: the window any box of the shell
// belongs to, null without one.
bool IsFirebirdInstalled(HWND owner);

// The system's major version (from the version record), the setup's own
// folder, and the Program Files and common application data folders as the
// shell gives them (the 32-bit program's in every build), none created.
install::SystemFacts ReadSystemFacts(unsigned osMajorVersion);

} // namespace zelvona
