// An install without the wizard, from the command line to the exit code.
//
// The same install sequence as the wizard's runs behind UnattendedUi; this
// adds what only an unattended run needs: the log's opening lines, the
// checks of the command line and the target drive, the components chosen
// without the first page, and an exit code a deployment script can trust.
//
// The entry (setup/entry/, ChooseRoad) comes here for a faulty command line
// and for /SILENT or /VERYSILENT (RunUnattended), for the build word with
// either of them (RunUnattendedBuild), and beside a running setup
// (RefuseWhileAnotherRuns).
#pragma once

#include "ExitCodes.h"
#include "Request.h"
#include "UnattendedUi.h"
#include "frontend/MessageBoxes.h"
#include "install/InstallPorts.h"
#include "install/InstallSequence.h"

#include <filesystem>
#include <functional>
#include <string>

namespace zelvona::unattended {

// What the entry knows of the machine before the run.
struct UnattendedEnvironment {
    std::string CommandLineText;  // as the program received it, for the log
    std::string WindowsLabel;     // "Windows 10", as the window's OS label
    bool FirebirdPresent = false; // the start-up probe; presets the components
    install::SystemFacts System;  // for the install's plan
    std::function<install::DriveKind(char letter)> DriveKindOf;
    std::filesystem::path TempFolder; // for the default log
    // Where a fault goes when there is neither a box nor a log: the
    // standard error stream unless set.
    std::function<void(const std::string&)> StandardError;
    // How long archive work runs without a progress display, so that the
    // program's windows keep answering (a log-off question); inline unless set.
    UnattendedUi::ResponsiveRunner KeepResponsive;
};

// Where the log goes: the /LOG file (relative to the working folder), or
// the default name in the temporary folder; empty without /LOG.
std::filesystem::path LogPath(const Request& request, const std::filesystem::path& tempFolder);

// The components the run installs: the /COMPONENTS list, or what the first
// page would preset (the program, and the server unless already present).
install::InstallChoices ChoicesFor(const Request& request, bool firebirdPresent);

// Reports command-line faults, or runs the install; returns the exit code.
// `display`: the window's progress display for /SILENT, null otherwise.
// `boxes`: may be null when boxes are suppressed.
int RunUnattended(const Request& request, const UnattendedEnvironment& environment,
                  install::InstallSystem& system, install::InstallUi* display,
                  MessageBoxes* boxes);

// Another setup holds the turn (the entry's SetupTurn): says so in a box
// unless boxes are suppressed, and for /SILENT and /VERYSILENT in the log,
// unless `heldByOthers` finds that log held open (the running setup's own);
// standard error has it when neither does. Installs nothing; returns the code
// of Ending::AnotherSetupRuns. `boxes` may be null when they are suppressed.
int RefuseWhileAnotherRuns(const Request& request, const UnattendedEnvironment& environment,
                           MessageBoxes* boxes,
                           const std::function<bool(const std::filesystem::path&)>& heldByOthers);

// The package build ("létrehoz") with /SILENT or /VERYSILENT: the
// product files of `folder` (empty: the working folder) packed into its
// Zelvona.daz as the build mode does, with a log and an exit code: that of
// Ending::PackageBuilt, of PackageNotBuilt (a product file missing, a full
// disk) or of CommandLine for its faults. A failure goes to a box unless
// boxes are suppressed.
int RunUnattendedBuild(const Request& request, const UnattendedEnvironment& environment,
                       MessageBoxes* boxes, const std::filesystem::path& folder = {});

} // namespace zelvona::unattended
