/*
 * Keeps a line's bytes in a fixed buffer with two counters: append moves used_ forward, and read
 * moves readPosition_ towards it. Reset only rewinds the counters and restores mode and flag, so
 * old bytes stay in data_.
 */
#include "trace/LoggingBlock.h"

#include <algorithm>
#include <cstring>

#include "trace/TraceEngine.h"

namespace ox::traceengine {
namespace {

constexpr int32_t kFailed = -1;
constexpr int32_t kFirstMode = 1;
constexpr int32_t kSecondMode = 2;

}  // namespace

LoggingBlock::LoggingBlock(ITraceEngine* owner) : owner_(owner) {
    reset();
}

LoggingBlock::~LoggingBlock() = default;

void LoggingBlock::reset() noexcept {
    used_ = 0;
    readPosition_ = 0;
    mode_ = kFirstMode;
    flag_ = 0;
}

void LoggingBlock::release() {
    owner_->release();
}

int32_t LoggingBlock::setMode(int32_t mode, zud::StatusChain& status) noexcept {
    if (status.isError()) return mode_;
    if (mode == kFirstMode || mode == kSecondMode) {
        mode_ = mode;
    } else {
        status.setCode(kFailed);
    }
    return mode_;
}

void LoggingBlock::append(const void* bytes, uint32_t count, zud::StatusChain& status) noexcept {
    if (status.isError() || count == 0) return;
    // With 500 bytes used, 12 more fit exactly, while 13 set the error and copy nothing.
    if (count > bytesFree()) return status.setCode(kFailed);
    std::memcpy(data_ + used_, bytes, count);
    used_ += count;
}

uint32_t LoggingBlock::read(void* destination, uint32_t count) noexcept {
    // A position at or past used_ leaves 0 to read, so destination is then not touched.
    count = std::min(count, bytesToRead());
    if (count != 0) std::memcpy(destination, data_ + readPosition_, count);
    readPosition_ += count;
    return count;
}

}  // namespace ox::traceengine
