#pragma once

#include <clocale>
#include <ostream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "zud/String.h"

// The strings' operator== ignores letter case. To compare exactly, compare view().

namespace ox::zud {

template <class Char, class OtherChar, class Encoding>
void PrintTo(const StringBase<Char, OtherChar, Encoding>& text, std::ostream* out) {
    *out << testing::PrintToString(std::basic_string<Char>(text.view()));
}

}  // namespace ox::zud

namespace test {

/// Sets the process locale for as long as it lives.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name) : previous_(std::setlocale(LC_ALL, nullptr)) {
        if (std::setlocale(LC_ALL, name) == nullptr) {
            throw std::runtime_error(std::string("no locale ") + name + " (scripts/test makes it)");
        }
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    std::string previous_;
};

inline constexpr char kUtf8Locale[] = "C.UTF-8";

}  // namespace test
