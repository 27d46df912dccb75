#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "support/TempDirectory.h"

namespace test {

/// Points the process at the stand-in trace engine and collects what that is given.
///
/// It affects the loggers made while it lives, in libwsruntime.so as well as in the test's own
/// code: make it first, then start the runtime or reset() a TraceChannel with a new logger. Error
/// lines are always written, other lines only under the tags switched on beforehand.
class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();

    /// `logger` is "ridor" or "dovivu".
    void enable(std::string_view logger, std::initializer_list<int> tags);
    void enableAll(std::string_view logger);

    /// All lines so far, each as "<time> t=<thread> | ... | <where> | <message>\n".
    std::string text() const;
    bool contains(std::string_view piece) const { return text().find(piece) != std::string::npos; }

    /// The error lines so far, each as "<where> | <message>" without a final line feed.
    std::vector<std::string> errors() const;

    /// Forgets the lines so far.
    void clear();

    /// Where the engine looks for the loggers' .cfg files.
    const TempDirectory& directory() const { return directory_; }

private:
    TempDirectory directory_;
    size_t forgotten_ = 0;
};

}  // namespace test
