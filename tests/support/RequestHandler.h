/*
 * Implements the runtime's request handler interface with operations that store nothing and answer
 * with 0, false or nothing at all, so that a test overrides just those it cares about. The one
 * piece of state is the service handle: Host::request asks for it to choose the service, matches
 * the URL there and hands the same object to RunVAV.
 */
#pragma once

#include "runtime/IRequestAPIHandler.h"

namespace test {

/// A web server's request handler whose operations do nothing, for a test to override some.
class RequestHandler : public ws::runtime::IRequestAPIHandler {
public:
    using StatusChain = ws::StatusChain;
    using IStringCopier = ws::runtime::IStringCopier;
    using IStringArrayCopier = ws::runtime::IStringArrayCopier;
    using IKeyValueArrayCopier = ws::runtime::IKeyValueArrayCopier;
    using IKeyValueMimeArrayCopier = ws::runtime::IKeyValueMimeArrayCopier;
    using IUploadedFilesListCopier = ws::runtime::IUploadedFilesListCopier;

    // Takes any number. Whether a service is loaded under it shows only when Host::match looks it
    // up.
    explicit RequestHandler(uint32_t serviceHandle) : serviceHandle_(serviceHandle) {}

    uint32_t GetWebServiceHandle() override { return serviceHandle_; }

    // Here and below the status is left as it came: a clear one stays clear, which reads as
    // success, and an earlier error is kept.
    void FlushOutput(StatusChain&) override {}
    void WriteOutput(const char*, int32_t, StatusChain&) override {}
    uint32_t CheckSession(StatusChain&) override { return 0; }
    void DestroySession(StatusChain&) override {}
    void SetHTTPResponseCode(uint32_t, StatusChain&) override {}
    bool IsLocalConnection(StatusChain&) override { return false; }
    void CreateSession(uint32_t, IStringCopier*, StatusChain&) override {}
    void GetSessionIDCookie(IStringCopier&, StatusChain&) override {}
    // The copier is not called, here or in the other operations that take one, so the caller
    // receives no value, not even an empty one.
    void ReadRequestVariable(const char*, int32_t, IStringCopier&, StatusChain&) override {}
    void ReadAllRequestVariables(IKeyValueArrayCopier&, StatusChain&) override {}
    void ReadSessionVariable(const char*, int32_t, IStringCopier&, StatusChain&) override {}
    void ReadAllSessionVariables(IKeyValueArrayCopier&, StatusChain&) override {}
    // Gives 0 without keeping the value, so a later ReadSessionVariable does not deliver it. A
    // test that needs session state has to override both.
    int32_t WriteSessionVariable(const char*, int32_t, const char*, int32_t, IStringCopier*,
                                 StatusChain&) override {
        return 0;
    }
    void ReadPostData(IStringCopier&, StatusChain&) override {}
    void ReadFormData(const char*, int32_t, IStringCopier*, IStringCopier*, StatusChain&) override {
    }
    void ReadAllFormData(IKeyValueArrayCopier&, StatusChain&) override {}
    void ReadAllFormDataWithMime(IKeyValueMimeArrayCopier&, StatusChain&) override {}
    void ReadUploadedFilesList(IUploadedFilesListCopier&, StatusChain&) override {}
    void SetHTTPHeader(const char*, int32_t, StatusChain&) override {}
    void SetHTTPHeaderNameValue(const char*, int32_t, const char*, int32_t, StatusChain&) override {
    }
    void SetHTTPResponseMimeType(const char*, int32_t, StatusChain&) override {}
    void SetHTTPRedirect(uint32_t, const char*, int32_t, StatusChain&) override {}
    void DeleteSessionVariable(const char*, int32_t, StatusChain&) override {}
    void SetEspVar(const char*, int32_t, const char*, int32_t, StatusChain&) override {}
    void RunEspScript(const char*, int32_t, StatusChain&) override {}
    void GetAuthDetails(IStringCopier*, IStringArrayCopier*, IStringArrayCopier*, IStringCopier*,
                        StatusChain&) override {}
    void GetAuthDetailsForOXWebServer(IStringCopier*, IStringCopier*, IStringArrayCopier*,
                                      StatusChain&) override {}
    void GetEncryptKey(IStringCopier&, StatusChain&) override {}
    // The two output pointers are not written to, here or in Decrypt. A caller sees in its
    // variables what it put there before the call.
    void Encrypt(const void*, int32_t, const void*, int32_t, void**, int32_t*,
                 StatusChain&) override {}
    void Decrypt(const void*, int32_t, const void*, int32_t, void**, int32_t*,
                 StatusChain&) override {}

private:
    // Set once by the constructor, so threads can share a handler as far as this class is
    // concerned.
    uint32_t serviceHandle_;
};

}  // namespace test
