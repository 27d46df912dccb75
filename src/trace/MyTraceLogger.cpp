/*
 * Reads the tag table once and afterwards turns each wanted message into one line in an engine
 * block. Text is formatted in two passes: the caller's message first, with escaping, then the
 * whole line around it, which submitLine copies into the block. All of this hangs on initialised_,
 * which stays false when the engine or the configuration could not be loaded; lookups then find no
 * tag and both kinds of line are dropped.
 */
#include "trace/MyTraceLogger.h"

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "trace/EscapedFormat.h"
#include "trace/LoggingBlock.h"
#include "zud/FilePtr.h"
#include "zud/osdep/Path.h"
#include "zud/osdep/RegularFile.h"

namespace ox::traceengine {
namespace {

using namespace zud;

/// With the terminator. A longer line is read in pieces, each as a line of its own.
constexpr int kConfigurationLineSize = 1023;

/// Formatted text, cut to what a block holds.
struct Text {
    /// A line of the logger's own making.
    Text(const char* format, va_list arguments) {
        // After a formatting error the buffer's content cannot be relied on, so the line becomes
        // empty. A result that is too long is not an error: it is cut and still terminated.
        if (std::vsnprintf(bytes, sizeof bytes, format, arguments) < 0) bytes[0] = '\0';
    }

    /// A caller's message, whose arguments may hold text from a request.
    static Text message(const char* format, va_list arguments) {
        Text text;
        formatEscaped(text.bytes, sizeof text.bytes, format, arguments);
        return text;
    }

    char bytes[LoggingBlock::kCapacity];

private:
    Text() = default;
};

struct ThreadText {
    ThreadText() { std::snprintf(digits, sizeof digits, "%lX", pthread_self()); }

    // Two hex digits for each byte and the terminator: a 4-byte pthread_t needs 9.
    char digits[2 * sizeof(pthread_t) + 1];
};

}  // namespace

MyTraceLogger::MyTraceLogger(const char* name, bool loadV1) : name_(name) {
    try {
        StatusChain status = StatusChain::cleared();
        loadTraceEngine(engine_, loadV1, status);
        if (status.isNotError() && engine_.isLoaded()) loadConfiguration();
    } catch (const std::bad_alloc&) {
        // The constructor still completes, with initialised_ false, so errno is the only sign of
        // the failure.
        errno = ENOMEM;
    } catch (const std::exception&) {
        // Tracing is optional: whatever went wrong, its owner starts without it.
    }
}

MyTraceLogger::~MyTraceLogger() {
    initialised_ = false;
}

void MyTraceLogger::loadConfiguration() {
    showTagNames_ = engine_->showTagNames();
    tags_ = std::make_unique<TagTable>();

    String directory;
    engine_->getConfigDirectory(directory);
    const ANSIString path = osdep::joinPath(ANSIString(directory), name_ + ".cfg");
    // Without the file the table stays empty: no tag is on, but error lines are still written.
    if (const zud::FilePtr file = osdep::openRegularFileStream(path.c_str())) {
        char line[kConfigurationLineSize];
        while (std::fgets(line, sizeof line, file.get()) != nullptr) readConfigurationLine(line);
    }
    // Comes last, so an exception further up leaves the flag false and a half-filled table is
    // never consulted.
    initialised_ = true;
}

void MyTraceLogger::readConfigurationLine(const char* line) {
    // No field is longer than the line.
    char name[kConfigurationLineSize] = "";
    char value[kConfigurationLineSize] = "";
    long long id = 0;  // saturates, where an int could wrap round to a valid id
    // "calls : 7 : yes" gives three fields. "calls : 7" gives two, and the tag is recorded but
    // off. The space before the first colon matters: "calls: 7" puts the colon into the name,
    // matches one field and is ignored.
    const int fields = std::sscanf(line, "%s : %lld : %s", name, &id, value);

    if (fields < 2 || id < 0 || id >= kTagCount) return;
    if (fields == 3 && std::strcmp(name, "Output_File") == 0) return;
    // TraceTag::set would keep its empty name if given a longer one, so such a line is dropped
    // here.
    if (std::max(std::strlen(name), std::strlen(value)) > TraceTag::kLongestName) return;

    auto tag = std::make_unique<TraceTag>();
    // Only the exact word "yes" switches a tag on. A later line with the same id replaces the
    // earlier tag.
    tag->set(name, static_cast<int32_t>(id), std::strcmp(value, "yes") == 0);
    (*tags_)[static_cast<size_t>(id)] = std::move(tag);
}

bool MyTraceLogger::isEnabled(const MyTraceLogger* logger, uint32_t tag) noexcept {
    const TraceTag* found = logger != nullptr ? logger->getTag(tag) : nullptr;
    return found != nullptr && found->enabled();
}

const TraceTag* MyTraceLogger::getTag(uint32_t id) const noexcept {
    // The flag is tested first because tags_ is null until the configuration is loaded.
    return initialised_ && id < kTagCount ? (*tags_)[id].get() : nullptr;
}

const char* MyTraceLogger::getTagName(uint32_t id) const noexcept {
    const TraceTag* tag = getTag(id);
    return tag != nullptr ? tag->name() : "<unknown tag>";
}

void MyTraceLogger::log(uint32_t tag, const char* where, const char* format, ...) const {
    va_list arguments;
    va_start(arguments, format);
    vlog(tag, where, format, arguments);
    va_end(arguments);
}

void MyTraceLogger::logError(const char* where, const char* format, ...) const {
    va_list arguments;
    va_start(arguments, format);
    vlogError(where, format, arguments);
    va_end(arguments);
}

void MyTraceLogger::vlog(uint32_t tag, const char* where, const char* format,
                         va_list arguments) const {
    if (!isEnabled(this, tag)) return;
    // The finished message goes into the line as a %s argument, so a percent sign in it is not
    // taken for a format again.
    const Text message = Text::message(format, arguments);
    if (showTagNames_) {
        submitLine("t=%s | %s | %s | %s | %s", ThreadText().digits, name_.c_str(), getTagName(tag),
                   where, message.bytes);
    } else {
        submitLine("t=%s | %s | %s | %s", ThreadText().digits, name_.c_str(), where, message.bytes);
    }
}

void MyTraceLogger::vlogError(const char* where, const char* format, va_list arguments) const {
    if (!initialised_) return;
    submitLine("t=%s | ERROR | %s | %s | %s", ThreadText().digits, name_.c_str(), where,
               Text::message(format, arguments).bytes);
}

void MyTraceLogger::submitLine(const char* format, ...) const {
    va_list arguments;
    va_start(arguments, format);
    Text line(format, arguments);
    va_end(arguments);

    LoggingBlock* block = engine_->getBlock(line.bytes);
    if (block == nullptr) return engine_->reportNoBlock();

    // The size counts the terminator. For a line of 150 characters and 100 free bytes it is 100,
    // and the next statement ends the text after 99 characters.
    const auto size =
        std::min(static_cast<uint32_t>(std::strlen(line.bytes) + 1), block->bytesFree());
    if (size > 0) line.bytes[size - 1] = '\0';
    StatusChain status = StatusChain::cleared();
    block->stampNow();
    block->append(line.bytes, size, status);
    // Hands the block back even if nothing fitted into it; it must not be touched afterwards.
    engine_->submitBlock(block);
}

void MyTraceLogger::dumpTags() const {
    for (uint32_t id = 0; id < kTagCount; ++id) {
        if (const TraceTag* tag = getTag(id)) {
            std::printf("%4d) %s : %s\n", tag->id(), tag->enabled() ? "yes" : "no ", tag->name());
        }
    }
}

void MyTraceLogger::passToEngine(uint32_t first, uint32_t second) const {
    if (initialised_) engine_->pass(first, second);
}

}  // namespace ox::traceengine
