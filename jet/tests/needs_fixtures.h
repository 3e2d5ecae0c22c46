// The first statement of a test (or of its SetUp) that reads the Access-made
// files: without their folder the test skips with one message naming it, or
// fails when MORVIK_REQUIRE_FIXTURES=1.
#pragma once

#include <gtest/gtest.h>
#include <string>

#include "fixtures.h"

#define MORVIK_NEEDS_FIXTURES() MORVIK_NEEDS_FOLDER(::morvik::jet::testing::missingFixturesMessage())
#define MORVIK_NEEDS_SORT_TABLES() MORVIK_NEEDS_FOLDER(::morvik::jet::testing::missingSortTablesMessage())

#define MORVIK_NEEDS_FOLDER(missingMessage)                                                   \
    do {                                                                                      \
        if (const std::string morvikMissing_ = (missingMessage); !morvikMissing_.empty()) {   \
            if (::morvik::jet::testing::missingFoldersFail())                                 \
                FAIL() << morvikMissing_;                                                     \
            else                                                                              \
                GTEST_SKIP() << morvikMissing_;                                               \
        }                                                                                     \
    } while (false)
