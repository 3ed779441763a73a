#include "DriveSelector.h"

#include <commctrl.h>
#include <shellapi.h>
#include <winnetwk.h>

namespace zelvona {
namespace {

SHSTOCKICONID StockIconOf(UINT driveType, wchar_t letter) {
    switch (driveType) {
    case DRIVE_REMOVABLE:
        return letter == L'A' || letter == L'B' ? SIID_DRIVE35 : SIID_DRIVEREMOVE;
    case DRIVE_REMOTE:
        return SIID_DRIVENET;
    case DRIVE_CDROM:
        return SIID_DRIVECD;
    case DRIVE_RAMDISK:
        return SIID_DRIVERAM;
    default:
        return SIID_DRIVEFIXED;
    }
}

// Index of the drive's icon in the system image list. Stock icons need no
// access to the drive, so an empty floppy or CD drive causes no wait.
int IconIndexOf(UINT driveType, wchar_t letter, const wchar_t* root) {
    SHSTOCKICONINFO info{};
    info.cbSize = sizeof info;
    if (SUCCEEDED(SHGetStockIconInfo(StockIconOf(driveType, letter), SHGSI_SYSICONINDEX | SHGSI_SMALLICON, &info)))
        return info.iSysImageIndex;
    SHFILEINFOW file{};
    SHGetFileInfoW(root, FILE_ATTRIBUTE_DIRECTORY, &file, sizeof file,
                   SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES);
    return file.iIcon;
}

std::wstring DescriptionOf(UINT driveType, const wchar_t* root, const wchar_t* device) {
    if (driveType == DRIVE_REMOTE) {
        wchar_t share[MAX_PATH + 1] = {};
        DWORD size = MAX_PATH;
        if (WNetGetConnectionW(device, share, &size) == NO_ERROR)
            return share;
        return {};
    }
    // Removable media would be spun up or asked for; their names are not worth that.
    if (driveType == DRIVE_REMOVABLE)
        return {};
    wchar_t volume[MAX_PATH + 1] = {};
    if (GetVolumeInformationW(root, volume, MAX_PATH, nullptr, nullptr, nullptr, nullptr, 0) && volume[0])
        return std::wstring(L"[") + volume + L"]";
    return {};
}

} // namespace

std::vector<TDriveComboBox::Entry> TDriveComboBox::ListDrives() {
    // No "insert a disk" boxes while the drives are looked at.
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    std::vector<Entry> entries;
    const DWORD mask = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (!(mask & (1u << i)))
            continue;
        const wchar_t letter = static_cast<wchar_t>(L'A' + i);
        const wchar_t root[] = {letter, L':', L'\\', 0};
        const wchar_t device[] = {letter, L':', 0};
        const UINT type = GetDriveTypeW(root);
        if (type == DRIVE_NO_ROOT_DIR || type == DRIVE_UNKNOWN)
            continue;
        std::wstring text = device;
        if (std::wstring description = DescriptionOf(type, root, device); !description.empty())
            text += L" " + description;
        entries.push_back({letter, text, IconIndexOf(type, letter, root)});
    }
    SetErrorMode(oldMode);
    return entries;
}

void TDriveComboBox::Create(HWND parent, int id, int left, int top, int width, int height, HFONT font) {
    // The height given is the closed box's; the list drops below it.
    handle_ = CreateWindowExW(0, WC_COMBOBOXEXW, nullptr,
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | WS_VSCROLL | CBS_DROPDOWNLIST,
                              left, top, width, height * 10, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    SHFILEINFOW info{};
    const auto images = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoW(L"C:\\", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info,
                       SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES));
    SendMessageW(handle_, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));

    letters_.clear();
    for (const Entry& entry : ListDrives()) {
        COMBOBOXEXITEMW item{};
        item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
        item.iItem = -1;
        item.pszText = const_cast<wchar_t*>(entry.text.c_str());
        item.iImage = entry.icon;
        item.iSelectedImage = entry.icon;
        SendMessageW(handle_, CBEM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        letters_.push_back(entry.letter);
    }

    // Make the closed box exactly as high as designed: the selection field
    // follows from the item height, the frame adds a fixed amount.
    RECT rc{};
    GetWindowRect(handle_, &rc);
    HWND combo = reinterpret_cast<HWND>(SendMessageW(handle_, CBEM_GETCOMBOCONTROL, 0, 0));
    RECT inner{};
    GetWindowRect(combo, &inner);
    const int closed = inner.bottom - inner.top;
    if (closed != height) {
        const LRESULT field = SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
        if (field > 0)
            SendMessageW(handle_, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field + (height - closed));
    }
}

bool TDriveComboBox::SelectDrive(wchar_t letter) {
    letter = static_cast<wchar_t>(reinterpret_cast<UINT_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(letter))));
    for (size_t i = 0; i < letters_.size(); ++i) {
        if (letters_[i] == letter) {
            SendMessageW(handle_, CB_SETCURSEL, i, 0);
            return true;
        }
    }
    return false;
}

wchar_t TDriveComboBox::Drive() const {
    const LRESULT index = SendMessageW(handle_, CB_GETCURSEL, 0, 0);
    if (index < 0 || static_cast<size_t>(index) >= letters_.size())
        return 0;
    return letters_[index];
}

std::vector<std::wstring> TDriveComboBox::Items() const {
    std::vector<std::wstring> items;
    const LRESULT count = SendMessageW(handle_, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t text[MAX_PATH + 8] = {};
        COMBOBOXEXITEMW item{};
        item.mask = CBEIF_TEXT;
        item.iItem = i;
        item.pszText = text;
        item.cchTextMax = static_cast<int>(std::size(text));
        SendMessageW(handle_, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        items.push_back(text);
    }
    return items;
}

} // namespace zelvona
