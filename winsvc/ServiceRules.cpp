#include "ServiceRules.h"

#include "TextRules.h"

namespace zelvona {

namespace {

// folder + "\" + name, without doubling the backslash of a drive root.
std::wstring JoinPath(std::wstring_view folder, std::wstring_view name) {
    std::wstring path = WithTrailingBackslash(folder);
    path += name;
    return path;
}

} // namespace

std::wstring ProcessCommandLine(std::wstring_view program, std::wstring_view parameters) {
    std::wstring line = QuoteIfNeeded(program);
    line += L' ';
    line += parameters;
    return line;
}

std::wstring HiddenCommandLine(std::wstring_view commandProcessor, std::wstring_view command) {
    std::wstring line = QuoteIfNeeded(commandProcessor);
    line += L" /D /C ";
    line += command;
    return line;
}

std::wstring AdministratorsFolderSddl(FolderUsers users) {
    // OICI: this folder, its subfolders and files. FRFX: read and run, no write.
    return std::wstring(L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)") +
           (users == FolderUsers::ReadAndRun ? L"(A;OICI;FRFX;;;BU)" : L"");
}

bool IsTrustedFolderOwner(std::string_view ownerSid, const OwnerJudge& token) {
    constexpr std::string_view kAdministrators = "S-1-5-32-544";
    constexpr std::string_view kTrusted[] = {
        kAdministrators,
        "S-1-5-18", // NT AUTHORITY\SYSTEM
        // NT SERVICE\TrustedInstaller, which owns what Windows itself installs
        "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",
    };
    if (ownerSid.empty())
        return false;
    for (std::string_view trusted : kTrusted)
        if (ownerSid == trusted)
            return true;
    if (ownerSid == token.DefaultOwner)
        return true;
    // Windows makes the default owner the user or Administrators. Where it is
    // some other group (Wine's token gives its primary group), the objects
    // the token makes belong to its user, and that is all its user means.
    return ownerSid == token.User && !token.DefaultOwner.empty() &&
           token.DefaultOwner != kAdministrators;
}

std::wstring WithTrailingBackslash(std::wstring_view folder) {
    std::wstring result(folder);
    if (!result.empty() && result.back() != L'\\')
        result += L'\\';
    return result;
}

std::wstring WithoutTrailingBackslash(std::wstring_view folder) {
    std::wstring result(folder);
    // "C:\" is how the shell names a drive root; only longer paths lose it.
    if (result.size() > 3 && result.back() == L'\\')
        result.pop_back();
    return result;
}

std::wstring FolderOfModulePath(std::wstring_view modulePath) {
    const size_t slash = modulePath.rfind(L'\\');
    if (slash == std::wstring_view::npos)
        return {};
    return std::wstring(modulePath.substr(0, slash + 1));
}

ShortcutPlan PlanShortcut(std::wstring_view folder, std::wstring_view programBaseName,
                          std::wstring_view linkName, bool onDesktop,
                          std::wstring_view desktopFolder, std::wstring_view programsFolder) {
    ShortcutPlan plan;
    plan.target = JoinPath(folder, std::wstring(programBaseName) + L".exe");
    plan.workingFolder = std::wstring(folder);
    plan.description = std::wstring(linkName);
    // The desktop copy is named after the program, the Start-menu link after the link name.
    if (onDesktop && !desktopFolder.empty())
        plan.linkFiles.push_back(JoinPath(desktopFolder, std::wstring(programBaseName) + L".lnk"));
    if (!programsFolder.empty()) {
        plan.startMenuFolder = JoinPath(programsFolder, kStartMenuFolderName);
        plan.linkFiles.push_back(JoinPath(plan.startMenuFolder, std::wstring(linkName) + L".lnk"));
    }
    return plan;
}

RightsBesideShell RightsBeside(const LaunchTokenFacts& facts) {
    using Elevation = LaunchTokenFacts::Elevation;
    if (facts.Own == Elevation::Full)
        return RightsBesideShell::Elevated;
    if (facts.ShellFound) {
        if (!facts.ShellIsSameUser)
            return RightsBesideShell::AnotherUser;
        if (facts.OwnIntegrity != 0 && facts.ShellIntegrity != 0 &&
            facts.OwnIntegrity > facts.ShellIntegrity)
            return RightsBesideShell::Elevated;
        return RightsBesideShell::Same;
    }
    if (facts.Own == Elevation::Limited || !facts.OwnIsAdministrator)
        return RightsBesideShell::Same;
    return RightsBesideShell::NoShell;
}

} // namespace zelvona
