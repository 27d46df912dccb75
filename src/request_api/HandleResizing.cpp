#include "request_api/HandleResizing.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "host_bridge/KZCIntFunctions.h"
#include "zud/kz/HostMemory.h"
#include "zud/kz/KZErrorException.h"

namespace ws::request {

using namespace ox::zud::kz;
using ox::zud::exception::throwHere;

namespace {

void requireValidSize(int32_t size) {
    if (size < 0) ThrowKZErrorMessage("Invalid new_size for array.");
}

template <class Block>
void setBlockSize(uint64_t bytes, Block*** variable) {
    if (bytes > INT32_MAX) throwHere(KZErrorException(kHostOutOfMemory));
    const auto size = static_cast<uint32_t>(bytes);
    if (*variable != nullptr) return ThrowIfKZError(setHandleSize(*variable, size));
    *variable = reinterpret_cast<Block**>(newHandle(size));
    if (*variable == nullptr) throwHere(KZErrorException(kHostOutOfMemory));
}

void zeroBytes(HostStringHandle handle, int32_t from, int32_t to) {
    char* bytes = (*handle)->bytes;
    std::memset(bytes + from, 0, to - from);
}

}  // namespace

void resizeHostStringHandle(int32_t newSize, HostStringHandle* variable) {
    requireValidSize(newSize);
    const int32_t oldSize = *variable != nullptr ? std::max((**variable)->length, 0) : 0;
    if (*variable != nullptr && oldSize == newSize) return;

    if (*variable != nullptr && newSize < oldSize) zeroBytes(*variable, newSize, oldSize);
    setBlockSize(offsetof(HostString, bytes) + static_cast<uint64_t>(newSize), variable);
    if (newSize > oldSize) zeroBytes(*variable, oldSize, newSize);
    (**variable)->length = newSize;
}

void resizeFileInfoArray(const bridge::CInterfaceFunctionTable* table, int32_t newSize,
                         FileInfoClusterArray::Handle* variable) {
    requireValidSize(newSize);
    const int32_t oldSize = FileInfoClusterArray::size(*variable);
    if (*variable != nullptr && oldSize == newSize) return;

    for (int32_t index = newSize; index < oldSize; ++index) {
        FileInfoCluster record = std::exchange(FileInfoClusterArray::at(*variable, index), {});
        for (HostStringHandle* text : {&record.field1, &record.field2, &record.field3}) {
            disposeThroughEngine(table, text);
        }
    }
    setBlockSize(offsetof(FileInfoClusterArray, elements) +
                     static_cast<uint64_t>(newSize) * sizeof(FileInfoCluster),
                 variable);
    (**variable)->count = newSize;
    // A block can be larger than its count says, and the memory manager zeroes only what it adds.
    for (int32_t index = oldSize; index < newSize; ++index) {
        FileInfoClusterArray::at(*variable, index) = {};
    }
}

void disposeThroughEngine(const bridge::CInterfaceFunctionTable* table,
                          HostStringHandle* variable) {
    if (*variable == nullptr) return;
    bridge::KZCIntFunctions(table).DisposeLStr(std::exchange(*variable, nullptr));
}

}  // namespace ws::request
