#include "request_api/RequestAPI.h"

#include "request_api/CStringCopiers.h"
#include "request_api/KeyValuePairWithMimeList.h"
#include "request_api/ListCopiers.h"
#include "request_api/RequestFrame.h"
#include "service_model/TryCreate.h"
#include "zud/ScopeExit.h"

using namespace ws;
using namespace ws::request;

namespace {

constexpr int32_t kNulTerminated = Handler::kNulTerminated;

void fillList(KeyValuePairList* list, Handler& handler,
              void (Handler::*read)(runtime::IKeyValueArrayCopier&, StatusChain&),
              StatusChain& status) {
    KeyValuePairListCopier copier(list, status);
    (handler.*read)(copier, status);
    copier.flush();
}

/// Asks for the items that have an output, and leaves either what the handler gave or nothing.
template <class Operation, class... Copiers>
void readAuthItems(Handler& handler, Operation read, StatusChain& status, Copiers&... copiers) {
    if (status.isError()) return;
    status.clear();  // a null output is no fault here

    const auto discardWanted = [](auto& copier) {
        if (copier.hasOutput()) copier.discard();
    };
    ox::zud::ScopeExit undo([&] { (discardWanted(copiers), ...); });
    (handler.*read)((copiers.hasOutput() ? &copiers : nullptr)..., status);
    if (status.isNotError()) undo.dismiss();
}

/// The frame of an accessor: stores what `read` gives, unless a pointer is null.
template <class Value, class Read>
int32_t readInto(const char* function, bool hasSource, Value* out, const Read& read) {
    const Call call(kCFamily, function);
    if (!hasSource || out == nullptr) return codes::kArgumentWarning;
    *out = read();
    return codes::kSuccess;
}

}  // namespace

// The response

int32_t WriteOutput_C_REST_OX_ROZU_(uint32_t requestId, const void* data, int32_t length) {
    const Call call(kCFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        handler.WriteOutput(static_cast<const char*>(data), length, status);
    });
}

int32_t FlushOutput_OX_ROZU_(uint32_t requestId) {
    const Call call(kCFamily, __func__);
    return call.withHandler(
        requestId, [&](Handler& handler, StatusChain& status) { handler.FlushOutput(status); });
}

int32_t SetHTTPResponseCode_OX_ROZU_(uint32_t requestId, uint32_t code) {
    const Call call(kCFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        handler.SetHTTPResponseCode(code, status);
    });
}

int32_t SetHTTPResponseMimeType_C_REST_OX_ROZU_(uint32_t requestId, const char* mimeType) {
    const Call call(kCFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        handler.SetHTTPResponseMimeType(mimeType, kNulTerminated, status);
    });
}

int32_t SetHTTPHeader_C_REST_OX_ROZU_(uint32_t requestId, const char* headerLine) {
    const Call call(kCFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        handler.SetHTTPHeader(headerLine, kNulTerminated, status);
    });
}

int32_t SetHTTPHeaderNameValue_C_REST_OX_ROZU_(uint32_t requestId, const char* name,
                                               const char* value) {
    const Call call(kCFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        handler.SetHTTPHeaderNameValue(name, kNulTerminated, value, kNulTerminated, status);
    });
}

int32_t SetHTTPRedirect_C_REST_OX_ROZU_(uint32_t requestId, const char* url, int32_t urlLength,
                                        uint32_t value) {
    const Call call(kCFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        handler.SetHTTPRedirect(value, url, urlLength, status);
    });
}

int32_t SetEspVar_C_REST_OX_ROZU_(uint32_t requestId, const char* name, const char* value) {
    const Call call(kCFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        handler.SetEspVar(name, kNulTerminated, value, kNulTerminated, status);
    });
}

int32_t RunEspScript_C_REST_OX_ROZU_(uint32_t requestId, const char* script) {
    const Call call(kCFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        handler.RunEspScript(script, kNulTerminated, status);
    });
}

// The request

int32_t IsLocalConnection_C_REST_OX_ROZU_(uint32_t requestId, bool* isLocal) {
    const Call call(kCFamily, __func__);
    if (isLocal == nullptr) return codes::kInvalidArgument;
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        *isLocal = handler.IsLocalConnection(status);
    });
}

int32_t GetWebServiceHandle_OX_ROZU_(uint32_t requestId, uint32_t* serviceHandle) {
    const Call call(kCFamily, "GetWebServiceHandle_impl");
    if (serviceHandle == nullptr) return codes::kInvalidArgument;
    return call.withHandler(requestId, [&](Handler& handler, StatusChain&) {
        *serviceHandle = handler.GetWebServiceHandle();
    });
}

int32_t ReadRequestVariable_C_REST_OX_ROZU_(uint32_t requestId, const char* name, char* buffer,
                                            uint32_t* size) {
    const Call call(kCFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        CStringCopier copier(buffer, size, Content::Text);
        handler.ReadRequestVariable(name, kNulTerminated, copier, status);
    });
}

int32_t ReadAllRequestVariables_C_REST_OX_ROZU_(uint32_t requestId, KeyValuePairList* list) {
    const Call call(kCFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        fillList(list, handler, &Handler::ReadAllRequestVariables, status);
    });
}

int32_t ReadPostData_C_REST_OX_ROZU_(uint32_t requestId, char* buffer, uint32_t* size) {
    const Call call(kCFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        CStringCopier copier(buffer, size, Content::Text);
        handler.ReadPostData(copier, status);
    });
}

int32_t ReadFormData_C_REST_OX_ROZU_(uint32_t requestId, const char* name, char* buffer,
                                     uint32_t* size) {
    const Call call(kCFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        CStringCopier copier(buffer, size, Content::Text);
        handler.ReadFormData(name, kNulTerminated, &copier, nullptr, status);
    });
}

int32_t ReadFormDataBlob_C_REST_OX_ROZU_(uint32_t requestId, const char* name, void* buffer,
                                         uint32_t* size) {
    const Call call(kCFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        CStringCopier copier(static_cast<char*>(buffer), size, Content::Binary);
        handler.ReadFormData(name, kNulTerminated, &copier, nullptr, status);
    });
}

int32_t GetFormDataMimeType_C_REST_OX_ROZU_(uint32_t requestId, const char* name, char* buffer,
                                            uint32_t* size) {
    const Call call(kCFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        CStringCopier copier(buffer, size, Content::Text);
        handler.ReadFormData(name, kNulTerminated, nullptr, &copier, status);
    });
}

int32_t ReadAllFormData_C_REST_OX_ROZU_(uint32_t requestId, KeyValuePairList* list) {
    const Call call(kCFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        fillList(list, handler, &Handler::ReadAllFormData, status);
    });
}

int32_t ReadAllFormDataWithMime_C_REST_OX_ROZU_(uint32_t requestId,
                                                KeyValuePairWithMimeList** list) {
    const Call call(kCFamily, __func__);
    if (list == nullptr) return codes::kArgumentWarning;
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        *list = tryCreate<KeyValuePairWithMimeList>().release();
        if (*list == nullptr) return status.setCode(codes::kOutOfMemory);
        KeyValuePairWithMimeListCopier copier(**list);
        handler.ReadAllFormDataWithMime(copier, status);
    });
}

int32_t ReadUploadedFilesList_C_REST_OX_ROZU_(uint32_t requestId, UploadedFilesList** list) {
    const Call call(kCFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        if (list == nullptr) return status.setCode(codes::kArgumentWarning);
        UploadedFilesListCopier copier;
        handler.ReadUploadedFilesList(copier, status);
        if (status.code() == codes::kSuccess) *list = copier.takeList();
    });
}

// Form data with MIME types

int32_t KeyValueWithMimeGetFirst_C_REST_OX_ROZU_(KeyValuePairWithMimeList* list,
                                                 KeyValuePairWithMimeType** entry) {
    return readInto(__func__, list != nullptr, entry, [&] { return list->GetFirst(); });
}

int32_t KeyValueWithMimeGetNext_C_REST_OX_ROZU_(KeyValuePairWithMimeList* list,
                                                KeyValuePairWithMimeType* current,
                                                KeyValuePairWithMimeType** entry) {
    return readInto(__func__, list != nullptr && current != nullptr, entry,
                    [&] { return list->GetNext(current); });
}

int32_t KeyValueWithMimeGetKey_C_REST_OX_ROZU_(KeyValuePairWithMimeType* entry, const char** key) {
    return readInto(__func__, entry != nullptr, key, [&] { return entry->key().c_str(); });
}

int32_t KeyValueWithMimeGetMimeType_C_REST_OX_ROZU_(KeyValuePairWithMimeType* entry,
                                                    const char** mimeType) {
    return readInto(__func__, entry != nullptr, mimeType,
                    [&] { return entry->mimeType().c_str(); });
}

int32_t KeyValueWithMimeGetSize_C_REST_OX_ROZU_(KeyValuePairWithMimeType* entry, uint32_t* size) {
    return readInto(__func__, entry != nullptr, size, [&] { return entry->size(); });
}

int32_t KeyValueWithMimeGetValue_C_REST_OX_ROZU_(KeyValuePairWithMimeType* entry, void** value) {
    return readInto(__func__, entry != nullptr, value, [&] { return entry->data(); });
}

int32_t FreeKeyValuePairWithMimeList_C_REST_OX_ROZU_(KeyValuePairWithMimeList* list) {
    const Call call(kCFamily, __func__);
    delete list;
    return codes::kSuccess;
}

// Sessions

int32_t CreateSession_C_REST_OX_ROZU_(uint32_t requestId, uint32_t value, uint32_t* size,
                                      char* buffer) {
    const Call call(kCFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        CStringCopier copier(buffer, size, Content::Text);
        handler.CreateSession(value, buffer != nullptr ? &copier : nullptr, status);
    });
}

int32_t CheckSession_OX_ROZU_(uint32_t requestId, uint32_t* value) {
    const Call call(kCFamily, __func__);
    if (value == nullptr) return codes::kArgumentWarning;
    *value = 0;
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        *value = handler.CheckSession(status);
    });
}

int32_t DestroySession_OX_ROZU_(uint32_t requestId) {
    const Call call(kCFamily, __func__);
    return call.withHandler(
        requestId, [&](Handler& handler, StatusChain& status) { handler.DestroySession(status); });
}

int32_t GetSessionIDCookie_C_REST_OX_ROZU_(uint32_t requestId, char* buffer, uint32_t* size) {
    const Call call(kCFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        CStringCopier copier(buffer, size, Content::Text);
        handler.GetSessionIDCookie(copier, status);
    });
}

int32_t ReadSessionVariable_C_REST_OX_ROZU_(uint32_t requestId, const char* name, char* buffer,
                                            uint32_t* size) {
    const Call call(kCFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        CStringCopier copier(buffer, size, Content::Text);
        handler.ReadSessionVariable(name, kNulTerminated, copier, status);
    });
}

int32_t ReadAllSessionVariables_C_REST_OX_ROZU_(uint32_t requestId, KeyValuePairList* list) {
    const Call call(kCFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        fillList(list, handler, &Handler::ReadAllSessionVariables, status);
    });
}

int32_t WriteSessionVariable_C_REST_OX_ROZU_(uint32_t requestId, const char* name,
                                             const char* value, int32_t* result) {
    const Call call(kCFamily, __func__);
    if (result != nullptr) *result = 0;
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        const int32_t answer = handler.WriteSessionVariable(name, kNulTerminated, value,
                                                            kNulTerminated, nullptr, status);
        if (result != nullptr) *result = answer;
    });
}

int32_t DeleteSessionVariable_C_REST_OX_ROZU_(uint32_t requestId, const char* name) {
    const Call call(kCFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        handler.DeleteSessionVariable(name, kNulTerminated, status);
    });
}

// Authentication and encryption

int32_t GetAuthDetails_C_REST_OX_ROZU_(uint32_t requestId, char** first, char*** second,
                                       uint32_t* secondCount, char*** third, uint32_t* thirdCount,
                                       char** fourth, uint32_t* fourthLength) {
    const Call call(kCFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        DllAllocStringCopier item1(first, nullptr, Content::Text, status);
        DllAllocStringArrayCopier item2(second, secondCount, status);
        DllAllocStringArrayCopier item3(third, thirdCount, status);
        DllAllocStringCopier item4(fourth, fourthLength, Content::Binary, status);
        readAuthItems(handler, &Handler::GetAuthDetails, status, item1, item2, item3, item4);
    });
}

int32_t GetAuthDetailsForOXWebServer_C_REST_OX_ROZU_(uint32_t requestId, char** first,
                                                     char** second, char*** third,
                                                     uint32_t* thirdCount) {
    const Call call(kCFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        DllAllocStringCopier item1(first, nullptr, Content::Text, status);
        DllAllocStringCopier item2(second, nullptr, Content::Text, status);
        DllAllocStringArrayCopier item3(third, thirdCount, status);
        readAuthItems(handler, &Handler::GetAuthDetailsForOXWebServer, status, item1, item2, item3);
    });
}

int32_t GetEncryptKey_C_REST_OX_ROZU_(uint32_t requestId, char** key, uint32_t* keyLength) {
    const Call call(kCFamily, __func__);
    if (key == nullptr || keyLength == nullptr || *key != nullptr) return codes::kInvalidArgument;
    *keyLength = 0;
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        DllAllocStringCopier copier(key, keyLength, Content::Binary, status);
        handler.GetEncryptKey(copier, status);
    });
}

int32_t Encrypt_C_REST_OX_ROZU_(uint32_t requestId, const void* input, int32_t inputLength,
                                const void* key, int32_t keyLength, void** output,
                                int32_t* outputLength) {
    const Call call(kCFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        handler.Encrypt(input, inputLength, key, keyLength, output, outputLength, status);
    });
}

int32_t Decrypt_C_REST_OX_ROZU_(uint32_t requestId, const void* input, int32_t inputLength,
                                const void* key, int32_t keyLength, void** output,
                                int32_t* outputLength) {
    const Call call(kCFamily, __func__);
    return call.withHandler(requestId, [&](Handler& handler, StatusChain& status) {
        handler.Decrypt(input, inputLength, key, keyLength, output, outputLength, status);
    });
}

// The service

int32_t GetServiceStatus_C_REST_OX_ROZU_(uint32_t serviceHandle, bool* stopping) {
    const Call call(kCFamily, __func__);
    if (stopping == nullptr) return codes::kArgumentWarning;
    return call.withManager([&](auto& manager, StatusChain& status) {
        *stopping = manager->IsWebServiceStopping(serviceHandle, status);
    });
}

int32_t GetServiceAttribute_C_REST_OX_ROZU_(uint32_t serviceHandle, const char* name, char* buffer,
                                            uint32_t* size) {
    const Call call(kCFamily, __func__);
    return call.withManager([&](auto& manager, StatusChain& status) {
        manager->GetServiceAttribute(serviceHandle, name, buffer, size, status);
    });
}
