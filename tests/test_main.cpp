// The main of every test program without Qt: GoogleTest in a scratch home folder.
#include <gtest/gtest.h>

#include "scratch_home.h"

int main(int argc, char** argv) {
    const lumograph::testing::ScratchHome home;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
