#include "LoggingInstallSystem.h"

#include "TextRules.h" // QuoteIfNeeded
#include "UnattendedText.h"
#include "install/InstallRules.h"
#include "install/InstallText.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>

namespace zelvona::unattended {

using install::RegistryValue;
using install::RegistryValueKind;

namespace {

// The program's keys lie in the 32-bit view, in every build.
const std::string kMachineRoot(kMachineRootText);

std::string Text(std::string_view text) {
    return std::string(text);
}

// ": <the system's reason>" after what failed, when the system gave one.
std::string Because(const install::InstallSystem::Result& result) {
    return result.Error.empty() ? std::string() : ": " + result.Error;
}

// Logs a raised error where it happened, then lets it go on its way.
template <typename F> auto LoggedCall(InstallLog& log, const std::string& what, F&& call) {
    try {
        return call();
    } catch (const std::exception& e) {
        log.Write(what + std::string(kRaisedText) + e.what());
        throw;
    } catch (...) {
        log.Write(what + std::string(kRaisedUnknownText));
        throw;
    }
}

// A registry type as regedit names it.
std::string RegistryTypeName(uint32_t type) {
    static const char* const kNames[] = {"REG_NONE",
                                         "REG_SZ",
                                         "REG_EXPAND_SZ",
                                         "REG_BINARY",
                                         "REG_DWORD",
                                         "REG_DWORD_BIG_ENDIAN",
                                         "REG_LINK",
                                         "REG_MULTI_SZ",
                                         "REG_RESOURCE_LIST",
                                         "REG_FULL_RESOURCE_DESCRIPTOR",
                                         "REG_RESOURCE_REQUIREMENTS_LIST",
                                         "REG_QWORD"};
    return type < std::size(kNames) ? kNames[type]
                                    : Text(kRegistryTypeNumberText) + std::to_string(type);
}

} // namespace

std::string DescribeRegistryValue(std::string_view keyPath, const RegistryValue& value) {
    std::string text = kMachineRoot + std::string(keyPath) + "\\" + value.Name;
    const std::optional<RegistryValue> plain = install::PlainForm(value);
    if (!plain)
        return text + " (" + RegistryTypeName(value.Type) + ", " +
               std::to_string(value.Bytes.size()) + Text(kRegistryBytesText);
    if (plain->Kind == RegistryValueKind::Dword)
        return text + " (REG_DWORD) = " + std::to_string(plain->Number);
    return text + " (REG_SZ) = " + plain->Text;
}

install::InstallSystem::FolderMade
LoggingInstallSystem::CreateFolderTree(const std::string& path, install::NewFolderAccess access) {
    const bool existed = inner_.QueryPath(path).Kind == PathKind::Folder;
    const FolderMade created = LoggedCall(log_, Text(kFolderLogText) + path,
                                          [&] { return inner_.CreateFolderTree(path, access); });
    const bool ownList = access == install::NewFolderAccess::AdministratorsOnly;
    if (!created)
        log_.Write(Text(kFolderNotMadeText) + path + Because(created));
    else if (existed)
        log_.Write(Text(kFolderExistedText) + path);
    else
        log_.Write(Text(kFolderMadeText) +
                   std::string(ownList && created.AccessListKept ? kAdministratorsOnlyText : "") +
                   ": " + path);
    // Nothing is refused for it: the files on such a drive are anyone's
    // whatever the setup does, and the drive was chosen for the install.
    if (created && ownList && !created.AccessListKept)
        log_.Write(Text(kNoAccessListsText) + path);
    return created;
}

install::InstallSystem::Result LoggingInstallSystem::CreateFolderIn(FolderHold& parent,
                                                                    const std::string& leaf) {
    // Logged as a folder made by its path: the log says where, not how.
    const std::string path = parent.Path() + "\\" + leaf;
    const bool existed = inner_.QueryIn(parent, leaf).Kind == PathKind::Folder;
    const Result created = LoggedCall(log_, Text(kFolderLogText) + path,
                                      [&] { return inner_.CreateFolderIn(parent, leaf); });
    if (!created)
        log_.Write(Text(kFolderNotMadeText) + path + Because(created));
    else if (existed)
        log_.Write(Text(kFolderExistedText) + path);
    else
        log_.Write(Text(kFolderMadeText) + ": " + path);
    return created;
}

namespace {

// The copy as the run holds it; its removal goes to the log too.
class LoggedProgramCopy final : public install::InstallSystem::ProgramCopy {
public:
    LoggedProgramCopy(std::unique_ptr<ProgramCopy> inner, InstallLog& log)
        : ProgramCopy(inner->Program(), inner->Folder()), inner_(std::move(inner)), log_(log) {}
    ~LoggedProgramCopy() override {
        try {
            Remove();
        } catch (...) { // a log that fails as it is written says so elsewhere
        }
    }

    install::InstallSystem::Result Remove() override {
        if (removed_)
            return {};
        removed_ = true;
        const install::InstallSystem::Result removed = inner_->Remove();
        log_.Write(removed ? Text(kCopyFolderRemovedText) + Folder()
                           : Text(kCopyFolderKeptText) + Folder() + Because(removed));
        return removed;
    }

private:
    std::unique_ptr<ProgramCopy> inner_;
    InstallLog& log_;
    bool removed_ = false;
};

} // namespace

install::InstallSystem::CopyResult
LoggingInstallSystem::CopyToAdminFolder(const std::string& program) {
    CopyResult result = LoggedCall(log_, Text(kCopyLogText) + program,
                                   [&] { return inner_.CopyToAdminFolder(program); });
    if (!result.Copy) {
        log_.Write(Text(kNotCopiedText) + program + ": " + result.Error);
        return result;
    }
    log_.Write(Text(kCopiedText) + program + " -> " + result.Copy->Program());
    result.Copy = std::make_unique<LoggedProgramCopy>(std::move(result.Copy), log_);
    return result;
}

install::InstallSystem::ProcessResult
LoggingInstallSystem::RunProcess(const std::string& program, const std::string& parameters,
                                 bool visible, bool wait, const std::string& workingFolder) {
    const std::string commandLine = QuoteIfNeeded(program) + " " + parameters;
    log_.Write(
        Text(kProgramRunLogText) + std::string(visible ? kVisibleText : kHiddenText) +
        std::string(wait ? kWaitedText : "") + "): " + commandLine +
        (workingFolder.empty() ? std::string() : Text(kWorkingFolderText) + workingFolder + ")"));
    ProcessResult result = LoggedCall(log_, Text(kProgramLogText) + commandLine, [&] {
        return inner_.RunProcess(program, parameters, visible, wait, workingFolder);
    });
    if (!result)
        log_.Write(Text(install::kProgramNotStartedText) + commandLine + ": " + result.Error);
    else if (wait)
        log_.Write(Text(kProgramEndedText) + std::to_string(result.ExitCode) + " (" + commandLine +
                   ")");
    return result;
}

install::InstallSystem::Result LoggingInstallSystem::GrantAccess(FolderHold& folder,
                                                                const std::string& name,
                                                                const install::AccessEntry& entry,
                                                                const std::string& path) {
    const std::string group = install::GrantedGroupName(entry);
    const Result granted = LoggedCall(log_, Text(kAccessLogText) + path, [&] {
        return inner_.GrantAccess(folder, name, entry, path);
    });
    log_.Write(granted ? Text(kGrantedText) + group + Text(kGrantedWhatText) + path
                       : Text(install::kGrantRefusedText) + group + ": " + path + Because(granted));
    return granted;
}

install::InstallSystem::FolderAccess
LoggingInstallSystem::ReadFolderAccess(FolderHold& folder, const std::string& path) {
    FolderAccess access = LoggedCall(log_, Text(kAccessListLogText) + path,
                                     [&] { return inner_.ReadFolderAccess(folder, path); });
    if (!access)
        log_.Write(Text(kAccessListUnreadableText) + path + Because(access));
    else if (!access.Who.empty())
        log_.Write(Text(kOthersMayChangeText) + access.Who + "): " + path);
    return access;
}

install::InstallSystem::Result LoggingInstallSystem::ProtectFolder(FolderHold& folder,
                                                                  const std::string& path) {
    const Result made = LoggedCall(log_, Text(kProtectedListLogText) + path,
                                   [&] { return inner_.ProtectFolder(folder, path); });
    log_.Write(made ? Text(kProtectedText) + path : Text(kNotProtectedText) + path + Because(made));
    return made;
}

install::InstallSystem::Result LoggingInstallSystem::CreateKey(install::RegistryPlace place) {
    const std::string key = kMachineRoot + std::string(install::RegistryPath(place));
    switch (place) {
    case install::RegistryPlace::ProductSettings: {
        const Result created =
            LoggedCall(log_, Text(kKeyLogText) + key, [&] { return inner_.CreateKey(place); });
        log_.Write(created ? Text(kKeyMadeText) + key
                           : Text(kKeyNotMadeText) + key + Because(created));
        return created;
    }
    case install::RegistryPlace::UninstallEntry: {
        // Its values say that it is there.
        const Result created = LoggedCall(log_, Text(kUninstallEntryLogText) + key,
                                          [&] { return inner_.CreateKey(place); });
        if (!created)
            log_.Write(Text(kUninstallKeyNotMadeText) + key + Because(created));
        return created;
    }
    }
    throw std::logic_error("a registry place the log has no words for");
}

install::InstallSystem::Result LoggingInstallSystem::WriteValue(install::RegistryPlace place,
                                                                const RegistryValue& value,
                                                                install::WriteFailure failure) {
    const std::string_view keyPath = install::RegistryPath(place);
    const std::string text = DescribeRegistryValue(keyPath, value);
    const std::string what =
        place == install::RegistryPlace::UninstallEntry
            ? Text(kUninstallEntryLogText) + kMachineRoot + std::string(keyPath)
            : Text(kValueLogText) + text;
    const Result written =
        LoggedCall(log_, what, [&] { return inner_.WriteValue(place, value, failure); });
    log_.Write(written ? Text(kValueWrittenText) + text
                       : Text(kValueNotWrittenText) + text + Because(written));
    return written;
}

std::vector<install::InstallSystem::SavedLink>
LoggingInstallSystem::CreateShortcut(const std::string& folder, const std::string& baseName,
                                     const std::string& linkName, bool onDesktop) {
    const std::string target = install::JoinPath(folder, baseName + ".exe");
    std::vector<SavedLink> links = LoggedCall(log_, Text(kShortcutLogText) + linkName, [&] {
        return inner_.CreateShortcut(folder, baseName, linkName, onDesktop);
    });
    // Only a link that was saved is said to be there; the Start-menu link first.
    std::vector<SavedLink> logged = links;
    std::stable_partition(logged.begin(), logged.end(),
                          [](const SavedLink& link) { return !link.OnDesktop; });
    for (const SavedLink& link : logged) {
        const std::string name = link.OnDesktop ? Text(kDesktopText) + baseName + ".lnk"
                                                : Text(kStartMenuText) + std::string(kProductName) +
                                                      "\\" + linkName + ".lnk";
        if (link.Saved)
            log_.Write(Text(kShortcutLogText) + name + " -> " + target);
        else
            log_.Write(Text(kShortcutNotSavedText) + name +
                       (link.File.empty() ? std::string() : " (" + link.File + ")") +
                       Because(link.Saved));
    }
    return links;
}

install::InstallSystem::StartResult
LoggingInstallSystem::StartProgram(const std::string& program, const std::string& workingFolder) {
    const std::string commandLine = QuoteIfNeeded(program);
    log_.Write(Text(kProgramStartLogText) + commandLine + Text(kWorkingFolderText) + workingFolder +
               ")");
    StartResult started = LoggedCall(log_, Text(kProgramLogText) + commandLine,
                                     [&] { return inner_.StartProgram(program, workingFolder); });
    if (started)
        log_.Write(Text(kProgramStartedText) + started.Way + "): " + commandLine);
    else
        log_.Write(Text(install::kProgramNotStartedText) + commandLine +
                   (started.Error.empty() ? std::string() : ": " + started.Error));
    return started;
}

install::InstallSystem::RestartResult LoggingInstallSystem::RequestRestart() {
    log_.Write(kRestartRequestText);
    RestartResult result =
        LoggedCall(log_, Text(kRestartLogText), [&] { return inner_.RequestRestart(); });
    log_.Write(result ? Text(kRestartAcceptedText) : Text(kRestartRefusedText) + result.Error);
    return result;
}

} // namespace zelvona::unattended
