#include "zud/kz/HostStringHandle.h"

#include <cstring>

#include "zud/kz/HostMemory.h"
#include "zud/kz/KZErrorException.h"

namespace ox::zud::kz {

ANSIString HandleToANSIString(HostStringHandle handle) {
    return ANSIString(viewOfHandle(handle));
}

void resizeStringHandle(uint32_t length, HostStringHandle* variable) {
    ThrowIfKZError(length > INT32_MAX ? kHostOutOfMemory : resizeByteArray(variable, length));
    (**variable)->length = static_cast<int32_t>(length);
}

void StringToHandle(const char* bytes, uint32_t length, HostStringHandle* variable) {
    resizeStringHandle(length, variable);
    if (length != 0) std::memcpy((**variable)->bytes, bytes, length);
}

void StringToHandle(const ANSIString& text, HostStringHandle* variable) {
    StringToHandle(text.c_str(), text.size(), variable);
}

void makeEmptyStringHandle(HostStringHandle* variable) {
    resizeStringHandle(0, variable);
}

void disposeStringHandle(HostStringHandle* variable) {
    ThrowIfKZError(disposeHandle(*variable));
    *variable = nullptr;
}

}  // namespace ox::zud::kz
