// Saving part of the screen as a BMP file, for the README's pictures.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace zelvona::e2e {

// Saves `area` (screen coordinates) as a 24-bit BMP; false when it could not
// be captured or written, and then `reason` (when given) says why.
bool SaveScreenArea(const RECT& area, const std::filesystem::path& file,
                    std::string* reason = nullptr);

// The screen area of the windows together.
RECT AreaOf(std::initializer_list<HWND> windows, int margin = 0);

} // namespace zelvona::e2e
