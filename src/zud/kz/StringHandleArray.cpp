#include "zud/kz/StringHandleArray.h"

#include "zud/kz/HostMemory.h"
#include "zud/kz/KZErrorException.h"

namespace ox::zud::kz {
namespace {

HostStringHandle& elementAt(StringHandleArray::Handle array, int32_t index) {
    HostStringHandle* elements = (*array)->elements;
    return elements[index];
}

void resizeBlock(int32_t count, StringHandleArray::Handle* variable) {
    const uint64_t wideSize = offsetof(StringHandleArray, elements) +
                              static_cast<uint64_t>(count) * sizeof(HostStringHandle);
    if (wideSize > UINT32_MAX) throwHere(KZErrorException(kHostOutOfMemory));
    const auto size = static_cast<uint32_t>(wideSize);
    if (*variable != nullptr) return ThrowIfKZError(setHandleSize(*variable, size));

    *variable = reinterpret_cast<StringHandleArray::Handle>(newHandle(size));
    if (*variable == nullptr) throwHere(KZErrorException(kHostOutOfMemory));
}

}  // namespace

HostStringHandle& StringHandleArray::at(Handle array, int32_t index) {
    if (index < 0 || index >= size(array)) ThrowKZErrorMessage("Array index out of bounds.");
    return elementAt(array, index);
}

void StringHandleArray::resize(int32_t newSize, Handle* variable) {
    if (newSize < 0) ThrowKZErrorMessage("Invalid new_size for array.");
    if (*variable != nullptr && size(*variable) == newSize) return;

    while (size(*variable) > newSize) {
        disposeStringHandle(&elementAt(*variable, size(*variable) - 1));
        --(**variable)->count;
    }
    resizeBlock(newSize, variable);
    while (size(*variable) < newSize) {
        HostStringHandle element = nullptr;
        makeEmptyStringHandle(&element);
        elementAt(*variable, (**variable)->count++) = element;
    }
}

}  // namespace ox::zud::kz
