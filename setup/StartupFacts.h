// What the setup learns before either front end starts, gathered once by the
// entry (GatherStartupFacts, StartupFacts_win.h) and handed to the wizard's
// window or to the run without it, which never read the command line or
// probe the machine again.
#pragma once

#include "CommandLine.h"
#include "StartupRules.h"

#include <string>
#include <string_view>

namespace zelvona {

// What the machine told the setup at start-up.
struct MachineFacts {
    // The fields of the system's version record that the setup uses.
    OsVersion Version;
    // The OS label ("Windows 7 Service Pack 1", "Windows 10 " without a
    // service pack), UTF-8: the window's bottom line and the log's.
    std::string OsLabel;
    // The database server is installed already: presets the components.
    bool FirebirdPresent = false;
};

struct StartupFacts {
    zelvona::CommandLine CommandLine;
    // The command line as the program received it, for the log.
    std::string CommandLineText;
    MachineFacts Machine;
};

// The machine's facts from what it reported, the label worked out here once
// for both front ends. `servicePackField` is the version record's ANSI field
// as it lies in the record; the program's ANSI code page is Windows-1250
// (Cp1250.h).
MachineFacts MachineFactsFrom(const OsVersion& version, std::string_view servicePackField,
                              bool firebirdPresent);

} // namespace zelvona
