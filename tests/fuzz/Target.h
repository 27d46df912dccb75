#pragma once

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

/// Ends the program as a crash would, which makes the fuzzer keep the input.
#define FUZZ_REQUIRE(condition) \
    ((condition) ? void() : ::fuzz::fail(#condition, __FILE__, __LINE__))

/// What each target defines, for libFuzzer or Replay.cpp to call. An exception is a finding too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzz {

[[noreturn]] inline void fail(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: does not hold: %s\n", file, line, condition);
    std::abort();
}

inline std::string_view asText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

/// The web server's locale decides what becomes of the bytes above 127.
template <class Check>
void inEachLocale(Check check) {
    for (const char* name : {"C.UTF-8", "C"}) {
        FUZZ_REQUIRE(std::setlocale(LC_ALL, name) != nullptr);
        check();
    }
}

}  // namespace fuzz
