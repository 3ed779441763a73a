/*
 * Writes the state of the wizard's window as UTF-8 text, one record a line with tabs between its
 * fields, the first naming the kind of record. The path is settled first, and without one the
 * window is not asked for anything. Texts and fonts are then read from the live controls, so the
 * report shows what they hold at that moment.
 */
#include "TestReport_win.h"

#include "DriveSelector_win.h"
#include "WinError.h" // Utf8ToWide, WideToUtf8

#include <richedit.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zelvona {

std::wstring TestReportPath() {
    const char* name = std::getenv("ZELVONA_UI_TEST_REPORT");
    if (!name || !*name || std::strlen(name) > 64)
        return {};
    // Letters, digits and '-' leave no way to write a separator, a dot or a drive: "run-1" passes,
    // "..\run" gives no report. The cast is needed because isalnum is undefined for a negative
    // char.
    for (const char* p = name; *p; ++p)
        if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '-')
            return {};
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    // A result above MAX_PATH is the size the call wanted, with no path written.
    if (length == 0 || length > MAX_PATH)
        return {};
    return std::wstring(temp) + Utf8ToWide(name) + L".txt";
}

void WriteTestReport(const ReportedWindow& window) {
    const std::wstring path = TestReportPath();
    if (path.empty())
        return;
    FILE* out = _wfopen(path.c_str(), L"wb");
    if (!out)
        return;
    // Keeps a text within its field and line; the backslash is doubled so that a written \n
    // differs from a line break.
    const auto escape = [](std::wstring_view text) {
        std::string utf8 = WideToUtf8(text), escaped;
        for (char ch : utf8) {
            if (ch == '\n')
                escaped += "\\n";
            else if (ch == '\r')
                escaped += "\\r";
            else if (ch == '\t')
                escaped += "\\t";
            else if (ch == '\\')
                escaped += "\\\\";
            else
                escaped += ch;
        }
        return escaped;
    };
    std::fprintf(out, "dpi\t%d\n", window.dpi);
    // GetFocus sees only the calling thread's windows, so this has to run on the window's thread.
    HWND focus = GetFocus();
    const char* focusName = focus == window.window ? "frmTelepitoMain" : "";
    for (const ReportedControl& c : window.controls) {
        // IsChild also finds a container around the focused control, hence the test for a tab
        // stop.
        if (focus && (c.handle == focus || IsChild(c.handle, focus)) && c.tabStop)
            focusName = c.name;
        LOGFONTW lf{};
        HFONT font = reinterpret_cast<HFONT>(SendMessageW(c.handle, WM_GETFONT, 0, 0));
        if (font) {
            GetObjectW(font, sizeof lf, &lf);
        } else if (c.richText) {
            // The rich text box keeps its font as the default character format.
            CHARFORMAT2W format{};
            format.cbSize = sizeof format;
            SendMessageW(c.handle, EM_GETCHARFORMAT, SCF_DEFAULT,
                         reinterpret_cast<LPARAM>(&format));
            lstrcpynW(lf.lfFaceName, format.szFaceName, LF_FACESIZE);
            // Twips to pixels, negative for a character height: 195 at 96 dpi gives -13.
            lf.lfHeight = -MulDiv(format.yHeight, window.dpi, 1440);
            lf.lfWeight = format.dwEffects & CFE_BOLD ? FW_BOLD : FW_NORMAL;
            lf.lfItalic = (format.dwEffects & CFE_ITALIC) != 0;
            // Only marks that lf is filled, so the face name gets printed.
            font = c.font;
        }
        const int length = GetWindowTextLengthW(c.handle);
        std::wstring text(length + 1, L'\0');
        GetWindowTextW(c.handle, text.data(), length + 1);
        text.resize(length);
        std::fprintf(out, "control\t%s\t%llu\t%s\t%ld\t%ld\t%d\t%s\n", c.name,
                     static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(c.handle)),
                     font ? WideToUtf8(lf.lfFaceName).c_str() : "", static_cast<long>(lf.lfHeight),
                     static_cast<long>(lf.lfWeight), lf.lfItalic ? 1 : 0, escape(text).c_str());
    }
    std::fprintf(out, "focus\t%s\n", focusName);
    for (const std::wstring& item : window.drives->Items())
        std::fprintf(out, "drive\t%s\n", escape(item).c_str());
    const wchar_t selected[] = {window.drives->Drive(), 0};
    std::fprintf(out, "selected\t%s\n", WideToUtf8(selected).c_str());
    std::fprintf(out, "firebird\t%d\n", window.firebirdPresent ? 1 : 0);
    std::fprintf(out, "icon\t%d\n", SendMessageW(window.window, WM_GETICON, ICON_BIG, 0) ? 1 : 0);
    std::fclose(out);
}

} // namespace zelvona
