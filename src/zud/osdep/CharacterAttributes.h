#pragma once

#include <locale>

namespace ox::zud::osdep {

/// Classifies characters by one locale, whatever the locale of the process is.
class CharacterAttributes {
public:
    /// The classic "C" locale. Allocates nothing.
    CharacterAttributes();
    /// Throws InvalidArgument2 when there is no such locale.
    explicit CharacterAttributes(const char* localeName);

    bool isSpace(char c) const { return narrow_->is(std::ctype_base::space, c); }
    bool isDigit(char c) const { return narrow_->is(std::ctype_base::digit, c); }
    bool isAlnum(char c) const { return narrow_->is(std::ctype_base::alnum, c); }
    char toUpper(char c) const { return narrow_->toupper(c); }

    bool isSpace(wchar_t c) const { return wide_->is(std::ctype_base::space, c); }
    bool isDigit(wchar_t c) const { return wide_->is(std::ctype_base::digit, c); }
    bool isAlnum(wchar_t c) const { return wide_->is(std::ctype_base::alnum, c); }
    wchar_t toUpper(wchar_t c) const { return wide_->toupper(c); }

private:
    explicit CharacterAttributes(const std::locale& locale);

    std::locale locale_;  // keeps the two facets alive
    const std::ctype<char>* narrow_;
    const std::ctype<wchar_t>* wide_;
};

}  // namespace ox::zud::osdep
