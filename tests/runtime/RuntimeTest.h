#pragma once

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include <gmock/gmock.h>

#include "host_bridge/EngineIds.h"
#include "service_model/StatusCodes.h"
#include "support/EngineTest.h"
#include "support/Host.h"
#include "support/TraceCapture.h"

namespace test {

namespace codes = ws::codes;
namespace entries = kzengine::entries;
using kzengine::Call;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using ws::StatusChain;
using ws::runtime::ServiceManager;
using ws::runtime::ServiceState;

inline constexpr auto kStart = &ServiceManager::StartWebService;
inline constexpr auto kPause = &ServiceManager::PauseRequestWebService;
inline constexpr auto kResume = &ServiceManager::ResumeWebService;
inline constexpr auto kHardStop = &ServiceManager::HammerStopWebService;
inline constexpr auto kShutdown = &ServiceManager::ShutdownWebService;
inline constexpr auto kDelete = &ServiceManager::DeleteWebService;

/// Only a test that is failing waits this long.
inline constexpr std::chrono::seconds kPatience{30};

/// Counts something that happens on other threads.
class Counter {
public:
    /// Returns the new count.
    int raise() {
        const std::lock_guard lock(mutex_);
        changed_.notify_all();
        return ++count_;
    }
    int value() {
        const std::lock_guard lock(mutex_);
        return count_;
    }
    bool reaches(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return count_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

/// Keeps those who pass it waiting until it is opened.
struct Barrier {
    Counter arrived;
    Counter opened;

    void pass() {
        arrived.raise();
        EXPECT_TRUE(opened.reaches(1));
    }
    void open() { opened.raise(); }
};

/// For what happens inside the library, where no event can be had.
template <class Condition>
bool eventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

template <class Action>
auto inBackground(Action action) {
    return std::async(std::launch::async, std::move(action));
}

template <class T>
bool isStillWaiting(const std::future<T>& future) {
    return future.wait_for(std::chrono::milliseconds(100)) == std::future_status::timeout;
}

/// A VAV that hands out an object, for the class inputs of others.
inline VAV objectMaker(std::function<void(Call&)> first = nullptr) {
    return {"Make", "Internal", {{"object", "Class", true}}, [=](Call& call) {
                if (first) first(call);
                call["object"].set("made");
            }};
}
inline const Terminal kObjectInput{"object", "Class", false, "Make"};

/// A running runtime, which has to give everything back to the engine by the end of the test.
class RuntimeTest : public EngineTest {
protected:
    /// Releases the runtime while the members of a derived fixture, which services use, still live.
    void TearDown() override { host_.release(); }

    std::future<int32_t> callInBackground(decltype(kStart) operation, uint32_t handle) {
        return inBackground([=, this] { return host_.call(operation, handle); });
    }
    std::future<Response> requestInBackground(uint32_t handle, const std::string& url) {
        return inBackground([=, this] { return host_.request(handle, url); });
    }

    /// Whether the deletion of the service, which has the web method, has got as far as turning
    /// requests away.
    bool refusesRequests(uint32_t handle, const std::string& url) {
        return eventually(
            [&] { return host_.request(handle, url).code == codes::kUnknownService; });
    }

    TraceCapture trace_;
    Host host_;
};

}  // namespace test
