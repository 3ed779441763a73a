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
    // What a cut run may have left in them: the staged and backup names
    // beside the product files at which something is there, or could not be
    // looked at.
    std::vector<std::string> Leftovers = {};
};

// Reads what Plan() needs beside the facts: whether the layout's folders
// exist, and in those that do, the names a cut run leaves.
MachineReading ReadMachine(InstallSystem& system, const InstallChoices& choices,
                           const SystemFacts& facts);

// The name a file waits at, flushed, until all of the run's files are there
// (ExistingTarget::Stage), and the name a replaced file is kept at until the
// run has succeeded. Names only this setup makes.
std::string StagedPath(const std::string& target);
std::string BackupPath(const std::string& target);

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

// A value of the product's settings key.
struct PlannedSetting {
    ProductSetting Setting;
    std::string Value;
    // It records work that a failed run leaves done (the database server's
    // install): a failed run leaves it too, and the key it went into.
    bool KeptByAFailedRun = false;
    bool operator==(const PlannedSetting&) const = default;
};

// A registry key the run writes, and what a value that cannot be written
// there means.
struct PlannedKey {
    RegistryPlace Place;
    WriteFailure Failure;
    bool operator==(const PlannedKey&) const = default;
};

// A name that a cut run left beside a product file, cleared before the files
// are extracted (a link there is removed itself, never followed).
struct PlannedLeftover {
    std::string Target; // the product file's path
    std::string Leaf;   // the name beside it, in the target's folder
    // A backup: put back in its file's place when that is empty (the run was
    // cut between moving the file aside and moving the new one in), else
    // removed. Otherwise a staged file, removed.
    bool Backup = false;
    bool operator==(const PlannedLeftover&) const = default;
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
    // Cleared, in order, once the folders are held and before the first
    // extraction; the database's backup name is never one (it is never
    // replaced, so never moved aside).
    std::vector<PlannedLeftover> Leftovers;
    std::vector<PlannedFile> Files;

    // The product's settings key, made before the first step whatever is
    // chosen (how that went shows in the values written later); a setting
    // that cannot be written is missing afterwards.
    PlannedKey SettingsKey{RegistryPlace::ProductSettings, WriteFailure::Reported};
    // The database server step's setting, written once its installer has
    // succeeded; none when the server is not chosen.
    std::optional<PlannedSetting> ServerSetting;
    // Written after the shortcuts, in order, once the files are in place.
    std::vector<PlannedSetting> Settings;
    std::vector<PlannedShortcut> Shortcuts;
    // The uninstall entry: its key, then its values in order, before the
    // shortcuts. A key that can be neither opened nor made costs the entry;
    // a value that cannot be written stops the step with an error.
    PlannedKey UninstallKey{RegistryPlace::UninstallEntry, WriteFailure::Raised};
    std::vector<RegistryValue> UninstallValues;
    std::string ProgramToStart; // started after the success box when it is there

    // The steps of the progress bar the run takes after it is set to 0, and
    // the bar's maximum: the designed 0..20, or the steps where they are more.
    int ProgressSteps = 0;
    int ProgressMaximum = kProgressDesignedMax;
};

InstallPlan Plan(const InstallChoices& choices, const MachineReading& machine);
// Counts the steps of the bar the plan's run takes and sets its maximum
// (Plan() does, from the plan's rows).
void CountProgress(InstallPlan& plan);

// The plan as lines for a log, each beginning "Terv: ".
std::vector<std::string> DescribePlan(const InstallPlan& plan);

} // namespace zelvona::install
