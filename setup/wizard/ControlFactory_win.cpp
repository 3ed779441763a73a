/*
 * Makes child windows from design entries in 96-dpi units, and paints bevels and images itself.
 * RegisterControlClasses must run before a panel, bevel or image is made, because
 * CreateDesignedControl creates them by those class names. Creation scales the rectangle, chooses
 * a window class by kind, then applies the font and, for auto-size controls, the measured size.
 * Bevels and images keep what they draw in the window's user data, written just after creation and
 * read when they paint.
 */
#include "ControlFactory_win.h"

#include "DriveSelector_win.h"
#include "WizardText.h"

#include <commctrl.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace zelvona {
namespace {

constexpr wchar_t kPanelClass[] = L"TPanel";
constexpr wchar_t kBevelClass[] = L"TBevel";
constexpr wchar_t kImageClass[] = L"TImage";

// A window drawn as the page background; forwards its controls' notifications
// to the window, which owns the handlers.
LRESULT CALLBACK PanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // Controls send these to their direct parent, which is the panel. The result must go back as
    // well: for the colour messages it is the background brush.
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
        return SendMessageW(GetParent(hwnd), message, wParam, lParam);
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// A lowered (etched) line along the top or the left edge.
LRESULT CALLBACK BevelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        // LeftEdge decides alone; without it the top edge is drawn, whether or not TopEdge is set.
        const UINT side = GetWindowLongPtrW(hwnd, GWLP_USERDATA) & LeftEdge ? BF_LEFT : BF_TOP;
        DrawEdge(dc, &rc, EDGE_ETCHED, side);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A bitmap stretched over the control, so it scales with the window.
LRESULT CALLBACK ImageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        if (auto bitmap = reinterpret_cast<HBITMAP>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
            DIBSECTION dib{};
            // The full size comes back only for a DIB section. Other bitmaps fill just the BITMAP
            // part and offer no pixel pointer, so they are not drawn.
            if (GetObjectW(bitmap, sizeof dib, &dib) == sizeof dib) {
                BITMAPINFO info{};
                info.bmiHeader = dib.dsBmih;
                SetStretchBltMode(dc, HALFTONE);
                // Windows asks for the brush origin to be set again after HALFTONE is chosen, or
                // brushes may be misaligned.
                SetBrushOrgEx(dc, 0, 0, nullptr);
                // A top-down bitmap has a negative height, say -200: the source rectangle needs
                // 200, while the header keeps the sign that tells the row order.
                StretchDIBits(dc, 0, 0, rc.right, rc.bottom, 0, 0, dib.dsBmih.biWidth,
                              std::abs(dib.dsBmih.biHeight), dib.dsBm.bmBits, &info, DIB_RGB_COLORS,
                              SRCCOPY);
            }
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    // Claims the background as erased, which avoids a flash of the class brush before the picture
    // is drawn.
    if (message == WM_ERASEBKGND)
        return 1;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

// The key holds no dpi, so SetDpi belongs before the first Get: a font already made keeps its
// size. The set owns the handle it returns; callers must not delete it.
HFONT FontSet::Get(int px, bool bold, bool italic) {
    UniqueFont& font = fonts_[{px, bold, italic}];
    // A negative height asks for character height, not cell height: 12 px at 144 dpi gives -18.
    if (!font)
        font.Reset(CreateFontW(-MulDiv(px, dpi_, 96), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic,
                               FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                               L"Verdana"));
    return font.Get();
}

void RegisterControlClasses(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour index can stand in for a class brush only with 1 added.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);

    wc.lpfnWndProc = PanelProc;
    wc.lpszClassName = kPanelClass;
    RegisterClassExW(&wc);
    wc.lpfnWndProc = BevelProc;
    wc.lpszClassName = kBevelClass;
    RegisterClassExW(&wc);
    wc.lpfnWndProc = ImageProc;
    wc.lpszClassName = kImageClass;
    RegisterClassExW(&wc);
}

HWND CreateDesignedControl(const ControlDesign& d, const ControlSite& site) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const auto scale = [&](int v) { return MulDiv(v, site.dpi, 96); };
    // At 120 dpi a width of 100 becomes 125.
    const int x = scale(d.left), y = scale(d.top), w = scale(d.width), h = scale(d.height);
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (d.flags & Visible ? WS_VISIBLE : 0) |
                  (d.flags & Disabled ? WS_DISABLED : 0);
    // Position 0 counts as a place in the tab order; only a negative one means none.
    if (d.tabOrder >= 0 && !(d.flags & NoTabStop))
        style |= WS_TABSTOP;
    const HWND parent = site.parent;
    const wchar_t* text = site.text;
    // For a child window the menu parameter carries the control's id.
    const HMENU menuId = reinterpret_cast<HMENU>(static_cast<INT_PTR>(site.id));

    HWND hwnd = nullptr;
    switch (d.kind) {
    case TKind::Bevel:
        hwnd = CreateWindowExW(0, kBevelClass, nullptr, style, x, y, w, h, parent, menuId, instance,
                               nullptr);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, d.flags);
        break;
    case TKind::Image:
        hwnd = CreateWindowExW(0, kImageClass, nullptr, style, x, y, w, h, parent, menuId, instance,
                               nullptr);
        // Only the handle is stored, so the bitmap must live as long as the control paints.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(site.picture));
        break;
    case TKind::Panel:
        // WS_CLIPCHILDREN keeps the panel's background from being painted over the controls on it.
        hwnd = CreateWindowExW(0, kPanelClass, nullptr, style | WS_CLIPCHILDREN, x, y, w, h, parent,
                               menuId, instance, nullptr);
        break;
    case TKind::Label:
        // SS_NOPREFIX shows an ampersand as it is, matching the DT_NOPREFIX used when the label is
        // measured.
        style |= SS_NOPREFIX | (d.flags & WordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP);
        hwnd = CreateWindowExW(0, L"STATIC", text, style, x, y, w, h, parent, menuId, instance,
                               nullptr);
        break;
    case TKind::Button:
        hwnd = CreateWindowExW(0, L"BUTTON", text, style | BS_PUSHBUTTON, x, y, w, h, parent,
                               menuId, instance, nullptr);
        if (hwnd && site.picture)
            SendMessageW(hwnd, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(site.picture));
        break;
    case TKind::CheckBox:
        hwnd = CreateWindowExW(0, L"BUTTON", text, style | BS_AUTOCHECKBOX, x, y, w, h, parent,
                               menuId, instance, nullptr);
        SendMessageW(hwnd, BM_SETCHECK, d.flags & InitiallyChecked ? BST_CHECKED : BST_UNCHECKED,
                     0);
        break;
    case TKind::Drives:
        // The selector makes its own window. With no selector given, hwnd stays null and the check
        // after the switch throws.
        if (site.drives) {
            site.drives->Create(parent, site.id, x, y, w, h, site.font);
            hwnd = site.drives->Handle();
            // Create makes the box visible whatever the design says, so a hidden one is hidden
            // afterwards.
            if (!(d.flags & Visible))
                ShowWindow(hwnd, SW_HIDE);
        }
        break;
    case TKind::RichEdit:
        style |= WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL;
        // The caller names the class, which exists only once its rich edit library is loaded.
        hwnd = CreateWindowExW(WS_EX_CLIENTEDGE, site.richEditClass, nullptr, style, x, y, w, h,
                               parent, menuId, instance, nullptr);
        break;
    case TKind::Progress:
        hwnd = CreateWindowExW(0, PROGRESS_CLASSW, nullptr, style, x, y, w, h, parent, menuId,
                               instance, nullptr);
        // Makes each PBM_STEPIT advance by 1; the control's default is 10.
        SendMessageW(hwnd, PBM_SETSTEP, 1, 0);
        break;
    }
    // One check for all kinds: after a failed creation, the calls above made on the null handle
    // have no effect.
    if (!hwnd)
        throw std::runtime_error(std::string(kControlNotCreatedText) + d.name);
    // The drive selector has its font already; a second one would undo its height.
    if (site.font && d.kind != TKind::Drives)
        SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(site.font), FALSE);
    // Comes after WM_SETFONT, because the measuring asks the control for its font.
    if (d.flags & AutoSize)
        FitLabelToText(hwnd);
    return hwnd;
}

void FitLabelToText(HWND label) {
    const int length = GetWindowTextLengthW(label);
    // One character more than the text, for the null that GetWindowTextW writes.
    std::wstring text(length + 1, L'\0');
    GetWindowTextW(label, text.data(), length + 1);
    RECT rc{0, 0, 0, 0};
    {
        const WindowDC dc(label);
        const SelectedObject withFont(
            dc.Get(), reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
        // DT_CALCRECT draws nothing; it grows the rectangle from 0,0, so right and bottom are the
        // text's width and height.
        DrawTextW(dc.Get(), text.c_str(), length, &rc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    }
    SetWindowPos(label, nullptr, 0, 0, rc.right, rc.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Check boxes share the "Button" class, so the class name alone is not enough.
bool IsPushButton(HWND hwnd) {
    // A longer class name is cut to 15 characters, which still cannot equal "Button".
    wchar_t cls[16] = {};
    GetClassNameW(hwnd, cls, 16);
    if (lstrcmpiW(cls, L"Button") != 0)
        return false;
    // The button type is a number within the masked bits, not a flag: BS_PUSHBUTTON is 0, so it
    // has to be compared, not tested with &.
    const LONG_PTR type = GetWindowLongPtrW(hwnd, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

} // namespace zelvona
