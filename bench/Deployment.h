/*
 * Loads and starts one service so that benchmarks can drive its requests without a web server. A
 * request goes either through request(), which has the host do the matching and running, or
 * through match(), run() and render() in that order, so that the steps can be measured apart. Both
 * ways use the same descriptor and handle, and a nonzero status code ends in an exception.
 */
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "support/Host.h"
#include "support/RequestHandler.h"

namespace bench {

/// The runtime with the service of one directory, started. Every failure throws.
class Deployment {
public:
    explicit Deployment(const std::filesystem::path& directory) {
        auto status = ws::StatusChain::cleared();
        descriptor_.emplace(directory.c_str(), (directory / "WebService.ini").c_str(), kHandle,
                            ws::String(), test::Configuration::Development, false, nullptr, status,
                            false);
        expectSuccess(status.code());
        expectSuccess(host_.load(*descriptor_));
        expectSuccess(host_.call(&ws::runtime::ServiceManager::StartWebService, kHandle));
    }

    // The descriptor, the start call and a handler passed to run() have to agree on this number.
    static constexpr uint32_t kHandle = 1;

    /// Matches and runs a GET request.
    test::Response request(const std::string& url) {
        test::Response response = host_.request(kHandle, url);
        expectSuccess(response.code);
        return response;
    }

    /// Matches a GET request, as the web server asks the descriptor.
    std::unique_ptr<ws::shared::VAVInfo> match(const char* url) {
        auto status = ws::StatusChain::cleared();
        ws::shared::VAVInfo* vav = nullptr;
        ws::runtime::RoutingTemplate* route = nullptr;
        ws::runtime::RoutingTemplateType type{};
        descriptor_->matchRequest(url, ws::runtime::HTTPMethod::GET, &vav, &route, type, status);
        // Takes ownership before the status is checked, so that a copy handed out along with an
        // error is still freed when expectSuccess throws.
        std::unique_ptr<ws::shared::VAVInfo> owned(vav);
        expectSuccess(status.code());
        if (owned == nullptr) throw std::runtime_error(std::string("no match for ") + url);
        return owned;
    }

    /// Runs what has been matched, as the web server asks the service manager.
    void run(ws::runtime::IRequestAPIHandler& handler, ws::shared::VAVInfo& vav) {
        auto status = ws::StatusChain::cleared();
        // The first run gets id 1, the next 2; request() does not advance this counter.
        host_.manager().RunVAV(&handler, &vav, ++lastRequestId_, status);
        expectSuccess(status.code());
    }

    static void render(const ws::shared::VAVInfo& vav, ws::String& document) {
        auto status = ws::StatusChain::cleared();
        vav.GetTerminalModeOutput(document, status);
        expectSuccess(status.code());
    }

    static ws::String render(const test::Response& response) {
        ws::String document;
        render(*response.vav, document);
        return document;
    }

private:
    static void expectSuccess(int32_t code) {
        if (code != 0) throw std::runtime_error("status " + std::to_string(code));
    }

    // Optional because its constructor needs a status that exists only in the constructor's body.
    // Members are destroyed in reverse order, so it has to stay declared before host_.
    std::optional<ws::runtime::WebServiceInfo> descriptor_;  // must outlive the runtime
    test::Host host_;
    uint32_t lastRequestId_ = 0;
};

}  // namespace bench
