// The reserved block itself, in a file of its own: only a program that asks
// for its own pins (the setup) carries it.
#include "ReleasePins.h"

namespace zelvona {

namespace {

// The reserved block. `used` and the volatile reads keep the compiler from
// dropping it or folding its unstamped zeros into the code that reads it:
// the stamp changes the bytes in the file after the build. No other code of
// the setup spells the mark, so the stamp tool finds exactly one block.
struct PinsBlock {
    unsigned char Bytes[kPinsBlockSize];
};
__attribute__((used)) const volatile PinsBlock g_pins = {{
    'Z', 'E', 'L', 'V', 'O', 'N', 'A', '-', 'P', 'I', 'N', 'S', //
    kPinsVersion, 0, 0, 0,                                      // the layout's version
    0, 0, 0, 0,                                                 // stamped: 1
}};

} // namespace

ReleasePins ThisProgramsPins() {
    unsigned char block[kPinsBlockSize];
    for (size_t i = 0; i < kPinsBlockSize; ++i)
        block[i] = g_pins.Bytes[i];
    return PinsFromBlock(block);
}

} // namespace zelvona
