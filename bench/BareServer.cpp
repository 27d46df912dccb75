// The yardstick for wshost: the same HTTP server, which answers every request with the bytes that
// it has read from its standard input. It runs until it is killed.

#include <unistd.h>

#include <iostream>
#include <iterator>
#include <string>

#include <civetweb.h>

#include "web_server/HttpServer.h"

int main() {
    const std::string answer(std::istreambuf_iterator<char>(std::cin), {});
    const wshost::HttpServer server(
        0, [&](mg_connection* client) { mg_write(client, answer.data(), answer.size()); });
    std::cout << "Listening on http://127.0.0.1:" << server.port() << '/' << std::endl;
    pause();
}
