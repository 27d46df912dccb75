#include "zud/kz/KZErrorException.h"

#include <cstdio>

#include "zud/ScopeExit.h"
#include "zud/kz/HostMemory.h"

namespace ox::zud::kz {

KZErrorException::KZErrorException(int32_t code) : KZErrorException(code, ErrorText(code)) {}

KZErrorException::KZErrorException(int32_t code, const ANSIString& text)
    : message_(errorCodePrefix(code), text), hostErrorCode_(code) {}

const char* KZErrorException::what() const noexcept {
    return message_.c_str();
}

int32_t KZErrorException::errorCode() const noexcept {
    return hostErrorCode_;
}

void ThrowIfKZError(int32_t code, int32_t line, const char* file) {
    if (code != 0) throwHere(KZErrorException(code), line, file);
}

void ThrowKZErrorMessage(const char* text) {
    throwHere(KZErrorException(kHostBadArgument, text));
}

ANSIString errorCodePrefix(int32_t code) {
    char prefix[48];
    std::snprintf(prefix, sizeof prefix, "Error Code: %d (%08x): ", code,
                  static_cast<uint32_t>(code));
    return prefix;
}

ANSIString ErrorText(int32_t code) {
    HostStringHandle text = nullptr;
    const ScopeExit dispose([&] {
        if (text != nullptr) disposeHandle(text);
    });
    if (!getErrorText(code, &text)) return "Unknown error code or error text unavailable.";
    return HandleToANSIString(text);
}

}  // namespace ox::zud::kz
