#include "zud/kz/StringHandleArray.h"

#include "zud/kz/HostMemory.h"
#include "zud/kz/KZErrorException.h"

namespace ox::zud::kz {
namespace {

HostStringHandle& elementAt(StringHandleArray::Handle array, int32_t index) {
    HostStringHandle* elements = (*array)->elements;
    return elements[index];
}

/// Returns the engine's result.
int32_t resizeBlock(int32_t count, StringHandleArray::Handle* variable) {
    const uint64_t bytes = offsetof(StringHandleArray, elements) +
                           static_cast<uint64_t>(count) * sizeof(HostStringHandle);
    if (bytes > UINT32_MAX) return kHostOutOfMemory;
    if (*variable != nullptr) return setHandleSize(*variable, static_cast<uint32_t>(bytes));

    *variable =
        reinterpret_cast<StringHandleArray::Handle>(newHandle(static_cast<uint32_t>(bytes)));
    return *variable != nullptr ? 0 : kHostOutOfMemory;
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
    ThrowIfKZError(resizeBlock(newSize, variable));
    while (size(*variable) < newSize) {
        HostStringHandle element = nullptr;
        makeEmptyStringHandle(&element);
        elementAt(*variable, (**variable)->count++) = element;
    }
}

}  // namespace ox::zud::kz
