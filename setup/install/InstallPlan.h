// Everything one install run will do, worked out before it changes anything.
//
// The machine's facts are read once on its side and handed in (SystemFacts),
// the run looks at the layout's folders (ReadMachine), Plan() turns that and
// the choices into plain data, and InstallSequence applies the data in order.
// So what a run will do is said in one place, can be shown before it is done
// (the unattended log states it), and is tested as data; the sequence keeps
// only the order, the questions, the failures and the defences that need
// the live machine (held folders, the held package, refusals).
#pragma once

#include "InstallRules.h"
#include "ProductInfo.h"
#include "ReleasePins.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvona::install {

class InstallSystem;

// The first page's choices and the command line the run reads.
struct InstallChoices {
    bool InstallProgram = true;        // the program component's box
    bool InstallDatabaseServer = true; // the database server's box
    char Drive = 'C';                  // the chosen target drive
    std::optional<std::string> FirstArgument;
    ServerInstallerQuiet ServerInstaller; // as designed in the wizard
    // What this setup was released with: a stamped setup installs only the
    // package and runs only the server installer whose SHA-256 it pins.
    // Read from the program itself, so that no road into a run forgets it.
    ReleasePins Pins = ThisProgramsPins();
};

// What the machine says of itself, read once on its side before either
// front end starts (machine/MachineProbes_win.h) and handed in: the port is
// asked for none of it.
struct SystemFacts {
    unsigned OsMajorVersion = 0;
    std::string InstallerDir;  // the setup's own folder, ending with '\'
    std::string ProgramFiles;  // empty when the shell cannot tell
    std::string CommonAppData; // empty when the shell cannot tell
};

// What the run reads of the machine: the facts handed in, and what it looks
// at through the port. Nothing here changes the machine.
struct MachineReading : SystemFacts {
    // Of the layout's program and data folders, those that are there already.
    std::vector<std::string> ExistingFolders;
};

// Reads what Plan() needs beside the facts: whether the layout's folders
// exist.
MachineReading ReadMachine(InstallSystem& system, const InstallChoices& choices,
                           const SystemFacts& facts);

// A folder the files step holds, in order: outer ones first.
struct PlannedFolder {
    std::string Path;
    NewFolderAccess Access = NewFolderAccess::Inherited;
    bool TableRow = true; // a row of the folders table: made with its step of the bar
    bool CheckOwner = false;
    // The program folder: found there already, it is not used with a list
    // that lets others change it (it gets the administrators' protected one).
    bool CheckAccess = false;
};

// A product file at its target.
struct PlannedFile {
    std::string Name;          // as stored in the package, UTF-8
    std::string Folder;        // where it is extracted
    std::string Target;        // Folder\Name
    bool KeepExisting = false; // a database: never overwritten
    bool operator==(const PlannedFile&) const = default;
};

struct PlannedShortcut {
    std::string Folder, TargetName, LinkName;
    bool OnDesktop = false;
    bool operator==(const PlannedShortcut&) const = default;
};

struct PlannedSetting {
    ProductSetting Setting;
    std::string Value;
    bool operator==(const PlannedSetting&) const = default;
};

struct InstallPlan {
    InstallChoices Choices;
    unsigned OsMajorVersion = 0;
    std::string PackagePath; // setup folder + "Zelvona.daz"

    // The database server's installer, beside the setup, and its switches;
    // both empty when the component is not chosen.
    std::string ServerInstaller, ServerInstallerParameters;

    // The files step; empty when the program is not chosen.
    Layout FolderLayout = Layout::ProgramFilesAndCommonData;
    std::string ProgramDir, DataDir;
    // The files step's failure text when a system folder was unknown; the
    // folders and everything after them are then empty.
    std::string_view Unknown;
    bool FoldersExist = false; // the files step asks before it goes on
    // Answered before anything was installed (the run without the wizard);
    // the files step then takes this answer without asking.
    std::optional<bool> ExistingFoldersAnswer;
    std::vector<PlannedFolder> Folders;
    bool AccessStep = false; // whether the grants are given at all
    AccessGrants Grants;
    std::vector<PlannedFile> Files;

    // Written after the shortcuts, in order, once the files are in place.
    std::vector<PlannedSetting> Settings;
    std::vector<PlannedShortcut> Shortcuts;
    std::vector<RegistryValue> UninstallValues;
    std::string ProgramToStart; // started after the success box when it is there
};

InstallPlan Plan(const InstallChoices& choices, const MachineReading& machine);

// The plan as lines for a log, each beginning "Terv: ".
std::vector<std::string> DescribePlan(const InstallPlan& plan);

} // namespace zelvona::install
