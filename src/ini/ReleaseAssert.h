#pragma once

#include <cstdint>

namespace ox::ini {

/// Reports failed release assertions on standard error, if a configuration file asks for that.
/// Thread-safe.
class ReleaseAssertReporter {
public:
    /// Reads "ShowReleaseAsserts" of section "ZID", once. Anything but "True" means silence.
    explicit ReleaseAssertReporter(const char* configPath) noexcept;

    /// Prints the message, or the expression when the message is null or empty.
    void report(const char* expression, const char* message, const char* file,
                int32_t line) const noexcept;

private:
    bool enabled_ = false;
};

/// Reports as the networking configuration file said when the library was loaded, and returns: a
/// release assertion never stops the process.
void releaseAssertFailed(const char* expression, const char* message, const char* file,
                         int32_t line) noexcept;

}  // namespace ox::ini
