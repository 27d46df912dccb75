#pragma once

#include <signal.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace wshost {

/// Watches for SIGINT and SIGTERM from the start, so that a stop is seen while services load as
/// well as while they serve.
///
/// Make it before any other thread starts: all inherit the mask that blocks these two, and only its
/// own thread takes them. The first one asks for a stop, which the host makes between two loads or
/// once it serves. A second one, for a load that does not end, ends the process as the signal does.
class StopSignals {
public:
    StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    ~StopSignals();

    bool requested();
    void waitUntilRequested();

private:
    void watch();

    sigset_t signals_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool requested_ = false;  // guarded by mutex_
    bool closing_ = false;    // guarded by mutex_
    std::thread watcher_;
};

}  // namespace wshost
