/*
 * Collects one answer's status, headers and body, then frames them and sends them through
 * CivetWeb. Writing, flushing and finishing all lead to send, whose first pass makes the head and
 * so settles the framing; from then on, setting the status or a header returns kHeadClosed.
 * Everything but a file's body goes out through transmit. A short write there marks the client as
 * gone, and later writes and flushes then return kClientGone.
 */
#include "web_server/Response.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>

#include <civetweb.h>

#include "web_server/Request.h"
#include "web_server/Text.h"

namespace wshost {
namespace {

constexpr size_t kUsualHeadSize = 256;

// Takes the characters HTTP allows in a header name: "X-Id" passes, while "X Id", "X:" and an
// empty name fail.
bool isHeaderName(std::string_view name) {
    constexpr std::string_view kMarks = "!#$%&'*+-.^_`|~";
    return !name.empty() && std::all_of(name.begin(), name.end(), [&](char c) {
        const char upper = asciiUpper(c);
        return (upper >= 'A' && upper <= 'Z') || (c >= '0' && c <= '9') ||
               kMarks.find(c) != std::string_view::npos;
    });
}

/// A line break would let whoever chose the value add headers, or a body, of their own.
bool isHeaderValue(std::string_view value) {
    // The bytes are compared unsigned, since UTF-8 bytes from 0x80 up can be negative as plain
    // char and would then count as control characters.
    return std::none_of(value.begin(), value.end(),
                        [](unsigned char c) { return (c < ' ' && c != '\t') || c == '\x7f'; });
}

// makeHead writes these headers itself, to match how the body is really sent. A second, differing
// one could make the client misjudge where the body ends.
bool framesTheMessage(std::string_view name) {
    return equalsIgnoringCase(name, "Content-Length") ||
           equalsIgnoringCase(name, "Transfer-Encoding") || equalsIgnoringCase(name, "Connection");
}

void appendHeader(std::string& head, std::string_view name, std::string_view value) {
    head.append(name).append(": ").append(value).append("\r\n");
}

// The size is in hexadecimal: 26 bytes are sent as "1a", a line break, the data and a line break.
// Empty data gives "0" and two line breaks, which ends the whole body.
void appendChunk(std::string& message, std::string_view data) {
    char size[24];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    message.append(size).append(data).append("\r\n");
}

}  // namespace

void Response::begin(std::string_view contentType, bool buffered, bool headers) {
    contentType_ = contentType;
    buffered_ = buffered;
    hasHead_ = headers;
}

Code Response::setStatus(uint32_t status) {
    if (!isHeadOpen()) return Code::kHeadClosed;
    // Integer division lets 200 to 599 through. A 1xx status is only interim in HTTP and cannot
    // end a request.
    if (status / 100 < 2 || status / 100 > 5) return Code::kBadStatus;
    status_ = status;
    return Code::kSuccess;
}

Code Response::addHeader(std::string_view name, std::string_view value) {
    if (!isHeadOpen()) return Code::kHeadClosed;
    if (!isHeaderName(name) || !isHeaderValue(value) || framesTheMessage(name) ||
        headers_.size() + name.size() + value.size() > kMaxHeadersSize) {
        return Code::kBadHeader;
    }
    // Kept apart because makeHead writes its own Content-Type line; appended here, the header
    // would appear twice.
    if (equalsIgnoringCase(name, "Content-Type")) {
        contentType_ = value;
    } else {
        appendHeader(headers_, name, value);
    }
    return Code::kSuccess;
}

Code Response::redirect(uint32_t status, std::string_view location) {
    if (status == 0) status = http::kFound;
    if (status / 100 != 3) return Code::kBadStatus;
    // The header goes first because it can be refused. Once it is accepted, the head is open and
    // the status is in range, so setStatus succeeds and a failure leaves both unchanged.
    const Code code = addHeader("Location", location);
    return code == Code::kSuccess ? setStatus(status) : code;
}

Code Response::write(std::string_view data) {
    if (clientGone_) return Code::kClientGone;
    append(data);
    // With buffering, 65,535 pending bytes still wait; one more sends them all.
    return buffered_ && pending_.size() < kBufferSize ? Code::kSuccess : flush();
}

Code Response::flush() {
    return send(/*isLast=*/false);
}

void Response::finish() {
    send(/*isLast=*/true);
}

void Response::sendFile(const char* path, uint64_t size) {
    // The head is made here because CivetWeb formats its dates in a buffer that all threads share.
    contentType_ = mg_get_builtin_mime_type(path);
    if (transmit(makeHead(size)) != Code::kSuccess || !sendsBody()) return;
    // Content-Length has been announced by now, so after a failure only a closed connection tells
    // the client that the file is incomplete.
    if (mg_send_file_body(request_.connection(), path) < 0) closeAfterwards();
}

void Response::fail(uint32_t status, std::string_view text) noexcept {
    if (framing_ != Framing::kUndecided) return closeAfterwards();
    // This must precede finish, so that the head made there already says "Connection: close".
    if (request_.hasUnreadBody()) closeAfterwards();
    try {
        begin("text/plain; charset=utf-8", /*buffered=*/true, /*headers=*/true);
        status_ = status;
        // Headers meant for the abandoned answer, such as a Location, must not go out with the
        // error.
        headers_.clear();
        pending_.assign(text).append("\n");
        finish();
    } catch (const std::bad_alloc&) {
        // An exception leaving this noexcept function would end the program, so the connection is
        // given up instead.
        closeAfterwards();
    }
    if (request_.hasUnreadBody()) request_.discardBody();
}

bool Response::statusHasBody() const {
    return status_ != http::kNoContent && status_ != http::kNotModified;
}

// Without a head the service writes the whole message, so its output passes through even for a
// HEAD request.
bool Response::sendsBody() const {
    return !hasHead_ || (statusHasBody() && request_.method() != ws::runtime::HTTPMethod::HEAD);
}

void Response::closeAfterwards() noexcept {
    closing_ = true;
    mg_disable_connection_keep_alive(request_.connection());
}

std::string Response::makeHead(std::optional<uint64_t> length) {
    const bool isHttp11 = request_.isHttp11();
    const std::string_view wish = request_.header("Connection");
    const bool keepAlive = wish.empty() ? isHttp11 : equalsIgnoringCase(wish, "keep-alive");
    // The later assignments win. Over HTTP/1.1, a finished answer gets kLength and an early flush
    // kChunks. An early flush over HTTP/1.0 stays kUntilClose, where only closing marks the end,
    // so keep-alive is turned off before the Connection header is written.
    Framing framing = Framing::kUntilClose;
    if (hasHead_ && isHttp11) framing = Framing::kChunks;
    if (hasHead_ && length) framing = Framing::kLength;
    if (!keepAlive || framing == Framing::kUntilClose) closeAfterwards();

    std::string head;
    if (hasHead_) {
        head.reserve(kUsualHeadSize + headers_.size() + pending_.size());
        head.append("HTTP/1.1 ").append(std::to_string(status_)).append(" ");
        head.append(mg_get_response_code_text(nullptr, static_cast<int>(status_))).append("\r\n");
        if (statusHasBody()) {
            appendHeader(head, "Content-Type", contentType_);
            appendHeader(head, "X-Content-Type-Options", "nosniff");
            if (length) appendHeader(head, "Content-Length", std::to_string(*length));
            if (framing == Framing::kChunks) appendHeader(head, "Transfer-Encoding", "chunked");
        }
        appendHeader(head, "Connection", closing_ ? "close" : "keep-alive");
        head.append(headers_).append("\r\n");
    }
    // Set last, so that running out of memory while building the head leaves it undecided and fail
    // can still answer.
    framing_ = framing;
    return head;
}

Code Response::send(bool isLast) {
    if (clientGone_) return Code::kClientGone;
    std::string message;
    if (framing_ == Framing::kUndecided) {
        // Only an answer that was never flushed has its full length known here. A HEAD request
        // gets that length too, though the body is withheld.
        message = isLast ? makeHead(pending_.size()) : makeHead(std::nullopt);
    }
    if (sendsBody()) {
        if (framing_ != Framing::kChunks) {
            message += pending_;
        } else {
            // A flush with nothing pending must not send an empty chunk, as that would end the
            // body early.
            if (!pending_.empty()) appendChunk(message, pending_);
            if (isLast) appendChunk(message, "");
        }
    }
    pending_.clear();
    return transmit(message);
}

Code Response::transmit(std::string_view bytes) {
    const int written = mg_write(request_.connection(), bytes.data(), bytes.size());
    // cmp_equal compares by value, so a result of -1 is not converted to a huge unsigned number.
    if (std::cmp_equal(written, bytes.size())) return Code::kSuccess;
    clientGone_ = true;
    closeAfterwards();
    return Code::kClientGone;
}

}  // namespace wshost
