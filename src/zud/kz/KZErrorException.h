#pragma once

#include <cstdint>

#include "zud/Exception.h"

namespace ox::zud::kz {

/// An engine error as an exception. It becomes a status code again where there is a StatusChain.
class KZErrorException : public exception::Exception {
public:
    /// With the engine's own text for the code.
    explicit KZErrorException(int32_t code);
    KZErrorException(int32_t code, const ANSIString& text);

    const char* what() const noexcept override;
    int32_t errorCode() const noexcept override;

private:
    static constexpr void pinLayout() {
        static_assert(sizeof(KZErrorException) == 7 * kWord);
        ZUD_ASSERT_OFFSET(KZErrorException, message_, 3 * kWord);
        ZUD_ASSERT_OFFSET(KZErrorException, hostErrorCode_, 6 * kWord);
    }

    ANSIString message_;
    int32_t hostErrorCode_;
};

/// Throws unless the code is 0.
void ThrowIfKZError(int32_t code, int32_t line = __builtin_LINE(),
                    const char* file = __builtin_FILE());

/// Throws the engine's code for a bad argument with this text, which may be null.
[[noreturn]] void ThrowKZErrorMessage(const char* text);

/// What the message of a KZErrorException begins with.
ANSIString errorCodePrefix(int32_t code);

/// The engine's text for a code, or a stock one when it has none.
ANSIString ErrorText(int32_t code);

}  // namespace ox::zud::kz
