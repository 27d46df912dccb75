#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace wshost {

namespace http {

inline constexpr uint32_t kOk = 200;
inline constexpr uint32_t kNoContent = 204;
inline constexpr uint32_t kFound = 302;
inline constexpr uint32_t kNotModified = 304;
inline constexpr uint32_t kBadRequest = 400;
inline constexpr uint32_t kForbidden = 403;
inline constexpr uint32_t kNotFound = 404;
inline constexpr uint32_t kTooLarge = 413;
inline constexpr uint32_t kTooManyHeaders = 431;
inline constexpr uint32_t kServerError = 500;
inline constexpr uint32_t kUnavailable = 503;

}  // namespace http

/// Ends a request. The client gets the status, and the message as plain text.
class HttpError : public std::runtime_error {
public:
    HttpError(uint32_t status, const std::string& message)
        : std::runtime_error(message), status_(status) {}

    uint32_t status() const { return status_; }

private:
    uint32_t status_;
};

/// The codes that a service gets from this web server through the request functions.
enum class Code : int32_t {
    kSuccess = 0,
    kNotSupported = -68001,  ///< ESP scripts, user accounts and encryption
    kBadHeader = -68002,     ///< malformed, too long, or one that frames the response
    kBadStatus = -68003,
    kHeadClosed = -68004,  ///< the head has been sent, or the stream has none
    kClientGone = -68005,
    kSessionFull = -68006,
    kNoSession = -68007,
    kCannotStoreUpload = -68008,
};

}  // namespace wshost
