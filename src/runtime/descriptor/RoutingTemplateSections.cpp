// The sections "RoutingTemplate_<n>" of a descriptor.

#include <set>
#include <utility>

#include "runtime/descriptor/DescriptorFile.h"
#include "runtime/descriptor/EnumNames.h"
#include "runtime/descriptor/WebServiceInfo.h"
#include "service_model/Grammar.h"
#include "service_model/Loggers.h"
#include "service_model/StatusCodes.h"
#include "service_model/TryCreate.h"

namespace ws::runtime {
namespace {

constexpr char kWhere[] = "WebServiceInfo::parseRoutingTemplateSection";
constexpr char kKind[] = "routing template";
constexpr auto kTypeNames = namesFrom(RoutingTemplateType::StaticResource, L"Static", L"Method");

/// What a template takes and where it leads.
struct Route {
    String text;
    RoutingTemplateType type{};
    HTTPMethod method{};
    String vavName;
};

Route readRoute(const Section& section, const WebServiceInfo::VAVMap& vavs, StatusChain& status) {
    Route route;
    String typeText;
    String methodText;
    if (!section.found("Template", route.text) || !section.found("Type", typeText) ||
        !section.found("HttpMethod", methodText)) {
        section.failMissing(kKind, kWhere, status);
        return route;
    }
    section.read("VavName", route.vavName);

    const auto type = kTypeNames.find(typeText);
    if (type == RoutingTemplateType::WebMethod && !vavs.contains(route.vavName)) {
        TRACE_MESSAGE(tags::kWebServiceInfoCalls, kWhere, "Bad routing template %ls in INI file",
                      route.text.c_str());
        status.setCode(codes::kBadDescriptor);
    }

    const auto method = kHTTPMethodNames.find(methodText);
    if (type && method) {
        route.type = *type;
        route.method = *method;
    } else {
        TRACE_ERROR(runtimeTraceLogger, kWhere, "Invalid routing template [%s] type or method",
                    section.name().c_str());
        status.setCode(codes::kBadDescriptor);
    }
    return route;
}

/// A value of the wrong form is an error: taking it for false would leave the route open to all.
bool readAccessFlag(const Section& section, const char* key, StatusChain& status) {
    bool flag = false;
    if (status.isNotError() && section.read(key, flag) == Section::Result::Malformed) {
        section.failInvalid(key, kKind, kWhere, status);
    }
    return flag;
}

String readStaticAlias(const Section& section) {
    auto alias = section.get<String>("StaticAlias");
    if (alias.view().starts_with(L'/')) alias.erase(0U, 1U);
    return alias;
}

/// Whether a section asks for an access rule, also in a form that is not understood.
bool asksForAccessRule(const Section& section) {
    const auto asks = [&](const char* key) {
        bool flag = false;
        return section.read(key, flag) == Section::Result::Malformed || flag;
    };
    return asks("RequireAPIKey") || asks("LocalAccessOnly") ||
           !section.get<ANSIString>("Permissions").empty() ||
           !section.get<ANSIString>("Groups").empty();
}

/// The entry that keeps the place of a rejected section which asked for an access rule; null when
/// it asked for none or has no pattern to match. Without a known type and method it refuses as a
/// static template would: every method, and the paths below its own too. Without memory for it,
/// `status`, the descriptor's own chain, fails the load, since its paths would be open without it.
std::unique_ptr<RoutingTemplate> refusingTemplate(const Section& section, uint32_t serviceHandle,
                                                  StatusChain& status) {
    String text;
    if (!asksForAccessRule(section) || !section.found("Template", text)) return nullptr;
    auto type = kTypeNames.find(section.get<String>("Type"));
    auto method = kHTTPMethodNames.find(section.get<String>("HttpMethod"));
    if (!type || !method) {
        type = RoutingTemplateType::StaticResource;
        method = HTTPMethod::GET;
    }

    auto pattern = StatusChain::cleared();
    auto rejected = tryCreate<RoutingTemplate>(text, *type, *method, String(), String(), String(),
                                               false, Vector<ANSIString>(), Vector<ANSIString>(),
                                               false, serviceHandle, pattern);
    if (rejected == nullptr) status.setCode(codes::kOutOfMemory);
    // A pattern that does not parse matches nothing; any other failure leaves the entry unmade.
    if (pattern.isError() && pattern.code() != codes::kSyntaxError) status.setCode(pattern.code());
    return pattern.isError() ? nullptr : std::move(rejected);
}

}  // namespace

void WebServiceInfo::parseRoutingTemplatesList(DescriptorFile& file, uint32_t count,
                                               NameList& permissionNames,
                                               IPermissionManager* manager, StatusChain& status) {
    const FunctionTraceGuard trace(tags::kWebServiceInfoCalls,
                                   "WebServiceInfo::parseRoutingTemplatesList");
    if (status.isError()) return;

    const auto read = [&](const ANSIString& name, StatusChain& sectionStatus) {
        auto routingTemplate = parseRoutingTemplateSection(file, name, manager, sectionStatus);
        if (routingTemplate == nullptr) {
            auto rejected = refusingTemplate(Section(file, name), serviceHandle_, status);
            if (rejected != nullptr) router_.AddRefusingTemplate(std::move(rejected), status);
            return;
        }
        for (const ANSIString& permission : routingTemplate->permissions()) {
            permissionNames.push_back(permission);
        }
        router_.AddTemplate(std::move(routingTemplate), sectionStatus);
    };
    file.readNumberedSections("RoutingTemplate_", count, read);
}

std::unique_ptr<RoutingTemplate> WebServiceInfo::parseRoutingTemplateSection(
    DescriptorFile& file, const ANSIString& name, IPermissionManager* manager,
    StatusChain& status) const {
    const FunctionTraceGuard trace(tags::kWebServiceInfoCalls, kWhere);
    if (status.isError()) return nullptr;

    const Section section(file, name);
    const auto readNames = [&](const char* key) {
        NameList names;
        if (manager == nullptr || status.isError()) return names;
        const auto text = section.get<ANSIString>(key);
        if (!text.empty()) parseNameList(text, names, status);
        if (status.isError()) section.failInvalid(key, kKind, kWhere, status);
        return names;
    };

    const Route route = readRoute(section, webMethodVAVs_, status);
    const bool requiresApiKey = readAccessFlag(section, "RequireAPIKey", status);
    const bool localAccessOnly = readAccessFlag(section, "LocalAccessOnly", status);
    NameList permissions = readNames("Permissions");
    NameList groups = readNames("Groups");
    if (status.isNotError() && !groups.empty() && !manager->CheckGroups(groups)) {
        status.setCode(codes::kBadDescriptor);
    }
    if (status.isError()) return nullptr;

    auto routingTemplate = tryCreate<RoutingTemplate>(
        route.text, route.type, route.method, route.vavName, readStaticAlias(section),
        section.get<String>("DefaultString"), requiresApiKey, std::move(permissions),
        std::move(groups), localAccessOnly, serviceHandle_, status);
    if (routingTemplate == nullptr) status.setCode(codes::kOutOfMemory);
    if (status.isNotError()) return routingTemplate;

    TRACE_ERROR(runtimeTraceLogger, kWhere,
                "Error [%d] parsing WebService.ini. Cannot build routing template section [%s]",
                status.code(), name.c_str());
    return nullptr;
}

void WebServiceInfo::parseNameList(const ANSIString& text, NameList& names, StatusChain& status) {
    const FunctionTraceGuard trace(tags::kWebServiceInfoCalls, "WebServiceInfo::parseNameList");

    using namespace shared::grammar;
    const auto append = [&names](const char* first, const char* last) {
        names.push_back(ANSIString(first, last));
    };
    const auto space = *CharSet(" \t\n\r\v\f");
    const auto entry = CharSet("a-zA-Z") >> *(CharSet("a-zA-Z0-9$_.") | '-');
    if (!matchesAll(text, (space >> entry[append] >> space) % CharSet(",:"))) {
        return status.setCode(codes::kBadDescriptor);
    }

    const std::set<ANSIString> distinct(names.begin(), names.end());
    names.clear();
    for (const ANSIString& name : distinct) names.push_back(name);
}

}  // namespace ws::runtime
