// The package tool's command line run in-process, as the tests call it.
#pragma once

#include "PackageTool.h"

#include <sstream>
#include <string>
#include <vector>

namespace zelvona::test {

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

inline ToolRun Tool(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int status = RunPackageTool(std::move(args), out, err);
    return {status, out.str(), err.str()};
}

inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace zelvona::test
