// zelvona-package: the maintainer's command line over TXArchive.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zelvona {

// Runs one command; `args` are the arguments after the program name, in UTF-8.
// Returns the exit status: 0 success, 1 the operation failed, 2 bad usage.
int RunPackageTool(std::vector<std::string> args, std::ostream& out, std::ostream& err);

extern const char* const kPackageToolUsage;

} // namespace zelvona
