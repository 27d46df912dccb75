#pragma once

#include <cstdint>
#include <functional>

struct mg_connection;
struct mg_context;

namespace wshost {

/// CivetWeb on 127.0.0.1, with all its options. It serves nothing by itself.
class HttpServer {
public:
    /// Answers one request. It is called on many threads at once, and must not throw.
    using Handler = std::function<void(mg_connection*)>;

    /// Port 0 takes a free one. Throws std::runtime_error when it cannot listen.
    HttpServer(uint16_t port, Handler handler);
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    /// Cuts the connections off, and waits for the handler's calls to return.
    ~HttpServer();

    uint16_t port() const;

private:
    static int beginRequest(mg_connection* connection) noexcept;

    const Handler handler_;
    mg_context* context_;
};

}  // namespace wshost
