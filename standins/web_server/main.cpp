// wshost: a small web server that embeds the runtime, in place of the platform's.

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Misuses.h"
#include "web_server/Host.h"
#include "web_server/HttpServer.h"
#include "web_server/Options.h"
#include "web_server/StopSignals.h"

namespace wshost {
namespace {

constexpr int kUsageError = 2;

/// Points the runtime at the stand-ins in the lib/ beside this program's bin/, in a build tree or
/// an install, unless it is told of others.
void findStandIns(bool trace) {
    const auto libraries =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "lib";
    const auto suggest = [](const char* variable, const std::filesystem::path& directory) {
        setenv(variable, directory.c_str(), /*replace=*/0);
    };
    suggest("KZRT_PATH", libraries / "engine");
    suggest("OXSHAREDDIR", libraries);
    if (trace) suggest("OX_TRACE_CONFIG_DIR", libraries / "traceengine");
}

void serve(const Options& options) {
    StopSignals stop;
    Host host(options.apiKey);
    for (const std::string& directory : options.serviceDirectories) {
        if (stop.requested()) break;
        host.add(directory);
    }
    if (stop.requested()) return host.stopServices();  // the services loaded before it
    if (host.empty()) throw std::runtime_error("no service could be loaded");

    const HttpServer server(options.port, [&](mg_connection* client) { host.answer(client); });
    std::printf("Listening on http://127.0.0.1:%d/\n", server.port());
    stop.waitUntilRequested();

    // The services stop first: the server waits for requests, and some end only when told to.
    host.stopServices();
}

/// Serves until a stop signal. Only a stop without misuses is a clean one; the misuses of a start
/// that failed are reported too. Either is reported once the runtime is released.
int run(const Options& options) {
    try {
        findStandIns(options.trace);
        serve(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "wshost: %s\n", error.what());
        return kzengine::reportMisuses("wshost") ? kzengine::kMisusedExitStatus : EXIT_FAILURE;
    }
    if (kzengine::reportMisuses("wshost")) return kzengine::kMisusedExitStatus;
    std::puts("Stopped.");
    return EXIT_SUCCESS;
}

}  // namespace
}  // namespace wshost

int main(int argc, char** argv) {
    using wshost::Options;

    std::setlocale(LC_ALL, "");  // the runtime converts URLs, names and paths through it
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    try {
        const Options options = Options::parse({argv + 1, argv + argc});
        if (options.help) {
            std::fputs(Options::kUsage, stdout);
            return EXIT_SUCCESS;
        }
        return wshost::run(options);
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "wshost: %s\n%s", error.what(), Options::kUsage);
        return wshost::kUsageError;
    }
}
