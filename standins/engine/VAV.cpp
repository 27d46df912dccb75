#include "engine/VAV.h"

#include <algorithm>
#include <span>
#include <stdexcept>

#include "engine/Internals.h"

namespace kzengine {
namespace {

int32_t runBody(VAV& vav) noexcept {
    try {
        Call call(vav);
        if (vav.zel().body) vav.zel().body(call);
        return call.result();
    } catch (const std::bad_alloc&) {
        return kMemoryFull;
    } catch (...) {
        return kGenericError;
    }
}

// The runtime asks a ZEL to stop with a plain store into its terminal, which no lock can order.
__attribute__((no_sanitize("thread"), noinline)) bool hasNonZeroByte(const volatile char* bytes,
                                                                     size_t count) {
    while (count > 0 && bytes[count - 1] == 0) --count;
    return count > 0;
}

}  // namespace

VAV::Terminals::Terminals(size_t connectors)
    : slots(new ws::bridge::TerminalSlot[connectors]), count(connectors) {
    std::fill_n(slots.get(), count, ws::bridge::TerminalSlot{nullptr, kUntouched});
}

VAV::Terminals::~Terminals() {
    for (const ws::bridge::TerminalSlot& slot : std::span(slots.get(), count)) {
        if (slot.dataPtr == nullptr && slot.flag != kUntouched) {
            reportMisuse("the slot of a connector without a terminal was written");
        }
    }
}

bool VAV::isPrepared() {
    const std::lock_guard lock(mutex_);
    return terminals_ != nullptr;
}

bool VAV::isRunning() {
    const std::lock_guard lock(mutex_);
    return running_;
}

void VAV::prepare(ws::bridge::TerminalSlot*& slots, ws::bridge::ConnTypeHandle& connType) {
    const std::lock_guard lock(mutex_);
    if (terminals_ == nullptr) {
        auto terminals = std::make_unique<Terminals>(connectorsOf(*zel_));
        for (const Terminal& terminal : zel_->terminals) {
            const Variable& variable = terminals->variables.emplace_back(terminal.type);
            if (terminal.setDefault) terminal.setDefault(variable);
            terminals->slots[terminal.connector].dataPtr = variable.data();
        }
        terminals_ = std::move(terminals);
    }
    slots = terminals_->slots.get();
    connType = const_cast<ZEL*>(zel_.get());
}

int32_t VAV::unprepare() {
    const std::lock_guard lock(mutex_);
    if (running_) {
        reportMisuse("a VAV was unprepared while it ran");
        return kWrongState;
    }
    terminals_.reset();
    return 0;
}

int32_t VAV::run() {
    std::unique_lock lock(mutex_);
    if (running_) reportMisuse("a VAV was called while it ran");
    if (running_ || terminals_ == nullptr) return kWrongState;
    running_ = true;
    aborted_ = false;
    lock.unlock();
    const int32_t result = runBody(*this);
    lock.lock();
    running_ = false;
    return aborted_ ? kAborted : result;
}

void VAV::abort() {
    const std::lock_guard lock(mutex_);
    aborted_ = running_;
    abortArrived_.notify_all();
}

Value VAV::terminal(std::string_view name) const {
    for (const Terminal& terminal : zel_->terminals) {
        if (terminal.name == name) {
            return {terminal.type, terminals_->slots[terminal.connector].dataPtr};
        }
    }
    reportMisuse("a ZEL asked for a terminal that it does not have");
    throw std::logic_error("no such terminal");
}

bool VAV::waitForAbort(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return abortArrived_.wait_for(lock, limit, [&] { return aborted_; });
}

Value Call::operator[](std::string_view terminal) const {
    return vav_.terminal(terminal);
}

bool Call::isTrue(std::string_view terminal) const {
    const Value value = vav_.terminal(terminal);
    return hasNonZeroByte(static_cast<const char*>(value.data()), value.type().size);
}

bool Call::isAborted() const {
    return vav_.waitForAbort({});
}

bool Call::waitForAbort(std::chrono::milliseconds limit) const {
    return vav_.waitForAbort(limit);
}

// Nothing tells the engine that a terminal was written, so it has to look.
void Call::waitForStop(std::string_view terminal) const {
    while (!isTrue(terminal) && !waitForAbort(std::chrono::milliseconds(1))) {
    }
}

}  // namespace kzengine
