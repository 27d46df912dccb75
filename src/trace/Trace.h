#pragma once

#include <cstdint>
#include <exception>

#include "trace/TraceChannel.h"
#include "zud/Noncopyable.h"

// How code writes trace lines:
//
//     const FunctionTraceGuard trace(tags::kWebServiceCalls, "WebService::Start");
//     TRACE_MESSAGE(tags::kWebService, trace.where(), "Starting [%s]", ANSIString(name).c_str());
//     TRACE_ERROR(runtimeTraceLogger, trace.where(), "Error starting [%s]", ...);
//
// The compiler checks the formats. The arguments of a line that nobody wants are not evaluated, so
// conversions belong among them, not before the macro. Tracing never throws.

namespace ox::traceengine {

/// A tag of one logger. Its configuration file says whether the tag's lines are written.
struct Tag {
    const TraceChannel* channel;
    uint8_t id;

    bool isEnabled() const noexcept { return channel->isEnabled(id); }
};

/// Writes "In" when it is made and "Out" when it goes.
class [[nodiscard]] FunctionTraceGuard : private zud::Noncopyable {
public:
    /// `where` must outlive the guard; null writes nothing.
    FunctionTraceGuard(const Tag& tag, const char* where) noexcept : where_(where), tag_(&tag) {
        if (tag.isEnabled()) writeIn();
    }
    FunctionTraceGuard(Tag&&, const char*) = delete;
    ~FunctionTraceGuard() {
        if (tag_->isEnabled()) writeOut();
    }

    const char* where() const noexcept { return where_; }

private:
    [[gnu::cold]] void writeIn() const noexcept;
    [[gnu::cold]] void writeOut() const noexcept;

    const char* where_;
    const Tag* tag_;
};

}  // namespace ox::traceengine

// A line whose arguments cannot be built, for want of memory, is dropped.
#define TRACE_WHEN(wanted, write)             \
    do {                                      \
        if (wanted) [[unlikely]] {            \
            try {                             \
                write;                        \
            } catch (const std::exception&) { \
            }                                 \
        }                                     \
    } while (false)

/// A printf-style line under a Tag.
#define TRACE_MESSAGE(tag, where, ...) \
    TRACE_WHEN((tag).isEnabled(), (tag).channel->log((tag).id, where, __VA_ARGS__))

/// A printf-style error line on a TraceChannel, written whatever its tags.
#define TRACE_ERROR(channel, where, ...) \
    TRACE_WHEN((channel).writesErrors(), (channel).logError(where, __VA_ARGS__))
