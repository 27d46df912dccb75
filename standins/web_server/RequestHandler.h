#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "embed.h"
#include "web_server/Errors.h"

namespace wshost {

class Request;
class Response;
class SessionStore;

/// Answers the request functions for one run of a service. It does not lock, so a service must not
/// call them for one request on two threads at once. Failures are a Code.
///
/// Where the runtime leaves the meaning to the web server, it is given here.
class RequestHandler final : public ws::runtime::IRequestAPIHandler {
public:
    RequestHandler(uint32_t serviceHandle, std::string_view serviceName, SessionStore& sessions,
                   Request& request, Response& response)
        : serviceHandle_(serviceHandle),
          serviceName_(serviceName),
          sessions_(sessions),
          request_(request),
          response_(response) {}

private:
    using Status = ws::StatusChain;
    using TextCopier = ws::runtime::IStringCopier;
    using ListCopier = ws::runtime::IStringArrayCopier;
    using PairsCopier = ws::runtime::IKeyValueArrayCopier;

    // The request. Form data is the query's fields and then the body's.

    uint32_t GetWebServiceHandle() override { return serviceHandle_; }
    bool IsLocalConnection(Status& status) override;
    void ReadRequestVariable(const char* name, int32_t nameLength, TextCopier& value,
                             Status& status) override;
    void ReadAllRequestVariables(PairsCopier& variables, Status& status) override;
    void ReadPostData(TextCopier& data, Status& status) override;
    void ReadFormData(const char* name, int32_t nameLength, TextCopier* value, TextCopier* mimeType,
                      Status& status) override;
    void ReadAllFormData(PairsCopier& fields, Status& status) override;
    void ReadAllFormDataWithMime(ws::runtime::IKeyValueMimeArrayCopier& fields,
                                 Status& status) override;
    /// The three texts are the field's name, the client's name for the file, and the path of a copy
    /// that is removed when the request ends.
    void ReadUploadedFilesList(ws::runtime::IUploadedFilesListCopier& files,
                               Status& status) override;

    // The response

    void WriteOutput(const char* data, int32_t length, Status& status) override;
    void FlushOutput(Status& status) override;
    void SetHTTPResponseCode(uint32_t code, Status& status) override;
    void SetHTTPHeader(const char* line, int32_t lineLength, Status& status) override;
    void SetHTTPHeaderNameValue(const char* name, int32_t nameLength, const char* value,
                                int32_t valueLength, Status& status) override;
    void SetHTTPResponseMimeType(const char* mimeType, int32_t mimeTypeLength,
                                 Status& status) override;
    /// `code` is the HTTP status, or 0 for 302.
    void SetHTTPRedirect(uint32_t code, const char* url, int32_t urlLength,
                         Status& status) override;

    // Sessions. Each service has its own; a session's text is its id, the cookie's value.

    /// 1 when the request has a session, else 0.
    uint32_t CheckSession(Status& status) override;
    /// Keeps a session that exists. A new one ends after `idleSeconds` without use; 0 is 30
    /// minutes.
    void CreateSession(uint32_t idleSeconds, TextCopier* session, Status& status) override;
    void DestroySession(Status& status) override;
    void GetSessionIDCookie(TextCopier& cookie, Status& status) override;
    void ReadSessionVariable(const char* name, int32_t nameLength, TextCopier& value,
                             Status& status) override;
    void ReadAllSessionVariables(PairsCopier& variables, Status& status) override;
    /// Makes a session if there is none, and then returns 1, else 0. `session` gets its text.
    int32_t WriteSessionVariable(const char* name, int32_t nameLength, const char* value,
                                 int32_t valueLength, TextCopier* session, Status& status) override;
    void DeleteSessionVariable(const char* name, int32_t nameLength, Status& status) override;

    // This web server has no scripts, users or ciphers.

    void SetEspVar(const char*, int32_t, const char*, int32_t, Status& status) override {
        report(Code::kNotSupported, status);
    }
    void RunEspScript(const char*, int32_t, Status& status) override {
        report(Code::kNotSupported, status);
    }
    void GetAuthDetails(TextCopier*, ListCopier*, ListCopier*, TextCopier*,
                        Status& status) override {
        report(Code::kNotSupported, status);
    }
    void GetAuthDetailsForOXWebServer(TextCopier*, TextCopier*, ListCopier*,
                                      Status& status) override {
        report(Code::kNotSupported, status);
    }
    void GetEncryptKey(TextCopier&, Status& status) override {
        report(Code::kNotSupported, status);
    }
    void Encrypt(const void*, int32_t, const void*, int32_t, void**, int32_t*,
                 Status& status) override {
        report(Code::kNotSupported, status);
    }
    void Decrypt(const void*, int32_t, const void*, int32_t, void**, int32_t*,
                 Status& status) override {
        report(Code::kNotSupported, status);
    }

    /// Returns whether `code` is success.
    static bool report(Code code, Status& status);

    /// Empty when the request has no session.
    const std::string& sessionId();
    Code setSessionCookie(std::string_view id);

    const uint32_t serviceHandle_;
    const std::string_view serviceName_;
    SessionStore& sessions_;
    Request& request_;
    Response& response_;
    std::optional<std::string> sessionId_;  // looked up at its first use
};

}  // namespace wshost
