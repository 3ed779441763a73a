// The start-up facts of this process and this machine (StartupFacts.h).
#pragma once

#include "StartupFacts.h"

namespace zelvona {

// Reads this process's command line and asks the machine: the system's
// version record, the database server probe and the folders the install's
// plan takes. The probe shows nothing, so it needs no owner window.
StartupFacts GatherStartupFacts();

} // namespace zelvona
