/*
 * Builds the setup wizard's window from the design table and answers its messages. Create makes
 * the frame, then the controls, and then has FormCreate set their first state, in that order
 * because each step uses what the one before made. Messages enter at WindowProc and go on to
 * HandleMessage; a click travels from WM_COMMAND through OnCommand to the handler named in the
 * table. The handlers switch pages or, on the install button, collect the choices, plan the run
 * and carry it out with this object as its display. Keys come in separately through
 * HandleKeyMessage.
 */
#include "TelepitoMain_win.h"

#include "ProductInfo.h"
#include "ResourceIds.h"
#include "SystemLibrary.h"
#include "TestReport_win.h"
#include "UsageAgreement.h"
#include "UserLaunch.h"
#include "WizardText.h"
#include "frontend/MessageDialog_win.h"
#include "frontend/StartupRules.h"
#include "install/InstallSequence.h"

#include <commctrl.h>
#include <richedit.h>
#include <shellapi.h>

#include <stdexcept>
#include <string>

namespace zelvona {

namespace {

constexpr wchar_t kWindowClass[] = L"TfrmTelepitoMain";
constexpr int kClientWidth = 652;
constexpr int kClientHeight = 366;
constexpr int kFirstControlId = 100;

std::string ResourceText(int id) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    HRSRC info =
        FindResourceW(instance, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (!info)
        return {};
    HGLOBAL data = LoadResource(instance, info);
    const void* bytes = data ? LockResource(data) : nullptr;
    // The size comes from the resource itself, since its bytes need not end in a zero; a missing
    // resource gives an empty text.
    return bytes ? std::string(static_cast<const char*>(bytes), SizeofResource(instance, info))
                 : std::string();
}

} // namespace

// WM_CLOSE may have destroyed the window already, and handle_ still holds its old value then,
// hence the IsWindow test. The members are destroyed after this body, so the fonts and pictures
// outlast the controls that use them.
TfrmTelepitoMain::~TfrmTelepitoMain() {
    if (handle_ && IsWindow(handle_))
        DestroyWindow(handle_);
}

void TfrmTelepitoMain::Create(const WizardStart& start) {
    start_ = start;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    RegisterControlClasses(instance);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kWindowClass;
    // The class stays registered, and the taskbar entry shows the icons, for
    // the process's whole life: so do the icons.
    static const UniqueIcon bigIcon(static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(IDI_MAINICON), IMAGE_ICON,
                   GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0)));
    static const UniqueIcon smallIcon(static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(IDI_MAINICON), IMAGE_ICON,
                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0)));
    wc.hIcon = bigIcon.Get();
    wc.hIconSm = smallIcon.Get();
    RegisterClassExW(&wc);

    dpi_ = GetDeviceCaps(WindowDC(nullptr).Get(), LOGPIXELSY);

    // A tool window with a close box only, of a fixed size, centred on the
    // screen, owned by the application window, whose taskbar entry it uses.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_TOOLWINDOW;
    // The client size is given for 96 dpi: at 144 dpi, 652 by 366 becomes 978 by 549.
    // AdjustWindowRectEx then adds the frame, which moves left and top below zero, so the size is
    // taken as a difference.
    RECT frame{0, 0, MulDiv(kClientWidth, dpi_, 96), MulDiv(kClientHeight, dpi_, 96)};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    // The last argument reaches WindowProc with WM_NCCREATE, which stores it and sets handle_, so
    // the messages sent during the rest of the creation already find the object.
    handle_ = CreateWindowExW(exStyle, kWindowClass, Utf8ToWide(kWindowTitle).c_str(), style, x, y,
                              width, height, Application.Handle(), nullptr, instance, this);
    if (!handle_)
        throw std::runtime_error(std::string(kWindowNotCreatedText));
    SendMessageW(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(wc.hIcon));
    SendMessageW(handle_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(wc.hIconSm));
    Application.SetIcon(wc.hIcon, wc.hIconSm);
    if (!TestReportPath().empty())
        testReportMessage_ = RegisterWindowMessageW(L"ZelvonaWriteTestReport");
    CreateControls();
    Application.SetMainWindow(handle_, this);
    FormCreate();
}

void TfrmTelepitoMain::CreateControls() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    fonts_.SetDpi(dpi_);
    SendMessageW(handle_, WM_SETFONT,
                 reinterpret_cast<WPARAM>(fonts_.Get(kWindowFontPx, false, false)), FALSE);

    // Rich Edit 4.1 where the system has it, else 2.0 (older systems).
    richEdit_ = LoadSystemLibrary(L"Msftedit.dll");
    const wchar_t* richEditClass = MSFTEDIT_CLASS;
    if (!richEdit_) {
        richEdit_ = LoadSystemLibrary(L"Riched20.dll");
        richEditClass = RICHEDIT_CLASSW;
    }

    const std::wstring copyright = Utf8ToWide(kCopyrightNotice);
    int id = kFirstControlId;
    for (const DesignedControl& entry : Design()) {
        const ControlDesign& d = entry.design;
        ControlSite site;
        site.parent = ParentOf(d.page);
        site.id = id++;
        site.dpi = dpi_;
        site.font = d.fontPx ? fonts_.Get(d.fontPx, d.flags & Bold, d.flags & Italic) : nullptr;
        site.text = std::string_view(d.name) == "lblCopyright" ? copyright.c_str() : d.text;
        site.richEditClass = richEditClass;
        if (entry.pictureId) {
            pictures_.emplace_back(
                static_cast<HBITMAP>(LoadImageW(instance, MAKEINTRESOURCEW(entry.pictureId),
                                                IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
            site.picture = pictures_.back().Get();
        }
        site.drives = &DriveComboBox;
        const HWND hwnd = CreateDesignedControl(d, site);
        if (entry.field)
            this->*entry.field = hwnd;
        // The progress bar has tab order 4 but also NoTabStop, so it is registered with -1 and Tab
        // passes it by.
        const bool tabStop = d.tabOrder >= 0 && !(d.flags & NoTabStop);
        const std::wstring caption = d.text ? d.text : L"";
        // The key is taken from the design text, so "&Tovább »" gives T. wchar_t has 16 bits on
        // Windows, and copying unit by unit into char16_t loses nothing.
        keys_.Add(hwnd, d.page, tabStop ? d.tabOrder : -1,
                  AccessKeyOf(std::u16string(caption.begin(), caption.end())));
        controls_.push_back(
            {d.name, hwnd, tabStop, d.kind == TKind::RichEdit, site.font, entry.onClick});
    }

    // Later controls of the design are drawn over earlier ones.
    for (const BuiltControl& c : controls_)
        SetWindowPos(c.handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    if (redLicenc) {
        std::string text = ExpandUsageAgreement(ResourceText(IDR_USAGE_AGREEMENT));
        std::wstring wide;
        // The edit control gets CR LF line ends: "a\nb" becomes "a\r\nb". A text that already had
        // both would get a second CR.
        for (const wchar_t ch : Utf8ToWide(text)) {
            if (ch == L'\n')
                wide += L'\r';
            wide += ch;
        }
        SetWindowTextW(redLicenc, wide.c_str());
    }
}

HWND TfrmTelepitoMain::ParentOf(TPage page) const {
    for (const DesignedPage& p : Pages())
        if (p.page == page)
            return this->*p.panel;
    return handle_;
}

HWND TfrmTelepitoMain::Control(std::string_view name) const {
    for (const auto& c : controls_)
        if (name == c.name)
            return c.handle;
    return nullptr;
}

void TfrmTelepitoMain::FormCreate() {
    ShowPage(0);
    try {
        SetWindowTextW(lblOSVer, Utf8ToWide(start_.Machine.OsLabel).c_str());

        // The design starts this box ticked, so only a present Firebird changes it. The click
        // handler then runs with the box clear and asks no question.
        SetChecked(chbAdatbaziskezeloTelepitese, !FFirebirdPresent());

        if (!start_.PresetDrive)
            return;
        // Without a drive C the first drive stands, so the page never shows an
        // empty selector.
        if (!DriveComboBox.SelectDrive(L'C'))
            SendMessageW(DriveComboBox.Handle(), CB_SETCURSEL, 0, 0);
    } catch (const std::exception& e) {
        Application.ShowException(e.what());
    }
}

// BM_SETCHECK sends no click notification, so the handler is called through OnCommand as for a
// user's click. Returning early when nothing changes ends the recursion with
// chbAdatbaziskezeloTelepiteseClick.
void TfrmTelepitoMain::SetChecked(HWND checkBox, bool checked) {
    if (Checked(checkBox) == checked)
        return;
    SendMessageW(checkBox, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    OnCommand(checkBox, BN_CLICKED);
}

bool TfrmTelepitoMain::Checked(HWND checkBox) {
    return SendMessageW(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// The index must be below the number of pages. The panels cover the same area of the window, so
// all the others are hidden. A focus inside a hidden panel goes to the window, from where the next
// Tab starts at the first tab stop that can take it.
void TfrmTelepitoMain::ShowPage(std::size_t index) {
    const auto pages = Pages();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i == index)
            continue;
        const HWND panel = this->*pages[i].panel;
        // The focus would stay on a control of the hidden page.
        if (GetFocus() && IsChild(panel, GetFocus()))
            SetFocus(handle_);
        ShowWindow(panel, SW_HIDE);
    }
    ShowWindow(this->*pages[index].panel, SW_SHOW);
    shownPage_ = index;
}

// Finds the page by the install button's place in it, not by a number, so reordering Pages() needs
// no change here.
void TfrmTelepitoMain::ShowProgressPage() {
    const auto pages = Pages();
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (IsChild(this->*pages[i].panel, btnTelepit))
            ShowPage(i);
}

void TfrmTelepitoMain::btnTovabbClick() {
    if (shownPage_ + 1 < Pages().size())
        ShowPage(shownPage_ + 1);
}

void TfrmTelepitoMain::btnVisszaClick() {
    if (shownPage_ > 0)
        ShowPage(shownPage_ - 1);
}

void TfrmTelepitoMain::btnMegsem1Click() {
    // Posted, not sent, so the click handler has returned before the window is destroyed.
    PostMessageW(handle_, WM_CLOSE, 0, 0);
}

void TfrmTelepitoMain::btnSegitsegClick() {
    // The browser, or whatever handler of http the user registered, must not
    // get the setup's administrator rights: opened as the signed-in user, or
    // not at all. The outcome is not examined.
    OpenAsSignedInUser(Utf8ToWide(kHelpPageUrl));
}

// Ticking the box with Firebird present asks first. On No, SetChecked clears the box and comes
// back here through OnCommand; the box is clear now, so there is no second question, and
// CheckOnClick runs in both calls with the same result. On Yes the state is unchanged and
// SetChecked does nothing.
void TfrmTelepitoMain::chbAdatbaziskezeloTelepiteseClick() {
    if (Checked(chbAdatbaziskezeloTelepitese) && FFirebirdPresent()) {
        const TModalResult answer = MessageDlg(handle_, Utf8ToWide(kFirebirdPresentQuestion),
                                               TMsgDlgType::Confirmation, TMsgDlgButtons::YesNo);
        SetChecked(chbAdatbaziskezeloTelepitese, answer == TModalResult::Yes);
    }
    CheckOnClick();
}

void TfrmTelepitoMain::CheckOnClick() {
    // With both boxes clear there is nothing to install, so the button does not lead on.
    EnableWindow(btnTovabb, Checked(chbAdatbaziskezeloTelepitese) || Checked(chbProgramTelepitese));
}

void TfrmTelepitoMain::btnTelepitClick() {
    // The run disables this button before it processes any message, so a
    // second press cannot get here while it works.
    if (Application.InstallRunning())
        return;
    install::InstallChoices choices;
    choices.InstallProgram = Checked(chbProgramTelepitese);
    choices.InstallDatabaseServer = Checked(chbAdatbaziskezeloTelepitese);
    choices.Drive = static_cast<char>(DriveComboBox.Drive());
    choices.FirstArgument = start_.FirstArgument;

    // The lines below dereference this pointer, so a window created without a system has to stop
    // here.
    if (!start_.System)
        throw std::logic_error("Install pressed on a window without a machine to install on");
    // Planned before the run, as the run without the wizard is: the plan is
    // all the run goes by.
    install::InstallSequence run(
        *this, *start_.System,
        install::Plan(choices, install::ReadMachine(*start_.System, choices, start_.Facts)));
    // Close requests from the frame and the session's end are refused until
    // the run is over.
    const InstallRunScope running(handle_);
    // Raised errors leave through here to the standard error box; the page
    // stays in its progress state with its buttons disabled.
    run.Run();
}

void TfrmTelepitoMain::OnCommand(HWND control, int code) {
    if (code != BN_CLICKED)
        return;
    // Controls are found by handle, not by id; a click on one without a handler has no effect.
    for (const BuiltControl& c : controls_)
        if (c.handle == control && c.onClick) {
            const Handler handler = c.onClick;
            Guarded([&] { (this->*handler)(); });
            return;
        }
}

bool TfrmTelepitoMain::HandleKeyMessage(const MSG& msg) {
    return keys_.HandleKeyMessage(msg, DriveComboBox.Handle());
}

LRESULT CALLBACK TfrmTelepitoMain::WindowProc(HWND hwnd, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
    auto* self = reinterpret_cast<TfrmTelepitoMain*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
        self = static_cast<TfrmTelepitoMain*>(
            reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->handle_ = hwnd;
    }
    // Windows sends some messages, such as WM_GETMINMAXINFO, before WM_NCCREATE, when no object is
    // stored yet.
    if (!self)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    return self->HandleMessage(message, wParam, lParam);
}

LRESULT TfrmTelepitoMain::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Without the first test, a message number of 0, meaning none registered, would match WM_NULL.
    if (testReportMessage_ && message == testReportMessage_) {
        WriteTestReport();
        return 1;
    }
    switch (message) {
    case WM_COMMAND:
        if (lParam)
            OnCommand(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
        return 0;
    case WM_MEASUREITEM:
        DriveComboBox.MeasureItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_DRAWITEM:
        DriveComboBox.DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        SetBkMode(dc, TRANSPARENT);
        // This brush belongs to the system and must not be deleted, so nothing has to be kept for
        // it.
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(handle_, focus))
                lastFocus_ = focus;
            return 0;
        }
        // The first activation focuses the first control in the tab order
        // that can take it; later ones give the focus back where it was.
        if (!activatedOnce_) {
            activatedOnce_ = true;
            keys_.SelectNextControl(true);
        } else if (lastFocus_ && IsWindow(lastFocus_) && IsWindowVisible(lastFocus_) &&
                   IsWindowEnabled(lastFocus_)) {
            SetFocus(lastFocus_);
        } else {
            // The remembered control may have been hidden or disabled meanwhile, as RunStarted
            // does with the agreement page's buttons; the window then takes the focus itself.
            SetFocus(handle_);
        }
        return 0;
    case WM_SETCURSOR:
        if (waitCursor_) {
            // Setting the cursor here and returning TRUE keeps the controls from putting back
            // their own when the mouse moves.
            SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            return TRUE;
        }
        return DefWindowProcW(handle_, message, wParam, lParam);
    case WM_CLOSE:
        // During a run only a close announced by CloseWindow goes through, as that sets
        // closingByProgram_ first; other requests are dropped.
        if (Application.InstallRunning() && !closingByProgram_)
            return 0;
        DestroyWindow(handle_);
        return 0;
    case WM_QUERYENDSESSION:
        // Log-off or shutdown would cut the run short, leaving a half-made install.
        if (Application.InstallRunning())
            return FALSE;
        return DefWindowProcW(handle_, message, wParam, lParam);
    case WM_DESTROY:
        // Ends the message loop; otherwise the process would go on without its window.
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(handle_, message, wParam, lParam);
    }
}

void TfrmTelepitoMain::WriteTestReport() const {
    ReportedWindow report{handle_, dpi_, {}, &DriveComboBox, FFirebirdPresent()};
    for (const BuiltControl& c : controls_)
        report.controls.push_back({c.name, c.handle, c.tabStop, c.font, c.richText});
    // The qualifier is needed: the member of the same name hides the free function here.
    zelvona::WriteTestReport(report);
}

} // namespace zelvona
