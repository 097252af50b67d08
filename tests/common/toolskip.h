#pragma once
// A test that needs a tool or a capability of the machine (strace, a small
// file system mounted for the test) is skipped where it is missing, so that a
// developer's machine can run the rest. In CI (CI=true) the scripts install
// and run as what the tests need, so there the same lack fails the test:
// a skip there would hide a check that never ran.

#include <cstdlib>
#include <cstring>

namespace qbtest {

inline bool InContinuousIntegration() {
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

}  // namespace qbtest

#define QB_GTEST_SKIP_WITHOUT(why)                                                             \
    do {                                                                                       \
        if (qbtest::InContinuousIntegration()) FAIL() << (why) << " (CI=true: must not skip)"; \
        GTEST_SKIP() << (why);                                                                 \
    } while (0)

#define QB_QSKIP_WITHOUT(why)                                                                           \
    do {                                                                                                \
        if (qbtest::InContinuousIntegration()) QFAIL((std::string(why) + " (CI=true: must not skip)").c_str()); \
        QSKIP(std::string(why).c_str());                                                                \
    } while (0)
