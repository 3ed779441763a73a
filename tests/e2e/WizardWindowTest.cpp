// The setup program's window, driven from outside: its design at 96 DPI, the
// page handlers, the database-server question, the keyboard rules and the
// build mode.
#include "UiDriver.h"

#include "Archive.h"
#include "Cp1250.h"
#include "ProductFiles.h"
#include "ProductInfo.h"
#include "WinError.h" // Utf8ToWide
#include "frontend/StartupRules.h"
#include "wizard/WizardText.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <tuple>

using namespace zelvona;
using namespace zelvona::e2e;

namespace zelvona::e2e {
// For the failure messages.
std::ostream& operator<<(std::ostream& out, const Placement& p) {
    // GoogleTest finds this operator through the namespace of Placement, so it has to stay in
    // zelvona::e2e. Placement{10, 290, 100, 30} prints as "10, 290, 100 x 30".
    return out << p.left << ", " << p.top << ", " << p.width << " x " << p.height;
}
} // namespace zelvona::e2e

namespace {

// Each parent's controls from the bottom of the stacking order to the top:
// later ones are drawn over earlier ones.
const std::pair<const char*, std::vector<std::string>> kStacking[] = {
    {"frmTelepitoMain",
     {"bvlBottom", "lblCopyright", "imgLogo", "lblOSVer", "bvlVertical", "pnlLicenc", "pnlMain"}},
    {"pnlMain",
     {"lblUdvozles", "lblDescription", "lblDrive", "DriveComboBox", "chbProgramTelepitese",
      "chbAdatbaziskezeloTelepitese", "lblHelp", "btnSegitseg", "btnTovabb", "btnMegsem1"}},
    {"pnlLicenc",
     {"lblInfo", "lblTelepitesFolyamatban", "btnTelepit", "btnMegsem2", "btnVissza", "redLicenc",
      "ProgressBar"}},
};

// Labels that take the size of their text: the design's sizes are those of
// its texts, checked loosely (the font may be a stand-in).
const std::set<std::string> kAutoSize = {"lblCopyright", "lblUdvozles", "lblDescription",
                                         "lblDrive", "lblTelepitesFolyamatban"};

// Controls that show no text of their own.
const std::set<std::string> kNoText = {"bvlBottom", "imgLogo", "bvlVertical",
                                       "pnlLicenc", "pnlMain", "ProgressBar"};

const std::wstring kQuestion = Utf8ToWide(kFirebirdPresentQuestion);

// BM_GETCHECK carries no pointers, so it works across the process boundary. SendMessageW returns
// only when the program's window has answered, so the state is current.
bool Checked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }
LONG_PTR Style(HWND hwnd) { return GetWindowLongPtrW(hwnd, GWL_STYLE); }

// A fake Firebird 2.1 server where the 32-bit program looks for it, removed at scope end.
class FakeFirebird {
public:
    // Has to run before the setup program starts, because the tests read firebirdPresent from the
    // report taken at start.
    FakeFirebird() {
        wchar_t folder[MAX_PATH] = {};
        // The 32-bit Program Files folder: what the shipped program (and the twin) asks for.
        SHGetFolderPathW(nullptr, sizeof(void*) == 8 ? CSIDL_PROGRAM_FILESX86 : CSIDL_PROGRAM_FILES, nullptr, 0,
                         folder);
        root_ = fs::path(folder) / L"Firebird";
        fs::create_directories(root_ / L"Firebird_2_1" / L"bin");
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // before the constructor returns.
        std::ofstream(root_ / L"Firebird_2_1" / L"bin" / L"fbserver.exe") << "MZ";
    }
    ~FakeFirebird() {
        // The error_code overload keeps a failed removal from throwing out of a destructor. The
        // whole Firebird folder goes, not just Firebird_2_1, so the prefix must have none of its
        // own.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

private:
    fs::path root_;
};

// One running setup program per test, or several in turn. process_, main_ and report_ belong
// together and are all replaced by Start. report_ is a snapshot from start-up: its handles serve
// for live queries with Win32 calls, but its texts, focus and selected drive grow old as soon as
// the test acts, so later states need a new process_->Report().
class WizardWindow : public testing::Test {
protected:
    // Returns void because ASSERT_NE needs that. Everything the program should find at start
    // (files, registry values) has to be in place before the call.
    void Start(const std::vector<std::wstring>& arguments = {}) {
        // The new process is made before the assignment destroys the old one. A test that must not
        // have two at once calls process_.reset() first or waits for the old one to exit.
        process_ = std::make_unique<SetupProcess>(arguments, work_.path());
        main_ = process_->WaitForMainWindow();
        ASSERT_NE(main_, nullptr) << "the wizard window did not appear";
        report_ = process_->Report();
    }
    // The handle comes from the last Start, so it is of no use once that process has ended.
    HWND Control(const std::string& name) const { return report_[name].handle; }
    // Both pages are tested, so a state with both or neither showing counts as no page at all.
    // IsWindowVisible also looks at the parents: a hidden main window makes both of these
    // functions false.
    bool OnFirstPage() const { return IsWindowVisible(Control("pnlMain")) && !IsWindowVisible(Control("pnlLicenc")); }
    bool OnAgreementPage() const {
        return IsWindowVisible(Control("pnlLicenc")) && !IsWindowVisible(Control("pnlMain"));
    }
    Placement At(const std::string& name) const { return PlacementOf(Control(name)); }
    // An auto-size label: its place exactly, its size near that of the design text.
    void ExpectAbout(const std::string& name, const Placement& design) const {
        // The width may differ by a quarter, in whole pixels: for lblCopyright 145 / 4 is 36, so
        // 109 to 181 pass. The height of 13 passes from 10 to 16.
        const Placement p = At(name);
        EXPECT_EQ(p.left, design.left) << name;
        EXPECT_EQ(p.top, design.top) << name;
        EXPECT_NEAR(p.height, design.height, 3) << name;
        EXPECT_NEAR(p.width, design.width, design.width / 4) << name;
    }
    // Asks the program anew on each call, so it can be polled, unlike report_.focus, which holds
    // the focus at start-up.
    std::string Focus() const { return process_->Report().focus; }
    // Keys travel through the input queue: wait until the program has acted on them.
    bool FocusBecomes(const std::string& name) const {
        // Gives false after five seconds instead of failing, so the caller can say in its message
        // where the focus was.
        return WaitFor([&] { return Focus() == name; }, 5s);
    }
    // The keys sent before are handled once a Tab sent after them has moved
    // the focus: keys are handled in the order they were sent.
    void KeysHandled() const {
        // The keys sent before must not move the focus themselves, since the wait ends at the
        // first change, whichever key caused it. The focus is left one control further on, which
        // the caller has to allow for.
        const std::string before = Focus();
        SendKey(main_, VK_TAB);
        ASSERT_TRUE(WaitFor([&] { return Focus() != before; }, 5s)) << "the keys were not handled";
    }

    // Declared before process_ and so destroyed after it: the program is gone before its working
    // folder is removed.
    TempFolder work_{L"zelvona-wizard"};
    std::unique_ptr<SetupProcess> process_;
    HWND main_ = nullptr;
    WindowReport report_;
};

} // namespace

// Start-up state only: nothing is clicked, so the snapshot in report_ stays valid to the end and
// can be mixed with live Win32 queries.
TEST_F(WizardWindow, ShowsTheDesignAt96Dpi) {
    Start();
    ASSERT_EQ(report_.dpi, 96) << "the design's pixels hold at 96 DPI only";
    // With a server present the database box would start unchecked, and the check further down
    // that both boxes are ticked could not hold.
    ASSERT_FALSE(report_.firebirdPresent) << "a Firebird 2.1 server lies in this prefix's Program Files";

    // The client area is the design's figure. The outer size also holds the caption and borders,
    // which depend on the system's settings.
    RECT client{};
    GetClientRect(main_, &client);
    EXPECT_EQ(client.right, 652);
    EXPECT_EQ(client.bottom, 366);
    EXPECT_EQ(WindowText(main_), L"ZELVONA - Biztosításközvetítői Nyilvántartó Rendszer - TELEPÍTŐ");
    const LONG_PTR style = Style(main_), exStyle = GetWindowLongPtrW(main_, GWL_EXSTYLE);
    EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(exStyle & WS_EX_LAYERED);
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME. Only the comparison with the full mask
    // proves a caption; a plain border alone would already make the result nonzero.
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    RECT frame{};
    GetWindowRect(main_, &frame);
    // One pixel of play for the halving of odd sums: a window 659 wide on a 1024 screen runs from
    // 182 to 841, and 1023 / 2 gives 511 where the screen's middle is 512.
    EXPECT_NEAR((frame.left + frame.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
    EXPECT_NEAR((frame.top + frame.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
    EXPECT_TRUE(report_.hasIcon);
    // The taskbar entry is the application window's: it owns the tool window.
    const HWND application = GetWindow(main_, GW_OWNER);
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(WindowText(application), L"Zelvona telepítő");
    EXPECT_TRUE(IsWindowVisible(application));
    // Visible, without an owner and without the tool window style: these together give a window
    // its taskbar button.
    EXPECT_EQ(GetWindow(application, GW_OWNER), nullptr);
    EXPECT_FALSE(GetWindowLongPtrW(application, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    // This style would force a button for the wizard as well, and the program would have two
    // taskbar entries.
    EXPECT_FALSE(exStyle & WS_EX_APPWINDOW);

    // Every control of the design, on its parent, in its stacking order.
    size_t designed = 0;
    for (const auto& [parent, bottomToTop] : kStacking) {
        // The main window is the root of the table and is reached through main_; the other two
        // parents are controls and come from the report.
        const HWND parentHandle =
            std::string(parent) == "frmTelepitoMain" ? main_ : Control(parent);
        for (const std::string& name : bottomToTop)
            EXPECT_EQ(GetParent(Control(name)), parentHandle) << name;
        std::vector<std::string> shown;
        // The children come topmost first while the table runs from the bottom up, so the table is
        // compared reversed: the list for pnlLicenc has to begin with ProgressBar and end with
        // lblInfo. Comparing whole lists also catches a child too many or too few.
        for (HWND child : ChildrenTopToBottom(parentHandle))
            shown.push_back(report_.NameOf(child));
        EXPECT_EQ(shown, std::vector<std::string>(bottomToTop.rbegin(), bottomToTop.rend())) << parent;
        designed += bottomToTop.size();
    }
    // The table holds 7 + 10 + 7 = 24 controls. A control the program reports but the table lacks
    // fails here, even if its parent is not one of the three.
    EXPECT_EQ(report_.controls.size(), designed);

    // The logo at the top left with the vertical bevel over its two rightmost
    // columns; the two pages in one place right of it; below them the bottom
    // bevel and the status strip.
    EXPECT_EQ(At("imgLogo"), (Placement{0, 0, 250, 335}));
    EXPECT_EQ(At("bvlVertical"), (Placement{248, 0, 2, 336}));
    for (const char* page : {"pnlMain", "pnlLicenc"})
        EXPECT_EQ(At(page), (Placement{250, 0, 400, 335})) << page;
    EXPECT_EQ(At("bvlBottom"), (Placement{5, 336, 640, 5}));
    EXPECT_EQ(At("lblOSVer"), (Placement{10, 344, 350, 13}));
    ExpectAbout("lblCopyright", {495, 344, 145, 13});
    // Each page's buttons in one row 290 down, 100 x 30 at 10, 150 and 290:
    // Install in Next's place, Back in Help's.
    for (const auto& row : {std::array{"btnSegitseg", "btnTovabb", "btnMegsem1"},
                            std::array{"btnVissza", "btnTelepit", "btnMegsem2"}})
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(At(row[i]), (Placement{10 + 140 * i, 290, 100, 30})) << row[i];
    // The first page: one column 20 from its left edge.
    ExpectAbout("lblUdvozles", {20, 20, 204, 23});
    ExpectAbout("lblDescription", {20, 45, 261, 14});
    ExpectAbout("lblDrive", {20, 85, 189, 14});
    EXPECT_EQ(At("DriveComboBox"), (Placement{20, 110, 190, 22}));
    EXPECT_EQ(At("chbProgramTelepitese"), (Placement{20, 150, 300, 17}));
    EXPECT_EQ(At("chbAdatbaziskezeloTelepitese"), (Placement{20, 180, 300, 17}));
    EXPECT_EQ(At("lblHelp"), (Placement{20, 220, 350, 56}));
    // The agreement page: the headline lies on the status line, the progress
    // bar on the agreement box.
    EXPECT_EQ(At("lblInfo"), (Placement{10, 10, 366, 13}));
    ExpectAbout("lblTelepitesFolyamatban", {10, 10, 325, 23});
    EXPECT_EQ(At("redLicenc"), (Placement{10, 30, 380, 250}));
    EXPECT_EQ(At("ProgressBar"), (Placement{10, 80, 380, 17}));

    // Verdana throughout, the window's 13 px unless the design says otherwise.
    struct Font {
        int px;
        // The defaults let the table below name only what differs: {12} is plain 12 px, {19, true}
        // is bold, and {13, false, true} is italic.
        bool bold = false, italic = false;
    };
    const std::map<std::string, Font> fonts = {
        {"lblCopyright", {11}},
        {"lblOSVer", {11}},
        {"lblInfo", {11}},
        {"lblDescription", {12}},
        {"lblDrive", {12}},
        {"lblUdvozles", {19, true}},
        {"lblTelepitesFolyamatban", {19, true}},
        {"btnTovabb", {13, true}},
        {"btnTelepit", {13, true}},
        {"lblHelp", {13, false, true}},
    };
    for (const auto& [name, c] : report_.controls) {
        if (kNoText.contains(name))
            continue;
        // Controls missing from the table, such as the check boxes or btnVissza, are expected in
        // plain 13 px.
        const Font font = fonts.contains(name) ? fonts.at(name) : Font{13};
        EXPECT_EQ(c.fontFace, "Verdana") << name;
        // A negative font height means the height of the characters without the internal leading,
        // so 13 px is expected as -13. A positive 13 would be a smaller font.
        EXPECT_EQ(c.fontHeight, -font.px) << name;
        EXPECT_EQ(c.fontWeight, font.bold ? FW_BOLD : FW_NORMAL) << name;
        EXPECT_EQ(c.italic, font.italic) << name;
    }

    // The texts, exactly.
    const std::pair<const char*, const char*> texts[] = {
        {"lblCopyright", ZELVONA_COPYRIGHT_NOTICE},
        {"lblUdvozles", "ZELVONA TELEPÍTŐ"},
        {"lblDescription", "biztosításközvetítői nyilvántartó rendszer"},
        {"lblDrive", "Válassza ki a telepítés helyét:"},
        {"chbProgramTelepitese", "program telepítése"},
        {"chbAdatbaziskezeloTelepitese", "adatbáziskezelő telepítése (Firebird 2.1)"},
        {"lblHelp",
         "Amennyiben több gépen szeretné használni a programot, kattinson a Segítség gombra, "
         "hogy elolvashassa ennek módját!"},
        {"btnSegitseg", "&Segítség"},
        {"btnTovabb", "&Tovább »"},
        {"btnMegsem1", "&Mégsem"},
        {"lblInfo", "A telepítés az alábbi szerződés elfogadását vonja maga után:"},
        {"lblTelepitesFolyamatban", "A TELEPÍTÉS FOLYAMATBAN..."},
        {"btnTelepit", "&Telepítés"},
        {"btnMegsem2", "&Mégsem"},
        {"btnVissza", "« &Vissza"},
    };
    // The ampersands are part of the window text and mark the access keys. btnTovabb and
    // btnTelepit both use T, which works because only one of the pages shows at a time; the
    // keyboard test relies on that.
    for (const auto& [name, text] : texts)
        EXPECT_EQ(report_[name].text, text) << name;

    // Hidden: Help and its hint (nothing shows them), the headline and the bar
    // (the run shows them), the agreement page (start-up hides it). Greyed:
    // the status strip. The rest shows and takes input; both boxes are ticked.
    const std::set<std::string> hidden = {"lblHelp", "btnSegitseg", "lblTelepitesFolyamatban",
                                          "ProgressBar", "pnlLicenc"};
    const std::set<std::string> greyed = {"lblOSVer", "lblCopyright"};
    for (const auto& [name, c] : report_.controls) {
        // Reads the control's own WS_VISIBLE bit. IsWindowVisible would also be false for
        // btnTelepit, which is not hidden itself but lies on the hidden pnlLicenc.
        EXPECT_EQ((Style(c.handle) & WS_VISIBLE) != 0, !hidden.contains(name)) << name;
        EXPECT_EQ(IsWindowEnabled(c.handle) != 0, !greyed.contains(name)) << name;
    }
    EXPECT_TRUE(Checked(Control("chbProgramTelepitese")));
    EXPECT_TRUE(Checked(Control("chbAdatbaziskezeloTelepitese")));

    // Start-up: first page, OS label, drive C, the agreement loaded.
    EXPECT_TRUE(OnFirstPage());
    // rfind with position 0 can match only at the start of the text, so 0 means "begins with". The
    // agreement's headline is checked the same way.
    EXPECT_EQ(report_["lblOSVer"].text.rfind("Windows ", 0), 0u); // its texts: OsLabelNamesTheReportedSystem
    EXPECT_EQ(report_.selectedDrive, "C");
    ASSERT_FALSE(report_.drives.empty());
    // Only the first two characters are compared, because a drive's entry may go on after the
    // letter and colon.
    EXPECT_EQ(report_.drives.front().substr(0, 2), "C:");
    const std::string& agreement = report_["redLicenc"].text;
    EXPECT_EQ(agreement.rfind("SZOFTVER FELHASZNÁLÁSI SZERZŐDÉS", 0), 0u);
    EXPECT_NE(agreement.find(ZELVONA_WEB_SITE), std::string::npos);
    EXPECT_TRUE(Style(Control("redLicenc")) & ES_READONLY);
    EXPECT_TRUE(Style(Control("redLicenc")) & WS_VSCROLL);
    EXPECT_EQ(report_.focus, "btnTovabb");
}

namespace {

// The screen resolution Wine gives the programs started while it lives.
class ScopedLogPixels {
public:
    // Sets LogPixels in both keys and remembers what was there. A key that cannot be opened is
    // skipped without an error, so the test has to check the DPI the program reports.
    explicit ScopedLogPixels(DWORD dpi) {
        for (auto& key : keys_) {
            HKEY handle = nullptr;
            if (RegCreateKeyExW(key.root, key.path, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &handle,
                                nullptr) != ERROR_SUCCESS)
                continue;
            DWORD size = sizeof key.old;
            // had is true only if a value was read. It tells the destructor whether to write old
            // back or to delete the value, so that a prefix without the setting ends without it.
            key.had = RegQueryValueExW(handle, L"LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&key.old),
                                       &size) == ERROR_SUCCESS;
            RegSetValueExW(handle, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
            RegCloseKey(handle);
        }
    }
    ~ScopedLogPixels() {
        for (auto& key : keys_) {
            HKEY handle = nullptr;
            if (RegOpenKeyExW(key.root, key.path, 0, KEY_SET_VALUE, &handle) != ERROR_SUCCESS)
                continue;
            if (key.had)
                RegSetValueExW(handle, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&key.old),
                               sizeof key.old);
            else
                RegDeleteValueW(handle, L"LogPixels");
            RegCloseKey(handle);
        }
    }
    // A copy would restore the registry a second time, at the end of its own lifetime.
    ScopedLogPixels(const ScopedLogPixels&) = delete;
    ScopedLogPixels& operator=(const ScopedLogPixels&) = delete;

private:
    struct Key {
        HKEY root;
        const wchar_t* path;
        bool had = false;
        DWORD old = 0;
    } keys_[2] = {{HKEY_CURRENT_USER, L"Control Panel\\Desktop"},
                  {HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts"}};
};

} // namespace

// In proportion to the same window at 96 DPI, whose figures the test above checks.
TEST_F(WizardWindow, ScalesPlacesSizesAndFontsWithTheScreenResolution) {
    Start();
    ASSERT_EQ(report_.dpi, 96);
    const WindowReport at96 = report_;
    std::map<std::string, Placement> places96;
    // The places are read from live windows, so this has to happen before process_.reset() ends
    // the program they belong to.
    for (const auto& [name, c] : at96.controls)
        places96[name] = PlacementOf(c.handle);
    process_.reset();

    constexpr int dpi = 144;
    {
        // Needed only until the program has started and its report is taken. The registry is back
        // to its old state before the checks begin.
        ScopedLogPixels resolution(dpi);
        Start();
    }
    ASSERT_EQ(report_.dpi, dpi) << "Wine did not take the resolution";
    // MulDiv rounds to the nearest whole number. At 144 DPI the factor is 1.5: the client width
    // 652 becomes 978, and 13 becomes 19.5, rounded up to 20.
    const auto scaled = [](int v) { return MulDiv(v, dpi, 96); };
    RECT client{};
    GetClientRect(main_, &client);
    EXPECT_EQ(client.right, scaled(652));
    EXPECT_EQ(client.bottom, scaled(366));
    ASSERT_EQ(report_.controls.size(), at96.controls.size());
    for (const auto& [name, c] : report_.controls) {
        SCOPED_TRACE(name);
        // design is what was measured at 96 DPI, not the design table. Each figure is scaled by
        // itself: bvlVertical at 248 with width 2 goes to 372 and 3, and still ends at 375, the
        // scaled right edge of the logo.
        const Placement p = PlacementOf(c.handle), design = places96.at(name);
        EXPECT_EQ(p.left, scaled(design.left));
        EXPECT_EQ(p.top, scaled(design.top));
        // The size of an auto-size label follows its text, and text widths do not grow in exact
        // proportion to the font height.
        if (!kAutoSize.contains(name)) {
            EXPECT_EQ(p.width, scaled(design.width));
            EXPECT_EQ(p.height, scaled(design.height));
        }
        if (!kNoText.contains(name)) {
            // The stored heights are negative, so the sign is taken off for the scaling and put
            // back: -13 becomes -20.
            EXPECT_EQ(c.fontHeight, -scaled(-at96[name].fontHeight));
        }
    }
}

// The label names the system as Windows reports it to the program (Wine
// reports the version set for it), service pack text included.
TEST_F(WizardWindow, OsLabelNamesTheReportedSystem) {
    // Wine's settings for one program, found by the name of its exe file. The version set here
    // applies to the setup program and not to the test itself.
    const wchar_t* const key = L"Software\\Wine\\AppDefaults\\ZelvonaTelepito.exe";
    const struct {
        const wchar_t* reported;
        const char* label;
    } cases[] = {
        {L"win7", "Windows 7 Service Pack 1"},
        // Not declared in the manifest, 8.1 reports itself as 6.2 to the
        // program, which the table names 10.
        {L"win81", "Windows 10 "},
        {L"win10", "Windows 10 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.reported));
        // The size is in bytes and includes the terminating zero: "win7" is 5 characters, 10
        // bytes. The value has to be set before Start, since the label is filled at start-up.
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key, L"Version", REG_SZ, c.reported,
                                  static_cast<DWORD>((wcslen(c.reported) + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        Start();
        EXPECT_EQ(report_["lblOSVer"].text, c.label);
        // Ends the program before the next round sets another version.
        process_.reset();
    }
    RegDeleteKeyW(HKEY_CURRENT_USER, key);
}

TEST_F(WizardWindow, NextAndBackKeepTheChoices) {
    Start();
    Click(Control("chbProgramTelepitese"));
    ASSERT_FALSE(Checked(Control("chbProgramTelepitese")));
    const LRESULT drives = SendMessageW(Control("DriveComboBox"), CB_GETCOUNT, 0, 0);
    ASSERT_GE(drives, 1);
    // Picks the last drive in the list, which differs from the preset as soon as there is more
    // than one. CB_SETCURSEL sends the parent no change notification, so the program is asked
    // below which letter it now takes as selected.
    SendMessageW(Control("DriveComboBox"), CB_SETCURSEL, drives - 1, 0);
    const std::string chosen = process_->Report().selectedDrive;

    // The page is checked straight after the click without waiting, so the test relies on Click
    // coming back only when the handler has run.
    Click(Control("btnTovabb"));
    ASSERT_TRUE(OnAgreementPage());
    Click(Control("btnVissza"));
    ASSERT_TRUE(OnFirstPage());
    EXPECT_FALSE(Checked(Control("chbProgramTelepitese")));
    // The box left alone has to stay ticked beside the one that was cleared: a page that reset or
    // cleared both boxes would fail one of the two checks.
    EXPECT_TRUE(Checked(Control("chbAdatbaziskezeloTelepitese")));
    EXPECT_EQ(process_->Report().selectedDrive, chosen);
    Click(Control("btnTovabb"));
    EXPECT_TRUE(OnAgreementPage());
}

TEST_F(WizardWindow, NextNeedsAComponent) {
    Start();
    // With a server present the database box would start unchecked and ticking it would ask, and
    // the clicks below would mean something else.
    ASSERT_FALSE(report_.firebirdPresent) << "a Firebird 2.1 server lies in this prefix's Program Files";
    const HWND next = Control("btnTovabb");
    Click(Control("chbProgramTelepitese"));
    EXPECT_TRUE(IsWindowEnabled(next));
    Click(Control("chbAdatbaziskezeloTelepitese"));
    EXPECT_FALSE(IsWindowEnabled(next));
    EXPECT_EQ(process_->FindOtherWindow(), nullptr) << "unchecking asks nothing";
    // Neither the button nor its access key leads to the agreement page now.
    SendKey(main_, 'T', false, true);
    // Makes the next check meaningful: without it the first page could still be showing merely
    // because Alt+T had not been handled yet.
    KeysHandled();
    EXPECT_TRUE(OnFirstPage());
    Click(Control("chbAdatbaziskezeloTelepitese"));
    EXPECT_TRUE(IsWindowEnabled(next));
    EXPECT_EQ(process_->FindOtherWindow(), nullptr) << "no server found, so checking asks nothing";
    // The other way round: database off leaves nothing chosen, then the program box alone has to
    // be enough for Next, as the database box alone was before.
    Click(Control("chbAdatbaziskezeloTelepitese"));
    Click(Control("chbProgramTelepitese"));
    EXPECT_TRUE(IsWindowEnabled(next));
}

TEST_F(WizardWindow, InstalledServerStartsUncheckedAndCheckingAsks) {
    // Made before Start, so that the program finds the server when it looks.
    FakeFirebird server;
    Start();
    ASSERT_TRUE(report_.firebirdPresent);
    const HWND box = Control("chbAdatbaziskezeloTelepitese");
    EXPECT_FALSE(Checked(box));
    // The program box is still ticked, and one component is enough for Next.
    EXPECT_TRUE(IsWindowEnabled(Control("btnTovabb")));
    EXPECT_EQ(process_->FindOtherWindow(), nullptr) << "start-up asks nothing";

    enum class Answer { Yes, No, Escape, CloseBox };
    // Each round starts from an unchecked box. Only after Yes is it ticked and has to be cleared
    // first; the three other answers leave it unchecked.
    for (Answer answer : {Answer::Yes, Answer::No, Answer::Escape, Answer::CloseBox}) {
        SCOPED_TRACE(static_cast<int>(answer));
        if (Checked(box))
            Click(box); // unchecking never asks
        ASSERT_FALSE(Checked(box));
        ASSERT_EQ(process_->FindOtherWindow(), nullptr);
        // The question is modal, so a click that waited for the handler would not return until
        // someone answered, and the answer comes from this same test.
        ClickAsync(box);
        const HWND dialog = process_->WaitForDialog(L"Megerősítés");
        ASSERT_NE(dialog, nullptr) << "no confirmation question";
        EXPECT_NE(ChildWithText(dialog, kQuestion), nullptr) << "the question's text";
        const HWND yes = ChildWithText(dialog, L"&Igen");
        const HWND no = ChildWithText(dialog, L"&Nem");
        ASSERT_NE(yes, nullptr);
        ASSERT_NE(no, nullptr);
        // The default button is the one Enter presses, so a plain Enter in the question means Yes.
        EXPECT_TRUE(Style(yes) & BS_DEFPUSHBUTTON) << "Yes is the default without OK";
        RECT rc{};
        GetWindowRect(dialog, &rc);
        EXPECT_NEAR((rc.left + rc.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
        EXPECT_NEAR((rc.top + rc.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
        // Escape and the close box have to count as No, although neither presses that button.
        switch (answer) {
        case Answer::Yes:
            Click(yes);
            break;
        case Answer::No:
            Click(no);
            break;
        case Answer::Escape:
            SendKey(dialog, VK_ESCAPE);
            break;
        case Answer::CloseBox:
            PressCloseBox(dialog);
            break;
        }
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 5s)) << "the question stayed open";
        // Unchecking after a no raises the click again, which must not ask a
        // second time. A box asked by then exists, shown or not.
        ASSERT_TRUE(process_->RoundTrip());
        EXPECT_EQ(process_->FindBox(), nullptr);
        EXPECT_EQ(Checked(box), answer == Answer::Yes);
        EXPECT_TRUE(IsWindowEnabled(Control("btnTovabb")));
    }
}

// Keys go through the input queue, so each result is waited for. Where a key must do nothing,
// KeysHandled first makes sure that it has been handled.
TEST_F(WizardWindow, KeyboardFollowsTheTabOrderAndThePageAccessKeys) {
    Start();
    EXPECT_EQ(report_.focus, "btnTovabb");
    // Hidden Help is passed over.
    for (const char* expected :
         {"btnMegsem1", "DriveComboBox", "chbProgramTelepitese", "chbAdatbaziskezeloTelepitese", "btnTovabb"}) {
        // Five steps lead from Next round the page's five stops and back to Next, so the wrap from
        // last to first is covered too.
        SendKey(main_, VK_TAB);
        EXPECT_TRUE(FocusBecomes(expected)) << "focus on " << Focus() << ", not " << expected;
    }
    // The third argument holds Shift down: from btnTovabb back to the database box, then to the
    // program box, where Enter is tried below.
    SendKey(main_, VK_TAB, true);
    EXPECT_TRUE(FocusBecomes("chbAdatbaziskezeloTelepitese")) << Focus();
    SendKey(main_, VK_TAB, true);
    EXPECT_TRUE(FocusBecomes("chbProgramTelepitese")) << Focus();

    // Escape does nothing; Enter on a check box does not press any button.
    SendKey(main_, VK_ESCAPE);
    SendKey(main_, VK_RETURN);
    // Its own Tab moves the focus on to the database box. The access key below does not depend on
    // where the focus is.
    KeysHandled();
    EXPECT_TRUE(OnFirstPage());
    EXPECT_TRUE(process_->Running());

    SendKey(main_, 'T', false, true);
    ASSERT_TRUE(WaitFor([&] { return OnAgreementPage(); }, 5s)) << "Alt+T is Next on the first page";
    // Covers the page's four stops and the return to the first. The agreement text takes part
    // although it is read-only.
    for (const char* expected : {"btnTelepit", "btnMegsem2", "btnVissza", "redLicenc", "btnTelepit"}) {
        SendKey(main_, VK_TAB);
        EXPECT_TRUE(FocusBecomes(expected)) << "focus on " << Focus() << ", not " << expected;
    }
    SendKey(main_, VK_ESCAPE);
    KeysHandled();
    EXPECT_TRUE(OnAgreementPage());
    SendKey(main_, 'V', false, true);
    ASSERT_TRUE(WaitFor([&] { return OnFirstPage(); }, 5s)) << "Alt+V is Back";
    // Alt+T twice, first as Next, then as Install. The wait between them is needed, because the
    // second must be handled when the agreement page is already showing.
    SendKey(main_, 'T', false, true);
    ASSERT_TRUE(WaitFor([&] { return OnAgreementPage(); }, 5s));
    SendKey(main_, 'T', false, true);
    // The greyed button is the sign that Install was pressed; how the installation goes on is not
    // checked here.
    EXPECT_TRUE(WaitFor([&] { return !IsWindowEnabled(Control("btnTelepit")); }, 5s)) << "Install was not pressed";
    EXPECT_TRUE(OnAgreementPage()) << "Alt+T is Install on the agreement page, not Next";
    for (const char* name : {"btnTelepit", "btnMegsem2", "btnVissza"})
        EXPECT_FALSE(IsWindowEnabled(Control(name))) << name;
    EXPECT_TRUE(process_->Running());
}

TEST_F(WizardWindow, EnterPressesOnlyTheFocusedButton) {
    Start();
    SendKey(main_, VK_TAB); // to Cancel
    ASSERT_TRUE(FocusBecomes("btnMegsem1")) << Focus();
    // Next has the focus at start-up, so an Enter that went to a fixed button instead of the
    // focused one would change the page and leave the program running.
    SendKey(main_, VK_RETURN);
    // An empty result means that the time ran out; a value is the exit code. Hence the check with
    // has_value before the code is read.
    const auto code = process_->WaitForExit(10s);
    ASSERT_TRUE(code.has_value()) << "Enter on Cancel did not close the window";
    EXPECT_EQ(*code, 0u);
}

// Three ways out, each with a program of its own, because each one ends it. The old one has exited
// by the time Start replaces it.
TEST_F(WizardWindow, CloseBoxAndCancelEndTheProgram) {
    Start();
    PressCloseBox(main_);
    auto code = process_->WaitForExit(10s);
    ASSERT_TRUE(code.has_value()) << "the close box did not end the program";
    EXPECT_EQ(*code, 0u);

    Start();
    Click(Control("btnTovabb"));
    Click(Control("btnMegsem2"));
    code = process_->WaitForExit(10s);
    ASSERT_TRUE(code.has_value()) << "Cancel on the agreement page did not end the program";
    EXPECT_EQ(*code, 0u);

    Start(); // "Close window" of the taskbar entry
    // The message goes to the owner window, not to the wizard. Closing it has to end the whole
    // program with the same exit code as the other ways.
    PressCloseBox(GetWindow(main_, GW_OWNER));
    code = process_->WaitForExit(10s);
    ASSERT_TRUE(code.has_value()) << "closing the taskbar entry did not end the program";
    EXPECT_EQ(*code, 0u);
}

namespace {

// The handler of http, as a user who installs a browser makes it, replaced
// by a copy of the recorder for the test's lifetime. (Wine's classes root
// has no per-user part.)
class ScopedHttpHandler {
public:
    explicit ScopedHttpHandler(const fs::path& handler) {
        // From the setup program's folder one level up, then down into tests\windows. A change in
        // the build folders' layout has to be followed here.
        const fs::path recorder = SetupProgramPath().parent_path().parent_path() / L"tests" /
                                  L"windows" / L"zelvona_test_recorder.exe";
        // Throws if the source is missing or the target exists. As this comes before any registry
        // access, a failure leaves the old handler in place.
        fs::copy_file(recorder, handler);
        wchar_t old[2048] = {};
        // One character less than the buffer holds, so the zero fill ends the text in any case.
        DWORD size = sizeof old - sizeof(wchar_t);
        had_ = RegGetValueW(HKEY_CLASSES_ROOT, kCommand, nullptr, RRF_RT_REG_SZ, nullptr, old,
                            &size) == ERROR_SUCCESS;
        old_ = old;
        // Both parts are quoted so that spaces do not split them. %1 is where the shell puts the
        // address to open. The result is kept for Registered, because ASSERT cannot be used in a
        // constructor.
        ok_ = Set(L"\"" + handler.wstring() + L"\" \"%1\"");
    }
    ~ScopedHttpHandler() {
        // Puts back the remembered command, or removes the command key if no value was read
        // before.
        if (had_)
            Set(old_);
        else
            RegDeleteKeyW(HKEY_CLASSES_ROOT, kCommand);
    }
    // A copy would undo the registration when it goes out of scope, while the original still
    // counts on it.
    ScopedHttpHandler(const ScopedHttpHandler&) = delete;
    ScopedHttpHandler& operator=(const ScopedHttpHandler&) = delete;
    bool Registered() const { return ok_; }

private:
    static constexpr const wchar_t* kCommand = L"http\\shell\\open\\command";
    static bool Set(const std::wstring& command) {
        return RegSetKeyValueW(HKEY_CLASSES_ROOT, kCommand, nullptr, REG_SZ, command.c_str(),
                               static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))) ==
               ERROR_SUCCESS;
    }

    bool had_ = false, ok_ = false;
    std::wstring old_;
};

// A value of the recorder's block ("parent", "cmdline"...).
std::string RecordValue(const std::string& record, const std::string& key) {
    // The newline in front and the equals sign behind make the match exact: "parent" does not find
    // the line "parentexe=...". The first line of a record is found only if the caller has put a
    // newline before it.
    const size_t at = record.find("\n" + key + "=");
    // Skips the newline and the equals sign as well: for "parent" the value begins 6 + 2 = 8
    // characters after the match. A missing key gives an empty string, and a value with no newline
    // after it runs to the end.
    const size_t from = at == std::string::npos ? std::string::npos : at + key.size() + 2;
    return from == std::string::npos ? std::string()
                                     : record.substr(from, record.find('\n', from) - from);
}

} // namespace

// The Help button is hidden, but its handler stands. The page's address goes
// to whatever program the user made the handler of http: it runs as the
// signed-in user, a child of the desktop shell, never of the elevated setup.
TEST_F(WizardWindow, HelpOpensThePageAsTheSignedInUser) {
    // The accented name also takes the path through the registry and the program start with
    // letters outside ASCII.
    const fs::path handler = work_ / L"Böngésző.exe";
    const fs::path handlerLog = handler.wstring() + L".log";
    const ScopedHttpHandler registered(handler);
    ASSERT_TRUE(registered.Registered());
    Start();
    const HWND help = Control("btnSegitseg");
    ASSERT_FALSE(IsWindowVisible(help));
    // Sends the main window the notification a press of the button would cause, since a hidden
    // button cannot be clicked. It is posted, so the test does not wait for the handler.
    PostMessageW(main_, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(help), BN_CLICKED),
                 reinterpret_cast<LPARAM>(help));

    // Declared outside the lambda so that the last text read is still there for the checks and the
    // failure messages.
    std::string record;
    ASSERT_TRUE(WaitFor(
        [&] {
            // Until the recorder has made its file the stream fails to open and the text stays
            // empty, which simply means another try. A half-written record is not taken either: it
            // lacks the closing "end" line.
            std::ifstream in(handlerLog, std::ios::binary);
            record.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            return record.find("\nend\n") != std::string::npos;
        },
        30s))
        << "the page was not opened";
    // Gives the first line the leading newline that RecordValue looks for.
    record = "\n" + record;
    EXPECT_NE(RecordValue(record, "cmdline").find(kHelpPageUrl), std::string::npos) << record;
    EXPECT_NE(RecordValue(record, "parent"), std::to_string(process_->Id())) << record;
    std::string parent = RecordValue(record, "parentexe");
    // File names differ in case only by spelling on Windows, so the name is compared in lower
    // case. The unsigned char matters: tolower is undefined for negative values, which accented
    // bytes can give.
    std::transform(parent.begin(), parent.end(), parent.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_EQ(parent, "explorer.exe") << record;
}

namespace {

void WriteProductFiles(const fs::path& folder, bool withIni) {
    for (const ProductFile& file : kProductFiles) {
        if (!withIni && file.Name == "Zelvona.ini")
            continue;
        const fs::path path = folder / ProductFilePath(file.Name);
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "content of " << file.Name << "\n";
    }
}

std::vector<std::string> StoredNames(const fs::path& package) {
    std::vector<std::string> names;
    // Keeps the order of the package and turns the stored names from code page 1250 into UTF-8, so
    // they compare with the literals in the tests.
    for (const auto& run : ScanPackage(package, true).Runs)
        names.push_back(Cp1250ToUtf8(run.StoredName));
    return names;
}

} // namespace

TEST(BuildMode, PacksTheProductFilesWithoutShowingTheWindow) {
    for (const wchar_t* trigger : {L"létrehoz", L"LÉTREHOZ"}) {
        SCOPED_TRACE(Utf8(trigger));
        TempFolder work(L"zelvona-build");
        WriteProductFiles(work.path(), true);
        SetupProcess setup({trigger, L"ignored"}, work.path());
        const auto code = setup.WaitForExit(30s);
        ASSERT_TRUE(code.has_value()) << "the build did not end by itself (a window waiting?)";
        EXPECT_EQ(*code, 0u);
        const fs::path package = work / L"Zelvona.daz";
        ASSERT_TRUE(fs::exists(package));
        EXPECT_TRUE(ScanPackage(package, true).Sound);
        // Every product file, in build order, under its name in the table.
        std::vector<std::string> expected;
        for (const ProductFile& file : kProductFiles)
            expected.emplace_back(file.Name);
        EXPECT_EQ(StoredNames(package), expected);
    }
}

// The accent and the first position both count: "letrehoz" alone and "létrehoz" after another
// argument are ordinary starts.
TEST(BuildMode, WithoutTheAccentOrAsSecondArgumentTheWizardShows) {
    for (const std::vector<std::wstring>& arguments :
         {std::vector<std::wstring>{L"letrehoz"}, std::vector<std::wstring>{L"Win7", L"létrehoz"}}) {
        TempFolder work(L"zelvona-build");
        // All product files lie ready, so a missing package can only mean that no build was
        // started.
        WriteProductFiles(work.path(), true);
        SetupProcess setup(arguments, work.path());
        EXPECT_NE(setup.WaitForMainWindow(), nullptr) << Utf8(arguments[0]);
        EXPECT_FALSE(fs::exists(work / L"Zelvona.daz"));
    }
}

TEST(BuildMode, MissingProductFileShowsTheErrorBoxThenTheWizard) {
    // On drive D (scripts/wine-env.sh gives the prefixes one), so the
    // selector's start on the working folder's drive shows.
    const fs::path work = L"D:\\zelvona-epites-" + std::to_wstring(GetCurrentProcessId());
    // create_directories returns true only if it made the folder, so a leftover of the same name
    // fails here too. The process id in the name keeps runs apart.
    ASSERT_TRUE(fs::create_directories(work)) << "no drive D: in this prefix";
    // Declared before the setup process and so destroyed after it, when the program no longer uses
    // the folder. This also covers leaving the test through a failed ASSERT.
    struct Remove {
        fs::path folder;
        ~Remove() {
            std::error_code ec;
            fs::remove_all(folder, ec);
        }
    } remove{work};
    WriteProductFiles(work, false);
    SetupProcess setup({L"Létrehoz"}, work);
    const HWND box = setup.WaitForDialog(L"Zelvona telepítő");
    ASSERT_NE(box, nullptr) << "no error box";
    // Named by its full path, not as the build asked for it.
    EXPECT_NE(BoxText(box).find((work / L"Zelvona.ini").wstring()), std::wstring::npos)
        << Utf8(BoxText(box));
    // A main window that does not exist yet passes as well, since IsWindowVisible is false for a
    // null handle.
    EXPECT_FALSE(IsWindowVisible(setup.MainWindow()));
    const HWND ok = ChildWithText(box, L"OK");
    ASSERT_NE(ok, nullptr);
    Click(ok);

    const HWND main = setup.WaitForMainWindow();
    ASSERT_NE(main, nullptr) << "the wizard did not follow the error box";
    // The files before the missing one were packed; the preset of drive C
    // was skipped, and the selector stayed on the working folder's drive.
    EXPECT_EQ(StoredNames(work / L"Zelvona.daz"), (std::vector<std::string>{"data\\Zelvona.fdb", "Zelvona.exe"}));
    // A normal start selects C, as the design test shows, so D proves that the preset did not run.
    EXPECT_EQ(setup.Report().selectedDrive, "D");
}

namespace {

// Opens the setup program as data only: its resources can be read, but none of its code runs.
struct LoadedModule {
    HMODULE handle;
    explicit LoadedModule(const fs::path& path)
        : handle(LoadLibraryExW(path.wstring().c_str(), nullptr,
                                LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~LoadedModule() {
        if (handle)
            FreeLibrary(handle);
    }
    // Takes the type first, while FindResourceW wants the name first. A missing resource gives an
    // empty string, which the callers turn into a failure. The bytes are copied, so they do not
    // depend on the module staying loaded.
    std::string Bytes(LPCWSTR type, LPCWSTR name) const {
        HRSRC info = FindResourceW(handle, name, type);
        if (!info)
            return {};
        const void* data = LockResource(LoadResource(handle, info));
        return std::string(static_cast<const char*>(data), SizeofResource(handle, info));
    }
};

#pragma pack(push, 2)
// One entry of an icon group as it lies in the resource: 4 + 4 + 4 + 2 = 14 bytes. Without the
// packing the compiler would pad it to 16, and the second and later entries would be read from the
// wrong place.
struct IconDirEntry {
    BYTE width, height, colors, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

} // namespace

TEST(Resources, IconPicturesManifestAndVersionBlock) {
    LoadedModule setup(SetupProgramPath());
    ASSERT_NE(setup.handle, nullptr);

    // The main icon: 128, 48, 32 and 16 pixels, 32 bits per pixel.
    const std::string group = setup.Bytes(RT_GROUP_ICON, MAKEINTRESOURCEW(1));
    ASSERT_GE(group.size(), 6u);
    const WORD count = *reinterpret_cast<const WORD*>(group.data() + 4);
    // The group is a 6-byte header, with the count at offset 4, and then the entries: four
    // pictures make 6 + 4 * 14 = 62 bytes. The exact size also keeps the loop below inside the
    // data.
    ASSERT_EQ(group.size(), 6u + count * sizeof(IconDirEntry));
    std::vector<int> sizes;
    for (WORD i = 0; i < count; ++i) {
        const auto* entry = reinterpret_cast<const IconDirEntry*>(group.data() + 6 + i * sizeof(IconDirEntry));
        // The width has one byte, so 256 pixels is stored as 0.
        sizes.push_back(entry->width == 0 ? 256 : entry->width);
        EXPECT_EQ(entry->bitCount, 32);
    }
    EXPECT_EQ(sizes, (std::vector<int>{128, 48, 32, 16}));
    for (int size : {16, 32, 48, 128}) {
        // Loaded without LR_SHARED, so each icon belongs to the test and has to be destroyed.
        HANDLE icon = LoadImageW(setup.handle, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0);
        EXPECT_NE(icon, nullptr) << size;
        if (icon)
            DestroyIcon(static_cast<HICON>(icon));
    }

    // The logo and the Help button's picture, 24 bits per pixel.
    for (const auto& [id, width, height] : {std::tuple{101, 250, 335}, std::tuple{102, 20, 20}}) {
        const std::string bitmap = setup.Bytes(RT_BITMAP, MAKEINTRESOURCEW(id));
        ASSERT_GE(bitmap.size(), sizeof(BITMAPINFOHEADER)) << id;
        // A bitmap resource begins with this header; the file header of a .bmp is not stored.
        const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(bitmap.data());
        EXPECT_EQ(header->biWidth, width);
        // A negative height only means that the rows are stored from the top down.
        EXPECT_EQ(std::abs(header->biHeight), height);
        EXPECT_EQ(header->biBitCount, 24);
    }

    const std::string manifest = setup.Bytes(RT_MANIFEST, MAKEINTRESOURCEW(1));
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    EXPECT_NE(manifest.find("version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(manifest.find("level=\"requireAdministrator\""), std::string::npos);
    // Without this Windows would tell the program 96 DPI and stretch its window as a picture, and
    // the program's own scaling would never come into play.
    EXPECT_NE(manifest.find(">true</dpiAware>"), std::string::npos);

    const std::wstring path = SetupProgramPath().wstring();
    DWORD ignored = 0;
    // The size is 0 if there is no version block. The pointers VerQueryValueW returns below lead
    // into this buffer, so it has to live to the end of the test.
    std::vector<char> version(GetFileVersionInfoSizeW(path.c_str(), &ignored));
    ASSERT_FALSE(version.empty());
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(version.size()), version.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(version.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // Two 16-bit numbers in one: 0x00020000 is major 2, minor 0. With the zero low half this is
    // 2.0.0.0.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00020000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00020000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(version.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                               &length));
    // Language 1038 is 0x040E and code page 1250 is 0x04E2. Together they form the key 040E04E2
    // under which the strings are looked up below, so the two have to change together.
    EXPECT_EQ(translation[0], 1038);
    EXPECT_EQ(translation[1], 1250);
    // A missing string comes back empty, so the comparisons fail with a readable message instead
    // of reading through a null pointer.
    const auto text = [&](const wchar_t* name) {
        wchar_t* value = nullptr;
        const std::wstring key = std::wstring(L"\\StringFileInfo\\040E04E2\\") + name;
        return VerQueryValueW(version.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) && value
                   ? Utf8(value)
                   : std::string();
    };
    EXPECT_EQ(text(L"ProductVersion"), "2.0");
    EXPECT_EQ(text(L"FileVersion"), "2.0.0.0");
    EXPECT_EQ(text(L"CompanyName"), ZELVONA_PUBLISHER_NAME);
    EXPECT_EQ(text(L"LegalCopyright"), ZELVONA_COPYRIGHT_NOTICE);
    EXPECT_FALSE(text(L"FileDescription").empty());
    EXPECT_FALSE(text(L"ProductName").empty());
}

// Needs a nearly full drive: ZELVONA_FULL_DISK_FOLDER names an empty folder on
// a file system of about 600 KB (on Linux: mount -t tmpfs -o size=600k tmpfs DIR,
// then Z:\DIR under Wine). Skipped without it.
TEST(BuildMode, ShortWriteShowsTheErrorAndEndsWithFailure) {
    const char* folder = std::getenv("ZELVONA_FULL_DISK_FOLDER");
    if (!folder || !*folder)
        GTEST_SKIP() << "ZELVONA_FULL_DISK_FOLDER not set";
    const fs::path work = fs::path(Wide(folder));
    // Incompressible product files: the package needs as much room again.
    fs::create_directories(work / L"data");
    uint32_t seed = 12345;
    for (const ProductFile& file : kProductFiles) {
        std::ofstream out(work / ProductFilePath(file.Name), std::ios::binary);
        const size_t size = file.Name == "data\\Zelvona.fdb" ? 340 * 1024 : 4 * 1024;
        for (size_t i = 0; i < size; ++i) {
            seed = seed * 1664525u + 1013904223u;
            out.put(static_cast<char>(seed >> 24));
        }
    }
    SetupProcess setup({L"létrehoz"}, work);
    const HWND box = setup.WaitForDialog(L"Zelvona telepítő");
    ASSERT_NE(box, nullptr) << "the short write was not reported";
    EXPECT_NE(BoxText(box).find(L"Zelvona.daz: Hiba az adatok írása közben"), std::wstring::npos)
        << Utf8(BoxText(box));
    Click(ChildWithText(box, L"OK"));
    const auto code = setup.WaitForExit(15s);
    ASSERT_TRUE(code.has_value()) << "the program went on after a damaged package";
    EXPECT_NE(*code, 0u);
    EXPECT_EQ(setup.MainWindow(), nullptr) << "no wizard after a failed build";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(work, ec))
        fs::remove_all(entry.path(), ec);
}
