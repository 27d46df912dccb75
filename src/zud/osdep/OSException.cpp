#include "zud/osdep/OSException.h"

#include <cerrno>
#include <cstring>

namespace ox::zud::osdep {
namespace {

// The engine's numbers for these failures.
constexpr int32_t kFileNotFound = 7;
constexpr int32_t kGenericFailure = 42;

ANSIString errorText(int code) {
    char buffer[128];
    return strerror_r(code, buffer, sizeof buffer);
}

}  // namespace

OSException::OSException() : OSException("Unknown error", 0) {}

OSException::OSException(const ANSIString& message, int32_t osCode)
    : message_(message), osCode_(osCode) {}

const char* OSException::what() const noexcept {
    return message_.c_str();
}

int32_t OSException::errorCode() const noexcept {
    return kGenericFailure;
}

int32_t OSException::osErrorCode() const noexcept {
    return osCode_;
}

PosixError::PosixError() : PosixError(errno) {}

PosixError::PosixError(int code) : OSException(errorText(code), code) {}

PosixError::PosixError(const ANSIString& message, int code) : OSException(message, code) {}

int32_t PosixError::errorCode() const noexcept {
    switch (osErrorCode()) {
        case 0: return 0;
        case ENOENT: return kFileNotFound;
        default: return kGenericFailure;
    }
}

const char* NotResolvedException::what() const noexcept {
    return "Not able to resolve the network name or address";
}

}  // namespace ox::zud::osdep
