#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "web_server/Errors.h"

namespace wshost {

class Request;

/// The answer to one request. It belongs to the thread that answers.
///
/// Output is collected and leaves with the head in one write. A flush, or more output than the
/// buffer holds, sends the head early and the body in chunks; the head is then closed to changes.
class Response {
public:
    explicit Response(Request& request) noexcept : request_(request) {}

    /// Output that is not `buffered` is flushed at each write. Without `headers` the service writes
    /// the whole message itself, from the status line on, and the connection ends with it.
    void begin(std::string_view contentType, bool buffered, bool headers);

    Code setStatus(uint32_t status);
    /// Content-Type is replaced; any other header is added.
    Code addHeader(std::string_view name, std::string_view value);
    /// A `status` of 0 means 302.
    Code redirect(uint32_t status, std::string_view location);

    Code write(std::string_view data);
    Code flush();
    /// Like write, but never sends.
    void append(std::string_view data) { pending_ += data; }

    // Each of these ends the response.

    void finish();
    void sendFile(const char* path, uint64_t size);
    /// Answers with the error in place of what was collected. If the head has gone already, it
    /// breaks the connection off, so that the client does not take the body for complete.
    void fail(uint32_t status, std::string_view text) noexcept;

private:
    static constexpr size_t kBufferSize = 64 << 10;
    static constexpr size_t kMaxHeadersSize = 16 << 10;

    enum class Framing { kUndecided, kLength, kChunks, kUntilClose };

    bool isHeadOpen() const { return hasHead_ && framing_ == Framing::kUndecided; }
    bool statusHasBody() const;
    void closeAfterwards() noexcept;
    bool sendsBody() const;
    std::string makeHead(std::optional<uint64_t> length);
    Code send(bool isLast);
    Code transmit(std::string_view bytes);

    Request& request_;
    uint32_t status_ = http::kOk;
    std::string contentType_;
    std::string headers_;  // whole lines
    std::string pending_;
    Framing framing_ = Framing::kUndecided;  // decided when the head is sent
    bool buffered_ = true;
    bool hasHead_ = true;
    bool closing_ = false;
    bool clientGone_ = false;
};

}  // namespace wshost
