// Tests whose subject one platform does not have: they say so and are skipped there.
#pragma once

#include <gtest/gtest.h>

/// Skips the test on Windows with `reason` (a feature Windows lacks, such as /dev/full);
/// nothing elsewhere.
#ifdef _WIN32
#define SKIP_ON_WINDOWS(reason) GTEST_SKIP() << (reason)
#else
#define SKIP_ON_WINDOWS(reason) static_cast<void>(0)
#endif
