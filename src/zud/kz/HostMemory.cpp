#include "zud/kz/HostMemory.h"

#pragma weak DSNewHClr
#pragma weak DSSetHSzClr
#pragma weak DSDisposeHandle
#pragma weak NumericArrayResize
#pragma weak GGetOneErrorCode

namespace ox::zud::kz {

void** newHandle(uint32_t size) noexcept {
    return &DSNewHClr != nullptr ? DSNewHClr(size) : nullptr;
}

int32_t setHandleSize(void* handle, uint32_t size) noexcept {
    return &DSSetHSzClr != nullptr ? DSSetHSzClr(handle, size) : kHostOutOfMemory;
}

int32_t disposeHandle(void* handle) noexcept {
    if (&DSDisposeHandle != nullptr) return DSDisposeHandle(handle);
    return handle == nullptr ? 0 : kHostBadArgument;
}

int32_t resizeByteArray(HostStringHandle* variable, uint32_t count) noexcept {
    if (&NumericArrayResize == nullptr) return kHostOutOfMemory;
    return NumericArrayResize(kByteTypeCode, 1, variable, count);
}

bool getErrorText(int32_t code, HostStringHandle* text) noexcept {
    return &GGetOneErrorCode != nullptr && GGetOneErrorCode(code, text) != 0;
}

}  // namespace ox::zud::kz
