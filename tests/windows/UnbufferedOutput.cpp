// Linked into every registered Windows test program: under Wine its standard
// output is a pipe, which the C runtime buffers fully, so a program that hangs
// or crashes would leave nothing in the log. Unbuffered, every line shows.
#include <cstdio>

namespace {

const bool unbuffered = [] {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    return true;
}();

} // namespace
