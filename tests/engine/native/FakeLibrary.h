#pragma once
// A fixture that points the bindings at the recording fake library, with a clean log per test.

#include <gtest/gtest.h>

#include "engine/native/fake/FakeQuorvixLog.h"

namespace sonvarex::testing {

inline constexpr const char* fakeLibraryFileName = "libfake_quorvix.so";

// The log of the fake the bindings load (the loader hands out one copy per file).
FakeQuorvixLog& fakeLibraryLog();

class FakeLibraryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    FakeQuorvixLog& log = fakeLibraryLog();
};

} // namespace sonvarex::testing
