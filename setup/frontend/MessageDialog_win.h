// The program's own modal message dialog, with Hungarian captions and
// buttons whatever the language of Windows (the system's MessageBox would
// label its buttons in the system's language).
#pragma once

#include <windows.h>

#include <string_view>

namespace zelvona {

enum class TMsgDlgType { Error, Information, Confirmation };
enum class TMsgDlgButtons { Ok, YesNo };
enum class TModalResult { None, Ok, Cancel, Yes, No };

// Centred on the screen; OK is the default button when present, else Yes.
// Escape answers No in a Yes/No box and OK in an OK box; the close box
// answers Cancel (every question of the program takes that as No).
// `owner` is disabled while the dialog is up; null for none.
TModalResult MessageDlg(HWND owner, std::wstring_view text, TMsgDlgType type,
                        TMsgDlgButtons buttons);

} // namespace zelvona
