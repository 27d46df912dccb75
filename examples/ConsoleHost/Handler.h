#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "embed.h"

namespace console {

/// What a request brings, already taken apart.
struct Request {
    std::string method;
    std::string path;   // below the service's name, decoded, without the query
    std::string query;  // as it came
    std::string body;
    std::vector<std::pair<std::string, std::string>> form;  // the query's fields, then the body's
};

/// What the service made of it.
struct Response {
    uint32_t status = 200;
    std::string body;
};

/// The one session of the one client, which lives as long as the host.
struct Session {
    bool exists = false;
    std::map<std::string, std::string> variables;
};

/// The least that a request handler must do: every slot answers, through its copier, or by a code
/// in `status`. It is used for one request on one thread, so it does not lock.
class Handler final : public ws::runtime::IRequestAPIHandler {
public:
    /// This host's code for what it does not offer.
    static constexpr int32_t kNotSupported = -68001;

    Handler(uint32_t serviceHandle, const Request& request, Response& response, Session& session)
        : serviceHandle_(serviceHandle),
          request_(request),
          response_(response),
          session_(session) {}

private:
    using Status = ws::StatusChain;
    using Text = ws::runtime::IStringCopier;
    using Texts = ws::runtime::IStringArrayCopier;
    using Pairs = ws::runtime::IKeyValueArrayCopier;

    // The request
    uint32_t GetWebServiceHandle() override { return serviceHandle_; }
    bool IsLocalConnection(Status& /*status*/) override { return true; }
    void ReadRequestVariable(const char* name, int32_t nameLength, Text& value,
                             Status& status) override;
    void ReadAllRequestVariables(Pairs& variables, Status& status) override;
    void ReadPostData(Text& data, Status& status) override;
    void ReadFormData(const char* name, int32_t nameLength, Text* value, Text* mimeType,
                      Status& status) override;
    void ReadAllFormData(Pairs& fields, Status& status) override;
    void ReadAllFormDataWithMime(ws::runtime::IKeyValueMimeArrayCopier& fields,
                                 Status& status) override;
    void ReadUploadedFilesList(ws::runtime::IUploadedFilesListCopier& files,
                               Status& status) override;

    // The response. Headers are accepted, but not shown.
    void WriteOutput(const char* data, int32_t length, Status& status) override;
    void FlushOutput(Status& /*status*/) override {}
    void SetHTTPResponseCode(uint32_t code, Status& /*status*/) override {
        response_.status = code;
    }
    void SetHTTPHeader(const char* /*line*/, int32_t /*lineLength*/, Status& /*status*/) override {}
    void SetHTTPHeaderNameValue(const char* /*name*/, int32_t /*nameLength*/, const char* /*value*/,
                                int32_t /*valueLength*/, Status& /*status*/) override {}
    void SetHTTPResponseMimeType(const char* /*mimeType*/, int32_t /*mimeTypeLength*/,
                                 Status& /*status*/) override {}
    /// `value` is the status to answer with, 0 being 302.
    void SetHTTPRedirect(uint32_t value, const char* url, int32_t urlLength,
                         Status& status) override;

    // The session. A second CreateSession keeps the session that exists.
    void CreateSession(uint32_t value, Text* session, Status& status) override;
    uint32_t CheckSession(Status& /*status*/) override { return session_.exists ? 1 : 0; }
    void DestroySession(Status& /*status*/) override { session_ = {}; }
    void GetSessionIDCookie(Text& cookie, Status& status) override;
    void ReadSessionVariable(const char* name, int32_t nameLength, Text& value,
                             Status& status) override;
    void ReadAllSessionVariables(Pairs& variables, Status& status) override;
    /// Returns 1 for a new variable, else 0.
    int32_t WriteSessionVariable(const char* name, int32_t nameLength, const char* value,
                                 int32_t valueLength, Text* out, Status& status) override;
    void DeleteSessionVariable(const char* name, int32_t nameLength, Status& status) override;

    // Not offered here
    void SetEspVar(const char* name, int32_t nameLength, const char* value, int32_t valueLength,
                   Status& status) override;
    void RunEspScript(const char* script, int32_t scriptLength, Status& status) override;
    void GetAuthDetails(Text* first, Texts* second, Texts* third, Text* fourth,
                        Status& status) override;
    void GetAuthDetailsForOXWebServer(Text* first, Text* second, Texts* third,
                                      Status& status) override;
    void GetEncryptKey(Text& key, Status& status) override;
    void Encrypt(const void* input, int32_t inputLength, const void* key, int32_t keyLength,
                 void** output, int32_t* outputLength, Status& status) override;
    void Decrypt(const void* input, int32_t inputLength, const void* key, int32_t keyLength,
                 void** output, int32_t* outputLength, Status& status) override;

    std::vector<std::pair<std::string, std::string>> variables() const;

    const uint32_t serviceHandle_;
    const Request& request_;
    Response& response_;
    Session& session_;
};

}  // namespace console
