#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "support/Host.h"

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

    /// Matches and runs a GET request.
    test::Response request(const std::string& url) {
        test::Response response = host_.request(kHandle, url);
        expectSuccess(response.code);
        return response;
    }

    static ws::String render(const test::Response& response) {
        ws::String document;
        auto status = ws::StatusChain::cleared();
        response.vav->GetTerminalModeOutput(document, status);
        expectSuccess(status.code());
        return document;
    }

private:
    static constexpr uint32_t kHandle = 1;

    static void expectSuccess(int32_t code) {
        if (code != 0) throw std::runtime_error("status " + std::to_string(code));
    }

    std::optional<ws::runtime::WebServiceInfo> descriptor_;  // must outlive the runtime
    test::Host host_;
};

}  // namespace bench
