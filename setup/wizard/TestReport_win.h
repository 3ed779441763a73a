// The report the window writes for the UI test driver when asked by a
// registered message: its controls' fonts and texts, the focus, the drives.
// Off unless ZELVONA_UI_TEST_REPORT names the report.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace zelvona {

class TDriveComboBox;

// The report file: ZELVONA_UI_TEST_REPORT names it, and only a plain name is
// taken, placed in the temporary folder. The program runs elevated, so the
// environment must not choose a path for it to write. Empty: no report.
std::wstring TestReportPath();

struct ReportedControl {
    const char* name;
    HWND handle;
    bool tabStop;
    HFONT font;    // the design's font
    bool richText; // keeps its font as its default character format
};

struct ReportedWindow {
    HWND window;
    int dpi;
    std::vector<ReportedControl> controls;
    const TDriveComboBox* drives;
    bool firebirdPresent;
};

// Writes the report to TestReportPath(); nothing when there is none.
void WriteTestReport(const ReportedWindow& window);

} // namespace zelvona
