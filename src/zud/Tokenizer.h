#pragma once

#include <cstdint>

#include "zud/String.h"

namespace ox::zud {

/// Splits its own copy of a text at delimiter characters, which are matched exactly.
///
/// With `returnEmptyTokens` every delimiter ends a token, so there is always one more token than
/// there are delimiters. Without it no token is empty.
template <class S>
class Tokenizer {
public:
    Tokenizer(const S& text, const S& delimiters, bool returnEmptyTokens)
        : text_(text),
          delimiters_(delimiters),
          length_(text.size()),
          returnEmptyTokens_(returnEmptyTokens) {
        skipDelimiters();
    }
    virtual ~Tokenizer() = default;

    bool hasMoreTokens() const {
        return returnEmptyTokens_ ? position_ <= length_ : position_ < length_;
    }

    /// Empty once there are no more.
    S nextToken() {
        S token;
        while (position_ < length_ && !atDelimiter()) token += text_[position_++];
        ++position_;
        skipDelimiters();
        return token;
    }

private:
    bool atDelimiter() const { return delimiters_.find(text_[position_]) != S::npos; }

    void skipDelimiters() {
        if (returnEmptyTokens_) return;
        while (position_ < length_ && atDelimiter()) ++position_;
    }

    S text_;
    S delimiters_;
    uint32_t position_ = 0;
    uint32_t length_;
    bool returnEmptyTokens_;
};

}  // namespace ox::zud
