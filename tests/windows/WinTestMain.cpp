// Test entry for the Windows tests: COM is initialised for the main thread as
// a single-threaded apartment, as the setup program's start-up does.
#include "WinHandles.h"

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    zelvona::ComInit com(COINIT_APARTMENTTHREADED);
    if (!com.Succeeded()) {
        std::fprintf(stderr, "CoInitializeEx failed: 0x%08lx\n", static_cast<unsigned long>(com.Result()));
        return 2;
    }
    std::printf("build: %s\n", sizeof(void*) == 8 ? "64-bit twin" : "32-bit");
    return RUN_ALL_TESTS();
}
