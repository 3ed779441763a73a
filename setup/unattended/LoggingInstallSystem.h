// The machine as the install run sees it, with every change it makes written
// to the log: folders, registry values with their types, programs with their
// full command lines and exit codes, access lists, shortcuts, the restart
// request.
// Look-ups pass through unlogged, and so do the commit's moves and the undo's
// removals (the rollback says what it put back itself, to the run's log
// through UnattendedUi, and the files' lines say where each file went);
// errors raised below are logged and raised on.
#pragma once

#include "InstallLog.h"
#include "install/InstallPorts.h"

namespace zelvona::unattended {

class LoggingInstallSystem final : public install::ForwardingInstallSystem {
public:
    LoggingInstallSystem(install::InstallSystem& inner, InstallLog& log)
        : ForwardingInstallSystem(inner), log_(log) {}

    FolderMade CreateFolderTree(const std::string& path, install::NewFolderAccess access) override;
    Result CreateFolderIn(FolderHold& parent, const std::string& leaf) override;
    CopyResult CopyToAdminFolder(const std::string& program) override;
    ProcessResult RunProcess(const std::string& program, const std::string& parameters,
                             bool visible, bool wait, const std::string& workingFolder) override;
    // The access lists changed through held folders, with the group granted.
    Result GrantAccess(FolderHold& folder, const std::string& name,
                       const install::AccessEntry& entry, const std::string& path) override;
    FolderAccess ReadFolderAccess(FolderHold& folder, const std::string& path) override;
    Result ProtectFolder(FolderHold& folder, const std::string& path) override;
    // The settings key and its values, and the uninstall entry's, each worded as its place is.
    Result CreateKey(install::RegistryPlace place) override;
    Result WriteValue(install::RegistryPlace place, const install::RegistryValue& value,
                      install::WriteFailure failure) override;
    std::vector<SavedLink> CreateShortcut(const std::string& folder, const std::string& baseName,
                                          const std::string& linkName, bool onDesktop) override;
    StartResult StartProgram(const std::string& program, const std::string& workingFolder) override;
    RestartResult RequestRestart() override;

private:
    InstallLog& log_;
};

// "HKLM\SOFTWARE\Zelvona\InstallPath (REG_SZ) = C:\..." and the like; a
// value of another type by its type's number and its size.
std::string DescribeRegistryValue(std::string_view keyPath, const install::RegistryValue& value);

} // namespace zelvona::unattended
