// Entry point of the end-to-end tests: they make real lookups, so they refuse to run anywhere
// but inside the DNS sandbox.
#include "sandboxguard.h"

#include <cstdio>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (const std::string problem = sandboxProblem(); !problem.empty()) {
        std::fprintf(stderr, "refusing to make real lookups: %s\n", problem.c_str());
        return 1;
    }
    return RUN_ALL_TESTS();
}
