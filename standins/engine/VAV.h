#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/ZEL.h"

namespace kzengine {

/// One opened ZEL, with terminal data of its own while it is prepared. Thread-safe.
class VAV {
public:
    VAV(std::shared_ptr<const ZEL> zel, std::string_view path, std::string_view name,
        uint32_t options)
        : zel_(std::move(zel)), path_(path), name_(name), options_(options) {}

    const ZEL& zel() const { return *zel_; }
    const std::string& path() const { return path_; }
    const std::string& name() const { return name_; }
    uint32_t options() const { return options_; }
    bool isPrepared();
    bool isRunning();

    /// The connector-type handle is the address of the ZEL.
    void prepare(ws::bridge::TerminalSlot*& slots, ws::bridge::ConnTypeHandle& connType);
    int32_t unprepare();

    int32_t run();

    /// Reaches only a run that has begun.
    void abort();

    // For the body of a run.
    Value terminal(std::string_view name) const;
    bool waitForAbort(std::chrono::milliseconds limit);

private:
    /// A slot for each connector of the ZEL's pane and no more, as the engine has: touching one
    /// past the last is out of bounds, and writing one without a terminal is a misuse.
    struct Terminals {
        static constexpr uint32_t kUntouched = 1;

        explicit Terminals(size_t connectors);
        ~Terminals();

        std::list<Variable> variables;
        std::unique_ptr<ws::bridge::TerminalSlot[]> slots;  // no data where there is no terminal
        size_t count;
    };

    const std::shared_ptr<const ZEL> zel_;
    const std::string path_;
    const std::string name_;
    const uint32_t options_;

    std::mutex mutex_;  // guards what follows; terminals_ does not change during a run
    std::condition_variable abortArrived_;
    std::unique_ptr<Terminals> terminals_;
    bool running_ = false;
    bool aborted_ = false;
};

}  // namespace kzengine
