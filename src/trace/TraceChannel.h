#pragma once

#include <pthread.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "trace/MyTraceLogger.h"
#include "zud/Noncopyable.h"

namespace ox::traceengine {

/// The process-wide place of one logger, which comes and goes with its component.
///
/// Any thread may use a channel at any time: without a logger it is silent, and replacing the
/// logger waits for the lines being written. Asking whether a line is wanted is one load, and never
/// touches the logger. A channel needs no constructor or destructor to run, so it also works while
/// the process starts and exits.
class TraceChannel : private zud::Noncopyable {
public:
    constexpr TraceChannel() = default;

    /// Takes a logger over, or none, and deletes the one before.
    void reset(std::unique_ptr<MyTraceLogger> logger = nullptr) noexcept;

    bool hasLogger() const noexcept;
    bool writesErrors() const noexcept { return writesErrors_.load(std::memory_order_relaxed); }
    bool isEnabled(uint8_t tag) const noexcept {
        return enabled_[tag].load(std::memory_order_relaxed);
    }

    // Write through the macros of Trace.h, which skip the arguments of an unwanted line.
    [[gnu::format(printf, 4, 5)]] void log(uint8_t tag, const char* where, const char* format,
                                           ...) const noexcept;
    [[gnu::format(printf, 3, 4)]] void logError(const char* where, const char* format,
                                                ...) const noexcept;

private:
    template <class Use>
    void withLogger(Use use) const noexcept;

    mutable pthread_rwlock_t lock_ = PTHREAD_RWLOCK_WRITER_NONRECURSIVE_INITIALIZER_NP;
    MyTraceLogger* logger_ = nullptr;  // owned; guarded by lock_

    // What logger_ would answer.
    std::atomic<bool> writesErrors_ = false;
    std::array<std::atomic<bool>, MyTraceLogger::kTagCount> enabled_{};
};

}  // namespace ox::traceengine
