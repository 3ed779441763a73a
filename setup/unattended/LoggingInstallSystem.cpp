#include "LoggingInstallSystem.h"

#include "ServiceRules.h" // QuoteIfNeeded
#include "install/InstallRules.h"
#include "install/InstallText.h"

#include <exception>

namespace zelvona::unattended {

using install::RegistryValue;
using install::RegistryValueKind;

namespace {

// The program's keys lie in the 32-bit view, in every build.
const std::string kMachineRoot = "HKLM (32 bites nézet)\\";

std::string Trimmed(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    return std::string(text);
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

bool LoggingInstallSystem::CreateFolderTree(const std::string& path) {
    const bool existed = inner_.FolderExists(path);
    const bool created =
        LoggedCall(log_, "Mappa: " + path, [&] { return inner_.CreateFolderTree(path); });
    if (!created)
        log_.Write("Mappa létrehozása nem sikerült: " + path);
    else
        log_.Write((existed ? "Mappa már létezett: " : "Mappa létrehozva: ") + path);
    return created;
}

install::InstallSystem::ProcessResult
LoggingInstallSystem::RunProcess(const std::string& program, const std::string& parameters,
                                 bool visible, bool wait) {
    const std::string commandLine = QuoteIfNeeded(program) + " " + parameters;
    log_.Write("Program indítása (" + std::string(visible ? "látható" : "rejtett") +
               (wait ? ", megvárva" : "") + "): " + commandLine);
    ProcessResult result = LoggedCall(log_, "Program: " + commandLine, [&] {
        return inner_.RunProcess(program, parameters, visible, wait);
    });
    if (!result.Started)
        log_.Write("A program nem indult el: " + commandLine + ": " + result.Error);
    else if (wait)
        log_.Write("A program véget ért, kilépési kódja: " + std::to_string(result.ExitCode) +
                   " (" + commandLine + ")");
    return result;
}

std::string LoggingInstallSystem::RunHiddenCommand(const std::string& command,
                                                   const std::string& workingFolder) {
    const std::string commandLine = "cmd.exe /C " + command;
    log_.Write("Rejtett parancs: " + commandLine);
    std::string output = LoggedCall(log_, "Rejtett parancs: " + commandLine, [&] {
        return inner_.RunHiddenCommand(command, workingFolder);
    });
    log_.Write("Rejtett parancs kimenete: " + Trimmed(output));
    return output;
}

bool LoggingInstallSystem::CreateProductKey() {
    const std::string key = kMachineRoot + std::string(install::kProductKeyPath);
    const bool created =
        LoggedCall(log_, "Registry kulcs: " + key, [&] { return inner_.CreateProductKey(); });
    log_.Write((created ? "Registry kulcs létrehozva: " : "Registry kulcs nem hozható létre: ") +
               key);
    return created;
}

bool LoggingInstallSystem::WriteProductSetting(const std::string& name, const std::string& value) {
    RegistryValue described{name, RegistryValueKind::String, value, 0};
    const std::string text = DescribeRegistryValue(install::kProductKeyPath, described);
    const bool written = LoggedCall(log_, "Registry érték: " + text,
                                    [&] { return inner_.WriteProductSetting(name, value); });
    log_.Write((written ? "Registry érték írva: " : "Registry érték nem írható: ") + text);
    return written;
}

bool LoggingInstallSystem::WriteUninstallEntry(const std::vector<RegistryValue>& values) {
    const std::string key = kMachineRoot + std::string(install::kUninstallKeyPath);
    const bool written = LoggedCall(log_, "Eltávolítási bejegyzés: " + key,
                                    [&] { return inner_.WriteUninstallEntry(values); });
    if (!written) {
        log_.Write("Eltávolítási bejegyzés kulcsa nem nyitható meg és nem hozható létre: " + key);
        return false;
    }
    for (const RegistryValue& value : values)
        log_.Write("Registry érték írva: " +
                   DescribeRegistryValue(install::kUninstallKeyPath, value));
    return true;
}

void LoggingInstallSystem::CreateShortcut(const std::string& folder, const std::string& baseName,
                                          const std::string& linkName, bool onDesktop) {
    const std::string target = install::JoinPath(folder, baseName + ".exe");
    LoggedCall(log_, "Parancsikon: " + linkName, [&] {
        inner_.CreateShortcut(folder, baseName, linkName, onDesktop);
        return 0;
    });
    log_.Write("Parancsikon: Start menü\\" + std::string(install::kProductName) + "\\" + linkName +
               ".lnk -> " + target);
    if (onDesktop)
        log_.Write("Parancsikon: Asztal\\" + baseName + ".lnk -> " + target);
}

void LoggingInstallSystem::StartProgram(const std::string& commandLine) {
    log_.Write("Program indítása (nem várja meg): " + commandLine);
    LoggedCall(log_, "Program: " + commandLine, [&] {
        inner_.StartProgram(commandLine);
        return 0;
    });
}

install::InstallSystem::RestartResult LoggingInstallSystem::RequestRestart() {
    log_.Write("A Windows újraindításának kérése");
    RestartResult result = LoggedCall(log_, "Újraindítás", [&] { return inner_.RequestRestart(); });
    restartAccepted_ = result.Accepted;
    log_.Write(result.Accepted ? std::string("A Windows elfogadta az újraindítást")
                               : "A Windows nem indul újra: " + result.Error);
    return result;
}

} // namespace zelvona::unattended
