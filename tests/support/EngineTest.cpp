/*
 * Points the loader at the directory compiled in as ENGINE_DIRECTORY, and after a test turns what
 * the engine and its memory manager still hold into text that must be empty. Both are then reset,
 * so that leftovers are not blamed on the next test.
 */
#include "support/EngineTest.h"

#include <cstdlib>
#include <utility>

namespace test {

std::string engineDirectory() {
    return ENGINE_DIRECTORY;
}

std::string engineLeftovers() {
    const std::pair<size_t, const char*> counts[] = {
        {kzengine::memory::liveHandles(), "live handles"},
        {kzengine::memory::badHandleUses(), "uses of handles that were not live"},
        {kzengine::liveRefnums(), "live refnums"},
        {kzengine::liveObjects(), "live objects"},
        {kzengine::liveInstances(), "live engine instances"},
    };
    std::string text;
    for (const auto& [count, what] : counts) {
        if (count != 0) text += std::to_string(count) + ' ' + what + '\n';
    }
    for (const std::string& misuse : kzengine::misuses()) text += misuse + '\n';
    return text;
}

EngineTest::EngineTest() {
    // The 1 replaces a value inherited from the environment.
    setenv("KZRT_PATH", ENGINE_DIRECTORY, 1);
}

EngineTest::~EngineTest() {
    EXPECT_EQ(engineLeftovers(), "");
    kzengine::reset();
    kzengine::memory::reset();
}

}  // namespace test
