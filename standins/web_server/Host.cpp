/*
 * Starts the runtime, loads services into it, and hands each request to the service that the first
 * segment of its path names. All requests come in through answer, which turns an HttpError into
 * its own status and other standard exceptions into a server error. It also counts the requests
 * under way, and stopServices waits on that count once it has told the runtime to shut the
 * services down.
 */
#include "web_server/Host.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

#include "web_server/Errors.h"
#include "web_server/Request.h"
#include "web_server/Response.h"
#include "web_server/Text.h"

namespace wshost {

using ws::StatusChain;

Host::Host(std::string apiKey) : rules_(std::move(apiKey)) {
    auto status = StatusChain::cleared();
    manager_.reset(ws::runtime::InitWSRuntime(status));
    if (manager_ == nullptr) {
        ws::runtime::ReleaseWSRuntime();  // a failed start counts too
        throw std::runtime_error("the runtime does not start: status " +
                                 std::to_string(status.code()));
    }
}

void Host::add(const std::string& directory) {
    auto status = StatusChain::cleared();
    auto loaded =
        std::make_unique<HostedService>(*manager_, rules_, directory, ++lastHandle_, status);
    if (status.isError()) {
        std::fprintf(stderr, "wshost: cannot load %s: status %d\n", directory.c_str(),
                     status.code());
        return;
    }
    // The move below hands over the pointer and not the object, so this reference stays valid.
    HostedService& service = *loaded;
    services_.emplace(service.name(), std::move(loaded));  // the runtime refuses a name twice
    service.start();
    service.printRoutes();
}

void Host::answer(mg_connection* connection) noexcept {
    ++requestsUnderWay_;
    Request request(connection);
    Response response(request);
    try {
        dispatch(request, response);
    } catch (const HttpError& error) {
        response.fail(error.status(), error.what());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "wshost: a request failed: %s\n", error.what());
        response.fail(http::kServerError, "The web server failed.");
    }
    --requestsUnderWay_;
}

void Host::dispatch(Request& request, Response& response) {
    request.checkHead();
    const std::string path = request.path();
    // For "/Shop/a/b" nameEnd is 5: the name is "Shop" and the service gets "/a/b". For "/Shop"
    // npos is cut down to the size, and the service gets an empty path.
    const size_t nameEnd = std::min(path.find('/', 1), path.size());
    const auto service = services_.find(std::string_view(path).substr(1, nameEnd - 1));
    if (service == services_.end()) throw HttpError(http::kNotFound, "No such service.");
    service->second->answer(path.c_str() + nameEnd, request, response);
}

void Host::stopServices() {
    auto status = StatusChain::cleared();
    manager_->ShutdownWebServices(status);

    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (requestsUnderWay_ > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
}

}  // namespace wshost
