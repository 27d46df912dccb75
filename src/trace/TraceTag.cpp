/*
 * Stores one tag's id, switch and name.
 */
#include "trace/TraceTag.h"

#include <cstring>

namespace ox::traceengine {

TraceTag::~TraceTag() = default;

int32_t TraceTag::set(const char* name, int32_t id, bool enabled) noexcept {
    id_ = id;
    enabled_ = enabled;
    if (name == nullptr) return -1;
    // A name of 127 characters just fits, its terminator filling the last of 128 bytes.
    if (const size_t length = std::strlen(name); length <= kLongestName) {
        std::memset(name_, 0, sizeof name_);
        std::memcpy(name_, name, length + 1);
    }
    return 0;
}

}  // namespace ox::traceengine
