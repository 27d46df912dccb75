// A stand-in for the platform's trace engine. It writes each line, with its time, at once.
//
//   OX_TRACE_FILE        the file to append to; standard error without it
//   OX_TRACE_CONFIG_DIR  the directory of the loggers' .cfg files; the current one without it
//
// Both are read when a logger is made.

#include "trace/TraceEngine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <string_view>

#include "trace/LoggingBlock.h"
#include "zud/osdep/AtomicInt.h"
#include "zud/osdep/RetryOnInterrupt.h"

namespace standins {
namespace {

using ox::traceengine::ITraceEngine;
using ox::traceengine::LoggingBlock;
using ox::zud::String;
using ox::zud::osdep::AbsTime;

constexpr int32_t kNoSuchInterface = static_cast<int32_t>(0x80004002);
constexpr int32_t kOutOfMemory = static_cast<int32_t>(0x8007000E);

int openOutput() {
    const char* path = std::getenv("OX_TRACE_FILE");
    if (path == nullptr) return fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    return open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
}

/// One for each logger. Thread-safe without a lock: a block has one user, and a line is one write.
class TraceEngine final : public ITraceEngine {
public:
    void addRef() override { references_.increment(); }
    void release() override {
        if (references_.decrement() == 0) delete this;
    }

    LoggingBlock* getBlock(const char* /*line*/) override {
        return new (std::nothrow) LoggingBlock(this);
    }

    void submitBlock(LoggingBlock* submitted) override {
        const std::unique_ptr<LoggingBlock> block(submitted);
        char text[LoggingBlock::kCapacity + 1] = {};
        block->read(text, LoggingBlock::kCapacity);
        write(block->timestamp(), text);
    }

    void reportNoBlock() override { write(AbsTime::now(), "a line was lost"); }
    bool showTagNames() override { return true; }
    void getConfigDirectory(String& directory) override {
        directory = String(std::getenv("OX_TRACE_CONFIG_DIR"));
    }
    void pass(uint32_t /*first*/, uint32_t /*second*/) override {}

private:
    ~TraceEngine() { close(output_); }

    void write(const AbsTime& time, std::string_view text) const {
        if (text.ends_with('\n')) text.remove_suffix(1);
        const time_t seconds = time.integerPart() - AbsTime::kEpochOffsetSeconds;
        tm fields{};
        gmtime_r(&seconds, &fields);

        char line[LoggingBlock::kCapacity + 64];
        size_t size = std::strftime(line, sizeof line, "%FT%T", &fields);
        size += std::snprintf(line + size, sizeof line - size, ".%06dZ %.*s\n",
                              static_cast<int>(time.fractionalSeconds() * 1e6),
                              static_cast<int>(text.size()), text.data());
        ox::zud::osdep::retryOnInterrupt([&] { return ::write(output_, line, size); });
    }

    ox::zud::osdep::AtomicInt references_;
    const int output_ = openOutput();
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void* GetInterface(uint32_t id,
                                                                     ox::zud::StatusChain* status) {
    if (id != ITraceEngine::kInterfaceId) {
        status->setCode(kNoSuchInterface);
        return nullptr;
    }
    ITraceEngine* engine = new (std::nothrow) TraceEngine;
    status->setCode(engine != nullptr ? 0 : kOutOfMemory);
    return engine;
}

}  // namespace standins
