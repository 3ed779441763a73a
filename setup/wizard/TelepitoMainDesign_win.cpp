// The window's design: every control with its place, text, font, tab order
// and click handler, and the wizard's pages, as the form designer would keep
// them.
#include "ResourceIds.h"
#include "TelepitoMain_win.h"

#include <algorithm>
#include <iterator>

namespace zelvona {

namespace {
using F = TfrmTelepitoMain;
} // namespace

// Each parent's controls from the bottom of the stacking order to the top.
std::span<const TfrmTelepitoMain::DesignedControl> TfrmTelepitoMain::Design() {
    // CreateControls walks this table once, from top to bottom, so a panel has to stand before the
    // controls of its page: ParentOf reads the panel's field, which is filled only when its row is
    // done. The row order also gives the control ids and the stacking order. A row names the field
    // for the handle, the place as left, top, width and height, and at its end the picture and the
    // click handler. The drive row has a null field because the DriveComboBox object keeps that
    // handle. The headline and the progress bar lack Visible, and RunStarted shows them.
    static const DesignedControl design[] = {

        {&F::bvlBottom,
         {"bvlBottom", TKind::Bevel, TPage::Window, 5, 336, 640, 5, nullptr, 0, Visible | TopEdge,
          -1},
         0},
        {&F::lblCopyright,
         {"lblCopyright", TKind::Label, TPage::Window, 495, 344, 145, 13, nullptr, 11,
          Visible | Disabled | AutoSize | Transparent, -1},
         0},
        {&F::imgLogo,
         {"imgLogo", TKind::Image, TPage::Window, 0, 0, 250, 335, nullptr, 0, Visible, -1},
         IDB_LOGO},
        {&F::lblOSVer,
         {"lblOSVer", TKind::Label, TPage::Window, 10, 344, 350, 13, L"OS verzió: ", 11,
          Visible | Disabled | Transparent, -1},
         0},
        {&F::bvlVertical,
         {"bvlVertical", TKind::Bevel, TPage::Window, 248, 0, 2, 336, nullptr, 0,
          Visible | LeftEdge, -1},
         0},
        {&F::pnlLicenc,
         {"pnlLicenc", TKind::Panel, TPage::Window, 250, 0, 400, 335, nullptr, 0, Visible, -1},
         0},
        {&F::pnlMain,
         {"pnlMain", TKind::Panel, TPage::Window, 250, 0, 400, 335, nullptr, 0, Visible, -1},
         0},

        {&F::lblUdvozles,
         {"lblUdvozles", TKind::Label, TPage::Main, 20, 20, 204, 23, L"ZELVONA TELEPÍTŐ", 19,
          Visible | AutoSize | Transparent | Bold, -1},
         0},
        {&F::lblDescription,
         {"lblDescription", TKind::Label, TPage::Main, 20, 45, 261, 14,
          L"biztosításközvetítői nyilvántartó rendszer", 12, Visible | AutoSize | Transparent, -1},
         0},
        {&F::lblDrive,
         {"lblDrive", TKind::Label, TPage::Main, 20, 85, 189, 14,
          L"Válassza ki a telepítés helyét:", 12, Visible | AutoSize | Transparent, -1},
         0},
        {nullptr,
         {"DriveComboBox", TKind::Drives, TPage::Main, 20, 110, 190, 22, nullptr, 13, Visible, 2},
         0},
        {&F::chbProgramTelepitese,
         {"chbProgramTelepitese", TKind::CheckBox, TPage::Main, 20, 150, 300, 17,
          L"program telepítése", kWindowFontPx, Visible | InitiallyChecked, 3},
         0,
         &F::CheckOnClick},
        {&F::chbAdatbaziskezeloTelepitese,
         {"chbAdatbaziskezeloTelepitese", TKind::CheckBox, TPage::Main, 20, 180, 300, 17,
          L"adatbáziskezelő telepítése (Firebird 2.1)", kWindowFontPx, Visible | InitiallyChecked,
          4},
         0,
         &F::chbAdatbaziskezeloTelepiteseClick},
        {&F::lblHelp,
         {"lblHelp", TKind::Label, TPage::Main, 20, 220, 350, 56,
          L"Amennyiben több gépen szeretné használni a programot, kattinson a Segítség gombra, "
          L"hogy "
          L"elolvashassa "
          L"ennek módját!",
          13, Italic | WordWrap, -1},
         0},
        {&F::btnSegitseg,
         {"btnSegitseg", TKind::Button, TPage::Main, 10, 290, 100, 30, L"&Segítség", kWindowFontPx,
          0, 5},
         IDB_HELPBUTTON,
         &F::btnSegitsegClick},
        {&F::btnTovabb,
         {"btnTovabb", TKind::Button, TPage::Main, 150, 290, 100, 30, L"&Tovább »", 13,
          Visible | Bold, 0},
         0,
         &F::btnTovabbClick},
        {&F::btnMegsem1,
         {"btnMegsem1", TKind::Button, TPage::Main, 290, 290, 100, 30, L"&Mégsem", kWindowFontPx,
          Visible, 1},
         0,
         &F::btnMegsem1Click},

        {&F::lblInfo,
         {"lblInfo", TKind::Label, TPage::Licenc, 10, 10, 366, 13,
          L"A telepítés az alábbi szerződés elfogadását vonja maga után:", 11, Visible | WordWrap,
          -1},
         0},
        {&F::lblTelepitesFolyamatban,
         {"lblTelepitesFolyamatban", TKind::Label, TPage::Licenc, 10, 10, 325, 23,
          L"A TELEPÍTÉS FOLYAMATBAN...", 19, AutoSize | Transparent | Bold, -1},
         0},
        {&F::btnTelepit,
         {"btnTelepit", TKind::Button, TPage::Licenc, 150, 290, 100, 30, L"&Telepítés", 13,
          Visible | Bold, 0},
         0,
         &F::btnTelepitClick},
        {&F::btnMegsem2,
         {"btnMegsem2", TKind::Button, TPage::Licenc, 290, 290, 100, 30, L"&Mégsem", kWindowFontPx,
          Visible, 1},
         0,
         &F::btnMegsem1Click},
        {&F::btnVissza,
         {"btnVissza", TKind::Button, TPage::Licenc, 10, 290, 100, 30, L"« &Vissza", 13, Visible,
          2},
         0,
         &F::btnVisszaClick},
        {&F::redLicenc,
         {"redLicenc", TKind::RichEdit, TPage::Licenc, 10, 30, 380, 250, nullptr, kWindowFontPx,
          Visible, 3},
         0},
        {&F::ProgressBar,
         {"ProgressBar", TKind::Progress, TPage::Licenc, 10, 80, 380, 17, nullptr, 0, NoTabStop, 4},
         0},
    };
    // The span only points at the table, which has to be static to outlive this call; it is built
    // on the first one.
    return design;
}

// A page's position here is the index that ShowPage takes and shownPage_ keeps: 0 is the first
// page, which FormCreate opens, and 1 the agreement page. The Next and Back handlers only step
// this index by one, so the order of the rows is the order of the wizard. TPage::Window has no
// row, and ParentOf therefore gives its controls the window itself as parent. A new page needs its
// row here and its panel in Design().
std::span<const TfrmTelepitoMain::DesignedPage> TfrmTelepitoMain::Pages() {
    // The rows hold pointers to members, not window handles, so the table is a constant that
    // exists before any window does, and its order can be checked at compile time.
    static constexpr DesignedPage pages[] = {
        {TPage::Main, &F::pnlMain},
        {TPage::Licenc, &F::pnlLicenc},
    };
    // The keyboard visits the pages in TPage's order, the wizard in this one.
    static_assert(std::is_sorted(
        std::begin(pages), std::end(pages),
        [](const DesignedPage& a, const DesignedPage& b) { return a.page < b.page; }));
    // The span carries the number of rows, which bounds btnTovabbClick: from index 0, 0 + 1 < 2
    // lets it go on; from index 1, 1 + 1 < 2 does not.
    return pages;
}

} // namespace zelvona
