// The entry's roads other than the wizard (Road, CommandLine.h): the help,
// the refusal beside a running setup, a faulty command line, the logged
// package build and the install with /SILENT or /VERYSILENT. Each ends with
// the process's exit code.
#pragma once

#include "StartupFacts.h"

namespace zelvona {

// The switches on the console of the program that started this one, when
// there is such a console, and in the program's own message box unless the
// command line suppresses boxes.
void ShowHelp(const CommandLine& commandLine);

// Another setup holds the turn (SetupTurn): unattended::RefuseWhileAnotherRuns
// on this machine, whose log counts as held when another process has it open.
int RefuseWhileAnotherRuns(const StartupFacts& facts);

// Road::Faults: the faults in the log (with /LOG) and a box (unless
// suppressed); returns the code of unattended::Ending::CommandLine.
int ReportFaults(const StartupFacts& facts);

// Road::LoggedBuild: the package built as the build mode does, with a log
// and an exit code; never a window.
int RunLoggedBuild(const StartupFacts& facts);

// Road::Silent (the window's progress display only) and Road::VerySilent (no
// window): the install without the wizard.
int RunWithoutWizard(const StartupFacts& facts);

} // namespace zelvona
