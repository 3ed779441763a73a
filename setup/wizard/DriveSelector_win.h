// The drive selector of the first page: a drop-down list of the computer's
// drives that an install may go onto (install::IsUsableDrive: local disks and
// network drives), each with its drive-type icon, its upper-case letter and
// the volume name or network share where the system gives one.
#pragma once

#include "WinHandles.h"

#include <windows.h>

#include <string>
#include <vector>

namespace zelvona {

class TDriveComboBox {
public:
    TDriveComboBox() = default;
    TDriveComboBox(const TDriveComboBox&) = delete;
    TDriveComboBox& operator=(const TDriveComboBox&) = delete;

    // Makes the control (an owner-drawn drop-down list) and fills it.
    void Create(HWND parent, int id, int left, int top, int width, int height, HFONT font);
    // WM_MEASUREITEM and WM_DRAWITEM of the control, which its parent receives.
    void MeasureItem(MEASUREITEMSTRUCT& item) const;
    void DrawItem(const DRAWITEMSTRUCT& item) const;
    HWND Handle() const { return handle_; }

    // Selects the drive; false when the computer has no such drive.
    bool SelectDrive(wchar_t letter);
    // The selected drive's letter (upper case); 0 when nothing is selected.
    wchar_t Drive() const;
    // Texts of the entries, in order (for the test report).
    std::vector<std::wstring> Items() const;

private:
    struct Entry {
        wchar_t letter;
        std::wstring text;
        UniqueIcon icon;
    };
    static std::vector<Entry> ListDrives();

    HWND handle_ = nullptr;
    std::vector<Entry> entries_;
    int iconSize_ = 16;
};

} // namespace zelvona
