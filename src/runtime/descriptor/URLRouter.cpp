#include "runtime/descriptor/URLRouter.h"

#include <algorithm>
#include <utility>

#include "service_model/Loggers.h"

namespace ws::runtime {
namespace {

constexpr const auto& kTag = tags::kURLRouterCalls;

/// Quotes need no escape outside an attribute, and default texts are full of them.
void appendElement(String& out, const wchar_t* tag, const String& text) {
    out.append(L"<").append(tag).append(L">");
    for (const wchar_t c : text) {
        switch (c) {
            case L'&': out += L"&amp;"; break;
            case L'<': out += L"&lt;"; break;
            case L'>': out += L"&gt;"; break;
            default: out += c;
        }
    }
    out.append(L"</").append(tag).append(L">");
}

void appendTemplate(String& out, const RoutingTemplate& route) {
    out += L"<RoutingTemplate>";
    appendElement(out, L"TemplateString", route.text());
    appendElement(out, L"Type", route.getTypeName());
    appendElement(out, L"HTTPMethod", route.getHTTPMethodName());
    appendElement(out, L"VAVName", route.vavName());
    out += L"<Permissions>";
    for (const ANSIString& name : route.permissions()) {
        appendElement(out, L"Permission", String(name));
    }
    out += L"</Permissions>";
    appendElement(out, L"Authentication", route.requiresApiKey() ? L"True" : L"False");
    appendElement(out, L"DefaultString", route.defaultText());
    out += L"</RoutingTemplate>";
}

}  // namespace

URLRouter::URLRouter(StatusChain& /*status*/) {
    const FunctionTraceGuard trace(kTag, "URLRouter::URLRouter");
}

URLRouter::~URLRouter() {
    const FunctionTraceGuard trace(kTag, "URLRouter::~URLRouter");
    while (!templates_.empty()) templates_.pop_back();
}

void URLRouter::AddTemplate(std::unique_ptr<RoutingTemplate> routingTemplate, StatusChain& status) {
    const FunctionTraceGuard trace(kTag, "URLRouter::AddTemplate");
    if (status.isError()) return;
    templates_.push_back({std::move(routingTemplate), /*refuses=*/false});
}

void URLRouter::AddRefusingTemplate(std::unique_ptr<RoutingTemplate> rejected,
                                    StatusChain& status) {
    const FunctionTraceGuard trace(kTag, "URLRouter::AddRefusingTemplate");
    if (status.isError()) return;
    templates_.push_back({std::move(rejected), /*refuses=*/true});
}

URLRouter::Match URLRouter::MatchURL(const shared::ElementList& path, HTTPMethod method,
                                     RoutingTemplate** match, StatusChain& status) const {
    const FunctionTraceGuard trace(kTag, "URLRouter::MatchURL");
    if (status.isError()) return Match::None;

    for (const Entry& entry : templates_) {
        if (!entry.route->MatchURL(path, method, status)) continue;
        if (entry.refuses) return Match::Refused;
        *match = entry.route.get();
        return Match::Found;
    }
    return Match::None;
}

bool URLRouter::FindURL(const shared::ElementList& path, StatusChain& status) const {
    const FunctionTraceGuard trace(kTag, "URLRouter::FindURL");
    if (status.isError()) return false;
    return std::any_of(templates_.begin(), templates_.end(), [&](const Entry& entry) {
        return !entry.refuses && entry.route->FindURL(path, status);
    });
}

void URLRouter::GetRoutingTemplateData(String& out, StatusChain& status) const {
    const FunctionTraceGuard trace(kTag, "URLRouter::GetRoutingTemplateData");
    if (status.isError()) return;

    out += L"<RoutingTemplates>";
    for (const Entry& entry : templates_) {
        if (!entry.refuses) appendTemplate(out, *entry.route);
    }
    out += L"</RoutingTemplates>";
}

}  // namespace ws::runtime
