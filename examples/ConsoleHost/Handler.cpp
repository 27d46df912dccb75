/*
 * Answers the runtime's questions about a request from the Request taken apart beforehand, and
 * gathers what the service produces in a Response and a Session that the caller owns. Lookups by
 * name share one path: textOf makes a view of the name, copyValueOf searches the pairs, and
 * copyText or copyNull reports to the copier. The session outlives the handler, so a variable
 * written in one request can be read in the next.
 */
#include "Handler.h"

#include <string_view>

namespace console {
namespace {

using ws::StatusChain;

constexpr uint32_t kFound = 302;
// One constant is enough, as there is only one session to tell apart.
constexpr char kSessionId[] = "1";

/// A text from the runtime: a null pointer is empty, and a length of kNulTerminated means up to
/// the NUL. A service may pass any length through, so every negative one is read that way.
std::string_view textOf(const char* text, int32_t length) {
    // The null test comes first because a string_view must not be built from a null pointer. For
    // "abc", a length of 2 gives "ab" and -1 gives "abc"; a null pointer gives "" whatever the
    // length.
    if (text == nullptr) return "";
    if (length < 0) return text;
    return {text, static_cast<size_t>(length)};
}

/// What a request holds is bounded far below 32 bits.
template <class Range>
uint32_t sizeOf(const Range& range) {
    return static_cast<uint32_t>(range.size());
}

// The copier protocol: announce, then send. A copier that is null is a result nobody wants.

void copyText(std::string_view text, ws::runtime::IStringCopier* out, StatusChain& status) {
    if (out == nullptr) return;
    // An empty text is announced with size 0 but not as null, which keeps it distinct from a
    // missing value; no bytes follow it.
    out->SetSize(sizeOf(text), status, /*isNull=*/false);
    if (!text.empty()) out->CopyBytes(text.data(), 0, sizeOf(text), status);
}

void copyNull(ws::runtime::IStringCopier* out, StatusChain& status) {
    if (out != nullptr) out->SetSize(0, status, /*isNull=*/true);
}

// The first match wins: with the form fields a=1&a=2, asking for "a" gives "1". A name that is not
// found is reported as null, not as an empty text.
template <class Pairs>
void copyValueOf(std::string_view name, const Pairs& pairs, ws::runtime::IStringCopier* out,
                 StatusChain& status) {
    for (const auto& [key, value] : pairs) {
        if (key == name) return copyText(value, out, status);
    }
    copyNull(out, status);
}

template <class Pairs>
void copyPairs(const Pairs& pairs, ws::runtime::IKeyValueArrayCopier& out, StatusChain& status) {
    out.SetCount(sizeOf(pairs), status, /*isNull=*/false);
    for (const auto& [key, value] : pairs) {
        // Keys and values go out with their lengths, so a NUL byte decoded from "%00" does not cut
        // them short.
        out.AddPair(key.data(), sizeOf(key), value.data(), sizeOf(value), status);
    }
}

void refuse(StatusChain& status) {
    // Keeps an error that is already in the status, so the first cause is what the caller sees.
    if (status.isNotError()) status.setCode(Handler::kNotSupported);
}

}  // namespace

// The request

std::vector<std::pair<std::string, std::string>> Handler::variables() const {
    return {{"REQUEST_METHOD", request_.method},
            {"PATH_INFO", request_.path},
            {"QUERY_STRING", request_.query}};
}

void Handler::ReadRequestVariable(const char* name, int32_t nameLength, Text& value,
                                  Status& status) {
    // variables() returns a temporary, which lives until this call ends; the copier has to be
    // served within it.
    copyValueOf(textOf(name, nameLength), variables(), &value, status);
}

void Handler::ReadAllRequestVariables(Pairs& variables, Status& status) {
    copyPairs(this->variables(), variables, status);
}

void Handler::ReadPostData(Text& data, Status& status) {
    copyText(request_.body, &data, status);
}

void Handler::ReadFormData(const char* name, int32_t nameLength, Text* value, Text* mimeType,
                           Status& status) {
    const std::string_view field = textOf(name, nameLength);
    copyValueOf(field, request_.form, value, status);
    // Searches again only to learn whether the field exists: a present field has a type even if
    // its value is empty, and an absent one gets null for both. Either copier may be null.
    for (const auto& entry : request_.form) {
        if (entry.first == field) return copyText("text/plain", mimeType, status);
    }
    copyNull(mimeType, status);
}

void Handler::ReadAllFormData(Pairs& fields, Status& status) {
    copyPairs(request_.form, fields, status);
}

void Handler::ReadAllFormDataWithMime(ws::runtime::IKeyValueMimeArrayCopier& fields,
                                      Status& status) {
    constexpr std::string_view kMimeType = "text/plain";
    // The count is announced before the entries, as in copyPairs.
    fields.SetCount(sizeOf(request_.form), status, /*isNull=*/false);
    for (const auto& [key, value] : request_.form) {
        fields.AddEntry(key.data(), sizeOf(key), value.data(), sizeOf(value), kMimeType.data(),
                        sizeOf(kMimeType), status);
    }
}

void Handler::ReadUploadedFilesList(ws::runtime::IUploadedFilesListCopier& files, Status& status) {
    files.SetCount(0, status, /*isNull=*/true);  // a line brings no files
}

// The response

void Handler::WriteOutput(const char* data, int32_t length, Status& /*status*/) {
    // Appends, so several writes in one request add up to one body.
    response_.body += textOf(data, length);
}

void Handler::SetHTTPRedirect(uint32_t value, const char* url, int32_t urlLength,
                              Status& /*status*/) {
    // A value of 0 becomes 302, while 301 stays 301. The URL replaces what was written before,
    // since the body is where this host can show it; later output would be appended to it.
    response_.status = value != 0 ? value : kFound;
    response_.body = textOf(url, urlLength);
}

// The session

void Handler::CreateSession(uint32_t /*value*/, Text* session, Status& status) {
    // Leaves the variables alone, so calling this with a session open loses nothing.
    session_.exists = true;
    copyText(kSessionId, session, status);
}

void Handler::GetSessionIDCookie(Text& cookie, Status& status) {
    if (!session_.exists) return copyNull(&cookie, status);
    copyText(kSessionId, &cookie, status);
}

void Handler::ReadSessionVariable(const char* name, int32_t nameLength, Text& value,
                                  Status& status) {
    // Needs no test for a session: variables are added only by WriteSessionVariable, which creates
    // one first, and DestroySession empties them together with the flag. Without a session the
    // name is therefore not found and the answer is null.
    copyValueOf(textOf(name, nameLength), session_.variables, &value, status);
}

void Handler::ReadAllSessionVariables(Pairs& variables, Status& status) {
    // No session gives a null list, whereas a session without variables gives a list of 0 entries
    // that is not null.
    if (!session_.exists) return variables.SetCount(0, status, /*isNull=*/true);
    copyPairs(session_.variables, variables, status);
}

int32_t Handler::WriteSessionVariable(const char* name, int32_t nameLength, const char* value,
                                      int32_t valueLength, Text* out, Status& status) {
    // Writing opens the session if there is none, and `out` receives the session's id, not the
    // variable's value.
    CreateSession(0, out, status);
    // Name and value are copied into strings of the map's own, because the caller's buffers need
    // not outlast the call. Writing x=1 and then x=2 returns 1, then 0, and leaves "2".
    const auto [entry, isNew] = session_.variables.insert_or_assign(
        std::string(textOf(name, nameLength)), std::string(textOf(value, valueLength)));
    return isNew ? 1 : 0;
}

void Handler::DeleteSessionVariable(const char* name, int32_t nameLength, Status& /*status*/) {
    // Erasing a name that is not there does nothing and reports no error.
    session_.variables.erase(std::string(textOf(name, nameLength)));
}

// Not offered here. A handler that gives out no block leaves nothing to free.

void Handler::SetEspVar(const char*, int32_t, const char*, int32_t, Status& status) {
    refuse(status);
}

void Handler::RunEspScript(const char*, int32_t, Status& status) {
    refuse(status);
}

void Handler::GetAuthDetails(Text*, Texts*, Texts*, Text*, Status& status) {
    refuse(status);
}

void Handler::GetAuthDetailsForOXWebServer(Text*, Text*, Texts*, Status& status) {
    refuse(status);
}

void Handler::GetEncryptKey(Text&, Status& status) {
    refuse(status);
}

void Handler::Encrypt(const void*, int32_t, const void*, int32_t, void**, int32_t*,
                      Status& status) {
    // Neither output pointer is written, so the caller has to look at the status before it reads
    // them.
    refuse(status);
}

void Handler::Decrypt(const void*, int32_t, const void*, int32_t, void**, int32_t*,
                      Status& status) {
    refuse(status);
}

}  // namespace console
