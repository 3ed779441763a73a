// The machine port (install::InstallSystem) on Windows. Each call is a
// capability of the machine, made of the service routines (winsvc/) where
// they have one (holds and their access lists, the administrators' folder,
// processes, the shell, the registry's writers) and written out here where
// the port asks more: the registry's earlier state, names moved and removed
// relative to their folder's handle, the look of a held folder's name under
// Wine, and raising where the port says a failure is raised. The machine's
// facts are not asked here: they are read once at start-up
// (MachineProbes_win.h). tests/windows/InstallSystemContractTest.cpp holds it
// to the contract the native fake passes. Registry and Program Files are the
// 32-bit program's in every build (WinTwin.h).
#pragma once

#include "install/InstallPorts.h"

#include <windows.h>

namespace zelvona::install {

class WindowsInstallSystem final : public InstallSystem {
public:
    PathState QueryPath(const std::string& path) override;
    HeldFolder HoldFolder(const std::string& path, bool owner) override;
    Result GrantAccess(FolderHold& folder, const std::string& name, const AccessEntry& entry,
                       const std::string& path) override;
    FolderAccess ReadFolderAccess(FolderHold& folder, const std::string& path) override;
    Result ProtectFolder(FolderHold& folder, const std::string& path) override;
    FolderMade CreateFolderTree(const std::string& path, NewFolderAccess access) override;
    Moved RenameFile(const std::string& from, const std::string& to, bool replace) override;
    Result RemoveFile(const std::string& path) override;
    Result RemoveFolder(const std::string& path) override;
    // Inside a held folder.
    PathState QueryIn(FolderHold& folder, const std::string& leaf) override;
    Moved RenameIn(FolderHold& folder, const std::string& from, const std::string& to,
                   bool replace) override;
    Result RemoveIn(FolderHold& folder, const std::string& leaf) override;
    Result RemoveHeldFolder(FolderHold& folder) override;
    HeldFolder HoldMadeFolder(const std::string& path, bool owner) override;
    HeldFolder HoldFolderIn(FolderHold& parent, const std::string& leaf, bool owner,
                            bool made) override;
    Result CreateFolderIn(FolderHold& parent, const std::string& leaf) override;
    BinaryFile OpenPackage(const std::string& path) override;
    CopyResult CopyToAdminFolder(const std::string& program) override;
    ProcessResult RunProcess(const std::string& program, const std::string& parameters,
                             bool visible, bool wait, const std::string& workingFolder) override;
    // Each place a row of kRegistryPlaces, a key of HKEY_LOCAL_MACHINE.
    Result CreateKey(RegistryPlace place) override;
    Result WriteValue(RegistryPlace place, const RegistryValue& value,
                      WriteFailure failure) override;
    RegistryState ReadRegistry(RegistryPlace place, const std::vector<std::string>& names) override;
    Result DeleteRegistryValue(RegistryPlace place, const std::string& name) override;
    Result DeleteRegistryKey(RegistryPlace place) override;
    std::vector<std::string> ShortcutFiles(const std::string& baseName, const std::string& linkName,
                                           bool onDesktop) override;
    std::vector<SavedLink> CreateShortcut(const std::string& folder, const std::string& baseName,
                                          const std::string& linkName, bool onDesktop) override;
    StartResult StartProgram(const std::string& program, const std::string& workingFolder) override;
    RestartResult RequestRestart() override;

private:
    HeldFolder HoldByPath(const std::string& path, bool owner, bool made);
};

} // namespace zelvona::install
