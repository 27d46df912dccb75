#include "request_api/KZRequestAPI.h"

#include <cstring>

#include "request_api/HandleResizing.h"
#include "request_api/KZCopiers.h"
#include "request_api/RequestFrame.h"
#include "zud/Memory.h"
#include "zud/kz/KZErrorException.h"

using namespace ws;
using namespace ws::request;

namespace {

/// An engine string as the handler takes it. A null handle is (null, 0).
struct Text {
    explicit Text(HostStringHandle handle) {
        if (handle == nullptr || *handle == nullptr) return;
        bytes = (*handle)->bytes;
        // The handler would take a negative length for a promise of a NUL.
        isMalformed = (*handle)->length < 0;
        length = isMalformed ? 0 : (*handle)->length;
    }
    explicit Text(const HostStringHandle* variable)
        : Text(variable != nullptr ? *variable : nullptr) {}

    bool empty() const { return length == 0; }

    const char* bytes = nullptr;
    int32_t length = 0;
    bool isMalformed = false;
};

/// Runs the handler's Encrypt or Decrypt, and moves the block it gives into `output`.
template <class Operation>
void applyCipher(Handler& handler, Operation cipher, Text input, Text key, HostStringHandle output,
                 StatusChain& status) {
    void* block = nullptr;
    int32_t length = 0;
    (handler.*cipher)(input.bytes, input.length, key.bytes, key.length, &block, &length, status);
    if (status.isError()) return;

    const ox::zud::MemoryPtr<void> owner(block);
    if (resizableInPlace(output) == nullptr) return;  // the result is not wanted
    try {
        resizeHostStringHandle(length, &output);
        if (block != nullptr) std::memcpy((*output)->bytes, block, length);
    } catch (const ox::zud::kz::KZErrorException& error) {
        status.setCode(error.errorCode());
    }
}

}  // namespace

// The response

int32_t WriteOutput_OX_ROZU_(uint32_t requestId, const HostStringHandle* data) {
    const Call call(kHostDataFamily, __func__);
    const Text dataText(data);
    if (dataText.empty()) return codes::kArgumentWarning;
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        handler.WriteOutput(dataText.bytes, dataText.length, status);
    });
}

int32_t SetHTTPResponseMimeType_OX_ROZU_(uint32_t requestId, const HostStringHandle* mimeType) {
    const Call call(kHostDataFamily, __func__);
    const Text mimeTypeText(mimeType);
    if (mimeTypeText.empty()) return codes::kArgumentWarning;
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        handler.SetHTTPResponseMimeType(mimeTypeText.bytes, mimeTypeText.length, status);
    });
}

int32_t SetHTTPHeader_OX_ROZU_(uint32_t requestId, const HostStringHandle* headerLine) {
    const Call call(kHostDataFamily, __func__);
    const Text headerLineText(headerLine);
    if (headerLineText.empty()) return codes::kArgumentWarning;
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        handler.SetHTTPHeader(headerLineText.bytes, headerLineText.length, status);
    });
}

int32_t SetHTTPHeaderNameValue_OX_ROZU_(uint32_t requestId, const HostStringHandle* name,
                                        const HostStringHandle* value) {
    const Call call(kHostDataFamily, __func__);
    const Text nameText(name);
    const Text valueText(value);
    if (nameText.empty() || valueText.empty()) return codes::kArgumentWarning;
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        handler.SetHTTPHeaderNameValue(nameText.bytes, nameText.length, valueText.bytes,
                                       valueText.length, status);
    });
}

int32_t SetHTTPRedirect_OX_ROZU_(uint32_t requestId, const HostStringHandle* url, uint32_t value) {
    const Call call(kHostDataFamily, __func__);
    const Text urlText(url);
    if (urlText.empty()) return codes::kArgumentWarning;
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        handler.SetHTTPRedirect(value, urlText.bytes, urlText.length, status);
    });
}

int32_t SetEspVar_OX_ROZU_(uint32_t requestId, const HostStringHandle* name,
                           const HostStringHandle* value) {
    const Call call(kHostDataFamily, "SetEspVars_OX_ROZU_");
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        const Text nameText(name);
        const Text valueText(value);
        if (nameText.empty() || valueText.empty()) return status.setCode(codes::kArgumentWarning);
        handler.SetEspVar(nameText.bytes, nameText.length, valueText.bytes, valueText.length,
                          status);
    });
}

int32_t RunEspScript_OX_ROZU_(uint32_t requestId, const HostStringHandle* script) {
    const Call call(kHostDataFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        const Text scriptText(script);
        handler.RunEspScript(scriptText.bytes, scriptText.length, status);
    });
}

// The request

int32_t ReadRequestVariable_OX_ROZU_(uint32_t requestId, const HostStringHandle* name,
                                     HostStringHandle* value) {
    const Call call(kHostDataFamily, __func__);
    const Text nameText(name);
    if (nameText.empty()) return codes::kArgumentWarning;
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        KZStringCopier copier(handler.GetWebServiceHandle(), value, status);
        handler.ReadRequestVariable(nameText.bytes, nameText.length, copier, status);
    });
}

int32_t ReadAllRequestVariables_OX_ROZU_(uint32_t requestId, KeyValueArrays* output) {
    const Call call(kHostDataFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        KZKeyValueMimeArrayCopier copier(handler.GetWebServiceHandle(), output, status);
        handler.ReadAllRequestVariables(copier, status);
    });
}

int32_t ReadPostData_OX_ROZU_(uint32_t requestId, HostStringHandle* data) {
    const Call call(kHostDataFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        KZStringCopier copier(handler.GetWebServiceHandle(), data, status);
        handler.ReadPostData(copier, status);
    });
}

int32_t ReadFormData_OX_ROZU_(uint32_t requestId, const HostStringHandle* name,
                              HostStringHandle* value) {
    const Call call(kHostDataFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        const Text nameText(name);
        if (nameText.empty()) return status.setCode(codes::kArgumentWarning);
        KZStringCopier copier(handler.GetWebServiceHandle(), value, status);
        handler.ReadFormData(nameText.bytes, nameText.length, &copier, nullptr, status);
    });
}

int32_t ReadFormDataWithMimeType_OX_ROZU_(uint32_t requestId, const HostStringHandle* name,
                                          HostStringHandle* value, HostStringHandle* mimeType) {
    const Call call(kHostDataFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        const Text nameText(name);
        if (nameText.empty()) return status.setCode(codes::kArgumentWarning);
        const uint32_t service = handler.GetWebServiceHandle();
        KZStringCopier valueCopier(service, value, status);
        KZStringCopier mimeTypeCopier(service, mimeType, status);
        handler.ReadFormData(nameText.bytes, nameText.length, &valueCopier, &mimeTypeCopier,
                             status);
    });
}

int32_t ReadAllFormData_OX_ROZU_(uint32_t requestId, KeyValueArrays* output) {
    const Call call(kHostDataFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        KZKeyValueMimeArrayCopier copier(handler.GetWebServiceHandle(), output, status);
        handler.ReadAllFormData(copier, status);
    });
}

int32_t ReadAllFormDataWithMime_OX_ROZU_(uint32_t requestId, StringHandleArray::Handle keys,
                                         StringHandleArray::Handle values,
                                         StringHandleArray::Handle mimeTypes) {
    const Call call(kHostDataFamily, "ReadAllFormData_OX_ROZU_");
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        KZKeyValueMimeArrayCopier copier(handler.GetWebServiceHandle(), keys, values, mimeTypes,
                                         status);
        handler.ReadAllFormDataWithMime(copier, status);
    });
}

int32_t ReadUploadedFilesList_OX_ROZU_(uint32_t requestId, FileInfoClusterArray::Handle files) {
    const Call call(kHostDataFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        KZUploadedFilesListCopier copier(handler.GetWebServiceHandle(), files, status);
        handler.ReadUploadedFilesList(copier, status);
    });
}

// Sessions

int32_t CreateSession_OX_ROZU_(uint32_t requestId, uint32_t value, HostStringHandle* session) {
    const Call call(kHostDataFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        if (session == nullptr) return handler.CreateSession(value, nullptr, status);
        KZStringCopier copier(handler.GetWebServiceHandle(), session, status);
        handler.CreateSession(value, &copier, status);
    });
}

int32_t GetSessionIDCookie_OX_ROZU_(uint32_t requestId, HostStringHandle* cookie) {
    const Call call(kHostDataFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        KZStringCopier copier(handler.GetWebServiceHandle(), cookie, status);
        handler.GetSessionIDCookie(copier, status);
    });
}

int32_t ReadSessionVariable_OX_ROZU_(uint32_t requestId, const HostStringHandle* name,
                                     HostStringHandle* value) {
    const Call call(kHostDataFamily, __func__);
    const Text nameText(name);
    if (nameText.empty()) return codes::kArgumentWarning;
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        KZStringCopier copier(handler.GetWebServiceHandle(), value, status);
        handler.ReadSessionVariable(nameText.bytes, nameText.length, copier, status);
    });
}

int32_t ReadAllSessionVariables_OX_ROZU_(uint32_t requestId, KeyValueArrays* output) {
    const Call call(kHostDataFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        KZKeyValueMimeArrayCopier copier(handler.GetWebServiceHandle(), output, status);
        handler.ReadAllSessionVariables(copier, status);
    });
}

int32_t WriteSessionVariable_OX_ROZU_(uint32_t requestId, const HostStringHandle* name,
                                      const HostStringHandle* value, HostStringHandle* out,
                                      int32_t* result) {
    const Call call(kHostDataFamily, __func__);
    const Text nameText(name);
    const Text valueText(value);
    if (nameText.empty() || value == nullptr || valueText.isMalformed) {
        return codes::kArgumentWarning;
    }
    if (result != nullptr) *result = 0;
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        KZStringCopier copier(handler.GetWebServiceHandle(), out, status);
        const int32_t answer = handler.WriteSessionVariable(
            nameText.bytes, nameText.length, valueText.bytes, valueText.length, &copier, status);
        if (result != nullptr) *result = answer;
    });
}

int32_t DeleteSessionVariable_OX_ROZU_(uint32_t requestId, const HostStringHandle* name) {
    const Call call(kHostDataFamily, __func__);
    const Text nameText(name);
    if (nameText.empty()) return codes::kArgumentWarning;
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        handler.DeleteSessionVariable(nameText.bytes, nameText.length, status);
    });
}

// Authentication and encryption

int32_t GetAuthDetails_OX_ROZU_(uint32_t requestId, HostStringHandle first,
                                StringHandleArray::Handle second, StringHandleArray::Handle third,
                                HostStringHandle fourth) {
    const Call call(kHostDataFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        const uint32_t service = handler.GetWebServiceHandle();
        KZStringCopier item1(service, InPlace{&first}, status);
        KZStringArrayCopier item2(service, second, status);
        KZStringArrayCopier item3(service, third, status);
        KZStringCopier item4(service, InPlace{&fourth}, status);
        handler.GetAuthDetails(&item1, &item2, &item3, &item4, status);
    });
}

int32_t GetAuthDetailsForOXWebServer_OX_ROZU_(uint32_t requestId, HostStringHandle first,
                                              HostStringHandle second,
                                              StringHandleArray::Handle third) {
    const Call call(kHostDataFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        const uint32_t service = handler.GetWebServiceHandle();
        KZStringCopier item1(service, InPlace{&first}, status);
        KZStringCopier item2(service, InPlace{&second}, status);
        KZStringArrayCopier item3(service, third, status);
        handler.GetAuthDetailsForOXWebServer(&item1, &item2, &item3, status);
    });
}

int32_t GetEncryptKey_OX_ROZU_(uint32_t requestId, HostStringHandle key) {
    const Call call(kHostDataFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        KZStringCopier copier(handler.GetWebServiceHandle(), InPlace{&key}, status);
        handler.GetEncryptKey(copier, status);
    });
}

int32_t Encrypt_OX_ROZU_(uint32_t requestId, HostStringHandle input, HostStringHandle key,
                         HostStringHandle output) {
    const Call call(kHostDataFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        applyCipher(handler, &Handler::Encrypt, Text(input), Text(key), output, status);
    });
}

int32_t Decrypt_OX_ROZU_(uint32_t requestId, HostStringHandle input, HostStringHandle key,
                         HostStringHandle output) {
    const Call call(kHostDataFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        applyCipher(handler, &Handler::Decrypt, Text(input), Text(key), output, status);
    });
}

// The service

int32_t GetServiceStatus_OX_ROZU_(const uint32_t* serviceHandle, bool* stopping) {
    const Call call(kHostDataFamily, __func__);
    if (serviceHandle == nullptr || stopping == nullptr) return codes::kArgumentWarning;
    return call.withManager([&](auto& manager, StatusChain& status) {
        *stopping = manager->IsWebServiceStopping(*serviceHandle, status);
    });
}

int32_t GetServiceAttribute_OX_ROZU_(const uint32_t* serviceHandle, HostStringHandle* name,
                                     HostStringHandle* value) {
    const Call call(kHostDataFamily, __func__);
    if (serviceHandle == nullptr || Text(name).empty()) return codes::kArgumentWarning;
    return call.withManager([&](auto& manager, StatusChain& status) {
        manager->GetServiceAttribute(*serviceHandle, name, value, status);
    });
}
