// consolehost: a host without HTTP. It serves the service directories that it is given to the
// requests on its standard input, one a line,
//
//     METHOD /Service/path?query [form fields]
//
// and answers each with a line of the status, a blank and the body. It serves no files, and refuses
// the routes that have access rules, since it has nothing to check them against.

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Handler.h"
#include "embed.h"
#include "engine/Misuses.h"

namespace console {
namespace {

using ws::StatusChain;
using ws::runtime::HTTPMethod;
using ws::runtime::ServiceManager;
using ws::runtime::WebServiceInfo;

constexpr uint32_t kBadRequest = 400;
constexpr uint32_t kForbidden = 403;
constexpr uint32_t kNotFound = 404;
constexpr uint32_t kServerError = 500;

/// No bit that means something to the runtime: VAV services get a context of their own.
constexpr ws::runtime::WebServicesConfigurationType kConfiguration{2};

std::optional<HTTPMethod> methodOf(std::string_view name) {
    constexpr std::pair<std::string_view, HTTPMethod> kMethods[] = {
        {"GET", HTTPMethod::GET},         {"PUT", HTTPMethod::PUT},   {"POST", HTTPMethod::POST},
        {"DELETE", HTTPMethod::DELETE},   {"HEAD", HTTPMethod::HEAD}, {"TRACE", HTTPMethod::TRACE},
        {"OPTIONS", HTTPMethod::OPTIONS},
    };
    for (const auto& [text, method] : kMethods) {
        if (text == name) return method;
    }
    return std::nullopt;
}

/// Returns what precedes the first separator, and leaves in `text` what follows it.
std::string_view takeUntil(std::string_view& text, char separator) {
    const std::string_view head = text.substr(0, text.find(separator));
    text.remove_prefix(std::min(head.size() + 1, text.size()));
    return head;
}

/// Turns "%xx" into its byte and, in form fields, "+" into a blank.
std::string decoded(std::string_view text, bool isForm) {
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        const std::string hex(text.substr(i + 1, 2));
        if (text[i] == '%' && hex.size() == 2 &&
            std::isxdigit(static_cast<unsigned char>(hex[0])) &&
            std::isxdigit(static_cast<unsigned char>(hex[1]))) {
            bytes += static_cast<char>(std::stoi(hex, nullptr, 16));
            i += 2;
        } else {
            bytes += isForm && text[i] == '+' ? ' ' : text[i];
        }
    }
    return bytes;
}

void addFields(std::string_view fields, Request& request) {
    while (!fields.empty()) {
        std::string_view value = takeUntil(fields, '&');
        const std::string_view name = takeUntil(value, '=');
        request.form.emplace_back(decoded(name, true), decoded(value, true));
    }
}

std::string narrow(const ws::String& text) {
    return std::string(ws::ANSIString(text).view());
}

/// One loaded service. The descriptor outlives the service, which ReleaseWSRuntime deletes.
class Service {
public:
    Service(ServiceManager& manager, const std::string& directory, uint32_t handle,
            StatusChain& status)
        : manager_(manager),
          handle_(handle),
          info_(directory.c_str(), (directory + "/WebService.ini").c_str(), handle, ws::String(),
                kConfiguration, /*isSystemService=*/false, /*permissionManager=*/nullptr, status,
                false) {
        info_.setProtectedService(true);  // an exception of a C service becomes a status code
        manager_.LoadWebService(&info_, status);
        manager_.StartWebService(handle_, status);
    }

    std::string name() { return narrow(info_.getServiceName()); }

    std::string state() {
        auto status = StatusChain::cleared();
        ws::String text;
        info_.GetStatusString(text, status);
        return narrow(text);
    }

    Response answer(const Request& request, HTTPMethod method, Session& session);

private:
    ServiceManager& manager_;
    const uint32_t handle_;
    WebServiceInfo info_;
};

Response Service::answer(const Request& request, HTTPMethod method, Session& session) {
    auto status = StatusChain::cleared();
    ws::shared::VAVInfo* matched = nullptr;
    ws::runtime::RoutingTemplate* route = nullptr;
    ws::runtime::RoutingTemplateType type{};
    const bool found =
        info_.matchRequest(request.path.c_str(), method, &matched, &route, type, status);
    const std::unique_ptr<ws::shared::VAVInfo> vav(matched);  // ours, also after an error

    if (status.code() == ws::codes::kSyntaxError) return {kBadRequest, "The path does not parse."};
    if (!found || vav == nullptr) return {kNotFound, "No such route."};
    if (route != nullptr && (route->requiresApiKey() || route->localAccessOnly() ||
                             !route->permissions().empty() || !route->groups().empty())) {
        return {kForbidden, "The route has access rules."};
    }
    if (status.isError()) return {kBadRequest, "A value does not fit its terminal."};

    Response response;
    Handler handler(handle_, request, response, session);
    static uint32_t lastRequestId = 0;  // one request at a time, and never 0
    manager_.RunVAV(&handler, vav.get(), ++lastRequestId, status);
    if (vav->terminalMode()) {
        ws::String document;
        vav->GetTerminalModeOutput(document, status);
        response.body = narrow(document);
    }
    if (status.isError()) return {kServerError, "Status " + std::to_string(status.code())};
    return response;
}

/// Parses "METHOD /Service/path?query fields" and has the service answer it.
Response answer(std::string_view line, std::map<std::string, std::unique_ptr<Service>>& services,
                Session& session) {
    Request request;
    request.method = takeUntil(line, ' ');
    const std::optional<HTTPMethod> method = methodOf(request.method);
    std::string_view target = takeUntil(line, ' ');
    if (!method || !target.starts_with('/')) return {kBadRequest, "Not a request."};

    std::string_view path = takeUntil(target, '?');
    request.query = target;
    request.body = line;
    addFields(request.query, request);
    addFields(request.body, request);

    path.remove_prefix(1);
    const auto service = services.find(std::string(takeUntil(path, '/')));
    if (service == services.end()) return {kNotFound, "No such service."};
    request.path = '/' + decoded(path, false);
    return service->second->answer(request, *method, session);
}

int serve(int count, char** directories) {
    auto status = StatusChain::cleared();
    ServiceManager* manager = ws::runtime::InitWSRuntime(status);
    if (manager == nullptr) {
        ws::runtime::ReleaseWSRuntime();  // a failed start is counted too
        std::fprintf(stderr, "consolehost: the runtime does not start: status %d\n", status.code());
        return 1;
    }

    std::map<std::string, std::unique_ptr<Service>> services;
    for (int i = 0; i < count; ++i) {
        status.clear();
        auto service = std::make_unique<Service>(*manager, directories[i], i + 1, status);
        if (status.isError()) {
            std::fprintf(stderr, "consolehost: cannot load %s: status %d\n", directories[i],
                         status.code());
            continue;
        }
        std::printf("%s (%s)\n", service->name().c_str(), service->state().c_str());
        services.emplace(service->name(), std::move(service));
    }
    std::fflush(stdout);

    Session session;
    for (std::string line; std::getline(std::cin, line);) {
        const Response response = answer(line, services, session);
        const bool ends = response.body.ends_with('\n');
        std::printf("%u %s%s", response.status, response.body.c_str(), ends ? "" : "\n");
        std::fflush(stdout);
    }

    status.clear();  // the last load may have failed, and the shutdown must not be skipped
    manager->ShutdownWebServices(status);
    ws::runtime::ReleaseWSRuntime();
    return 0;  // and only now are the descriptors destroyed
}

}  // namespace
}  // namespace console

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    if (argc < 2) {
        std::fprintf(stderr, "usage: consolehost SERVICE_DIRECTORY...\n");
        return 2;
    }
    const int exitStatus = console::serve(argc - 1, argv + 1);
    return kzengine::reportMisuses("consolehost") ? kzengine::kMisusedExitStatus : exitStatus;
}
