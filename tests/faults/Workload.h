#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "runtime/RuntimeTest.h"

namespace test {

enum class Kind { kC, kDevelopmentContext, kPrivateContext };

inline constexpr Kind kKinds[] = {Kind::kC, Kind::kDevelopmentContext, Kind::kPrivateContext};

struct Reply {
    /// The code of a request in which the service was refused by a request function.
    static constexpr int32_t kServiceFailed = 500;

    int32_t code = 0;
    std::wstring content = {};  // what the service wrote, then the rendered document
};

/// Services that use every layer of the runtime, and a client for them. Services and client may run
/// on any thread and without memory, so they assert nothing: it all shows in the Reply.
///
/// A program that links this is spared the wait at the end of a release after a private context.
class WorkloadTest : public RuntimeTest {
protected:
    WorkloadTest();

    /// Its web method puts an answer together from the URL, a default value and request functions.
    /// A VAV service adds a class input to that, and has an auxiliary VAV with another.
    Service workload(Kind kind, uint32_t handle);

    /// Matches, runs and renders a request for the web method. It lingers for `delay` between the
    /// match and the run, and again inside the run.
    Reply ask(uint32_t handle, const std::string& word, std::chrono::milliseconds delay = {}) {
        return fetch(handle, "/answer/" + word, word, delay);
    }
    static std::wstring rightAnswer(uint32_t handle, const std::string& word);

    /// The same for any URL. `variable` is the value of every request variable.
    Reply fetch(uint32_t handle, const std::string& url, const std::string& variable,
                std::chrono::milliseconds delay = {});

    static int skippedWaits();

    /// Those that have begun, and got their object.
    std::atomic<int> auxiliaryRuns_ = 0;
};

}  // namespace test
