#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "embed.h"
#include "web_server/AccessRules.h"
#include "web_server/HostedService.h"

struct mg_connection;

namespace wshost {

/// Holds the runtime and its services, and gives each request to the service that its path names.
///
/// Services are added before the first request. From then on any number of threads may answer.
class Host {
public:
    /// Throws std::runtime_error when the runtime does not start.
    explicit Host(std::string apiKey);

    /// Loads and starts a service and prints its routes, or prints why it cannot.
    void add(const std::string& directory);
    bool empty() const { return services_.empty(); }

    void answer(mg_connection* connection) noexcept;

    /// Gives the running VAVs the shutdown budget and aborts the rest, and then gives the requests
    /// under way a few seconds to send their answers. Later requests get 503.
    void stopServices();

private:
    struct Release {
        void operator()(ws::runtime::ServiceManager*) const { ws::runtime::ReleaseWSRuntime(); }
    };

    void dispatch(Request& request, Response& response);

    AccessRules rules_;
    uint32_t lastHandle_ = 0;
    std::atomic<int> requestsUnderWay_ = 0;

    // In this order, because a descriptor must outlive its service, which the release deletes.
    std::map<std::string, std::unique_ptr<HostedService>, std::less<>> services_;
    std::unique_ptr<ws::runtime::ServiceManager, Release> manager_;
};

}  // namespace wshost
