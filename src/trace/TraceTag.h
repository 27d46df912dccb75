#pragma once

#include <cstdint>

namespace ox::traceengine {

/// One line of a logger's configuration.
class TraceTag {
public:
    static constexpr uint32_t kLongestName = 127;

    TraceTag() = default;
    TraceTag(const TraceTag&) = default;
    TraceTag& operator=(const TraceTag&) = default;
    virtual ~TraceTag();

    /// Keeps the old name when the new one is too long or null; returns -1 for null, else 0.
    int32_t set(const char* name, int32_t id, bool enabled) noexcept;

    const char* name() const noexcept { return name_; }
    int32_t id() const noexcept { return id_; }
    bool enabled() const noexcept { return enabled_; }

private:
    char name_[kLongestName + 1] = {};
    int32_t id_ = 0;
    bool enabled_ = false;
};

}  // namespace ox::traceengine
