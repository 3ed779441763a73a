#include "ExitCodes.h"

#include "UnattendedText.h"

namespace zelvona::unattended {

std::string ClosingLine(Ending ending, int code) {
    return std::string(kClosingLineText) + std::to_string(code) + " – " +
           std::string(ExitCodeRowOf(ending).Meaning);
}

std::string ExitCodesHelp() {
    std::string text;
    for (const ExitCodeRow& row : kExitCodes)
        if (!row.HelpLine.empty())
            text += std::to_string(row.Code) + " – " + std::string(row.HelpLine) + "\r\n";
    return text;
}

} // namespace zelvona::unattended
