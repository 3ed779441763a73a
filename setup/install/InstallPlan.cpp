#include "InstallPlan.h"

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

} // namespace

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
    return machine;
}

InstallPlan Plan(const InstallChoices& choices, const MachineReading& machine) {
    InstallPlan plan;
    plan.Choices = choices;
    plan.OsMajorVersion = machine.OsMajorVersion;
    plan.PackagePath = machine.InstallerDir + std::string(kPackageFileName);
    if (choices.InstallDatabaseServer) {
        plan.ServerInstaller = machine.InstallerDir + std::string(kDatabaseInstallerName);
        plan.ServerInstallerParameters =
            DatabaseInstallerParameters(machine.OsMajorVersion, choices.ServerInstaller);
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
    plan.UninstallValues = UninstallEntryValues(plan.ProgramDir);
    for (const ShortcutSpec& shortcut : kShortcuts)
        plan.Shortcuts.push_back({plan.ProgramDir, std::string(shortcut.TargetName),
                                  std::string(shortcut.LinkName), shortcut.OnDesktop});
    plan.Settings = {{ProductSetting::InstallPath, plan.ProgramDir},
                     {ProductSetting::DataPath, plan.DataDir}};
    plan.ProgramToStart = JoinPath(plan.ProgramDir, kProgramExeName);
    return plan;
}

std::vector<std::string> DescribePlan(const InstallPlan& plan) {
    std::vector<std::string> lines;
    const auto line = [&](const std::string& text) { lines.push_back("Terv: " + text); };
    if (!plan.ServerInstaller.empty())
        line("adatbáziskezelő: " + plan.ServerInstaller + " " + plan.ServerInstallerParameters);
    if (plan.Choices.Pins.Stamped)
        line("a kiadáskor rögzített SHA-256: csomag " + DigestHex(plan.Choices.Pins.Package) +
             ", adatbáziskezelő telepítője " + DigestHex(plan.Choices.Pins.ServerInstaller));
    else
        line("nincs rögzített ellenőrzőösszeg: a telepítő nem kiadott változat, a csomagot és az "
             "adatbáziskezelő telepítőjét nem veti össze a kiadáskoriakkal");
    if (!plan.Choices.InstallProgram)
        return lines;
    if (!plan.Unknown.empty()) {
        line(std::string(plan.Unknown));
        return lines;
    }
    line("programmappa: " + plan.ProgramDir);
    line("adatmappa: " + plan.DataDir);
    if (plan.FoldersExist)
        line("a célmappák már léteznek");
    for (const PlannedFolder& folder : plan.Folders)
        line("mappa: " + folder.Path +
             (folder.Access == NewFolderAccess::AdministratorsOnly
                  ? " (saját, védett hozzáférési listával)"
                  : ""));
    for (const std::string& target : plan.Grants.Folders)
        line("hozzáférés mindenkinek: " + target);
    for (const PlannedFile& file : plan.Files)
        line("fájl: " + file.Target + (file.KeepExisting ? " (a meglévő megmarad)" : ""));
    for (const std::string& target : plan.Grants.FilesAfterExtraction)
        line("hozzáférés mindenkinek: " + target);
    for (const PlannedShortcut& shortcut : plan.Shortcuts)
        line("parancsikon: " + shortcut.LinkName + (shortcut.OnDesktop ? " (asztalon is)" : "") +
             " -> " + JoinPath(shortcut.Folder, shortcut.TargetName + ".exe"));
    line("eltávolítási bejegyzés: " + std::to_string(plan.UninstallValues.size()) + " érték");
    for (const PlannedSetting& setting : plan.Settings)
        line("beállítás: " + std::string(SettingValueName(setting.Setting)) + " = " +
             setting.Value);
    return lines;
}

} // namespace zelvona::install
