// What the setup learns before either front end starts, gathered once by the
// entry (GatherStartupFacts, StartupFacts_win.h): the command line, for the
// entry's choice of a road, and the machine's facts (what the front ends show
// and preset, and what the install's plan takes), which it hands to the
// wizard's window or to the run without it. Neither reads the command line
// or probes the machine again.
#pragma once

#include "CommandLine.h"
#include "frontend/StartupRules.h" // MachineAtStartup
#include "install/InstallPlan.h"   // SystemFacts

#include <string>

namespace zelvona {

struct StartupFacts {
    zelvona::CommandLine CommandLine;
    // The command line as the program received it, for the log.
    std::string CommandLineText;
    MachineAtStartup Machine;
    install::SystemFacts System;
};

} // namespace zelvona
