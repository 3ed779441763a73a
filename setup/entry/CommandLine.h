// The setup program's command line and the road the entry takes from it:
// the positional argument it always had, and the switches of an unattended
// install.
//
// The arguments arrive already split the way CommandLineToArgvW splits them
// (without the program's own name): quotes are gone, so /LOG="C:\a b\x.log"
// is the one argument `/LOG=C:\a b\x.log`. Switches start with '/', their
// names match without regard to case, and they may come in any order and
// anywhere. The first argument that is not a switch keeps its old meaning
// (the build word, the "Win7" layout argument); later ones are ignored, as
// they always were.
#pragma once

#include "unattended/Request.h"

#include <string>
#include <vector>

namespace zelvona {

// What a run without the wizard is asked (its base, which that run takes),
// and the words that only the entry reads.
struct CommandLine : unattended::Request {
    // The first argument, lower-cased by the Windows-1250 rule, is "létrehoz".
    bool BuildMode = false;
    bool Help = false;
};

CommandLine ParseCommandLine(const std::vector<std::u16string>& arguments);

// The roads of the entry. Which one is taken depends on the command line
// alone; the wizard's window never sees the choice.
enum class Road {
    Wizard,      // no switch asks for another road ("Win7", /LOG, ... as before)
    Build,       // the build word: the package, no window; when a product file
                 // cannot be read, the error box and then the wizard
    LoggedBuild, // the build word with /SILENT or /VERYSILENT: a log and an exit code
    Silent,      // the install with only the progress display
    VerySilent,  // the install without a window
    Help,        // /? or /HELP: the switches, exit code 0
    Faults,      // a faulty command line: reported, exit code 1, whatever else it asks
};

Road ChooseRoad(const CommandLine& commandLine);

// Only the roads that install take the one-setup turn (SetupTurn): a package
// can be built, and the help read, while a setup runs.
bool TakesTurn(Road road);

// The switches as understood, in a fixed order and canonical spelling, for
// the log: "/VERYSILENT /SUPPRESSMSGBOXES /DRIVE=D: ...".
std::string DescribeSwitches(const CommandLine& commandLine);

// The help text of /? and /HELP.
std::string HelpText();

} // namespace zelvona
