// The machine as the install run sees it, with every change it makes written
// to the log: folders, registry values with their types, programs with their
// full command lines and exit codes, shortcuts, the restart request.
// Look-ups pass through unlogged; errors raised below are logged and raised on.
#pragma once

#include "InstallLog.h"
#include "install/InstallPorts.h"

namespace zelvona::unattended {

class LoggingInstallSystem final : public install::InstallSystem {
public:
    LoggingInstallSystem(install::InstallSystem& inner, InstallLog& log)
        : inner_(inner), log_(log) {}

    bool FileExists(const std::string& path) override { return inner_.FileExists(path); }
    bool FolderExists(const std::string& path) override { return inner_.FolderExists(path); }
    PathState QueryPath(const std::string& path) override { return inner_.QueryPath(path); }
    HeldFolder HoldFolder(const std::string& path, bool owner) override {
        return inner_.HoldFolder(path, owner);
    }
    FolderMade CreateFolderTree(const std::string& path, install::NewFolderAccess access) override;
    // The commit's moves and the undo's removals: the undo says what it put
    // back itself (Note), and the files' lines say where each file went.
    Moved RenameFile(const std::string& from, const std::string& to, bool replace) override {
        return inner_.RenameFile(from, to, replace);
    }
    Result RemoveFile(const std::string& path) override { return inner_.RemoveFile(path); }
    Result RemoveFolder(const std::string& path) override { return inner_.RemoveFolder(path); }
    RegistryState ReadRegistry(install::RegistryPlace place,
                               const std::vector<std::string>& names) override {
        return inner_.ReadRegistry(place, names);
    }
    Result DeleteRegistryValue(install::RegistryPlace place, const std::string& name) override {
        return inner_.DeleteRegistryValue(place, name);
    }
    Result DeleteRegistryKey(install::RegistryPlace place) override {
        return inner_.DeleteRegistryKey(place);
    }
    std::vector<std::string> ShortcutFiles(const std::string& baseName, const std::string& linkName,
                                           bool onDesktop) override {
        return inner_.ShortcutFiles(baseName, linkName, onDesktop);
    }
    void Note(const std::string& line) override {
        log_.Write(line);
        inner_.Note(line);
    }
    std::string GetSpecialFolderPath(SpecialFolder folder) override {
        return inner_.GetSpecialFolderPath(folder);
    }
    unsigned OsMajorVersion() override { return inner_.OsMajorVersion(); }
    std::string GetInstallerDir() override { return inner_.GetInstallerDir(); }
    BinaryFile OpenPackage(const std::string& path) override { return inner_.OpenPackage(path); }
    CopyResult CopyToAdminFolder(const std::string& program) override;
    ProcessResult RunProcess(const std::string& program, const std::string& parameters,
                             bool visible, bool wait, const std::string& workingFolder) override;
    std::string RunHiddenCommand(const std::string& command,
                                 const std::string& workingFolder) override;
    Result CreateProductKey() override;
    Result WriteProductSetting(const std::string& name, const std::string& value) override;
    Result WriteUninstallEntry(const std::vector<install::RegistryValue>& values) override;
    std::vector<SavedLink> CreateShortcut(const std::string& folder, const std::string& baseName,
                                          const std::string& linkName, bool onDesktop) override;
    StartResult StartProgram(const std::string& program, const std::string& workingFolder) override;
    RestartResult RequestRestart() override;
    void KeepResponsiveWhile(const std::function<void()>& work) override {
        inner_.KeepResponsiveWhile(work);
    }
    std::filesystem::path NativePath(const std::string& path) override {
        return inner_.NativePath(path);
    }

private:
    install::InstallSystem& inner_;
    InstallLog& log_;
};

// "HKLM\SOFTWARE\Zelvona\InstallPath (REG_SZ) = C:\..." and the like.
std::string DescribeRegistryValue(std::string_view keyPath, const install::RegistryValue& value);

} // namespace zelvona::unattended
