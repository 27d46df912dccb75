#include "zud/osdep/Thread.h"

#include <sched.h>
#include <sys/prctl.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zud/osdep/DeferredCancellation.h"
#include "zud/osdep/NumberConversion.h"
#include "zud/osdep/OSException.h"
#include "zud/osdep/RealtimeKernel.h"

namespace ox::zud::osdep {
namespace {

/// A real-time system locks its memory, so the default of several megabytes would all be taken.
constexpr size_t kRealtimeStackSize = size_t{256} * 1024;

constexpr size_t kMaxNameLength = 15;
constexpr std::string_view kEllipsis = "...";

constexpr uint32_t pack(int policy, int priority) {
    return static_cast<uint32_t>(policy) << 16 | static_cast<uint32_t>(priority);
}
constexpr int policyOf(uint32_t packed) {
    return static_cast<int>(packed >> 16);
}
constexpr int priorityOf(uint32_t packed) {
    return static_cast<int>(packed & 0xFFFF);
}

constexpr uint32_t kOrdinary = pack(SCHED_OTHER, 0);
constexpr uint32_t kOrdinaryLevel = 4;
constexpr std::array<uint32_t, Thread::kPriorityLevels> kDefaultPriorities = {
    kOrdinary,           kOrdinary,          kOrdinary,          kOrdinary,
    kOrdinary,           pack(SCHED_RR, 10), pack(SCHED_RR, 20), pack(SCHED_FIFO, 95),
    pack(SCHED_FIFO, 99)};

/// The pthread functions return their error number.
void throwIfFailed(int error) {
    if (error != 0) throwHere(PosixError(error));
}

class ThreadAttributes : private Noncopyable {
public:
    ThreadAttributes() { pthread_attr_init(&attributes_); }
    ~ThreadAttributes() { pthread_attr_destroy(&attributes_); }

    const pthread_attr_t* get() const { return &attributes_; }

    int policy() const {
        int policy = SCHED_OTHER;
        pthread_attr_getschedpolicy(&attributes_, &policy);
        return policy;
    }

    void setStackSize(uint32_t size) {
        if (size == 0) {
            if (isRealtimeKernel()) pthread_attr_setstacksize(&attributes_, kRealtimeStackSize);
            return;
        }
        size_t guard = 0;
        if (pthread_attr_getguardsize(&attributes_, &guard) != 0 || guard > UINT32_MAX - size) {
            guard = 0;
        }
        throwIfFailed(pthread_attr_setstacksize(&attributes_, size + guard));
    }

private:
    pthread_attr_t attributes_;
};

void blockAllSignals(sigset_t* previous = nullptr) {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, previous);
}

/// Blocks every signal in the calling thread for as long as it lives. A thread inherits the mask
/// of its creator, so one created meanwhile has every signal blocked from its first instruction.
class AllSignalsBlocked : private Noncopyable {
public:
    AllSignalsBlocked() { blockAllSignals(&previous_); }
    ~AllSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

private:
    sigset_t previous_{};
};

}  // namespace

/// Made by start(), and owned by the new thread once that exists.
struct Thread::StartRecord {
    Thread* thread;
    std::optional<std::string> name;
};

Thread::Thread() : policy_(ThreadAttributes().policy()), priorities_(kDefaultPriorities) {}

Thread::~Thread() = default;

void Thread::start(const char* name, uint32_t stackSize) {
    joinAndReset();  // or nobody could ever join the previous run

    const ScopedLock lock(runMutex_);
    ThreadAttributes attributes;
    attributes.setStackSize(stackSize);
    auto record = std::make_unique<StartRecord>();
    record->thread = this;
    if (name != nullptr) record->name = name;

    ThreadId id{};
    const int error = [&] {
        const AllSignalsBlocked blocked;
        return pthread_create(&id, attributes.get(), &entry, record.get());
    }();
    throwIfFailed(error);
    static_cast<void>(record.release());
    id_ = id;
}

void* Thread::entry(void* startRecord) {
    blockAllSignals();
    std::unique_ptr<StartRecord> record(static_cast<StartRecord*>(startRecord));
    Thread& thread = *record->thread;
    if (record->name) setCurrentThreadName(record->name->c_str());
    record.reset();

    // Only a handshake: proc() may take any lock, also one that its creator held around start().
    { const ScopedLock startHasFinished(thread.runMutex_); }
    return reinterpret_cast<void*>(uintptr_t{thread.proc()});
}

void Thread::join() noexcept {
    if (isCurrentThread()) return;
    const ScopedLock lock(joinMutex_);
    if (!hasThread()) return;
    const DeferredCancellation deferred;
    pthread_join(id_, nullptr);
    joined_ = true;
}

void Thread::joinAndReset() noexcept {
    if (isCurrentThread()) return;
    const ScopedLock lock(joinMutex_);
    join();
    id_ = ThreadId{};
    joined_ = false;
}

bool Thread::hasThread() const noexcept {
    return !joined_ && id_ != ThreadId{};
}

bool Thread::isCurrentThread() const noexcept {
    // The id of a joined thread may have been given to another since.
    return hasThread() && pthread_equal(id_, pthread_self()) != 0;
}

void Thread::yield() noexcept {
    sched_yield();
}

ThreadId Thread::currentThreadId() noexcept {
    return pthread_self();
}

uint32_t Thread::getSchedParam() {
    int policy = SCHED_OTHER;
    sched_param parameters{};
    throwIfFailed(hasThread() ? pthread_getschedparam(id_, &policy, &parameters) : ESRCH);
    policy_ = policy;
    return pack(policy, parameters.sched_priority);
}

void Thread::setSchedParam(uint32_t packed) {
    sched_param parameters{};
    parameters.sched_priority = priorityOf(packed);
    throwIfFailed(hasThread() ? pthread_setschedparam(id_, policyOf(packed), &parameters) : ESRCH);
    policy_ = policyOf(packed);
}

uint32_t Thread::getPriority() {
    const uint32_t packed = getSchedParam();
    if (policyOf(packed) == SCHED_OTHER) return kOrdinaryLevel;
    uint32_t level = 0;
    while (level + 1 < kPriorityLevels && priorityOf(priorities_[level]) < priorityOf(packed)) {
        ++level;
    }
    return level;
}

void Thread::setPriority(uint32_t level) {
    if (level >= kPriorityLevels) throwHere(exception::InvalidArgument());
    setSchedParam(priorities_[level]);
}

void threadIdToString(String& out, ThreadId id) {
    IntegerToString(id, 16).swap(out);
}

void setCurrentThreadName(const char* name) noexcept {
    const std::string_view full(name);
    std::array<char, kMaxNameLength + 1> shown{};
    if (full.size() <= kMaxNameLength) {
        std::copy(full.begin(), full.end(), shown.begin());
    } else {
        constexpr size_t kKept = (kMaxNameLength - kEllipsis.size()) / 2;
        char* next = std::copy_n(full.begin(), kKept, shown.begin());
        next = std::copy(kEllipsis.begin(), kEllipsis.end(), next);
        std::copy(full.end() - kKept, full.end(), next);
    }
    std::replace(shown.begin(), shown.end(), ' ', '_');
    prctl(PR_SET_NAME, shown.data());
}

}  // namespace ox::zud::osdep
