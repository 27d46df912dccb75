// KZUtils: engine handles for the request functions.

#include <utility>

#include "host_bridge/I_AppRef.h"
#include "host_bridge/KZCIntFunctions.h"
#include "host_bridge/KZUtils.h"
#include "host_bridge/RefPtr.h"
#include "host_bridge/ServiceUpcalls.h"
#include "service_model/StatusCodes.h"
#include "zud/kz/KZErrorException.h"

namespace ws::bridge::KZUtils {

const CInterfaceFunctionTable* GetCIntFuncTableForService(uint32_t serviceHandle,
                                                          StatusChain& status) {
    if (status.isError()) return nullptr;

    RefPtr<I_AppRef> app;
    *app.out() = upcalls::acquireAppRef(serviceHandle, status);
    if (!app) {
        status.setCode(codes::kNoApplicationReference);
        return nullptr;
    }
    const CInterfaceFunctionTable* table = app->GetCIntFuncTable();
    if (table == nullptr) status.setCode(codes::kNoCallInTable);
    return table;
}

void CopyTextToStringHandle(uint32_t serviceHandle, const char* text, int32_t length,
                            HostStringHandle* destination, StatusChain& status) {
    const KZCIntFunctions functions(GetCIntFuncTableForService(serviceHandle, status));
    if (status.isError()) return;

    if (text == nullptr || destination == nullptr) {
        status.setCode(codes::kArgumentWarning);
    } else if (functions.LStrFromPtr(destination, length, text) != errors::kNone) {
        status.setCode(codes::kTextCopyRefused);
    }
}

int32_t ResizeHandleArray(const CInterfaceFunctionTable* table, StringHandleArray::Handle* array,
                          int32_t newSize, StatusChain& status) {
    if (status.isError()) return 0;
    if (array == nullptr || *array == nullptr) {
        status.setCode(codes::kArgumentWarning);
        return 0;
    }

    const KZCIntFunctions functions(table);
    const int32_t oldCount = StringHandleArray::size(*array);
    try {
        // Without a table the elements are left to the resize, which frees them itself.
        for (int32_t i = newSize; i < oldCount && table != nullptr; ++i) {
            functions.DisposeLStr(std::exchange(StringHandleArray::at(*array, i), nullptr));
        }
        StringHandleArray::resize(newSize, array);
    } catch (const ox::zud::kz::KZErrorException& error) {
        status.setCode(error.errorCode());
    }
    return oldCount;
}

int32_t ResizeHandleArrayForService(uint32_t serviceHandle, StringHandleArray::Handle* array,
                                    int32_t newSize, StatusChain& status) {
    const CInterfaceFunctionTable* table = GetCIntFuncTableForService(serviceHandle, status);
    return ResizeHandleArray(table, array, newSize, status);
}

}  // namespace ws::bridge::KZUtils
