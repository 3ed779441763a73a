// An install without the wizard, from the command line to the exit code.
//
// The same install sequence as the wizard's runs behind UnattendedUi; this
// adds what only an unattended run needs: the log's opening lines, the
// checks of the command line and the target drive, the components chosen
// without the first page, and an exit code a deployment script can trust.
//
// The Windows entry, after ParseCommandLine:
//   /? or /HELP           shows HelpText() itself and ends with 0
//   faults or /SILENT or /VERYSILENT
//                         return RunUnattended(...)
//   otherwise             the wizard, as before (exit code 0)
#pragma once

#include "CommandLine.h"
#include "UnattendedUi.h"
#include "install/InstallPorts.h"
#include "install/InstallSequence.h"

#include <filesystem>
#include <functional>
#include <string>

namespace zelvona::unattended {

enum ExitCode : int {
    kExitInstalled = 0,
    kExitCommandLine = 1, // also: the program could not start its work
    kExitFailed = 3,
    kExitExistingFolders = 4,
    kExitRestartNeeded = 8, // installed; the restart was not done
};

enum class DriveKind { Missing, Fixed, Network, Other };

// What the entry knows of the machine before the run.
struct UnattendedEnvironment {
    std::string CommandLineText;  // as the program received it, for the log
    std::string WindowsLabel;     // "Windows 10", as the window's OS label
    bool FirebirdPresent = false; // the start-up probe; presets the components
    std::function<DriveKind(char letter)> DriveKindOf;
    std::filesystem::path TempFolder; // for the default log
    // Where a fault goes when there is neither a box nor a log: the
    // standard error stream unless set.
    std::function<void(const std::string&)> StandardError;
};

// Where the log goes: the /LOG file (relative to the working folder), or
// the default name in the temporary folder; empty without /LOG.
std::filesystem::path LogPath(const CommandLine& commandLine,
                              const std::filesystem::path& tempFolder);

// The components the run installs: the /COMPONENTS list, or what the first
// page would preset (the program, and the server unless already present).
install::InstallChoices ChoicesFor(const CommandLine& commandLine, bool firebirdPresent);

// Reports command-line faults, or runs the install; returns the exit code.
// `display`: the window's progress display for /SILENT, null otherwise.
// `boxes`: may be null when boxes are suppressed.
int RunUnattended(const CommandLine& commandLine, const UnattendedEnvironment& environment,
                  install::InstallSystem& system, install::InstallUi* display, MessageBoxes* boxes);

} // namespace zelvona::unattended
