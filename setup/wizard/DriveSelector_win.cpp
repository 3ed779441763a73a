#include "DriveSelector_win.h"

#include "SystemLibrary.h"
#include "frontend/DriveKinds_win.h"

#include <commctrl.h>
#include <shellapi.h>

namespace zelvona {
namespace {

// The drive type's small icon. Stock icons need no access to the drive.
// Windows XP has none: looked up at run time, so the program still loads
// there, and the drive's own icon is used instead.
UniqueIcon IconOf(UINT driveType, const wchar_t* root) {
    using StockIconFunction = HRESULT(WINAPI*)(SHSTOCKICONID, UINT, SHSTOCKICONINFO*);
    static const auto stockIcon = reinterpret_cast<StockIconFunction>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"shell32.dll"), "SHGetStockIconInfo")));
    SHSTOCKICONINFO info{};
    info.cbSize = sizeof info;
    if (stockIcon &&
        SUCCEEDED(stockIcon(driveType == DRIVE_REMOTE ? SIID_DRIVENET : SIID_DRIVEFIXED,
                            SHGSI_ICON | SHGSI_SMALLICON, &info)) &&
        info.hIcon)
        return UniqueIcon(info.hIcon);
    SHFILEINFOW file{};
    SHGetFileInfoW(root, FILE_ATTRIBUTE_DIRECTORY, &file, sizeof file,
                   SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES);
    return UniqueIcon(file.hIcon);
}

// The share behind a network drive, from the system's network library. It is
// loaded from the system folder when a network drive is first seen, never
// imported: an import is looked for beside the setup program first.
class NetworkShares {
public:
    std::wstring ShareOf(const wchar_t* device) {
        if (!loaded_) {
            loaded_ = true;
            library_ = LoadSystemLibrary(L"mpr.dll");
            getConnection_ = ProcAddress<GetConnection>(library_.Get(), "WNetGetConnectionW");
        }
        if (!getConnection_)
            return {};
        wchar_t share[MAX_PATH + 1] = {};
        DWORD size = MAX_PATH;
        if (getConnection_(device, share, &size) == NO_ERROR)
            return share;
        return {};
    }

private:
    using GetConnection = DWORD(WINAPI*)(LPCWSTR, LPWSTR, LPDWORD); // WNetGetConnectionW
    UniqueModule library_;
    bool loaded_ = false;
    GetConnection getConnection_ = nullptr;
};

std::wstring DescriptionOf(UINT driveType, const wchar_t* root, const wchar_t* device,
                           NetworkShares& shares) {
    if (driveType == DRIVE_REMOTE)
        return shares.ShareOf(device);
    wchar_t volume[MAX_PATH + 1] = {};
    if (GetVolumeInformationW(root, volume, MAX_PATH, nullptr, nullptr, nullptr, nullptr, 0) &&
        volume[0])
        return std::wstring(L"[") + volume + L"]";
    return {};
}

} // namespace

std::vector<TDriveComboBox::Entry> TDriveComboBox::ListDrives() {
    // No "insert a disk" boxes while the drives are looked at (a card
    // reader may call itself a fixed disk).
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    std::vector<Entry> entries;
    NetworkShares shares;
    const DWORD mask = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (!(mask & (1u << i)))
            continue;
        const wchar_t letter = static_cast<wchar_t>(L'A' + i);
        const wchar_t root[] = {letter, L':', L'\\', 0};
        const wchar_t device[] = {letter, L':', 0};
        // Only drives an install may go onto, the rule of the run without
        // the wizard too.
        const UINT type = GetDriveTypeW(root);
        if (!install::IsUsableDrive(DriveKindOfType(type)))
            continue;
        std::wstring text = device;
        if (std::wstring description = DescriptionOf(type, root, device, shares);
            !description.empty())
            text += L" " + description;
        entries.push_back({letter, text, IconOf(type, root)});
    }
    SetErrorMode(oldMode);
    return entries;
}

void TDriveComboBox::Create(HWND parent, int id, int left, int top, int width, int height,
                            HFONT font) {
    iconSize_ = GetSystemMetrics(SM_CXSMICON);
    entries_ = ListDrives();

    // The height given is the closed box's; the list drops below it.
    handle_ = CreateWindowExW(0, L"COMBOBOX", nullptr,
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | WS_VSCROLL |
                                  CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                              left, top, width, height * 10, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                              GetModuleHandleW(nullptr), nullptr);
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (const Entry& entry : entries_)
        SendMessageW(handle_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.text.c_str()));
    // The selector starts on the current folder's drive (the first drive when
    // that has none), so a drive is chosen even when the start-up never gets
    // to its preset.
    wchar_t current[MAX_PATH + 1] = {};
    const DWORD length = GetCurrentDirectoryW(MAX_PATH + 1, current);
    if ((length == 0 || length > MAX_PATH || !SelectDrive(current[0])) && !entries_.empty())
        SendMessageW(handle_, CB_SETCURSEL, 0, 0);

    // Make the closed box exactly as high as designed: its frame adds a fixed
    // amount to the selection field's height. The field height read back is
    // not always the one set (Wine adds its border), so steer by the result.
    const auto closedHeight = [this] {
        RECT rc{};
        GetWindowRect(handle_, &rc);
        return static_cast<int>(rc.bottom - rc.top);
    };
    LRESULT field = SendMessageW(handle_, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    for (int attempt = 0; attempt < 4 && field > 0 && closedHeight() != height; ++attempt) {
        field -= closedHeight() - height;
        if (field <= 0)
            break;
        SendMessageW(handle_, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
    }
}

void TDriveComboBox::MeasureItem(MEASUREITEMSTRUCT& item) const {
    item.itemHeight = static_cast<UINT>(iconSize_);
}

void TDriveComboBox::DrawItem(const DRAWITEMSTRUCT& item) const {
    HDC dc = item.hDC;
    const bool selected = item.itemState & ODS_SELECTED;
    const bool disabled = item.itemState & ODS_DISABLED;
    FillRect(dc, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (item.itemID == static_cast<UINT>(-1) || item.itemID >= entries_.size())
        return;
    const Entry& entry = entries_[item.itemID];
    const int height = item.rcItem.bottom - item.rcItem.top;
    int x = item.rcItem.left + 2;
    if (entry.icon)
        DrawIconEx(dc, x, item.rcItem.top + (height - iconSize_) / 2, entry.icon.Get(), iconSize_,
                   iconSize_, 0, nullptr, DI_NORMAL);
    x += iconSize_ + 4;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(disabled   ? COLOR_GRAYTEXT
                                 : selected ? COLOR_HIGHLIGHTTEXT
                                            : COLOR_WINDOWTEXT));
    RECT text = item.rcItem;
    text.left = x;
    DrawTextW(dc, entry.text.c_str(), -1, &text,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT))
        DrawFocusRect(dc, &item.rcItem);
}

bool TDriveComboBox::SelectDrive(wchar_t letter) {
    letter = static_cast<wchar_t>(
        reinterpret_cast<UINT_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(letter))));
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].letter == letter) {
            SendMessageW(handle_, CB_SETCURSEL, i, 0);
            return true;
        }
    }
    return false;
}

wchar_t TDriveComboBox::Drive() const {
    const LRESULT index = SendMessageW(handle_, CB_GETCURSEL, 0, 0);
    if (index < 0 || static_cast<size_t>(index) >= entries_.size())
        return 0;
    return entries_[index].letter;
}

std::vector<std::wstring> TDriveComboBox::Items() const {
    std::vector<std::wstring> items;
    for (const Entry& entry : entries_)
        items.push_back(entry.text);
    return items;
}

} // namespace zelvona
