/*
 * Gathers the start-up facts in one pass: the command line parsed and as raw text, then the
 * machine's, with one system version record serving both the front ends and the install's plan.
 */
#include "StartupFacts_win.h"

#include "Cp1250.h"
#include "frontend/Application_win.h"
#include "machine/MachineProbes_win.h"

namespace zelvona {

StartupFacts GatherStartupFacts() {
    StartupFacts facts;
    facts.CommandLine = ParseCommandLine(ProgramArguments());
    const std::wstring raw = GetCommandLineW();
    facts.CommandLineText = Utf16ToUtf8(std::u16string(raw.begin(), raw.end()));
    const OSVERSIONINFOA record = SystemVersionRecord();
    // The service pack text is passed as its whole fixed array, terminating zero and the rest
    // included.
    facts.Machine =
        MachineAtStartupFrom({record.dwPlatformId, record.dwMajorVersion, record.dwMinorVersion},
                             std::string_view(record.szCSDVersion, sizeof record.szCSDVersion),
                             IsFirebirdInstalled(nullptr));
    facts.System = ReadSystemFacts(record.dwMajorVersion);
    return facts;
}

} // namespace zelvona
