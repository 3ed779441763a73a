// Fixed texts of the wizard's window: its title, the question it asks
// itself, and the errors of its making. Hungarian, as the rest of the
// program; UTF-8, converted at the Windows edge.
//
// A control's caption is in its row of the design (TelepitoMainDesign_win.cpp),
// beside its place and font: a new control is one row. The run's texts on the
// progress page are the engine's (install/InstallText.h), the boxes' captions
// and buttons the message dialog's (frontend/FrontendText.h). Every other
// fixed text of the window is here.
#pragma once

#include <string_view>

namespace zelvona {

inline constexpr std::string_view kWindowTitle =
    "ZELVONA - Biztosításközvetítői Nyilvántartó Rendszer - TELEPÍTŐ";

// Asked when the server's box is ticked and a server was found at start-up:
// two sentences, two carriage returns between them.
inline constexpr std::string_view kFirebirdPresentQuestion =
    "Az adatbázis kezelő (Firebird 2.1) valószínűleg már telepítve van, ezért az újbóli "
    "telepítése jó eséllyel nem fog sikerülni.\r\r"
    "Ettől függetlenül telepíteni szeretné a Firebird adatbázis kezelőt?";

// Raised when the system refuses the window, or a control (after it its name).
inline constexpr std::string_view kWindowNotCreatedText = "Az ablak nem hozható létre";
inline constexpr std::string_view kControlNotCreatedText = "A vezérlő nem hozható létre: ";

} // namespace zelvona
