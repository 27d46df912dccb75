#pragma once

#include <cstdint>

#include "zud/Exception.h"

namespace ox::zud::osdep {

/// A failure reported by the operating system.
class OSException : public exception::Exception {
public:
    OSException();
    OSException(const ANSIString& message, int32_t osCode);

    const char* what() const noexcept override;
    int32_t errorCode() const noexcept override;
    virtual int32_t osErrorCode() const noexcept;

private:
    static constexpr void pinLayout() {
        static_assert(sizeof(OSException) == 7 * kWord);
        ZUD_ASSERT_OFFSET(OSException, message_, 3 * kWord);
        ZUD_ASSERT_OFFSET(OSException, osCode_, 6 * kWord);
    }

    ANSIString message_;
    int32_t osCode_;
};

/// An OSException whose OS code is an errno value.
class PosixError : public OSException {
public:
    /// From the present errno.
    PosixError();
    /// With the C library's text for the number.
    explicit PosixError(int code);
    PosixError(const ANSIString& message, int code);

    int32_t errorCode() const noexcept override;
};

static_assert(sizeof(PosixError) == sizeof(OSException));

class NotResolvedException : public exception::Exception {
public:
    const char* what() const noexcept override;
};

}  // namespace ox::zud::osdep
