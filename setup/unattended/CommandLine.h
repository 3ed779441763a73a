// The setup program's command line: the positional argument it always had,
// and the switches of an unattended install.
//
// The arguments arrive already split the way CommandLineToArgvW splits them
// (without the program's own name): quotes are gone, so /LOG="C:\a b\x.log"
// is the one argument `/LOG=C:\a b\x.log`. Switches start with '/', their
// names match without regard to case, and they may come in any order and
// anywhere. The first argument that is not a switch keeps its old meaning
// (the build word, the "Win7" layout argument); later ones are ignored, as
// they always were.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zelvona::unattended {

enum class UiLevel {
    Wizard,     // no /SILENT or /VERYSILENT: the wizard, as before
    Silent,     // only the progress display
    VerySilent, // no window at all
};

enum class ExistingAnswer { Keep, Abort };

struct ComponentList {
    bool Program = false;
    bool DatabaseServer = false;
    bool operator==(const ComponentList&) const = default;
};

struct CommandLine {
    // The first argument that is not a switch, as given (UTF-8).
    std::optional<std::string> FirstArgument;
    // The same argument lower-cased by the Windows-1250 rule is "létrehoz".
    bool BuildMode = false;

    UiLevel Level = UiLevel::Wizard;
    // Only meaningful with /SILENT or /VERYSILENT.
    bool SuppressMessageBoxes = false;
    std::optional<char> Drive; // upper case
    std::optional<ComponentList> Components;
    std::optional<ExistingAnswer> Existing;
    bool NoRestart = false;
    bool Log = false;
    std::string LogFile; // empty: the default file in the temporary folder
    bool Help = false;

    // One Hungarian line per fault, each naming its switch. Parsing goes on
    // after a fault, so that what could be understood (the log above all)
    // still serves to report it.
    std::vector<std::string> Errors;

    bool Unattended() const { return Level != UiLevel::Wizard; }
    // Boxes suppressed in fact: the switch counts only with an unattended level.
    bool BoxesSuppressed() const { return Unattended() && SuppressMessageBoxes; }
};

CommandLine ParseCommandLine(const std::vector<std::u16string>& arguments);

// The entry leaves the wizard's road: a faulty command line (exit code 1,
// whatever else it asks for), or /SILENT or /VERYSILENT (the install, or the
// package build with the build word).
bool WithoutWizard(const CommandLine& commandLine);

// The switches as understood, in a fixed order and canonical spelling, for
// the log: "/VERYSILENT /SUPPRESSMSGBOXES /DRIVE=D: ...".
std::string DescribeSwitches(const CommandLine& commandLine);

// The help text of /? and /HELP.
std::string HelpText();

// All faults in one message, for a box or the log.
std::string ErrorMessage(const CommandLine& commandLine);

} // namespace zelvona::unattended
