#include "InstallPlan.h"

#include "Archive.h" // StagedName
#include "FileAccess.h"
#include "InstallPorts.h"
#include "InstallText.h"

#include <algorithm>

namespace zelvona::install {

namespace {

struct Folders {
    Layout FolderLayout = Layout::ProgramFilesAndCommonData;
    std::string ProgramDir, DataDir;
    std::string_view Unknown;
};

// Where the files step puts the program and its data. A path built on an
// empty look-up would land in the drive's root: an unknown system folder is
// the step's failure instead.
Folders PlanFolders(const InstallChoices& choices, const SystemFacts& machine) {
    Folders folders;
    if (machine.ProgramFiles.empty()) {
        folders.Unknown = kProgramFilesUnknownText;
        return folders;
    }
    const std::string driveRoot = TargetDriveRoot(choices.Drive);
    folders.FolderLayout =
        ChooseLayout(machine.OsMajorVersion, JoinPath(machine.ProgramFiles, kProductName),
                     driveRoot, IsWin7Argument(choices.FirstArgument));
    if (folders.FolderLayout == Layout::DriveRoot) {
        folders.ProgramDir = driveRoot + std::string(kProductName);
        folders.DataDir = folders.ProgramDir;
        return folders;
    }
    if (machine.CommonAppData.empty()) {
        folders.Unknown = kCommonAppDataUnknownText;
        return folders;
    }
    folders.ProgramDir = JoinPath(machine.ProgramFiles, kProductName);
    folders.DataDir = JoinPath(machine.CommonAppData, kProductName);
    return folders;
}

std::string FolderOf(const InstallPlan& plan, TargetFolder target) {
    return target == TargetFolder::Program ? plan.ProgramDir : plan.DataDir;
}

// The names a cut run leaves beside a product file, in the order they are
// cleared: its staged file, and unless it is a database (never replaced, so
// never moved aside) its backup; `backup` tells which.
template <typename Each> void LeftoverNames(const std::string& target, Each each) {
    each(StagedPath(target), false);
    if (!IsDatabaseFile(target))
        each(BackupPath(target), true);
}

} // namespace

std::string StagedPath(const std::string& target) {
    return PathToUtf8(StagedName(PathFromUtf8(target)));
}

std::string BackupPath(const std::string& target) {
    return target + ".zelvona-old";
}

MachineReading ReadMachine(InstallSystem& system, const InstallChoices& choices,
                           const SystemFacts& facts) {
    MachineReading machine{facts, {}};
    if (!choices.InstallProgram)
        return machine;
    const Folders folders = PlanFolders(choices, machine);
    if (!folders.Unknown.empty())
        return machine;
    // A link or junction there counts as the folder, as the hold then
    // refuses it; a look that fails counts as nothing there, and the hold
    // refuses what it cannot open.
    for (const std::string& folder : {folders.ProgramDir, folders.DataDir})
        if (system.QueryPath(folder).Kind == InstallSystem::PathKind::Folder &&
            std::find(machine.ExistingFolders.begin(), machine.ExistingFolders.end(), folder) ==
                machine.ExistingFolders.end())
            machine.ExistingFolders.push_back(folder);
    // Only a folder that is there can hold what a cut run left. A name that
    // cannot be looked at counts: the files step looks again, through its hold.
    for (const ProductFile& file : kInstalledFiles) {
        const std::string folder =
            file.Target == TargetFolder::Program ? folders.ProgramDir : folders.DataDir;
        if (std::find(machine.ExistingFolders.begin(), machine.ExistingFolders.end(), folder) ==
            machine.ExistingFolders.end())
            continue;
        LeftoverNames(JoinPath(folder, file.Name), [&](const std::string& name, bool) {
            if (system.QueryPath(name).Kind != InstallSystem::PathKind::Missing)
                machine.Leftovers.push_back(name);
        });
    }
    return machine;
}

namespace {

InstallPlan PlanSteps(const InstallChoices& choices, const MachineReading& machine) {
    InstallPlan plan;
    plan.Choices = choices;
    plan.OsMajorVersion = machine.OsMajorVersion;
    plan.PackagePath = machine.InstallerDir + std::string(kPackageFileName);
    if (choices.InstallDatabaseServer) {
        plan.ServerInstaller = machine.InstallerDir + std::string(kDatabaseInstallerName);
        plan.ServerInstallerParameters =
            DatabaseInstallerParameters(machine.OsMajorVersion, choices.ServerInstaller);
        // It records the server's own work, which stays installed whatever
        // the run does next.
        plan.ServerSetting = PlannedSetting{ProductSetting::FirebirdInstalled, "1", true};
    }
    if (!choices.InstallProgram)
        return plan;

    const Folders folders = PlanFolders(choices, machine);
    plan.FolderLayout = folders.FolderLayout;
    plan.Unknown = folders.Unknown;
    if (!plan.Unknown.empty())
        return plan;
    plan.ProgramDir = folders.ProgramDir;
    plan.DataDir = folders.DataDir;
    for (const std::string& existing : machine.ExistingFolders)
        if (existing == plan.ProgramDir || existing == plan.DataDir)
            plan.FoldersExist = true;

    // Outer folders first, each before anything is made in it. The data
    // folder itself is no row of the folders table, so its making takes no
    // step of the bar; only its owner says whether users may change it.
    bool dataDirListed = plan.DataDir == plan.ProgramDir;
    const auto add = [&](const std::string& path, bool tableRow) {
        plan.Folders.push_back({path, NewFolderAccessFor(path, plan.ProgramDir, plan.DataDir),
                                tableRow, path == plan.DataDir, path == plan.ProgramDir});
    };
    for (const FolderSpec& folder : kFolders) {
        if (folder.Base == TargetFolder::Data && !dataDirListed) {
            add(plan.DataDir, false);
            dataDirListed = true;
        }
        const std::string base = FolderOf(plan, folder.Base);
        add(folder.Sub.empty() ? base : JoinPath(base, folder.Sub), true);
    }

    plan.AccessStep =
        WantsAccessStep(machine.OsMajorVersion, IsWin7Argument(choices.FirstArgument));
    if (plan.AccessStep)
        plan.Grants = AccessGrantsFor(plan.ProgramDir, plan.DataDir);

    for (const ProductFile& file : kInstalledFiles) {
        const std::string folder = FolderOf(plan, file.Target);
        plan.Files.push_back({std::string(file.Name), folder, JoinPath(folder, file.Name),
                              IsDatabaseFile(file.Name)});
    }
    // The files replaced first, then those kept, each as the machine showed it.
    for (const bool kept : {false, true})
        for (const PlannedFile& file : plan.Files)
            if (file.KeepExisting == kept)
                LeftoverNames(file.Target, [&](const std::string& name, bool backup) {
                    if (std::find(machine.Leftovers.begin(), machine.Leftovers.end(), name) !=
                        machine.Leftovers.end())
                        plan.Leftovers.push_back(
                            {file.Target, name.substr(file.Target.rfind('\\') + 1), backup});
                });
    plan.UninstallValues = UninstallEntryValues(plan.ProgramDir);
    for (const ShortcutSpec& shortcut : kShortcuts)
        plan.Shortcuts.push_back({plan.ProgramDir, std::string(shortcut.TargetName),
                                  std::string(shortcut.LinkName), shortcut.OnDesktop});
    plan.Settings = {{ProductSetting::InstallPath, plan.ProgramDir},
                     {ProductSetting::DataPath, plan.DataDir}};
    plan.ProgramToStart = JoinPath(plan.ProgramDir, kProgramExeName);
    return plan;
}

} // namespace

InstallPlan Plan(const InstallChoices& choices, const MachineReading& machine) {
    InstallPlan plan = PlanSteps(choices, machine);
    CountProgress(plan);
    return plan;
}

// The steps as the run takes them, one per status line, row of the folders
// table, product file and setting.
void CountProgress(InstallPlan& plan) {
    int steps = 1; // the status line cleared at the end
    if (plan.Choices.InstallDatabaseServer)
        steps += 1 + (plan.ServerSetting ? 1 : 0); // the server step's status line, its setting
    if (plan.Choices.InstallProgram) {
        steps += 1; // the folders' status line, after which an unknown system folder fails
        if (plan.Unknown.empty()) {
            const auto tableRows =
                std::count_if(plan.Folders.begin(), plan.Folders.end(),
                              [](const PlannedFolder& folder) { return folder.TableRow; });
            steps += static_cast<int>(tableRows) + 1 /* the files' status line */ +
                     static_cast<int>(plan.Files.size()) + 1 /* the shortcuts' status line */ +
                     static_cast<int>(plan.Settings.size());
        }
    }
    plan.ProgressSteps = steps;
    plan.ProgressMaximum = std::max(kProgressDesignedMax, steps);
}

std::vector<std::string> DescribePlan(const InstallPlan& plan) {
    std::vector<std::string> lines;
    const auto line = [&](const std::string& text) {
        lines.push_back(std::string(kPlanLineText) + text);
    };
    if (!plan.ServerInstaller.empty())
        line(std::string(kPlanServerText) + plan.ServerInstaller + " " +
             plan.ServerInstallerParameters);
    if (plan.Choices.Pins.Stamped)
        line(std::string(kPlanPinnedText) + DigestHex(plan.Choices.Pins.Package) +
             std::string(kPlanPinnedServerText) + DigestHex(plan.Choices.Pins.ServerInstaller));
    else
        line(std::string(kPlanNotPinnedText));
    if (!plan.Choices.InstallProgram)
        return lines;
    if (!plan.Unknown.empty()) {
        line(std::string(plan.Unknown));
        return lines;
    }
    line(std::string(kPlanProgramDirText) + plan.ProgramDir);
    line(std::string(kPlanDataDirText) + plan.DataDir);
    if (plan.FoldersExist)
        line(std::string(kPlanFoldersExistText));
    for (const PlannedFolder& folder : plan.Folders)
        line(std::string(kPlanFolderText) + folder.Path +
             (folder.Access == NewFolderAccess::AdministratorsOnly ? std::string(kPlanOwnListText)
                                                                   : ""));
    for (const std::string& target : plan.Grants.Folders)
        line(std::string(kPlanGrantText) + target);
    for (const PlannedFile& file : plan.Files)
        line(std::string(kPlanFileText) + file.Target +
             (file.KeepExisting ? std::string(kPlanKeptText) : ""));
    for (const std::string& target : plan.Grants.FilesAfterExtraction)
        line(std::string(kPlanGrantText) + target);
    for (const PlannedShortcut& shortcut : plan.Shortcuts)
        line(std::string(kPlanShortcutText) + shortcut.LinkName +
             (shortcut.OnDesktop ? std::string(kPlanOnDesktopText) : "") + " -> " +
             JoinPath(shortcut.Folder, shortcut.TargetName + ".exe"));
    line(std::string(kPlanUninstallText) + std::to_string(plan.UninstallValues.size()) +
         std::string(kPlanValuesText));
    for (const PlannedSetting& setting : plan.Settings)
        line(std::string(kPlanSettingText) + std::string(SettingValueName(setting.Setting)) +
             " = " + setting.Value);
    return lines;
}

} // namespace zelvona::install
