// Fixed texts that both front ends share: the program's message dialog (its
// captions, which the unattended log names a box by, and its buttons), the
// operating system's label and the build word. Hungarian, as the rest of the
// program; UTF-8, converted at the Windows edge.
//
// The names of the OS versions are rows of the OS name table
// (StartupRules.cpp). Every other fixed text of this folder is here.
#pragma once

#include <string_view>

namespace zelvona {

// The message dialog's captions, by the kind of box.
inline constexpr std::string_view kErrorCaption = "Hiba";
inline constexpr std::string_view kInformationCaption = "Információ";
inline constexpr std::string_view kConfirmationCaption = "Megerősítés";

// Its buttons: "&" marks the access key.
inline constexpr std::string_view kYesButton = "&Igen";
inline constexpr std::string_view kNoButton = "&Nem";
inline constexpr std::string_view kOkButton = "OK";

// "Windows <name> <service pack>", as the window's label shows the system.
inline constexpr std::string_view kWindowsLabelText = "Windows ";

// The first argument that builds the package, compared by the Windows-1250
// case rule.
inline constexpr std::string_view kBuildWord = "létrehoz";

} // namespace zelvona
