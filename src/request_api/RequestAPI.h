#pragma once

#include <cstdint>

#include "request_api/KeyValuePairList.h"
#include "request_api/UploadedFilesList.h"
#include "service_model/Foundation.h"
#include "service_model/StatusCodes.h"

// What a C service calls to read its request and to shape the response:
//
//     extern "C" void GreeterRun(ws::shared::IZELInfo*, uint32_t requestId) {
//         char name[64];
//         uint32_t size = sizeof name;
//         if (ReadFormData_C_REST_OX_ROZU_(requestId, "name", name, &size) != 0) return;
//         SetHTTPResponseMimeType_C_REST_OX_ROZU_(requestId, "text/plain");
//         WriteOutput_C_REST_OX_ROZU_(requestId, name, -1);
//     }
//
// `requestId` is the second argument of the service's Run entry, and is good until that returns.
// Any thread may use it; calls for one request are serialised only if the web server does so.
//
// No function throws. Each returns 0, an error (negative) or a warning (positive), of ws::codes:
//
//     kArgumentWarning       an output is null, or a result does not fit its buffer
//     kNoRequestHandler      the request is not running, or the runtime is down
//     kInvalidArgument       where said below, or the web server sent more than it announced
//                            for a text, a block or an array (see ResultCopiers.h for which)
//     kOutOfMemory           memory is exhausted
//     kUnexpectedException   the web server's handler threw
//
// Any other code is the web server's own, and so is the meaning of variables, sessions and keys.
//
// Texts are NUL-terminated bytes in the character set of the current locale; null is the empty
// text. Where a text goes into `buffer`, `*size` is the buffer's capacity on entry and the text's
// length + 1 on return. If that is more than the capacity, or `buffer` is null, nothing is copied
// and the result is kArgumentWarning: call again with that much room. A value that does not exist
// is no failure; it gives the empty text and `*size` 0.

class KeyValuePairWithMimeList;
class KeyValuePairWithMimeType;

extern "C" {

// The response

/// A `length` of -1 writes up to the first NUL.
WSRUNTIME_API int32_t WriteOutput_C_REST_OX_ROZU_(uint32_t requestId, const void* data,
                                                  int32_t length);
WSRUNTIME_API int32_t FlushOutput_OX_ROZU_(uint32_t requestId);
WSRUNTIME_API int32_t SetHTTPResponseCode_OX_ROZU_(uint32_t requestId, uint32_t code);
WSRUNTIME_API int32_t SetHTTPResponseMimeType_C_REST_OX_ROZU_(uint32_t requestId,
                                                              const char* mimeType);
WSRUNTIME_API int32_t SetHTTPHeader_C_REST_OX_ROZU_(uint32_t requestId, const char* headerLine);
WSRUNTIME_API int32_t SetHTTPHeaderNameValue_C_REST_OX_ROZU_(uint32_t requestId, const char* name,
                                                             const char* value);
/// `urlLength` may be -1. `value` goes to the web server as it is.
WSRUNTIME_API int32_t SetHTTPRedirect_C_REST_OX_ROZU_(uint32_t requestId, const char* url,
                                                      int32_t urlLength, uint32_t value);
WSRUNTIME_API int32_t SetEspVar_C_REST_OX_ROZU_(uint32_t requestId, const char* name,
                                                const char* value);
WSRUNTIME_API int32_t RunEspScript_C_REST_OX_ROZU_(uint32_t requestId, const char* script);

// The request

/// A null output gives kInvalidArgument in these two.
WSRUNTIME_API int32_t IsLocalConnection_C_REST_OX_ROZU_(uint32_t requestId, bool* isLocal);
WSRUNTIME_API int32_t GetWebServiceHandle_OX_ROZU_(uint32_t requestId, uint32_t* serviceHandle);

WSRUNTIME_API int32_t ReadRequestVariable_C_REST_OX_ROZU_(uint32_t requestId, const char* name,
                                                          char* buffer, uint32_t* size);
/// Appends to the caller's list, as does every function that takes a KeyValuePairList.
WSRUNTIME_API int32_t ReadAllRequestVariables_C_REST_OX_ROZU_(uint32_t requestId,
                                                              KeyValuePairList* list);

/// The body counts as a text: a NUL is added, and `*size` includes it.
WSRUNTIME_API int32_t ReadPostData_C_REST_OX_ROZU_(uint32_t requestId, char* buffer,
                                                   uint32_t* size);

WSRUNTIME_API int32_t ReadFormData_C_REST_OX_ROZU_(uint32_t requestId, const char* name,
                                                   char* buffer, uint32_t* size);
/// Adds no NUL, so `*size` returns as the number of bytes.
WSRUNTIME_API int32_t ReadFormDataBlob_C_REST_OX_ROZU_(uint32_t requestId, const char* name,
                                                       void* buffer, uint32_t* size);
WSRUNTIME_API int32_t GetFormDataMimeType_C_REST_OX_ROZU_(uint32_t requestId, const char* name,
                                                          char* buffer, uint32_t* size);
WSRUNTIME_API int32_t ReadAllFormData_C_REST_OX_ROZU_(uint32_t requestId, KeyValuePairList* list);

/// Stores a new list even when the web server then fails. Start with `*list` null, and pass it to
/// FreeKeyValuePairWithMimeList_C_REST_OX_ROZU_ whatever the result.
WSRUNTIME_API int32_t ReadAllFormDataWithMime_C_REST_OX_ROZU_(uint32_t requestId,
                                                              KeyValuePairWithMimeList** list);

/// Stores `*list` only when the result is 0: null when there is no list, else one to give back with
/// UploadedFilesList::Release.
WSRUNTIME_API int32_t ReadUploadedFilesList_C_REST_OX_ROZU_(uint32_t requestId,
                                                            UploadedFilesList** list);

// Form data with MIME types. These need no request. A null argument gives kArgumentWarning. What
// they hand out belongs to the list and dies with it.

/// `*entry` becomes null when there is no first, or no next.
WSRUNTIME_API int32_t KeyValueWithMimeGetFirst_C_REST_OX_ROZU_(KeyValuePairWithMimeList* list,
                                                               KeyValuePairWithMimeType** entry);
WSRUNTIME_API int32_t KeyValueWithMimeGetNext_C_REST_OX_ROZU_(KeyValuePairWithMimeList* list,
                                                              KeyValuePairWithMimeType* current,
                                                              KeyValuePairWithMimeType** entry);
WSRUNTIME_API int32_t KeyValueWithMimeGetKey_C_REST_OX_ROZU_(KeyValuePairWithMimeType* entry,
                                                             const char** key);
WSRUNTIME_API int32_t KeyValueWithMimeGetMimeType_C_REST_OX_ROZU_(KeyValuePairWithMimeType* entry,
                                                                  const char** mimeType);
WSRUNTIME_API int32_t KeyValueWithMimeGetSize_C_REST_OX_ROZU_(KeyValuePairWithMimeType* entry,
                                                              uint32_t* size);
/// The value's bytes are followed by a NUL that its size does not count.
WSRUNTIME_API int32_t KeyValueWithMimeGetValue_C_REST_OX_ROZU_(KeyValuePairWithMimeType* entry,
                                                               void** value);
/// Takes null too, and always returns 0.
WSRUNTIME_API int32_t FreeKeyValuePairWithMimeList_C_REST_OX_ROZU_(KeyValuePairWithMimeList* list);

// Sessions

/// `value` goes to the web server as it is. With a null `buffer` the new session's text is not
/// asked for. Here alone `size` comes before `buffer`.
WSRUNTIME_API int32_t CreateSession_C_REST_OX_ROZU_(uint32_t requestId, uint32_t value,
                                                    uint32_t* size, char* buffer);
/// `*value` is the web server's answer, or 0 when it could not be asked.
WSRUNTIME_API int32_t CheckSession_OX_ROZU_(uint32_t requestId, uint32_t* value);
WSRUNTIME_API int32_t DestroySession_OX_ROZU_(uint32_t requestId);
WSRUNTIME_API int32_t GetSessionIDCookie_C_REST_OX_ROZU_(uint32_t requestId, char* buffer,
                                                         uint32_t* size);

WSRUNTIME_API int32_t ReadSessionVariable_C_REST_OX_ROZU_(uint32_t requestId, const char* name,
                                                          char* buffer, uint32_t* size);
WSRUNTIME_API int32_t ReadAllSessionVariables_C_REST_OX_ROZU_(uint32_t requestId,
                                                              KeyValuePairList* list);
/// `*result` is the web server's answer, or 0 when it could not be asked. `result` may be null.
WSRUNTIME_API int32_t WriteSessionVariable_C_REST_OX_ROZU_(uint32_t requestId, const char* name,
                                                           const char* value, int32_t* result);
WSRUNTIME_API int32_t DeleteSessionVariable_C_REST_OX_ROZU_(uint32_t requestId, const char* name);

// Authentication and encryption. Results are blocks from malloc that the caller releases with
// free(); of an array, each text and then the array.

/// Pass null for an item that is not wanted. A wanted one must point to a null pointer and, if it
/// has a count or a length, come with that: otherwise the result is kOutputNotNull and nothing is
/// touched. After any other error there is nothing to free. `*fourth` is binary and has no NUL.
WSRUNTIME_API int32_t GetAuthDetails_C_REST_OX_ROZU_(uint32_t requestId, char** first,
                                                     char*** second, uint32_t* secondCount,
                                                     char*** third, uint32_t* thirdCount,
                                                     char** fourth, uint32_t* fourthLength);
WSRUNTIME_API int32_t GetAuthDetailsForOXWebServer_C_REST_OX_ROZU_(uint32_t requestId, char** first,
                                                                   char** second, char*** third,
                                                                   uint32_t* thirdCount);

/// Both outputs are needed and `*key` must be null, or the result is kInvalidArgument and nothing
/// is touched. The key is binary and has no NUL. Start with `*key` null and free it whatever the
/// result.
WSRUNTIME_API int32_t GetEncryptKey_C_REST_OX_ROZU_(uint32_t requestId, char** key,
                                                    uint32_t* keyLength);

/// After an error there is no `*output` to free.
WSRUNTIME_API int32_t Encrypt_C_REST_OX_ROZU_(uint32_t requestId, const void* input,
                                              int32_t inputLength, const void* key,
                                              int32_t keyLength, void** output,
                                              int32_t* outputLength);
WSRUNTIME_API int32_t Decrypt_C_REST_OX_ROZU_(uint32_t requestId, const void* input,
                                              int32_t inputLength, const void* key,
                                              int32_t keyLength, void** output,
                                              int32_t* outputLength);

// The service. These need no request, only the handle from GetWebServiceHandle_OX_ROZU_. They give
// kUnknownService for a handle that no service has, and while the runtime is down.

/// `*stopping` is true once the service has been asked to stop. Long work should poll it.
WSRUNTIME_API int32_t GetServiceStatus_C_REST_OX_ROZU_(uint32_t serviceHandle, bool* stopping);
/// Reads an attribute of the service's descriptor, ignoring the case of `name`. One that is not
/// there gives kUnknownAttribute.
WSRUNTIME_API int32_t GetServiceAttribute_C_REST_OX_ROZU_(uint32_t serviceHandle, const char* name,
                                                          char* buffer, uint32_t* size);

// URL escaping. These need neither a request nor the runtime. They read `length` bytes and write a
// NUL-terminated text. A `length` of 0 or a null `output` gives kArgumentWarning; a negative
// `length` gives the empty text.

/// Writes every byte but the ASCII letters, the digits and !$&'()*+,-./:=?@_ as "%xx". `output`
/// needs room for 3 * length + 1 bytes. A null `input` gives kArgumentWarning.
WSRUNTIME_API int32_t EscapeHTTPUrl_C_REST_OX_ROZU_(const char* input, int32_t length,
                                                    char* output);
/// Turns "%xx" into its byte and "+", which escaping keeps, into a blank. `output` needs room for
/// length + 1 bytes. A null `input` gives the empty text.
WSRUNTIME_API int32_t UnescapeHTTPUrl_C_REST_OX_ROZU_(const char* input, int32_t length,
                                                      char* output);

}  // extern "C"
