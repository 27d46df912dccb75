/*
 * Turns the command line and one environment variable into an Options value, and holds the usage
 * text. Arguments are read from left to right, with options and directories in any mix, and one
 * that cannot be used throws with a message for the user.
 */
#include "web_server/Options.h"

#include <charconv>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace wshost {
namespace {

uint16_t parsePort(std::string_view text) {
    uint16_t port = 0;
    const auto [end, error] = std::from_chars(text.begin(), text.end(), port);
    // "65536" and "-1" give an error, and so does an empty text. "80x" gives none, but stops at
    // the "x", which the second test catches.
    if (error != std::errc() || end != text.end()) {
        throw std::invalid_argument("--port needs a number from 0 to 65535");
    }
    return port;
}

}  // namespace

const char* const Options::kUsage = R"(usage: wshost [--port N] [--trace] SERVICE_DIR...

Serves each service at http://127.0.0.1:N/<ServiceName>/ until SIGINT or SIGTERM.
A service's directory holds its WebService.ini, and its static files under public/.

  --port N   the port, 8080 by default; 0 takes a free one
  --trace    show the runtime's trace messages, and not only its errors
  --help     show this text

Environment:
  WSHOST_API_KEY   what routes with RequireAPIKey expect in the header X-API-Key;
                   without it they are refused
  KZRT_PATH, OXSHAREDDIR, OX_TRACE_CONFIG_DIR
                   where the engine, the trace engine and the choice of trace tags
                   are; by default, the stand-ins that were built with wshost
)";

Options Options::parse(std::span<char* const> arguments) {
    Options options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string argument = arguments[i];
        if (argument == "--help") {
            options.help = true;
        } else if (argument == "--trace") {
            options.trace = true;
        } else if (argument == "--port") {
            // Steps on to the value, so the loop does not take it for a directory. When "--port"
            // comes last, parsePort gets an empty text and refuses it.
            options.port = parsePort(++i < arguments.size() ? arguments[i] : "");
        } else if (argument.starts_with('-')) {
            throw std::invalid_argument("unknown option " + argument);
        } else {
            options.serviceDirectories.push_back(argument);
        }
    }
    // A call for help needs no directory, though a bad option beside it still throws.
    if (options.serviceDirectories.empty() && !options.help) {
        throw std::invalid_argument("no service directory given");
    }
    if (const char* key = std::getenv("WSHOST_API_KEY")) options.apiKey = key;
    return options;
}

}  // namespace wshost
