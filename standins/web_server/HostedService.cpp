/*
 * Puts one service directory behind the web server: it loads the service into the runtime, matches
 * request paths against its routes, and then runs the matched VAV or sends a static file. A
 * request goes through answer in a fixed order, first the match, then the access rules, then the
 * body, and last run or sendFile. Failures leave as HttpError, and throwOnError turns the
 * runtime's statuses into one.
 */
#include "web_server/HostedService.h"

#include <atomic>
#include <cstdio>
#include <string_view>

#include "web_server/AccessRules.h"
#include "web_server/Errors.h"
#include "web_server/Request.h"
#include "web_server/RequestHandler.h"
#include "web_server/Response.h"
#include "web_server/Text.h"

namespace wshost {
namespace {

using ws::StatusChain;
using ws::runtime::HTTPMethod;
using ws::shared::TerminalOutputType;

/// The name to list in EnabledOnSpecificServers.
constexpr char kServerName[] = "wshost";

/// None of the bits that mean something to the runtime: VAV services get a private context.
constexpr ws::runtime::WebServicesConfigurationType kConfiguration{2};

/// Matches no web method, but every static route.
constexpr HTTPMethod kNoMethod{0};

/// Different for all requests that run at one time, and never 0, which stands for no request.
uint32_t newRequestId() {
    // The ids run 1, 3, 5 and so on. Since they stay odd, the counter wraps from 4294967295 to 1
    // and skips 0, and an id comes back only after 2^31 requests. Relaxed order is enough, because
    // nothing but the number itself is shared.
    static std::atomic<uint32_t> next = 1;
    return next.fetch_add(2, std::memory_order_relaxed);
}

std::string_view contentTypeOf(TerminalOutputType type) {
    switch (type) {
        case TerminalOutputType::JSON: return "application/json";
        case TerminalOutputType::XML: return "application/xml; charset=utf-8";
        case TerminalOutputType::HTML: return "text/html; charset=utf-8";
        default: return "text/plain; charset=utf-8";
    }
}

std::string defaultPathOf(ws::runtime::WebServiceInfo& info) {
    const ws::String& vav = info.getDefaultVavName();
    // A default VAV goes before a default static document. "index.html" becomes "/index.html",
    // while no default at all stays empty, which answer tests for.
    const ws::String& name = vav.empty() ? info.getDefaultStaticDocumentName() : vav;
    return name.empty() ? "" : '/' + narrow(name);
}

/// The text of the next element of this name, which must be there. Leaves in `xml` what follows.
std::string takeElement(std::string_view& xml, const std::string& name) {
    // With "<A>x</A><B>" and the name "A" this returns "x" and leaves "</A><B>". The closing tag
    // that stays behind does not disturb the next search, which looks for an opening tag.
    const std::string open = '<' + name + '>';
    xml.remove_prefix(xml.find(open) + open.size());
    std::string text(xml.substr(0, xml.find("</" + name + '>')));
    xml.remove_prefix(text.size());
    return text;
}

void throwOnError(const StatusChain& status) {
    if (status.isNotError()) return;
    throw HttpError(http::kServerError,
                    "The service failed with status " + std::to_string(status.code()) + '.');
}

}  // namespace

// The initializers depend on the order of the members in the class: info_ needs directory_ and
// handle_, and name_, defaultPath_ and files_ are read from info_. Moving a declaration would read
// a member before it is built.
HostedService::HostedService(ws::runtime::ServiceManager& manager, AccessRules& rules,
                             const std::filesystem::path& directory, uint32_t handle,
                             StatusChain& status)
    : manager_(manager),
      rules_(rules),
      directory_(std::filesystem::absolute(directory)),
      handle_(handle),
      info_(directory_.c_str(), (directory_ / "WebService.ini").c_str(), handle,
            /*owningProcessID=*/ws::String(), kConfiguration, /*isSystemService=*/false, &rules,
            status, false),
      name_(narrow(info_.getServiceName())),
      defaultPath_(defaultPathOf(info_)),
      files_(directory_, narrow(info_.getDefaultStaticDocumentName())) {
    info_.setProtectedService(true);  // an exception of a C service becomes a status code
    // The runtime gets the address of info_, so this object must stay where it is from here on.
    manager_.LoadWebService(&info_, status);
}

void HostedService::start() {
    auto status = StatusChain::cleared();
    // A service that is not meant for this server stays loaded but is not started, and no error is
    // printed for it.
    if (!info_.MatchSpecificServer(kServerName, status)) return;
    manager_.StartWebService(handle_, status);
    for (const ListedRoute& listed : listRoutes()) {
        // The pattern itself serves as the path to match, which yields the runtime's own route
        // object. sendFile later asks files_ for these routes to find all the rules that guard a
        // file.
        if (const auto* route = match(listed.pattern.c_str(), kNoMethod).route) files_.add(*route);
    }
}

bool HostedService::isStarted() {
    return info_.getServiceState() == ws::runtime::ServiceState::STARTED;
}

std::vector<HostedService::ListedRoute> HostedService::listRoutes() {
    auto status = StatusChain::cleared();
    ws::String data;
    info_.GetRoutingTemplateData(data, status);
    const std::string text = narrow(data);

    std::vector<ListedRoute> routes;
    // The view walks over the characters of text, which must therefore outlive the loop.
    for (std::string_view xml = text; xml.find("<TemplateString>") != std::string_view::npos;) {
        // A braced list is evaluated from left to right, so the pattern is taken before the method
        // that follows it. Ordinary function arguments would not promise that order.
        routes.push_back({takeElement(xml, "TemplateString"), takeElement(xml, "HTTPMethod")});
    }
    return routes;
}

void HostedService::printRoutes() {
    auto status = StatusChain::cleared();
    ws::String state;
    info_.GetStatusString(state, status);
    std::printf("%s (%ls, %ls)\n", name_.c_str(), info_.getServiceTypeString(), state.c_str());
    for (const auto& [pattern, method] : listRoutes()) {
        std::printf("  %-7s /%s%s%s\n", method.c_str(), name_.c_str(),
                    pattern.starts_with('/') ? "" : "/", pattern.c_str());
    }
}

HostedService::Match HostedService::match(const char* path, HTTPMethod method) {
    Match result;
    ws::shared::VAVInfo* vav = nullptr;
    ws::runtime::RoutingTemplateType type{};
    result.found = info_.matchRequest(path, method, &vav, &result.route, type, result.status);
    // From here the Match owns the descriptor and frees it with itself. For static content the
    // pointer is still null.
    result.vav.reset(vav);
    return result;
}

HostedService::Match HostedService::matchRequest(const char* path, const Request& request) {
    // A method that the runtime does not know, such as PATCH, can still match a static route this
    // way, and sendFile then refuses it with 404.
    const HTTPMethod method = request.method().value_or(kNoMethod);
    Match matched = match(path, method);
    if (matched.found || method != HTTPMethod::HEAD) return matched;
    return match(path, HTTPMethod::GET);  // the response then leaves the body out
}

void HostedService::answer(const char* path, Request& request, Response& response) {
    // One match gives both what runs and the rules for it, so the two cannot disagree.
    const Match matched = matchRequest(path, request);
    // Tested before found, so that a path that cannot be read gets 400 and not 404.
    if (matched.status.code() == ws::codes::kSyntaxError) {
        throw HttpError(http::kBadRequest,
                        "The path holds a multi-byte character, or bytes that are no text in the "
                        "locale.");
    }
    if (!matched.found) {
        if (!isStarted()) throw HttpError(http::kUnavailable, "The service is not started.");
        // Both "/Shop" and "/Shop/" count as the root, since they arrive here as "" and "/".
        const bool isRoot = std::string_view(path).size() <= 1;
        if (!isRoot || defaultPath_.empty()) throw HttpError(http::kNotFound, "No such route.");
        // The default path is longer than "/", so the nested call does not take it for the root,
        // and a second miss ends in 404 instead of another round.
        return answer(defaultPath_.c_str(), request, response);
    }

    // The rules come before the statuses below, so a client that they refuse does not learn
    // whether its values would have fitted.
    rules_.enforce(matched.route, request);
    if (matched.status.code() == ws::codes::kConversionFailed) {
        throw HttpError(http::kBadRequest, "A value in the path does not fit its terminal's type.");
    }
    throwOnError(matched.status);

    if (matched.vav == nullptr) return sendFile(path, matched, request, response);
    request.readBody();
    run(*matched.vav, request, response);
}

void HostedService::sendFile(const char* path, const Match& matched, Request& request,
                             Response& response) {
    // An unknown method is an empty optional, which differs from both values and so is refused
    // too.
    if (request.method() != HTTPMethod::GET && request.method() != HTTPMethod::HEAD) {
        throw HttpError(http::kNotFound, "No such route.");
    }
    const std::filesystem::path file = files_.locate(path, matched.route);
    // Several routes can lead to one file, and the rules of each apply. Otherwise a lax route
    // would open a file that a stricter one guards. The test for the file comes afterwards, so a
    // refused client does not learn whether it exists.
    for (const auto* route : files_.routesTo(file)) rules_.enforce(route, request);
    if (!StaticFiles::isServable(file)) throw HttpError(http::kNotFound, "No such file.");
    // The file does not need the body, but a malformed query or an oversized body is refused here,
    // before the answer starts.
    request.readBody();
    response.sendFile(file.c_str(), std::filesystem::file_size(file));
}

void HostedService::run(ws::shared::VAVInfo& vav, Request& request, Response& response) {
    // The response must be set up before the VAV runs, because the handler writes into it during
    // the run.
    response.begin(contentTypeOf(vav.outputType()), vav.buffered(), vav.headers());
    RequestHandler handler(handle_, name_, sessions_, request, response);
    auto status = StatusChain::cleared();
    manager_.RunVAV(&handler, &vav, newRequestId(), status);

    // In terminal mode the values of the terminals make up a document, which is appended after
    // whatever the VAV wrote itself.
    if (vav.terminalMode()) {
        ws::String document;
        vav.GetTerminalModeOutput(document, status);
        response.append(utf8(document));
    }
    // An error leaves before finish, so the caller that catches it can still have the response
    // report the failure.
    throwOnError(status);
    response.finish();
}

}  // namespace wshost
