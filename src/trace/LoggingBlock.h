#pragma once

#include <cstdint>

#include "zud/Layout.h"
#include "zud/StatusChain.h"
#include "zud/osdep/AbsTime.h"

namespace ox::traceengine {

class ITraceEngine;

/// One line on its way to the trace engine. The engine makes the blocks and this library's own code
/// fills them, so the fields are a binary interface. A block belongs to one thread at a time.
class LoggingBlock {
public:
    static constexpr uint32_t kCapacity = 512;

    explicit LoggingBlock(ITraceEngine* owner);
    virtual ~LoggingBlock();

    /// Empties the block.
    void reset() noexcept;
    /// Drops one reference to the owner, which is how a block is handed back.
    void release();

    const zud::osdep::AbsTime& timestamp() const noexcept { return timestamp_; }
    void stampNow() noexcept { timestamp_ = zud::osdep::AbsTime::now(); }

    /// Takes 1 or 2; any other value is an error. Returns the mode that the block then has.
    int32_t setMode(int32_t mode, zud::StatusChain& status) noexcept;

    uint32_t bytesFree() const noexcept { return used_ < kCapacity ? kCapacity - used_ : 0; }
    /// All of the bytes or, with an error, none.
    void append(const void* bytes, uint32_t count, zud::StatusChain& status) noexcept;

    uint32_t bytesToRead() const noexcept {
        return readPosition_ < used_ ? used_ - readPosition_ : 0;
    }
    void setReadPosition(uint32_t position) noexcept { readPosition_ = position; }
    /// Returns the number of bytes copied, at most `count`.
    uint32_t read(void* destination, uint32_t count) noexcept;

private:
    static constexpr void pinLayout() {
#ifdef __arm__
        ZUD_ASSERT_OFFSET(LoggingBlock, used_, 4);
        ZUD_ASSERT_OFFSET(LoggingBlock, readPosition_, 8);
        ZUD_ASSERT_OFFSET(LoggingBlock, reserved_, 12);
        ZUD_ASSERT_OFFSET(LoggingBlock, timestamp_, 16);
        ZUD_ASSERT_OFFSET(LoggingBlock, mode_, 32);
        ZUD_ASSERT_OFFSET(LoggingBlock, data_, 36);
        ZUD_ASSERT_OFFSET(LoggingBlock, owner_, 548);
        ZUD_ASSERT_OFFSET(LoggingBlock, flag_, 552);
#endif
    }

    uint32_t used_;
    uint32_t readPosition_;
    [[maybe_unused]] uint32_t reserved_;  // the engine's own
    zud::osdep::AbsTime timestamp_;
    int32_t mode_;
    char data_[kCapacity];
    ITraceEngine* owner_;
    uint8_t flag_;
};

}  // namespace ox::traceengine
