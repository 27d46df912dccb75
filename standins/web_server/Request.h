#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "embed.h"
#include "web_server/Form.h"

struct mg_connection;
struct mg_request_info;

namespace wshost {

/// What a client sent. It belongs to the thread that answers.
class Request {
public:
    using Variables = std::vector<std::pair<std::string, std::string>>;

    static constexpr size_t kMaxBodySize = 1 << 20;
    static constexpr char kApiKeyHeader[] = "X-API-Key";

    explicit Request(mg_connection* connection) noexcept;

    mg_connection* connection() const { return connection_; }

    /// Throws HttpError for a head that a proxy in front of this server may have read differently.
    void checkHead();

    /// Nothing for a method that the runtime does not know.
    std::optional<ws::runtime::HTTPMethod> method() const { return method_; }
    bool isHttp11() const;

    /// Decoded, and beginning with "/". Throws HttpError for one with a NUL.
    std::string path() const;

    // Both are empty when absent.
    std::string_view header(const char* name) const;
    std::string cookie(const char* name) const;

    /// Whether it comes from this machine, and no proxy says that it has passed it on.
    bool isLocal() const;

    /// Named as in CGI: REQUEST_METHOD, QUERY_STRING and so on, and each header but the API key as
    /// HTTP_NAME.
    Variables variables() const;

    /// Fills body() and form(). Throws HttpError for what is too large or malformed.
    void readBody();
    /// Empty for a multipart form, which is taken apart as it arrives.
    std::string_view body() const { return body_; }
    Form& form() { return form_; }

    bool hasUnreadBody() const { return hasUnreadBody_; }
    /// Reads on for a while: closing a connection that has input waiting can lose the answer.
    void discardBody() noexcept;

private:
    bool readPlainBody();

    mg_connection* const connection_;
    const mg_request_info& info_;
    const std::optional<ws::runtime::HTTPMethod> method_;
    bool hasUnreadBody_;
    std::string body_;
    Form form_;
};

}  // namespace wshost
