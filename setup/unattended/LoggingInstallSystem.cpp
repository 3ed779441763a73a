#include "LoggingInstallSystem.h"

#include "TextRules.h" // QuoteIfNeeded
#include "install/InstallRules.h"
#include "install/InstallText.h"

#include <algorithm>
#include <exception>
#include <memory>

namespace zelvona::unattended {

using install::RegistryValue;
using install::RegistryValueKind;

namespace {

// The program's keys lie in the 32-bit view, in every build.
const std::string kMachineRoot = "HKLM (32 bites nézet)\\";

// ": <the system's reason>" after what failed, when the system gave one.
std::string Because(const install::InstallSystem::Result& result) {
    return result.Error.empty() ? std::string() : ": " + result.Error;
}

// Logs a raised error where it happened, then lets it go on its way.
template <typename F> auto LoggedCall(InstallLog& log, const std::string& what, F&& call) {
    try {
        return call();
    } catch (const std::exception& e) {
        log.Write(what + " – hiba: " + e.what());
        throw;
    } catch (...) {
        log.Write(what + " – ismeretlen hiba");
        throw;
    }
}

} // namespace

std::string DescribeRegistryValue(std::string_view keyPath, const RegistryValue& value) {
    std::string text = kMachineRoot + std::string(keyPath) + "\\" + value.Name;
    if (value.Kind == RegistryValueKind::Dword)
        return text + " (REG_DWORD) = " + std::to_string(value.Number);
    return text + " (REG_SZ) = " + value.Text;
}

install::InstallSystem::FolderMade
LoggingInstallSystem::CreateFolderTree(const std::string& path, install::NewFolderAccess access) {
    const bool existed = inner_.QueryPath(path).Kind == PathKind::Folder;
    const FolderMade created =
        LoggedCall(log_, "Mappa: " + path, [&] { return inner_.CreateFolderTree(path, access); });
    const bool ownList = access == install::NewFolderAccess::AdministratorsOnly;
    if (!created)
        log_.Write("Mappa létrehozása nem sikerült: " + path + Because(created));
    else if (existed)
        log_.Write("Mappa már létezett: " + path);
    else
        log_.Write("Mappa létrehozva" +
                   std::string(ownList && created.AccessListKept
                                   ? " (csak a rendszergazdák módosíthatják)"
                                   : "") +
                   ": " + path);
    // Nothing is refused for it: the files on such a drive are anyone's
    // whatever the setup does, and the drive was chosen for the install.
    if (created && ownList && !created.AccessListKept)
        log_.Write("Figyelem: a meghajtó nem tárol hozzáférési listát (FAT, exFAT), így a "
                   "mappát és a benne lévő programot bármely felhasználó módosíthatja: " +
                   path);
    return created;
}

install::InstallSystem::Result LoggingInstallSystem::CreateFolderIn(FolderHold& parent,
                                                                    const std::string& leaf) {
    // Logged as a folder made by its path: the log says where, not how.
    const std::string path = parent.Path() + "\\" + leaf;
    const bool existed = inner_.QueryIn(parent, leaf).Kind == PathKind::Folder;
    const Result created =
        LoggedCall(log_, "Mappa: " + path, [&] { return inner_.CreateFolderIn(parent, leaf); });
    if (!created)
        log_.Write("Mappa létrehozása nem sikerült: " + path + Because(created));
    else if (existed)
        log_.Write("Mappa már létezett: " + path);
    else
        log_.Write("Mappa létrehozva: " + path);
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
        log_.Write(removed ? "Ideiglenes mappa törölve: " + Folder()
                           : "Ideiglenes mappa nem törölhető (újraindításkor törlődik): " +
                                 Folder() + Because(removed));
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
    CopyResult result = LoggedCall(log_, "Program másolása: " + program,
                                   [&] { return inner_.CopyToAdminFolder(program); });
    if (!result.Copy) {
        log_.Write("A program nem másolható át: " + program + ": " + result.Error);
        return result;
    }
    log_.Write("Program átmásolva egy csak a rendszergazdák által módosítható mappába: " + program +
               " -> " + result.Copy->Program());
    result.Copy = std::make_unique<LoggedProgramCopy>(std::move(result.Copy), log_);
    return result;
}

install::InstallSystem::ProcessResult
LoggingInstallSystem::RunProcess(const std::string& program, const std::string& parameters,
                                 bool visible, bool wait, const std::string& workingFolder) {
    const std::string commandLine = QuoteIfNeeded(program) + " " + parameters;
    log_.Write("Program indítása (" + std::string(visible ? "látható" : "rejtett") +
               (wait ? ", megvárva" : "") + "): " + commandLine +
               (workingFolder.empty() ? std::string() : " (munkamappa: " + workingFolder + ")"));
    ProcessResult result = LoggedCall(log_, "Program: " + commandLine, [&] {
        return inner_.RunProcess(program, parameters, visible, wait, workingFolder);
    });
    if (!result)
        log_.Write("A program nem indult el: " + commandLine + ": " + result.Error);
    else if (wait)
        log_.Write("A program véget ért, kilépési kódja: " + std::to_string(result.ExitCode) +
                   " (" + commandLine + ")");
    return result;
}

install::InstallSystem::Result LoggingInstallSystem::GrantAccess(FolderHold& folder,
                                                                const std::string& name,
                                                                const install::AccessEntry& entry,
                                                                const std::string& path) {
    const std::string group = entry.Sid == install::kEveryoneSid
                                  ? std::string(install::kEveryoneGroupText)
                                  : entry.Sid;
    const Result granted = LoggedCall(log_, "Hozzáférés: " + path,
                                      [&] { return inner_.GrantAccess(folder, name, entry, path); });
    log_.Write(granted ? "Hozzáférés megadva a tartott mappán keresztül: " + group +
                             ", teljes hozzáférés, a benne később létrehozottak is öröklik: " + path
                       : "Hozzáférés nem adható meg: " + group + ": " + path + Because(granted));
    return granted;
}

install::InstallSystem::FolderAccess
LoggingInstallSystem::ReadFolderAccess(FolderHold& folder, const std::string& path) {
    FolderAccess access = LoggedCall(log_, "Hozzáférési lista: " + path,
                                     [&] { return inner_.ReadFolderAccess(folder, path); });
    if (!access)
        log_.Write("A hozzáférési lista nem olvasható: " + path + Because(access));
    else if (!access.Who.empty())
        log_.Write("A mappa hozzáférési listája mások számára is megengedi a módosítást (" +
                   access.Who + "): " + path);
    return access;
}

install::InstallSystem::Result LoggingInstallSystem::ProtectFolder(FolderHold& folder,
                                                                  const std::string& path) {
    const Result made = LoggedCall(log_, "Védett hozzáférési lista: " + path,
                                   [&] { return inner_.ProtectFolder(folder, path); });
    log_.Write(made ? "A mappa a rendszergazdák védett hozzáférési listáját kapta (csak a "
                      "rendszergazdák módosíthatják): " + path
                    : "A mappa nem kaphatja meg a rendszergazdák védett hozzáférési listáját: " +
                          path + Because(made));
    return made;
}

install::InstallSystem::Result LoggingInstallSystem::CreateProductKey() {
    const std::string key = kMachineRoot + std::string(kProductKeyPath);
    const Result created =
        LoggedCall(log_, "Registry kulcs: " + key, [&] { return inner_.CreateProductKey(); });
    log_.Write(created ? "Registry kulcs létrehozva: " + key
                       : "Registry kulcs nem hozható létre: " + key + Because(created));
    return created;
}

install::InstallSystem::Result LoggingInstallSystem::WriteProductSetting(const std::string& name,
                                                                         const std::string& value) {
    RegistryValue described{name, RegistryValueKind::String, value, 0};
    const std::string text = DescribeRegistryValue(kProductKeyPath, described);
    const Result written = LoggedCall(log_, "Registry érték: " + text,
                                      [&] { return inner_.WriteProductSetting(name, value); });
    log_.Write(written ? "Registry érték írva: " + text
                       : "Registry érték nem írható: " + text + Because(written));
    return written;
}

install::InstallSystem::Result
LoggingInstallSystem::WriteUninstallEntry(const std::vector<RegistryValue>& values) {
    const std::string key = kMachineRoot + std::string(kUninstallKeyPath);
    const Result written = LoggedCall(log_, "Eltávolítási bejegyzés: " + key,
                                      [&] { return inner_.WriteUninstallEntry(values); });
    if (!written) {
        log_.Write("Eltávolítási bejegyzés kulcsa nem nyitható meg és nem hozható létre: " + key +
                   Because(written));
        return written;
    }
    for (const RegistryValue& value : values)
        log_.Write("Registry érték írva: " + DescribeRegistryValue(kUninstallKeyPath, value));
    return written;
}

std::vector<install::InstallSystem::SavedLink>
LoggingInstallSystem::CreateShortcut(const std::string& folder, const std::string& baseName,
                                     const std::string& linkName, bool onDesktop) {
    const std::string target = install::JoinPath(folder, baseName + ".exe");
    std::vector<SavedLink> links = LoggedCall(log_, "Parancsikon: " + linkName, [&] {
        return inner_.CreateShortcut(folder, baseName, linkName, onDesktop);
    });
    // Only a link that was saved is said to be there; the Start-menu link first.
    std::vector<SavedLink> logged = links;
    std::stable_partition(logged.begin(), logged.end(),
                          [](const SavedLink& link) { return !link.OnDesktop; });
    for (const SavedLink& link : logged) {
        const std::string name =
            link.OnDesktop ? "Asztal\\" + baseName + ".lnk"
                           : "Start menü\\" + std::string(kProductName) + "\\" + linkName + ".lnk";
        if (link.Saved)
            log_.Write("Parancsikon: " + name + " -> " + target);
        else
            log_.Write("Parancsikon nem menthető: " + name +
                       (link.File.empty() ? std::string() : " (" + link.File + ")") +
                       Because(link.Saved));
    }
    return links;
}

install::InstallSystem::StartResult
LoggingInstallSystem::StartProgram(const std::string& program, const std::string& workingFolder) {
    const std::string commandLine = QuoteIfNeeded(program);
    log_.Write("Program indítása (nem várja meg): " + commandLine +
               " (munkamappa: " + workingFolder + ")");
    StartResult started = LoggedCall(log_, "Program: " + commandLine,
                                     [&] { return inner_.StartProgram(program, workingFolder); });
    if (started)
        log_.Write("A program elindult (" + started.Way + "): " + commandLine);
    else
        log_.Write("A program nem indult el: " + commandLine +
                   (started.Error.empty() ? std::string() : ": " + started.Error));
    return started;
}

install::InstallSystem::RestartResult LoggingInstallSystem::RequestRestart() {
    log_.Write("A Windows újraindításának kérése");
    RestartResult result = LoggedCall(log_, "Újraindítás", [&] { return inner_.RequestRestart(); });
    log_.Write(result ? std::string("A Windows elfogadta az újraindítást")
                      : "A Windows nem indul újra: " + result.Error);
    return result;
}

} // namespace zelvona::unattended
