#pragma once

#include <cstdint>

#include "request_api/FileInfoClusterArray.h"
#include "zud/kz/HostStringHandle.h"

namespace ws::bridge {
struct CInterfaceFunctionTable;
}

// The resizing functions go through the host's memory manager. They give a null variable a new
// handle, zero what they add and what they cut off, and throw KZErrorException.

namespace ws::request {

void resizeHostStringHandle(int32_t newSize, ox::zud::kz::HostStringHandle* variable);

/// The table's engine disposes of the texts of the records that go.
void resizeFileInfoArray(const bridge::CInterfaceFunctionTable* table, int32_t newSize,
                         FileInfoClusterArray::Handle* variable);

/// Has the table's engine dispose of the handle in `variable`, if there is one, and leaves null.
void disposeThroughEngine(const bridge::CInterfaceFunctionTable* table,
                          ox::zud::kz::HostStringHandle* variable);

}  // namespace ws::request
