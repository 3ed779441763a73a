#include "UiDriver.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace zelvona::e2e {

std::string Utf8(const std::wstring& wide) {
    if (wide.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

fs::path SetupProgramPath() {
    wchar_t self[MAX_PATH * 4] = {};
    GetModuleFileNameW(nullptr, self, static_cast<DWORD>(std::size(self)));
    // <build>/tests/e2e/<this>.exe -> <build>/setup/ZelvonaTelepito.exe
    return fs::path(self).parent_path().parent_path().parent_path() / L"setup" / L"ZelvonaTelepito.exe";
}

TempFolder::TempFolder(const std::wstring& name) {
    static unsigned counter = 0;
    path_ = fs::temp_directory_path() /
            (name + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter));
    fs::remove_all(path_);
    fs::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

const ControlInfo& WindowReport::operator[](const std::string& name) const {
    const auto it = controls.find(name);
    if (it == controls.end())
        throw std::runtime_error("no control named " + name + " in the report");
    return it->second;
}

std::string WindowReport::NameOf(HWND handle) const {
    for (const auto& [name, info] : controls)
        if (info.handle == handle)
            return name;
    return "?";
}

Placement PlacementOf(HWND control) {
    RECT rc{};
    GetWindowRect(control, &rc);
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&rc), 2);
    return {rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top};
}

namespace {

std::wstring QuoteArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    for (wchar_t ch : argument) {
        if (ch == L'"')
            quoted += L'\\';
        quoted += ch;
    }
    return quoted + L"\"";
}

struct FindContext {
    DWORD pid;
    const wchar_t* className; // null: any
    const std::wstring* caption; // null: any
    HWND exclude;
    HWND found;
    bool hiddenToo = false;
};

std::string ReadWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

BOOL CALLBACK FindTopLevel(HWND hwnd, LPARAM lParam) {
    auto* ctx = reinterpret_cast<FindContext*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != ctx->pid || hwnd == ctx->exclude || (!ctx->hiddenToo && !IsWindowVisible(hwnd)))
        return TRUE;
    wchar_t cls[64] = {};
    GetClassNameW(hwnd, cls, 64);
    // The application window only stands for the program in the taskbar.
    if (!ctx->className && lstrcmpW(cls, L"TApplication") == 0)
        return TRUE;
    if (ctx->className && lstrcmpW(cls, ctx->className) != 0)
        return TRUE;
    if (ctx->caption && WindowText(hwnd) != *ctx->caption)
        return TRUE;
    ctx->found = hwnd;
    return FALSE;
}

} // namespace

SetupProcess::SetupProcess(const std::vector<std::wstring>& arguments, const fs::path& workingFolder,
                           const fs::path& program) {
    static unsigned counter = 0;
    // The program takes a plain name and writes <temp>\<name>.txt.
    const std::wstring reportName =
        L"zelvona-ui-report-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
    reportPath_ = fs::temp_directory_path() / (reportName + L".txt");
    std::wstring commandLine = QuoteArgument(program.wstring());
    for (const auto& argument : arguments)
        commandLine += L" " + QuoteArgument(argument);

    // The report hook is switched on only through the child's environment.
    SetEnvironmentVariableW(L"ZELVONA_UI_TEST_REPORT", reportName.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    const BOOL ok = CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                   nullptr, workingFolder.wstring().c_str(), &startup, &info_);
    SetEnvironmentVariableW(L"ZELVONA_UI_TEST_REPORT", nullptr);
    if (!ok)
        throw std::runtime_error("cannot start " + Utf8(program.wstring()) + ": error " +
                                 std::to_string(GetLastError()));
}

SetupProcess::~SetupProcess() {
    if (info_.hProcess) {
        if (Running()) {
            TerminateProcess(info_.hProcess, 99);
            WaitForSingleObject(info_.hProcess, 10000);
        }
        CloseHandle(info_.hProcess);
        CloseHandle(info_.hThread);
    }
    std::error_code ec;
    fs::remove(reportPath_, ec);
}

bool SetupProcess::Running() const { return WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }

std::optional<DWORD> SetupProcess::WaitForExit(std::chrono::milliseconds timeout) {
    if (WaitForSingleObject(info_.hProcess, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
}

HWND SetupProcess::WaitForMainWindow(std::chrono::milliseconds timeout) {
    WaitFor(
        [&] {
            FindContext ctx{info_.dwProcessId, L"TfrmTelepitoMain", nullptr, nullptr, nullptr};
            EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&ctx));
            main_ = ctx.found;
            return main_ != nullptr || !Running();
        },
        timeout);
    if (main_)
        WaitForInputIdle(info_.hProcess, 5000);
    return main_;
}

HWND SetupProcess::WaitForDialog(const std::wstring& caption, std::chrono::milliseconds timeout) const {
    HWND found = nullptr;
    WaitFor(
        [&] {
            FindContext ctx{info_.dwProcessId, L"#32770", &caption, nullptr, nullptr};
            EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&ctx));
            found = ctx.found;
            return found != nullptr || !Running();
        },
        timeout);
    // Keys sent before the box has the focus would go to the window below.
    if (found)
        WaitFor(
            [&] {
                GUITHREADINFO thread{};
                thread.cbSize = sizeof thread;
                return GetGUIThreadInfo(GetWindowThreadProcessId(found, nullptr), &thread) &&
                       (thread.hwndFocus == found || IsChild(found, thread.hwndFocus));
            },
            5s);
    return found;
}

HWND SetupProcess::FindOtherWindow() const {
    FindContext ctx{info_.dwProcessId, nullptr, nullptr, main_, nullptr};
    EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&ctx));
    return ctx.found;
}

HWND SetupProcess::FindBox() const {
    FindContext ctx{info_.dwProcessId, L"#32770", nullptr, nullptr, nullptr, true};
    EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&ctx));
    return ctx.found;
}

bool SetupProcess::RoundTrip() const {
    const UINT message = RegisterWindowMessageW(L"ZelvonaWriteTestReport");
    // Twice: the program may still be on its way back to its message loop
    // when the first is posted, and post messages of its own after it; the
    // second is handled after those.
    for (int pass = 0; pass < 2; ++pass) {
        std::error_code ec;
        fs::remove(reportPath_, ec);
        if (fs::exists(reportPath_))
            throw std::runtime_error("an old report stays in the way");
        if (!PostMessageW(main_, message, 0, 0))
            return false;
        // Handled once the report is whole: its last line is the icon's.
        const bool handled = WaitFor(
            [&] {
                if (!IsWindow(main_))
                    return true;
                const std::string report = ReadWhole(reportPath_);
                return !report.empty() && report.back() == '\n' &&
                       report.rfind("\nicon\t") != std::string::npos;
            },
            15s);
        if (!handled || !IsWindow(main_))
            return false;
    }
    return true;
}

WindowReport SetupProcess::Report() const {
    const UINT message = RegisterWindowMessageW(L"ZelvonaWriteTestReport");
    std::error_code ec;
    fs::remove(reportPath_, ec);
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(main_, message, 0, 0, SMTO_ABORTIFHUNG, 10000, &result) || result != 1)
        throw std::runtime_error("the program wrote no report");

    WindowReport report;
    std::ifstream in(reportPath_, std::ios::binary);
    const auto unescape = [](const std::string& text) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\\' && i + 1 < text.size()) {
                const char next = text[++i];
                out += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
            } else {
                out += text[i];
            }
        }
        return out;
    };
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '\t');)
            fields.push_back(field);
        if (line.size() && line.back() == '\t')
            fields.emplace_back();
        if (fields.empty())
            continue;
        const std::string& kind = fields[0];
        if (kind == "dpi" && fields.size() > 1)
            report.dpi = std::stoi(fields[1]);
        else if (kind == "control" && fields.size() >= 8) {
            ControlInfo c;
            c.name = fields[1];
            c.handle = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::stoull(fields[2])));
            c.fontFace = fields[3];
            c.fontHeight = std::stol(fields[4]);
            c.fontWeight = std::stol(fields[5]);
            c.italic = fields[6] == "1";
            c.text = unescape(fields[7]);
            report.controls[c.name] = c;
        } else if (kind == "focus")
            report.focus = fields.size() > 1 ? fields[1] : "";
        else if (kind == "drive" && fields.size() > 1)
            report.drives.push_back(unescape(fields[1]));
        else if (kind == "selected")
            report.selectedDrive = fields.size() > 1 ? fields[1] : "";
        else if (kind == "icon" && fields.size() > 1)
            report.hasIcon = fields[1] == "1";
        else if (kind == "firebird" && fields.size() > 1)
            report.firebirdPresent = fields[1] == "1";
    }
    if (report.controls.empty())
        throw std::runtime_error("the report is empty");
    return report;
}

void SendKey(HWND target, WORD key, bool shift, bool alt) {
    HWND top = GetAncestor(target, GA_ROOT);
    SetForegroundWindow(top);
    WaitFor([&] { return GetForegroundWindow() == top; }, 2s);
    std::vector<INPUT> inputs;
    const auto push = [&](WORD vk, bool up) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = vk;
        in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
        in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(in);
    };
    if (shift)
        push(VK_SHIFT, false);
    if (alt)
        push(VK_MENU, false);
    push(key, false);
    push(key, true);
    if (alt)
        push(VK_MENU, true);
    if (shift)
        push(VK_SHIFT, true);
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void Click(HWND button) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 10000, &ignored);
}

void ClickAsync(HWND button) {
    PostMessageW(button, BM_CLICK, 0, 0);
}

void PressCloseBox(HWND window) {
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

std::wstring WindowText(HWND window) {
    wchar_t text[1024] = {};
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                             5000, &copied))
        GetWindowTextW(window, text, static_cast<int>(std::size(text)));
    return text;
}

namespace {
BOOL CALLBACK CollectChild(HWND hwnd, LPARAM lParam) {
    reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
    return TRUE;
}
} // namespace

std::vector<HWND> ChildWindows(HWND parent) {
    std::vector<HWND> children;
    EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&children));
    return children;
}

HWND ChildWithText(HWND parent, const std::wstring& text) {
    for (HWND child : ChildWindows(parent))
        if (WindowText(child) == text)
            return child;
    return nullptr;
}

std::wstring BoxText(HWND box) {
    std::wstring text;
    for (HWND child : ChildWindows(box))
        text += WindowText(child) + L"\n";
    return text;
}

std::vector<HWND> ChildrenTopToBottom(HWND parent) {
    std::vector<HWND> children;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

} // namespace zelvona::e2e
