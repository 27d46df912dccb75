#pragma once

#include <cstdint>

#include "request_api/FileInfoClusterArray.h"
#include "request_api/RequestAPI.h"
#include "service_model/Foundation.h"
#include "zud/Layout.h"
#include "zud/kz/HostStringHandle.h"
#include "zud/kz/StringHandleArray.h"

// What a ZEL calls to read its request and to shape the response. `requestId` is the value of its
// input terminal "httpRequestID". The functions mean what their namesakes in RequestAPI.h mean and
// return the same codes, but take the engine's strings and arrays. Five that take only numbers are
// declared there and serve both kinds of service: FlushOutput, SetHTTPResponseCode, CheckSession,
// DestroySession and GetWebServiceHandle.
//
// All handles stay the caller's. There are three kinds of argument:
//
//  - A text input. Unless said otherwise it must not be null or empty, or the result is
//    kArgumentWarning and the web server is not asked.
//  - A text output, which points to a variable. A handle in it is reused, a null one is replaced,
//    and an empty or missing text disposes of the handle and leaves null.
//  - An output handle passed by value, as are all arrays. It is resized in place, so it must exist.
//    Within an array an empty text is a null handle.
//
// A null output gives kArgumentWarning, and then no output is written. The engine of the request's
// service makes the strings: a service without one gives kNoApplicationReference or kNoCallInTable.
// When the engine fails, its code is returned as it is, such as 2 for exhausted memory. That code
// is positive although the outputs are incomplete, so take only 0 for success.

namespace ws {

using ox::zud::kz::HostStringHandle;
using ox::zud::kz::StringHandleArray;

/// Two arrays that get one element for each pair.
struct KeyValueArrays {
    StringHandleArray::Handle keys;
    StringHandleArray::Handle values;
};

ZUD_ASSERT_OFFSET(KeyValueArrays, values, ox::zud::kWord);

}  // namespace ws

extern "C" {

// The response

WSRUNTIME_API int32_t WriteOutput_OX_ROZU_(uint32_t requestId, const ws::HostStringHandle* data);
WSRUNTIME_API int32_t SetHTTPResponseMimeType_OX_ROZU_(uint32_t requestId,
                                                       const ws::HostStringHandle* mimeType);
WSRUNTIME_API int32_t SetHTTPHeader_OX_ROZU_(uint32_t requestId,
                                             const ws::HostStringHandle* headerLine);
WSRUNTIME_API int32_t SetHTTPHeaderNameValue_OX_ROZU_(uint32_t requestId,
                                                      const ws::HostStringHandle* name,
                                                      const ws::HostStringHandle* value);
WSRUNTIME_API int32_t SetHTTPRedirect_OX_ROZU_(uint32_t requestId, const ws::HostStringHandle* url,
                                               uint32_t value);
WSRUNTIME_API int32_t SetEspVar_OX_ROZU_(uint32_t requestId, const ws::HostStringHandle* name,
                                         const ws::HostStringHandle* value);
/// The script may be empty.
WSRUNTIME_API int32_t RunEspScript_OX_ROZU_(uint32_t requestId, const ws::HostStringHandle* script);

// The request

WSRUNTIME_API int32_t ReadRequestVariable_OX_ROZU_(uint32_t requestId,
                                                   const ws::HostStringHandle* name,
                                                   ws::HostStringHandle* value);
WSRUNTIME_API int32_t ReadAllRequestVariables_OX_ROZU_(uint32_t requestId,
                                                       ws::KeyValueArrays* output);
WSRUNTIME_API int32_t ReadPostData_OX_ROZU_(uint32_t requestId, ws::HostStringHandle* data);
WSRUNTIME_API int32_t ReadFormData_OX_ROZU_(uint32_t requestId, const ws::HostStringHandle* name,
                                            ws::HostStringHandle* value);
WSRUNTIME_API int32_t ReadFormDataWithMimeType_OX_ROZU_(uint32_t requestId,
                                                        const ws::HostStringHandle* name,
                                                        ws::HostStringHandle* value,
                                                        ws::HostStringHandle* mimeType);
WSRUNTIME_API int32_t ReadAllFormData_OX_ROZU_(uint32_t requestId, ws::KeyValueArrays* output);
WSRUNTIME_API int32_t ReadAllFormDataWithMime_OX_ROZU_(uint32_t requestId,
                                                       ws::StringHandleArray::Handle keys,
                                                       ws::StringHandleArray::Handle values,
                                                       ws::StringHandleArray::Handle mimeTypes);
WSRUNTIME_API int32_t ReadUploadedFilesList_OX_ROZU_(uint32_t requestId,
                                                     ws::FileInfoClusterArray::Handle files);

// Sessions

/// With a null `session` the new session's text is not asked for.
WSRUNTIME_API int32_t CreateSession_OX_ROZU_(uint32_t requestId, uint32_t value,
                                             ws::HostStringHandle* session);
WSRUNTIME_API int32_t GetSessionIDCookie_OX_ROZU_(uint32_t requestId, ws::HostStringHandle* cookie);
WSRUNTIME_API int32_t ReadSessionVariable_OX_ROZU_(uint32_t requestId,
                                                   const ws::HostStringHandle* name,
                                                   ws::HostStringHandle* value);
WSRUNTIME_API int32_t ReadAllSessionVariables_OX_ROZU_(uint32_t requestId,
                                                       ws::KeyValueArrays* output);
/// `*value` may be empty. `out` and `result` get the web server's answers; `result` may be null.
WSRUNTIME_API int32_t WriteSessionVariable_OX_ROZU_(uint32_t requestId,
                                                    const ws::HostStringHandle* name,
                                                    const ws::HostStringHandle* value,
                                                    ws::HostStringHandle* out, int32_t* result);
WSRUNTIME_API int32_t DeleteSessionVariable_OX_ROZU_(uint32_t requestId,
                                                     const ws::HostStringHandle* name);

// Authentication and encryption

/// All items are outputs, and none can be left out.
WSRUNTIME_API int32_t GetAuthDetails_OX_ROZU_(uint32_t requestId, ws::HostStringHandle first,
                                              ws::StringHandleArray::Handle second,
                                              ws::StringHandleArray::Handle third,
                                              ws::HostStringHandle fourth);
WSRUNTIME_API int32_t GetAuthDetailsForOXWebServer_OX_ROZU_(uint32_t requestId,
                                                            ws::HostStringHandle first,
                                                            ws::HostStringHandle second,
                                                            ws::StringHandleArray::Handle third);
WSRUNTIME_API int32_t GetEncryptKey_OX_ROZU_(uint32_t requestId, ws::HostStringHandle key);

/// `input` and `key` may be null or empty. With a null `output`, or one without a block, the result
/// is dropped.
WSRUNTIME_API int32_t Encrypt_OX_ROZU_(uint32_t requestId, ws::HostStringHandle input,
                                       ws::HostStringHandle key, ws::HostStringHandle output);
WSRUNTIME_API int32_t Decrypt_OX_ROZU_(uint32_t requestId, ws::HostStringHandle input,
                                       ws::HostStringHandle key, ws::HostStringHandle output);

// The service. These need no request, only the value of the input terminal "OX_wsHandle".

WSRUNTIME_API int32_t GetServiceStatus_OX_ROZU_(const uint32_t* serviceHandle, bool* stopping);
/// An empty value leaves an empty handle. A failure of the engine gives kTextCopyRefused.
WSRUNTIME_API int32_t GetServiceAttribute_OX_ROZU_(const uint32_t* serviceHandle,
                                                   ws::HostStringHandle* name,
                                                   ws::HostStringHandle* value);

}  // extern "C"
