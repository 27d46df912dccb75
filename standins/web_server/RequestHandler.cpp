/*
 * Carries out the calls that a running VAV makes back into the web server, to read the request,
 * write the response and keep session data. Results go out through copiers, which are told the
 * size before they get the content, and for which null differs from empty. Failures of the
 * response and the session store arrive as a Code, which report enters into the caller's status.
 * The session id is looked up once and cached, so whatever creates or destroys a session must
 * update the cache too.
 */
#include "web_server/RequestHandler.h"

#include <algorithm>

#include "web_server/Request.h"
#include "web_server/Response.h"
#include "web_server/SessionStore.h"
#include "web_server/Text.h"

namespace wshost {
namespace {

using ws::StatusChain;

constexpr char kSessionCookie[] = "wshost_session";

// A negative length means that the text ends at its NUL. A null pointer gives an empty text,
// whatever the length says.
std::string_view textOf(const char* text, int32_t length) {
    if (text == nullptr) return "";
    return length < 0 ? std::string_view(text) : std::string_view(text, length);
}

/// Whatever a request holds is bounded far below 32 bits.
template <class Range>
uint32_t sizeOf(const Range& range) {
    return static_cast<uint32_t>(range.size());
}

// A null copier means that the caller does not want this value. An empty text still has its size
// set, which marks it as present but empty, unlike copyNull.
void copyText(std::string_view text, ws::runtime::IStringCopier* out, StatusChain& status) {
    if (out == nullptr) return;
    out->SetSize(sizeOf(text), status, /*isNull=*/false);
    if (!text.empty()) out->CopyBytes(text.data(), 0, sizeOf(text), status);
}

void copyNull(ws::runtime::IStringCopier* out, StatusChain& status) {
    if (out != nullptr) out->SetSize(0, status, /*isNull=*/true);
}

template <class Pairs>
void copyValueOf(std::string_view name, const Pairs& pairs, ws::runtime::IStringCopier& out,
                 StatusChain& status) {
    // The first match wins, so of a repeated header the earliest value is returned. The case must
    // match: "http_host" does not find "HTTP_HOST".
    for (const auto& [key, value] : pairs) {
        if (key == name) return copyText(value, &out, status);
    }
    copyNull(&out, status);
}

template <class Pairs>
void copyPairs(const Pairs& pairs, ws::runtime::IKeyValueArrayCopier& out, StatusChain& status) {
    // The count has to equal the number of AddPair calls that follow.
    out.SetCount(sizeOf(pairs), status, /*isNull=*/false);
    for (const auto& [key, value] : pairs) {
        out.AddPair(key.data(), sizeOf(key), value.data(), sizeOf(value), status);
    }
}

}  // namespace

// The first error stays: a later failure does not overwrite one that the status already holds. The
// return value speaks of this code alone, so it can be true while the status holds an older error.
bool RequestHandler::report(Code code, Status& status) {
    if (code != Code::kSuccess && status.isNotError()) status.setCode(static_cast<int32_t>(code));
    return code == Code::kSuccess;
}

// The request

bool RequestHandler::IsLocalConnection(Status& /*status*/) {
    return request_.isLocal();
}

void RequestHandler::ReadRequestVariable(const char* name, int32_t nameLength, TextCopier& value,
                                         Status& status) {
    // The list is built anew for each call, and the temporary lives until the copy is done.
    copyValueOf(textOf(name, nameLength), request_.variables(), value, status);
}

void RequestHandler::ReadAllRequestVariables(PairsCopier& variables, Status& status) {
    copyPairs(request_.variables(), variables, status);
}

void RequestHandler::ReadPostData(TextCopier& data, Status& status) {
    copyText(request_.body(), &data, status);
}

void RequestHandler::ReadFormData(const char* name, int32_t nameLength, TextCopier* value,
                                  TextCopier* mimeType, Status& status) {
    // Either copier may be null when the caller wants just one of the two, and the copy functions
    // pass over it.
    if (const Form::Field* field = request_.form().find(textOf(name, nameLength))) {
        copyText(field->value, value, status);
        copyText(field->mimeType(), mimeType, status);
    } else {
        copyNull(value, status);
        copyNull(mimeType, status);
    }
}

void RequestHandler::ReadAllFormData(PairsCopier& fields, Status& status) {
    const auto& all = request_.form().fields();
    fields.SetCount(sizeOf(all), status, /*isNull=*/false);
    for (const Form::Field& field : all) {
        fields.AddPair(field.name.data(), sizeOf(field.name), field.value.data(),
                       sizeOf(field.value), status);
    }
}

void RequestHandler::ReadAllFormDataWithMime(ws::runtime::IKeyValueMimeArrayCopier& fields,
                                             Status& status) {
    const auto& all = request_.form().fields();
    fields.SetCount(sizeOf(all), status, /*isNull=*/false);
    for (const Form::Field& field : all) {
        const std::string_view type = field.mimeType();
        fields.AddEntry(field.name.data(), sizeOf(field.name), field.value.data(),
                        sizeOf(field.value), type.data(), sizeOf(type), status);
    }
}

void RequestHandler::ReadUploadedFilesList(ws::runtime::IUploadedFilesListCopier& files,
                                           Status& status) {
    // This has to come first, because it fills in the storedPath that the entries below hand out.
    // On failure the list gets neither a count nor entries.
    if (!request_.form().storeUploads()) {
        report(Code::kCannotStoreUpload, status);
        return;
    }
    const auto& all = request_.form().fields();
    // The list needs its count before its entries, so the fields are gone through twice. Both
    // passes must use the same test, or the count would not fit the entries.
    const auto count = std::count_if(all.begin(), all.end(), [](auto& f) { return f.isUpload(); });
    files.SetCount(static_cast<uint32_t>(count), status, /*isNull=*/false);
    for (const Form::Field& field : all) {
        if (!field.isUpload()) continue;
        // The lengths of these three count characters of the converted strings, whereas the last
        // size below counts the bytes of the uploaded file.
        const ws::String name(field.name.c_str());
        const ws::String fileName(field.fileName.c_str());
        const ws::String path(field.storedPath.c_str());
        files.AddEntry(name.c_str(), name.size(), fileName.c_str(), fileName.size(), path.c_str(),
                       path.size(), sizeOf(field.value), status);
    }
}

// The response

void RequestHandler::WriteOutput(const char* data, int32_t length, Status& status) {
    report(response_.write(textOf(data, length)), status);
}

void RequestHandler::FlushOutput(Status& status) {
    report(response_.flush(), status);
}

void RequestHandler::SetHTTPResponseCode(uint32_t code, Status& status) {
    report(response_.setStatus(code), status);
}

void RequestHandler::SetHTTPHeader(const char* line, int32_t lineLength, Status& status) {
    std::string_view value = textOf(line, lineLength);
    // Only the first colon divides the line: "X-Time: 10:30" gives the name "X-Time" and the value
    // "10:30". A line without a colon goes on whole as the value, with an empty name, and
    // addHeader judges it.
    const bool hasName = value.find(':') != std::string_view::npos;
    const std::string_view name = hasName ? takeUntil(value, ':') : "";
    report(response_.addHeader(name, trimmed(value)), status);
}

void RequestHandler::SetHTTPHeaderNameValue(const char* name, int32_t nameLength, const char* value,
                                            int32_t valueLength, Status& status) {
    report(response_.addHeader(textOf(name, nameLength), textOf(value, valueLength)), status);
}

void RequestHandler::SetHTTPResponseMimeType(const char* mimeType, int32_t mimeTypeLength,
                                             Status& status) {
    // The type is an ordinary header here, so it can fail for the same reasons as one set through
    // SetHTTPHeader.
    report(response_.addHeader("Content-Type", textOf(mimeType, mimeTypeLength)), status);
}

void RequestHandler::SetHTTPRedirect(uint32_t code, const char* url, int32_t urlLength,
                                     Status& status) {
    report(response_.redirect(code, textOf(url, urlLength)), status);
}

// Sessions

const std::string& RequestHandler::sessionId() {
    // The cache has three states: unset before the first lookup, empty for no session, and
    // otherwise the id. An id that the store does not know counts as no session, and the result
    // holds for the rest of the request.
    if (!sessionId_) {
        // An id is never adopted from a client, who could have been given it by somebody else.
        const std::string offered = request_.cookie(kSessionCookie);
        sessionId_ = sessions_.exists(offered) ? offered : "";
    }
    return *sessionId_;
}

Code RequestHandler::setSessionCookie(std::string_view id) {
    std::string cookie = kSessionCookie;
    // For the id "abc" in the service Shop the header reads "wshost_session=abc; Path=/Shop;
    // HttpOnly; SameSite=Lax". An empty id adds "Max-Age=0", which makes the browser drop the
    // cookie. The path must be the same in both cases, since a browser tells cookies apart by it.
    cookie.append("=").append(id).append("; Path=/").append(serviceName_);
    cookie.append("; HttpOnly; SameSite=Lax").append(id.empty() ? "; Max-Age=0" : "");
    return response_.addHeader("Set-Cookie", cookie);
}

uint32_t RequestHandler::CheckSession(Status& /*status*/) {
    return sessionId().empty() ? 0 : 1;
}

void RequestHandler::CreateSession(uint32_t idleSeconds, TextCopier* session, Status& status) {
    // A session that exists is kept, and idleSeconds then has no effect on it. For a new one, 0
    // selects the default idle time.
    if (sessionId().empty()) {
        const std::string id = sessions_.create(idleSeconds != 0 ? std::chrono::seconds(idleSeconds)
                                                                 : SessionStore::kDefaultIdleTime);
        // Without the cookie the client could not come back to the session, so it is removed
        // again. The cached id stays empty, by which WriteSessionVariable recognizes the failure.
        if (!report(setSessionCookie(id), status)) return sessions_.destroy(id);
        sessionId_ = id;
    }
    copyText(sessionId(), session, status);
}

void RequestHandler::DestroySession(Status& /*status*/) {
    if (sessionId().empty()) return;
    sessions_.destroy(sessionId());
    // Cleared only after destroy, which is given this very string by reference. The empty value,
    // unlike an unset one, also spares later calls another lookup of the cookie.
    sessionId_ = "";
    setSessionCookie("");  // if it is too late for that, the client keeps a worthless cookie
}

void RequestHandler::GetSessionIDCookie(TextCopier& cookie, Status& status) {
    // No session is reported as null, not as an empty id.
    if (sessionId().empty()) return copyNull(&cookie, status);
    copyText(sessionId(), &cookie, status);
}

void RequestHandler::ReadSessionVariable(const char* name, int32_t nameLength, TextCopier& value,
                                         Status& status) {
    copyValueOf(textOf(name, nameLength), sessions_.variables(sessionId()), value, status);
}

void RequestHandler::ReadAllSessionVariables(PairsCopier& variables, Status& status) {
    copyPairs(sessions_.variables(sessionId()), variables, status);
}

int32_t RequestHandler::WriteSessionVariable(const char* name, int32_t nameLength,
                                             const char* value, int32_t valueLength,
                                             TextCopier* session, Status& status) {
    // Must be noted before CreateSession, which fills in the id.
    const bool isNew = sessionId().empty();
    CreateSession(0, session, status);
    // The session could not be created, and the reason is already in the status.
    if (sessionId().empty()) return 0;
    report(sessions_.write(sessionId(), textOf(name, nameLength), textOf(value, valueLength)),
           status);
    // Tells whether this call created the session, not whether the write succeeded; a failed write
    // shows in the status.
    return isNew ? 1 : 0;
}

void RequestHandler::DeleteSessionVariable(const char* name, int32_t nameLength,
                                           Status& /*status*/) {
    // Unlike a write, this does not create a session when there is none.
    sessions_.erase(sessionId(), textOf(name, nameLength));
}

}  // namespace wshost
