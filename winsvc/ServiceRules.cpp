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
    line += L" /C ";
    line += command;
    return line;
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

} // namespace zelvona
