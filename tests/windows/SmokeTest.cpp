#include "HiddenCommand.h"
#include "ShellFolders.h"

#include <gtest/gtest.h>

TEST(Smoke, TempAndInstallerDirEndInBackslash) {
    EXPECT_EQ(zelvona::GetTempDir().back(), L'\\');
    EXPECT_EQ(zelvona::GetInstallerDir().back(), L'\\');
}
