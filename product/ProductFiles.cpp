#include "ProductFiles.h"

#include "FileAccess.h" // PathFromUtf8

#include <algorithm>
#include <string>

namespace zelvona {

std::filesystem::path ProductFilePath(std::string_view name) {
    std::string text(name);
#ifndef _WIN32
    std::replace(text.begin(), text.end(), '\\', '/');
#endif
    return PathFromUtf8(text);
}

} // namespace zelvona
