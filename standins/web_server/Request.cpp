/*
 * Reads what CivetWeb knows of a request and presents it as method, path, headers, variables, body
 * and form. The head is available from construction on, and checkHead should pass before anything
 * relies on it. readBody then fills the body and the form once; until it has succeeded,
 * hasUnreadBody_ records that input may still wait on the connection.
 */
#include "web_server/Request.h"

#include <algorithm>
#include <array>
#include <span>

#include <civetweb.h>

#include "web_server/Errors.h"
#include "web_server/Text.h"

namespace wshost {
namespace {

using ws::runtime::HTTPMethod;

using Block = std::array<char, 4096>;

constexpr size_t kMaxDiscardedSize = 4 * Request::kMaxBodySize;

// The comparison is exact, as method names are case-sensitive: "get" yields nothing.
std::optional<HTTPMethod> methodNamed(std::string_view name) {
    static constexpr std::pair<std::string_view, HTTPMethod> kMethods[] = {
        {"GET", HTTPMethod::GET},         {"PUT", HTTPMethod::PUT},
        {"POST", HTTPMethod::POST},       {"DELETE", HTTPMethod::DELETE},
        {"OPTIONS", HTTPMethod::OPTIONS}, {"HEAD", HTTPMethod::HEAD},
        {"TRACE", HTTPMethod::TRACE}};
    for (const auto& [text, method] : kMethods) {
        if (text == name) return method;
    }
    return std::nullopt;
}

const char* orEmpty(const char* text) {
    return text != nullptr ? text : "";
}

// "X-Trace-Id" becomes "HTTP_X_TRACE_ID".
std::string variableOfHeader(std::string_view header) {
    std::string name = "HTTP_";
    for (const char c : header) name += c == '-' ? '_' : asciiUpper(c);
    return name;
}

bool delimitsTheBody(const mg_header& header) {
    return equalsIgnoringCase(header.name, "Content-Length") ||
           equalsIgnoringCase(header.name, "Transfer-Encoding");
}

[[noreturn]] void throwTooLarge() {
    throw HttpError(http::kTooLarge,
                    "The body is larger than " + std::to_string(Request::kMaxBodySize) + " bytes.");
}

}  // namespace

// A chunked body states no length, so it is recognized by its header. That lookup uses
// connection_, which must be initialized first.
Request::Request(mg_connection* connection) noexcept
    : connection_(connection),
      info_(*mg_get_request_info(connection)),
      method_(methodNamed(info_.request_method)),
      hasUnreadBody_(info_.content_length > 0 ||
                     equalsIgnoringCase(header("Transfer-Encoding"), "chunked")) {}

void Request::checkHead() {
    const std::span headers(info_.http_headers, info_.num_headers);
    // CivetWeb drops the headers that it has no room for, and a proxy's come last.
    const bool isCut = headers.size() >= MG_MAX_HEADERS;
    // Both headers go into one count, so a Content-Length beside a Transfer-Encoding is refused
    // just like a repeated Content-Length. Two readers could otherwise disagree on where the body
    // ends.
    if (!isCut && std::count_if(headers.begin(), headers.end(), delimitsTheBody) <= 1) return;

    hasUnreadBody_ = true;  // whatever follows must not pass for the next request
    if (isCut) throw HttpError(http::kTooManyHeaders, "Too many headers.");
    throw HttpError(http::kBadRequest, "The length of the body is given twice.");
}

bool Request::isHttp11() const {
    return std::string_view(info_.http_version) == "1.1";
}

std::string Request::path() const {
    std::string decoded = urlDecode(orEmpty(info_.local_uri_raw), false);
    // A "%00" decodes to a NUL, at which the path would end for code that takes it as a C string.
    // A missing URI has become an empty text, which fails the first test.
    if (!decoded.starts_with('/') || decoded.find('\0') != std::string::npos) {
        throw HttpError(http::kBadRequest, "The path is malformed.");
    }
    return decoded;
}

std::string_view Request::header(const char* name) const {
    return orEmpty(mg_get_header(connection_, name));
}

std::string Request::cookie(const char* name) const {
    const std::string cookies(header("Cookie"));
    // No cookie is longer than the whole header, and the extra byte is for the NUL that
    // mg_get_cookie writes.
    std::string value(cookies.size() + 1, '\0');
    // The result is negative when there is no such cookie, and the maximum turns that into an
    // empty value.
    value.resize(std::max(mg_get_cookie(cookies.c_str(), name, value.data(), value.size()), 0));
    return value;
}

bool Request::isLocal() const {
    // A proxy on this machine also connects from a loopback address, so the presence of one of
    // these headers is enough to say no, whatever it holds.
    for (const char* name : {"Forwarded", "X-Forwarded-For", "X-Real-IP", "Via"}) {
        if (mg_get_header(connection_, name) != nullptr) return false;
    }
    return std::string_view(info_.remote_addr).starts_with("127.");
}

Request::Variables Request::variables() const {
    Variables all = {{"REQUEST_METHOD", info_.request_method},
                     {"PATH_INFO", path()},
                     {"QUERY_STRING", orEmpty(info_.query_string)},
                     {"SERVER_PROTOCOL", std::string("HTTP/") + info_.http_version},
                     {"SERVER_PORT", std::to_string(info_.server_port)},
                     {"REMOTE_ADDR", info_.remote_addr},
                     {"REMOTE_PORT", std::to_string(info_.remote_port)}};
    for (const auto& [name, value] : std::span(info_.http_headers, info_.num_headers)) {
        // Services can read all these variables, so the key is kept out of their reach.
        if (!equalsIgnoringCase(name, kApiKeyHeader)) {
            all.emplace_back(variableOfHeader(name), value);
        }
    }
    return all;
}

void Request::readBody() {
    // The query goes first, so Form::find prefers its field to one of the same name in the body. A
    // second call would add the fields again.
    form_.addUrlEncoded(orEmpty(info_.query_string));
    if (!hasUnreadBody_) return;
    // cmp_greater keeps a negative length, which stands for an unknown one, from turning into a
    // huge unsigned number. A body that is declared too large is refused before the client is told
    // to go on and send it.
    if (std::cmp_greater(info_.content_length, kMaxBodySize)) throwTooLarge();

    if (isHttp11() && equalsIgnoringCase(header("Expect"), "100-continue")) {
        mg_printf(connection_, "HTTP/1.1 100 Continue\r\n\r\n");
    }
    std::string_view contentType = header("Content-Type");
    const std::string_view mediaType = trimmed(takeUntil(contentType, ';'));
    if (equalsIgnoringCase(mediaType, "multipart/form-data")) {
        // What follows the last part is read only to be dropped.
        if (!form_.addMultipart(connection_, kMaxBodySize) || !readPlainBody()) throwTooLarge();
        body_.clear();
    } else if (!readPlainBody()) {
        throwTooLarge();
    }
    // A throw above leaves the flag set, which tells that discardBody still has something to do.
    hasUnreadBody_ = false;
    if (equalsIgnoringCase(mediaType, "application/x-www-form-urlencoded")) {
        form_.addUrlEncoded(body_);
    }
}

bool Request::readPlainBody() {
    Block block;
    // mg_read gives 0 at the end of the body and a negative number on an error.
    while (const int size = mg_read(connection_, block.data(), block.size())) {
        if (size < 0) throw HttpError(http::kBadRequest, "The body is incomplete.");
        // Tested before appending, so body_ does not outgrow the limit; exactly 1048576 bytes
        // still pass.
        if (body_.size() + size > kMaxBodySize) return false;
        body_.append(block.data(), size);
    }
    return true;
}

void Request::discardBody() noexcept {
    Block block;
    // Counts whole blocks and not the bytes received, so it ends after 1024 reads even if each
    // brings in little.
    for (size_t total = 0; total < kMaxDiscardedSize; total += block.size()) {
        if (mg_read(connection_, block.data(), block.size()) <= 0) break;
    }
}

}  // namespace wshost
