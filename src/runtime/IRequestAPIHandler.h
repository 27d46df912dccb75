#pragma once

#include <cstdint>

#include "runtime/ResultCopiers.h"
#include "service_model/Foundation.h"

namespace ws::runtime {

/// One HTTP request as its service sees it. The web server implements this, keeps the object, and
/// lends it to ServiceManager::RunVAV; each request function calls one operation on it.
///
/// Operations are called on the service's thread, normally the one inside RunVAV, and with no lock
/// of the runtime held. They report through `status`, whose code the service gets unchanged. It may
/// already hold a code on entry, when the service's output is unusable: leave that in place unless
/// there is something graver to report.
///
/// A text comes as a pointer and a length, which may be kNulTerminated; a null pointer is the empty
/// text. Results go into copiers (see ResultCopiers.h); a null copier is a result nobody wants.
///
/// The order of the virtual functions is part of the binary interface.
class IRequestAPIHandler {
public:
    /// In place of a length: the text ends at its first NUL.
    static constexpr int32_t kNulTerminated = -1;

    virtual ~IRequestAPIHandler() = default;

    virtual void FlushOutput(StatusChain& status) = 0;
    virtual void WriteOutput(const char* data, int32_t length, StatusChain& status) = 0;
    virtual uint32_t CheckSession(StatusChain& status) = 0;
    virtual void DestroySession(StatusChain& status) = 0;
    virtual void SetHTTPResponseCode(uint32_t code, StatusChain& status) = 0;
    virtual bool IsLocalConnection(StatusChain& status) = 0;

    /// The handle of the service that answers this request.
    virtual uint32_t GetWebServiceHandle() = 0;

    /// Keeps slot 9, which belongs to the web server. The runtime never calls it.
    virtual void Reserved() {}

    /// `value` is the service's, and means what the web server takes it to mean.
    virtual void CreateSession(uint32_t value, IStringCopier* session, StatusChain& status) = 0;
    virtual void GetSessionIDCookie(IStringCopier& cookie, StatusChain& status) = 0;

    virtual void ReadRequestVariable(const char* name, int32_t nameLength, IStringCopier& value,
                                     StatusChain& status) = 0;
    virtual void ReadAllRequestVariables(IKeyValueArrayCopier& variables, StatusChain& status) = 0;

    virtual void ReadSessionVariable(const char* name, int32_t nameLength, IStringCopier& value,
                                     StatusChain& status) = 0;
    virtual void ReadAllSessionVariables(IKeyValueArrayCopier& variables, StatusChain& status) = 0;
    virtual int32_t WriteSessionVariable(const char* name, int32_t nameLength, const char* value,
                                         int32_t valueLength, IStringCopier* out,
                                         StatusChain& status) = 0;

    virtual void ReadPostData(IStringCopier& data, StatusChain& status) = 0;
    virtual void ReadFormData(const char* name, int32_t nameLength, IStringCopier* value,
                              IStringCopier* mimeType, StatusChain& status) = 0;
    virtual void ReadAllFormData(IKeyValueArrayCopier& fields, StatusChain& status) = 0;
    virtual void ReadAllFormDataWithMime(IKeyValueMimeArrayCopier& fields, StatusChain& status) = 0;
    virtual void ReadUploadedFilesList(IUploadedFilesListCopier& files, StatusChain& status) = 0;

    virtual void SetHTTPHeader(const char* line, int32_t lineLength, StatusChain& status) = 0;
    virtual void SetHTTPHeaderNameValue(const char* name, int32_t nameLength, const char* value,
                                        int32_t valueLength, StatusChain& status) = 0;
    virtual void SetHTTPResponseMimeType(const char* mimeType, int32_t mimeTypeLength,
                                         StatusChain& status) = 0;
    /// `value` is the service's, and means what the web server takes it to mean.
    virtual void SetHTTPRedirect(uint32_t value, const char* url, int32_t urlLength,
                                 StatusChain& status) = 0;

    virtual void DeleteSessionVariable(const char* name, int32_t nameLength,
                                       StatusChain& status) = 0;

    virtual void SetEspVar(const char* name, int32_t nameLength, const char* value,
                           int32_t valueLength, StatusChain& status) = 0;
    virtual void RunEspScript(const char* script, int32_t scriptLength, StatusChain& status) = 0;

    /// What the items mean is between the web server and its services. `fourth` is binary.
    virtual void GetAuthDetails(IStringCopier* first, IStringArrayCopier* second,
                                IStringArrayCopier* third, IStringCopier* fourth,
                                StatusChain& status) = 0;
    virtual void GetAuthDetailsForOXWebServer(IStringCopier* first, IStringCopier* second,
                                              IStringArrayCopier* third, StatusChain& status) = 0;

    virtual void GetEncryptKey(IStringCopier& key, StatusChain& status) = 0;

    /// Both store a block from malloc, which the receiver frees, unless they report an error.
    virtual void Encrypt(const void* input, int32_t inputLength, const void* key, int32_t keyLength,
                         void** output, int32_t* outputLength, StatusChain& status) = 0;
    virtual void Decrypt(const void* input, int32_t inputLength, const void* key, int32_t keyLength,
                         void** output, int32_t* outputLength, StatusChain& status) = 0;
};

}  // namespace ws::runtime
