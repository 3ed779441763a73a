/*
 * Shows a modal message dialog that is built by hand: the template holds no controls, and
 * WM_INITDIALOG measures the text, creates the icon, text and buttons and sizes the window around
 * them. The caller's text and choices travel in a DialogState on MessageDlg's stack, which the
 * dialog reaches through its DWLP_USER slot. A button's id carries its answer, so the dialog
 * procedure needs no table to turn a click into a result.
 */
#include "MessageDialog_win.h"

#include "Application_win.h"
#include "FrontendText.h"
#include "WinHandles.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zelvona {
namespace {

// Added to a TModalResult to make a button's id, which keeps the ids clear of the system's
// IDCANCEL (2): Yes, 3 in the enum, becomes 103, and a click on 103 gives 3 back.
constexpr int kButtonIdBase = 100;

// What one open dialog needs. It lives in MessageDlg's frame for the whole modal call, so the text
// can stay a view of the caller's string.
struct DialogState {
    std::wstring_view text;
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    UniqueFont font;
};

struct ButtonDef {
    std::wstring caption;
    TModalResult result;
};

// The order is the order on screen, and the first entry becomes the default button and takes the
// focus. The list must not be empty: Layout uses its first entry.
std::vector<ButtonDef> ButtonsOf(TMsgDlgButtons buttons) {
    if (buttons == TMsgDlgButtons::YesNo)
        return {{Utf8ToWide(kYesButton), TModalResult::Yes},
                {Utf8ToWide(kNoButton), TModalResult::No}};
    return {{Utf8ToWide(kOkButton), TModalResult::Ok}};
}

TModalResult EscapeResult(TMsgDlgButtons buttons) {
    return buttons == TMsgDlgButtons::YesNo ? TModalResult::No : TModalResult::Ok;
}

std::wstring CaptionOf(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::Error:
        return Utf8ToWide(kErrorCaption);
    case TMsgDlgType::Information:
        return Utf8ToWide(kInformationCaption);
    case TMsgDlgType::Confirmation:
        return Utf8ToWide(kConfirmationCaption);
    }
    return L"";
}

LPCWSTR IconOf(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::Error:
        return IDI_HAND;
    case TMsgDlgType::Information:
        return IDI_ASTERISK;
    case TMsgDlgType::Confirmation:
        return IDI_QUESTION;
    }
    return IDI_APPLICATION;
}

// Sizes are given for 96 dpi: at 144 dpi a value of 10 becomes 15.
int Scale(int value, int dpi) {
    return MulDiv(value, dpi, 96);
}

// Measures first, then creates the controls, then sizes the window, since the sizes of the text
// and the button row decide everything after them.
void Layout(HWND dialog, DialogState& state) {
    const int dpi = GetDeviceCaps(WindowDC(nullptr).Get(), LOGPIXELSY);

    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    state.font.Reset(CreateFontIndirectW(&metrics.lfMessageFont));

    // Text extent with the message font, wrapped at a third of the screen.
    TEXTMETRICW tm{};
    // The width is the limit for wrapping; DT_CALCRECT draws nothing and replaces the rectangle
    // with the extent the text really takes.
    RECT textRect{0, 0, GetSystemMetrics(SM_CXSCREEN) / 3, 0};
    const std::wstring text(state.text);
    {
        const WindowDC dc(dialog);
        // Without the message font selected, the text would be measured in the font the device
        // context starts with, and the control could cut it off.
        const SelectedObject withFont(dc.Get(), state.font.Get());
        GetTextMetricsW(dc.Get(), &tm);
        DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &textRect,
                  DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    }

    const int margin = Scale(10, dpi);
    const int gap = Scale(10, dpi);
    const int iconSize = GetSystemMetrics(SM_CXICON);
    const int buttonWidth = Scale(75, dpi);
    const int buttonHeight = Scale(25, dpi);
    const int buttonSpacing = Scale(8, dpi);
    const auto defs = ButtonsOf(state.buttons);
    const int buttonsWidth = static_cast<int>(defs.size()) * buttonWidth +
                             static_cast<int>(defs.size() - 1) * buttonSpacing;
    const int textWidth = textRect.right - textRect.left;
    // At least one line high, so that an empty text still gets a control of a proper height.
    const int textHeight = std::max<int>(textRect.bottom - textRect.top, tm.tmHeight);
    // The wider of the two rows decides. At 96 dpi Yes and No take 2 * 75 + 8 = 158, with margins
    // 178; a 32 pixel icon and a text of 100 need 162, so the buttons win.
    const int clientWidth =
        std::max(margin + iconSize + gap + textWidth + margin, buttonsWidth + 2 * margin);
    const int bodyHeight = std::max(iconSize, textHeight);
    const int clientHeight = margin + bodyHeight + gap + Scale(5, dpi) + buttonHeight + margin;

    const HINSTANCE instance = GetModuleHandleW(nullptr);
    HWND icon = CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | WS_VISIBLE | SS_ICON, margin,
                                margin, iconSize, iconSize, dialog, nullptr, instance, nullptr);
    // LoadIconW gives a shared system icon here, which must not be destroyed.
    SendMessageW(icon, STM_SETICON,
                 reinterpret_cast<WPARAM>(LoadIconW(nullptr, IconOf(state.type))), 0);

    // SS_NOPREFIX matches the DT_NOPREFIX of the measuring: "&" is an ordinary character in both.
    HWND message = CreateWindowExW(
        0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
        margin + iconSize + gap, margin, textWidth, textHeight, dialog, nullptr, instance, nullptr);
    SendMessageW(message, WM_SETFONT, reinterpret_cast<WPARAM>(state.font.Get()), FALSE);

    // The default button: OK when present, else Yes, which is the first either way.
    int x = (clientWidth - buttonsWidth) / 2;
    const int y = margin + bodyHeight + gap + Scale(5, dpi);
    HWND first = nullptr;
    for (size_t i = 0; i < defs.size(); ++i) {
        // For a child window the menu argument of CreateWindowExW carries the control's id.
        const int id = kButtonIdBase + static_cast<int>(defs[i].result);
        HWND button = CreateWindowExW(
            0, L"BUTTON", defs[i].caption.c_str(),
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), x, y,
            buttonWidth, buttonHeight, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
            instance, nullptr);
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(state.font.Get()), FALSE);
        if (i == 0)
            first = button;
        x += buttonWidth + buttonSpacing;
    }
    // Tells the dialog manager which button Enter presses; the button style alone only draws the
    // frame.
    SendMessageW(dialog, DM_SETDEFID, kButtonIdBase + static_cast<int>(defs[0].result), 0);

    RECT frame{0, 0, clientWidth, clientHeight};
    // Turns the wanted client size into the size of the whole window, caption and border included,
    // by the styles the window has now.
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SetFocus(first);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG has stored it; the cases that read it serve controls which are
    // created after that.
    auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        state = reinterpret_cast<DialogState*>(lParam);
        // Stored before Layout creates the controls, so that a command from one of them finds the
        // state.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        SetWindowTextW(dialog, CaptionOf(state->type).c_str());
        Layout(dialog, *state);
        return FALSE; // the focus is set already
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        // The dialog manager sends IDCANCEL for Escape even though no button has that id.
        if (id == IDCANCEL) { // Escape
            EndDialog(dialog, static_cast<INT_PTR>(EscapeResult(state->buttons)));
            return TRUE;
        }
        if (id > kButtonIdBase && HIWORD(wParam) == BN_CLICKED) {
            EndDialog(dialog, id - kButtonIdBase);
            return TRUE;
        }
        return FALSE;
    }
    case WM_CLOSE: // the close box, told apart from Escape
        // Handled here, since the default handling would turn the message into an IDCANCEL command
        // and the answer into Escape's.
        EndDialog(dialog, static_cast<INT_PTR>(TModalResult::Cancel));
        return TRUE;
    case WM_QUERYENDSESSION:
        // A box of a running install holds off the session's end as the
        // program's other windows do.
        if (!Application.InstallRunning())
            return FALSE;
        // For this message the procedure's own return value says only that it was handled; the
        // answer itself goes into DWLP_MSGRESULT.
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, FALSE);
        return TRUE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORDLG: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        // The colour messages are an exception: their brush is returned directly. A system colour
        // brush is not to be deleted.
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
    }
    default:
        return FALSE;
    }
}

// An empty dialog template: the controls are made and placed in WM_INITDIALOG.
struct alignas(DWORD) EmptyTemplate {
    DLGTEMPLATE header;
    // Three zero words after the header: no menu, the standard dialog class and no title, which
    // WM_INITDIALOG sets.
    WORD menu = 0;
    WORD windowClass = 0;
    WORD title = 0;
};

} // namespace

TModalResult MessageDlg(HWND owner, std::wstring_view text, TMsgDlgType type,
                        TMsgDlgButtons buttons) {
    EmptyTemplate tmpl{};
    // The size stays zero and WS_VISIBLE is left out: the window is shown after WM_INITDIALOG,
    // when it has its size and place.
    tmpl.header.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    tmpl.header.dwExtendedStyle = WS_EX_DLGMODALFRAME;
    // The font outlives the dialog's controls, which use it to the end.
    DialogState state{text, type, buttons, {}};
    const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &tmpl.header, owner,
                                                   DialogProc, reinterpret_cast<LPARAM>(&state));
    // 0 and -1 are the system's failures, a bad owner for one; no button gives them, as None is
    // never offered.
    if (result <= 0)
        return TModalResult::Cancel;
    return static_cast<TModalResult>(result);
}

} // namespace zelvona
