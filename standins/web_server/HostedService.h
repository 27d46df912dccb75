#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "embed.h"
#include "web_server/SessionStore.h"
#include "web_server/StaticFiles.h"

namespace wshost {

class AccessRules;
class Request;
class Response;

/// One service as the web server keeps it: its descriptor, its sessions and its static files.
/// Once loaded it must outlive the runtime, which refers to the descriptor.
class HostedService {
public:
    /// Reads the descriptor and loads the service. With an error in `status`, nothing was loaded.
    HostedService(ws::runtime::ServiceManager& manager, AccessRules& rules,
                  const std::filesystem::path& directory, uint32_t handle, ws::StatusChain& status);

    const std::string& name() const { return name_; }

    /// A service that fails to start stays loaded, and its requests get 503.
    void start();
    void printRoutes();

    /// `path` is decoded, and within the service. Throws HttpError. Thread-safe.
    void answer(const char* path, Request& request, Response& response);

private:
    struct ListedRoute {
        std::string pattern;
        std::string method;
    };

    /// Static content has no VAV, and may have no route.
    struct Match {
        bool found = false;
        std::unique_ptr<ws::shared::VAVInfo> vav;
        ws::runtime::RoutingTemplate* route = nullptr;
        ws::StatusChain status = ws::StatusChain::cleared();
    };

    bool isStarted();
    std::vector<ListedRoute> listRoutes();
    Match match(const char* path, ws::runtime::HTTPMethod method);
    /// A HEAD that no route takes is matched again as a GET, so it is answered wherever GET is.
    Match matchRequest(const char* path, const Request& request);
    void sendFile(const char* path, const Match& matched, Request& request, Response& response);
    void run(ws::shared::VAVInfo& vav, Request& request, Response& response);

    ws::runtime::ServiceManager& manager_;
    const AccessRules& rules_;
    const std::filesystem::path directory_;
    const uint32_t handle_;
    ws::runtime::WebServiceInfo info_;
    const std::string name_;
    const std::string defaultPath_;  // stands for "/" when that has no route; may be empty
    StaticFiles files_;
    SessionStore sessions_;
};

}  // namespace wshost
