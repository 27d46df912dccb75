#include "ini/ReleaseAssert.h"

#include <cstdio>
#include <new>

#include "ini/IniConfigFile.h"

namespace ox::ini {
namespace {

const ReleaseAssertReporter processReporter(kNetworkConfigPath);

}  // namespace

ReleaseAssertReporter::ReleaseAssertReporter(const char* configPath) noexcept {
    try {
        const IniConfigFile config(configPath, "ZID");
        config.getBool(config.defaultSection(), "ShowReleaseAsserts", enabled_);
    } catch (const std::bad_alloc&) {
        // A diagnostic switch is no reason to fail the loading of the library.
    }
}

void ReleaseAssertReporter::report(const char* expression, const char* message, const char* file,
                                   int32_t line) const noexcept {
    if (!enabled_) return;
    const char* text = message != nullptr && *message != '\0' ? message : expression;
    std::fprintf(stderr, "%s(%d): Release Assertion failed: %s\a\n", file, line, text);
    std::fflush(stderr);
}

void releaseAssertFailed(const char* expression, const char* message, const char* file,
                         int32_t line) noexcept {
    processReporter.report(expression, message, file, line);
}

}  // namespace ox::ini
