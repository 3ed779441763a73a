// What the command line asks of a run without the wizard, as the entry
// understood it (entry/CommandLine.h parses it; docs/unattended.md). Texts
// are UTF-8.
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

struct Request {
    // The first argument that is not a switch, as given: "Win7" chooses the
    // folder layout.
    std::optional<std::string> FirstArgument;

    UiLevel Level = UiLevel::Wizard;
    // Only meaningful with /SILENT or /VERYSILENT.
    bool SuppressMessageBoxes = false;
    std::optional<char> Drive; // upper case
    std::optional<ComponentList> Components;
    std::optional<ExistingAnswer> Existing;
    bool NoRestart = false;
    // What a run that installed but leaves a restart undone ends with; none
    // given: the code of Ending::RestartNeeded (8).
    std::optional<int> RestartExitCode;
    bool Log = false;
    std::string LogFile; // empty: the default file in the temporary folder

    // One Hungarian line per fault, each naming its switch. What could be
    // understood beside them (the log above all) still serves to report them.
    std::vector<std::string> Errors;
    // The switches as understood, in a fixed order and canonical spelling,
    // for the log: "/VERYSILENT /SUPPRESSMSGBOXES /DRIVE=D: ...".
    std::string SwitchesText;

    bool Unattended() const { return Level != UiLevel::Wizard; }
    // Boxes suppressed in fact: the switch counts only with an unattended level.
    bool BoxesSuppressed() const { return Unattended() && SuppressMessageBoxes; }
};

// All faults in one message, for a box or the log.
std::string ErrorMessage(const Request& request);

} // namespace zelvona::unattended
