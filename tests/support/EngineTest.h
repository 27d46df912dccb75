#pragma once

#include <string>

#include <gtest/gtest.h>

#include "engine/Control.h"
#include "engine/ZEL.h"

// Link test_engine for this, and kzrt_in_process as well for the development context.

namespace test {

/// The directory of libkzrt.so.17.0 and libOXKZRuntimeManager.so.
std::string engineDirectory();

/// Lists the handles, refnums, objects and engine instances that are live, and every misuse of the
/// engine or the memory manager so far. Empty when there is nothing.
std::string engineLeftovers();

/// Points the loader at the stand-in engine, and fails the test if that has leftovers at the end.
/// The members of a derived fixture are destroyed before it looks.
class EngineTest : public testing::Test {
protected:
    EngineTest();
    ~EngineTest() override;
};

}  // namespace test
