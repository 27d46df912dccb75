// What a descriptor says about a URL. All of it runs on the web server's request threads.

#include <algorithm>
#include <memory>

#include "runtime/descriptor/WebServiceInfo.h"
#include "service_model/LocaleText.h"
#include "service_model/Loggers.h"
#include "service_model/RequestTimeURLParser.h"
#include "service_model/StatusCodes.h"
#include "service_model/VAVInfo.h"

namespace ws::runtime {
namespace {

using shared::ElementList;
using shared::RequestTimeURLParser;
using shared::VAVInfo;

constexpr const auto& kTag = tags::kWebServiceInfoCalls;

/// Static content of every service, whatever its templates.
constexpr wchar_t kServiceDescriptionPath[] = L"/WebService.vorizad";

// Lets a caller pass null for a result it does not want, as findRoute does for the type.
template <class T, class Value>
void store(T* out, Value value) {
    if (out != nullptr) *out = value;
}

bool isEmpty(const char* url) {
    return url == nullptr || *url == '\0';
}

/// Sets the syntax error where a byte of the url is no text in the locale, whose '?' would pass
/// for one of the path's own characters.
String toPath(const char* url, StatusChain& status) {
    bool exact = false;
    // A null or empty url is treated as "/", so the rest of the matching need not handle either.
    String path = shared::widen(isEmpty(url) ? "/" : url, exact);
    if (!exact) status.setCode(codes::kSyntaxError);
    return path;
}

// Compares whole elements, so "a..b" does not count as "..".
bool hasSegment(const ElementList& path, String::View text) {
    return std::any_of(path.begin(), path.end(),
                       [text](const auto& element) { return element->value.view() == text; });
}

/// Serving such a path as a file could lead the web server out of the service's directory.
bool climbs(const ElementList& path) {
    return hasSegment(path, L"..");
}

/// "/./private/x" is the same file as "/private/x", yet slips past the template for "/private", or
/// past the refusal of its rejected template, to a `route` with other access rules.
bool slipsPastItsRoute(const URLRouter& router, const ElementList& path, HTTPMethod method,
                       const RoutingTemplate* route, StatusChain& status) {
    // Without a "." element the path is already plain, which spares most requests the second
    // match.
    if (!hasSegment(path, L".")) return false;

    // The list owns its elements, so the plain path needs copies. "/./private/x" becomes the
    // elements "private" and "x", which are then matched afresh.
    ElementList plainPath;
    for (const auto& element : path) {
        if (element->value.view() == L".") continue;
        plainPath.push_back(std::make_unique<shared::RoutingTemplateElement>(*element));
    }
    RoutingTemplate* ownRoute = nullptr;
    const URLRouter::Match fit = router.MatchURL(plainPath, method, &ownRoute, status);
    // The request is let through only if the plain path leads to the very same template object or
    // to none at all. A refusal counts as slipping past, because the rejected template's rules
    // would otherwise be lost.
    return fit == URLRouter::Match::Refused ||
           (fit == URLRouter::Match::Found && ownRoute != route);
}

/// "." names the service's directory itself, which a web server may answer with a default document
/// that has rules of its own.
bool namesSingleFile(const ElementList& path) {
    // A backslash is excluded because, where it separates directories, a single element such as
    // "a\b" would name a file further down.
    return path.size() == 1 && path.front()->value.find(L'\\') == String::npos && !climbs(path) &&
           !hasSegment(path, L".");
}

// The caller owns the result, which is null if FindVAV gives none. It is returned even when
// filling it failed, so `status` must be checked as well.
VAVInfo* newFilledVAV(const WebServiceInfo& service, const RoutingTemplate& route,
                      const ElementList& path, StatusChain& status) {
    std::unique_ptr<VAVInfo> vav(service.FindVAV(route.vavName(), status));
    if (vav == nullptr) return nullptr;
    // Defaults go in first, so that a value from the URL is applied after the default of the same
    // terminal and takes its place.
    route.ApplyDefaultValues(vav.get(), status);
    route.ApplyURLSubstitutionValues(path, vav.get(), status);
    route.ApplyWildCardParameterValue(path, vav.get(), status);
    return vav.release();
}

bool needsApiKey(const URLRouter& router, const String& path, HTTPMethod method,
                 StatusChain& status) {
    RequestTimeURLParser parser;
    parser.parse(path, status);
    RoutingTemplate* route = nullptr;
    // `route` may be read only after Found, so the order of the two tests matters.
    return router.MatchURL(parser.elements(), method, &route, status) == URLRouter::Match::Found &&
           route->requiresApiKey();
}

}  // namespace

// True means that the URL belongs to the service, not that all went well: filling the VAV may
// still leave an error in `status`. The service description and a single file without a template
// return true without writing `routingTemplate`, and an early error writes no output at all, so a
// caller must set its pointers to null first.
bool WebServiceInfo::FindURLMatchingInfo(const char* url, HTTPMethod method, VAVInfo** vav,
                                         RoutingTemplate** routingTemplate,
                                         RoutingTemplateType* type, StatusChain& status) const {
    const FunctionTraceGuard trace(kTag, "WebServiceInfo::FindURLMatchingInfo");
    if (status.isError()) return false;

    const String text = toPath(url, status);
    if (status.isError()) return false;
    // Answered before a template is tried and for every method, so no template can hide or
    // restrict this path.
    if (text == kServiceDescriptionPath) {
        store(type, RoutingTemplateType::StaticResource);
        return true;
    }

    RequestTimeURLParser parser;
    parser.parse(text, status);
    if (status.isError()) return false;
    const ElementList& path = parser.elements();

    RoutingTemplate* route = nullptr;
    const URLRouter::Match fit = router_.MatchURL(path, method, &route, status);
    if (fit == URLRouter::Match::Found) {
        // The two kinds need different checks. A static route also covers longer paths, so the
        // path itself has to be examined. For the others the method is compared again, because
        // RoutingTemplate::MatchURL looks at it only for a WebMethod and would let an internal
        // runtime web method through with any.
        const bool isStatic = route->type() == RoutingTemplateType::StaticResource;
        const bool refused =
            isStatic ? climbs(path) || slipsPastItsRoute(router_, path, method, route, status)
                     : route->method() != method;
        if (!refused) {
            store(routingTemplate, route);
            store(type, route->type());
            // This tests the template's own method, not the request's. The route and type are
            // already stored by then, even when the result is false.
            if (isStatic) return route->method() == HTTPMethod::GET;
            // Built only on request, since a lookup of access rules passes null and has no use for
            // a VAV.
            if (vav != nullptr) *vav = newFilledVAV(*this, *route, path, status);
            return true;
        }
    } else if (fit == URLRouter::Match::None && namesSingleFile(path)) {
        store(type, RoutingTemplateType::StaticResource);
        if (method == HTTPMethod::GET) return true;
    }
    store(routingTemplate, nullptr);
    return false;
}

bool WebServiceInfo::matchRequest(const char* url, const char* serverName,
                                  const WebServicesConfigurationType& config, HTTPMethod method,
                                  RoutingTemplateType* type, StatusChain& status) {
    const FunctionTraceGuard trace(kTag, "WebServiceInfo::matchRequest");
    if (status.isError()) return false;

    // Read once, so that the match and the crash report below rest on the same state even if
    // another thread changes it meanwhile.
    const ServiceState state = getServiceState();
    // The tests run from left to right and stop at the first failure, so `type` is written only
    // once state, configuration and server fit.
    const bool matches = (state == ServiceState::STARTED || state == ServiceState::CRASHED) &&
                         matchWebServiceConfigurationType(config) &&
                         MatchSpecificServer(serverName, status) &&
                         FindURLMatchingInfo(url, method, nullptr, nullptr, type, status);
    // A crashed service still claims its URLs: the result is true with an error in `status`. The
    // code is set only on a match, so that requests for other services are not blamed on this one.
    if (matches && state == ServiceState::CRASHED) status.setCode(codes::kServiceCrashed);
    return matches;
}

bool WebServiceInfo::matchRequest(const char* url, HTTPMethod method, VAVInfo** vav,
                                  RoutingTemplate** routingTemplate, RoutingTemplateType& type,
                                  StatusChain& status) {
    const FunctionTraceGuard trace(kTag, "WebServiceInfo::matchRequest");
    if (status.isError() || getServiceState() != ServiceState::STARTED) return false;

    // Cleared first because a static route or a failed match never writes it. When the service is
    // not started, the method returns before this and leaves `vav` as it was.
    store(vav, nullptr);
    return FindURLMatchingInfo(url, method, vav, routingTemplate, &type, status);
}

// The url is already wide text, so it skips toPath, and an empty one is not replaced by "/".
// Neither a method nor an access rule plays a part.
bool WebServiceInfo::FindRoutingTemplate(String& url, StatusChain& status) {
    const FunctionTraceGuard trace(kTag, "WebServiceInfo::FindRoutingTemplate");
    if (status.isError()) return false;

    RequestTimeURLParser parser;
    parser.parse(url, status);
    return router_.FindURL(parser.elements(), status);
}

bool WebServiceInfo::DoesURLNeedApiKey(char* url, HTTPMethod method, StatusChain& status) {
    const FunctionTraceGuard trace(kTag, "WebServiceInfo::DoesURLNeedApiKey");
    if (status.isError()) return false;

    const String path = toPath(url, status);
    // False is also the answer after an error, so the caller has to check `status` before treating
    // the URL as free of a key.
    if (status.isError()) return false;
    // An empty url is matched as "/", but a web server may also send it on to the default VAV.
    return needsApiKey(router_, path, method, status) ||
           (isEmpty(url) && needsApiKey(router_, L"/" + defaultVavName_, method, status));
}

const RoutingTemplate* WebServiceInfo::findRoute(const char* url, HTTPMethod method,
                                                 StatusChain& status) const {
    // Must start as null, because a match without a template returns true and leaves it alone. A
    // null result therefore covers no match, a refusal, an error and static content without a
    // template.
    RoutingTemplate* route = nullptr;
    return FindURLMatchingInfo(url, method, nullptr, &route, nullptr, status) ? route : nullptr;
}

bool WebServiceInfo::AllowLocalAccessOnly(const char* url, HTTPMethod method, StatusChain& status) {
    const FunctionTraceGuard trace(kTag, "WebServiceInfo::AllowLocalAccessOnly");
    const RoutingTemplate* route = findRoute(url, method, status);
    // Without a route the answer is false, just as for a route that is open to remote callers.
    return route != nullptr && route->localAccessOnly();
}

const Vector<ANSIString>& WebServiceInfo::getURLGroups(const char* url, HTTPMethod method,
                                                       StatusChain& status) const {
    const FunctionTraceGuard trace(kTag, "WebServiceInfo::getURLGroups");
    // Static because the method returns a reference, which must outlive the call. An empty list
    // can mean either no route or a route that names no groups.
    static const NameList kNoGroups;
    const RoutingTemplate* route = findRoute(url, method, status);
    return route != nullptr ? route->groups() : kNoGroups;
}

const Vector<ANSIString>& WebServiceInfo::getURLPermissions(const char* url, HTTPMethod method,
                                                            StatusChain& status) const {
    const FunctionTraceGuard trace(kTag, "WebServiceInfo::getURLPermissions");
    static const NameList kNoPermissions;
    const RoutingTemplate* route = findRoute(url, method, status);
    // The reference points into the route, so it is valid only as long as the descriptor that owns
    // the route.
    return route != nullptr ? route->permissions() : kNoPermissions;
}

}  // namespace ws::runtime
