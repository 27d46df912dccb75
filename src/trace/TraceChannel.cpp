/*
 * Guards the logger pointer with a reader-writer lock: threads writing lines share it, and reset
 * takes it alone to swap the logger. The flags are refreshed within that swap but read without the
 * lock, so an answer may be out of date by the time a line is written; withLogger therefore looks
 * at the pointer again.
 */
#include "trace/TraceChannel.h"

#include <cerrno>
#include <cstdarg>
#include <utility>

namespace ox::traceengine {

template <class Use>
void TraceChannel::withLogger(Use use) const noexcept {
    // A failure's errno must survive the line that reports it.
    const int savedErrno = errno;
    pthread_rwlock_rdlock(&lock_);
    if (logger_ != nullptr) use(*logger_);
    pthread_rwlock_unlock(&lock_);
    errno = savedErrno;
}

void TraceChannel::reset(std::unique_ptr<MyTraceLogger> logger) noexcept {
    pthread_rwlock_wrlock(&lock_);
    // Deleted when the function returns, after the unlock, so its destructor does not hold up
    // other threads.
    const std::unique_ptr<MyTraceLogger> previous(std::exchange(logger_, logger.release()));
    writesErrors_ = logger_ != nullptr && logger_->isInitialised();
    for (uint32_t tag = 0; tag < enabled_.size(); ++tag) {
        // A null logger answers false, so an empty reset clears all the flags.
        enabled_[tag] = MyTraceLogger::isEnabled(logger_, tag);
    }
    pthread_rwlock_unlock(&lock_);
}

bool TraceChannel::hasLogger() const noexcept {
    bool found = false;
    withLogger([&](const MyTraceLogger&) { found = true; });
    return found;
}

void TraceChannel::log(uint8_t tag, const char* where, const char* format, ...) const noexcept {
    va_list arguments;
    va_start(arguments, format);
    withLogger([&](const MyTraceLogger& logger) { logger.vlog(tag, where, format, arguments); });
    va_end(arguments);
}

void TraceChannel::logError(const char* where, const char* format, ...) const noexcept {
    va_list arguments;
    va_start(arguments, format);
    withLogger([&](const MyTraceLogger& logger) { logger.vlogError(where, format, arguments); });
    va_end(arguments);
}

}  // namespace ox::traceengine
