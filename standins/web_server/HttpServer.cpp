#include "web_server/HttpServer.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

#include <civetweb.h>

namespace wshost {
namespace {

constexpr int kHandled = 1;

int logMessage(const mg_connection* /*connection*/, const char* message) {
    std::fprintf(stderr, "wshost: %s\n", message);
    return kHandled;
}

}  // namespace

HttpServer::HttpServer(uint16_t port, Handler handler) : handler_(std::move(handler)) {
    const std::string address = "127.0.0.1:" + std::to_string(port);
    // clang-format off
    const char* options[] = {
        "listening_ports", address.c_str(),
        // An open connection holds a thread, also while it idles or stalls: a development server
        // has few clients, but a stuck tool or a browser's spare connections must not starve it.
        "num_threads", "64",
        "enable_keep_alive", "yes",
        "keep_alive_timeout_ms", "2000",
        // The longest that a head may take, and that a read or write may wait, before the client
        // is cut off. It bounds the wait of the others when all the threads are held.
        "request_timeout_ms", "5000",
        "tcp_nodelay", "1",
        "decode_url", "no",  // it would cut a path at "%00", and take "+" for a blank
        nullptr};
    // clang-format on

    mg_callbacks callbacks{};
    callbacks.begin_request = beginRequest;
    callbacks.log_message = logMessage;

    mg_init_library(MG_FEATURES_DEFAULT);
    context_ = mg_start(&callbacks, this, options);
    if (context_ == nullptr) {
        mg_exit_library();
        throw std::runtime_error("cannot listen on " + address);
    }
}

HttpServer::~HttpServer() {
    mg_stop(context_);
    mg_exit_library();
}

uint16_t HttpServer::port() const {
    mg_server_port listener{};
    mg_get_server_ports(context_, 1, &listener);
    return static_cast<uint16_t>(listener.port);
}

int HttpServer::beginRequest(mg_connection* connection) noexcept {
    static_cast<HttpServer*>(mg_get_user_data(mg_get_context(connection)))->handler_(connection);
    return kHandled;
}

}  // namespace wshost
