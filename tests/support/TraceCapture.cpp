/*
 * Steers the trace engine through three environment variables and reads back the log that it
 * writes into a temporary directory. Tags must be enabled before the logger is made. Reading
 * starts at forgotten_, a byte offset that clear() moves to the end of the log.
 */
#include "support/TraceCapture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace test {
namespace {

constexpr char kOutputName[] = "trace.log";

}  // namespace

TraceCapture::TraceCapture() {
    setenv("OXSHAREDDIR", TEST_LIBRARY_DIRECTORY, 1);
    setenv("OX_TRACE_CONFIG_DIR", directory_.path().c_str(), 1);
    // Creates the log empty, so that text() works before the first line is written.
    setenv("OX_TRACE_FILE", directory_.write(kOutputName, "").c_str(), 1);
}

TraceCapture::~TraceCapture() {
    for (const char* name : {"OXSHAREDDIR", "OX_TRACE_CONFIG_DIR", "OX_TRACE_FILE"}) unsetenv(name);
}

void TraceCapture::enable(std::string_view logger, std::initializer_list<int> tags) {
    // Appends, so that a later call adds its tags to the earlier ones.
    std::ofstream file(directory_ / (std::string(logger) + ".cfg"), std::ios::app);
    for (const int tag : tags) file << "tag" << tag << " : " << tag << " : yes\n";
}

void TraceCapture::enableAll(std::string_view logger) {
    for (int tag = 0; tag <= 255; ++tag) enable(logger, {tag});
}

std::string TraceCapture::text() const {
    return directory_.read(kOutputName).substr(forgotten_);
}

std::vector<std::string> TraceCapture::errors() const {
    constexpr std::string_view kMark = " | ERROR | ";
    constexpr std::string_view kSeparator = " | ";
    std::vector<std::string> found;
    std::istringstream lines(text());
    for (std::string line; std::getline(lines, line);) {
        const size_t mark = line.find(kMark);
        if (mark == std::string::npos) continue;
        // From "... | ERROR | ridor | A::b | bad" this skips the logger's name and keeps "A::b |
        // bad".
        found.push_back(
            line.substr(line.find(kSeparator, mark + kMark.size()) + kSeparator.size()));
    }
    return found;
}

void TraceCapture::clear() {
    forgotten_ += text().size();
}

}  // namespace test
