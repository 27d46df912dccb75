#pragma once

#include <array>
#include <cstdarg>
#include <cstdint>
#include <memory>

#include "trace/TraceEngine.h"
#include "trace/TraceTag.h"
#include "zud/String.h"

namespace ox::traceengine {

/// Formats trace lines and hands them to the trace engine. Without an engine it is silent.
///
/// Error lines are always written, other lines only under the tags that the file <name>.cfg in the
/// engine's directory switches on, each with a line "<tag name> : <id> : yes". That file is read
/// once, by the constructor, so afterwards any thread may write without a lock. Writing allocates
/// nothing, and cuts a line at 511 bytes.
class MyTraceLogger {
public:
    static constexpr uint32_t kTagCount = 256;

    MyTraceLogger(const char* name, bool loadV1);
    virtual ~MyTraceLogger();
    MyTraceLogger(const MyTraceLogger&) = delete;
    MyTraceLogger& operator=(const MyTraceLogger&) = delete;

    /// Whether there is an engine to write to.
    bool isInitialised() const noexcept { return initialised_; }

    /// False for a null logger.
    static bool isEnabled(const MyTraceLogger* logger, uint32_t tag) noexcept;

    /// Null for a tag that the configuration does not name.
    const TraceTag* getTag(uint32_t id) const noexcept;
    const char* getTagName(uint32_t id) const noexcept;

    [[gnu::format(printf, 4, 5)]] void log(uint32_t tag, const char* where, const char* format,
                                           ...) const;
    [[gnu::format(printf, 3, 4)]] void logError(const char* where, const char* format, ...) const;
    void vlog(uint32_t tag, const char* where, const char* format, va_list arguments) const;
    void vlogError(const char* where, const char* format, va_list arguments) const;

    /// Lists the tags on standard output.
    void dumpTags() const;
    void passToEngine(uint32_t first, uint32_t second) const;

private:
    using TagTable = std::array<std::unique_ptr<TraceTag>, kTagCount>;

    void loadConfiguration();
    void readConfigurationLine(const char* line);
    [[gnu::format(printf, 2, 3)]] void submitLine(const char* format, ...) const;

    std::unique_ptr<TagTable> tags_;  // by id
    zud::ANSIString name_;
    LoadedTraceEngine engine_;
    bool showTagNames_ = true;
    bool initialised_ = false;
};

}  // namespace ox::traceengine
