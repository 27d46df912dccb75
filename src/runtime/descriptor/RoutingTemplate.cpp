/*
 * Compares a parsed URL path with one parsed pattern and carries values from the path into the
 * inputs of a VAV. The constructor does all the parsing; the methods after it only read the
 * results, so matching changes nothing in the object. MatchURL comes first for a request, and the
 * Apply methods then rely on pattern and path having the same positions. FindURL is a separate
 * lookup that shifts the path by one element.
 */
#include "runtime/descriptor/RoutingTemplate.h"

#include <algorithm>
#include <utility>

#include "runtime/descriptor/EnumNames.h"
#include "service_model/Loggers.h"
#include "service_model/VAVInfo.h"

namespace ws::runtime {
namespace {

using shared::ElementList;
using shared::VAVInfo;
using ElementType = shared::RoutingTemplateElement::Type;

constexpr const auto& kTag = tags::kRoutingTemplateCalls;
// The texts are found by position, so they must stay in the order of RoutingTemplateType,
// beginning with StaticResource.
constexpr auto kTypeNames = namesFrom(RoutingTemplateType::StaticResource, L"Static Resource",
                                      L"Web Method", L"Internal Runtime Web Method");

bool holdsAt(const ElementList& path, size_t index, const String& text) {
    // A path that is too short counts as a mismatch, so callers may pass an index beyond its end.
    return index < path.size() && path[index]->value == text;
}

/// Does nothing unless `vav` has an input of that name.
void fillInput(VAVInfo& vav, const String& name, const String& text, StatusChain& status) {
    shared::TerminalParam* terminal = vav.findTerminal(name);
    if (terminal == nullptr || !terminal->isInput()) return;
    shared::TerminalParam::FillParamValue(terminal->parameter(), text, status);
}

}  // namespace

RoutingTemplate::RoutingTemplate(const String& text, RoutingTemplateType type, HTTPMethod method,
                                 const String& vavName, const String& staticAlias,
                                 const String& defaultText, bool requiresApiKey,
                                 Vector<ANSIString> permissions, Vector<ANSIString> groups,
                                 bool localAccessOnly, uint32_t serviceHandle, StatusChain& status)
    : text_(text),
      type_(type),
      method_(method),
      vavName_(vavName),
      staticAlias_(staticAlias),
      defaultText_(defaultText),
      permissions_(std::move(permissions)),
      groups_(std::move(groups)),
      requiresApiKey_(requiresApiKey),
      localAccessOnly_(localAccessOnly),
      serviceHandle_(serviceHandle) {
    using ox::zud::kWord;
    // These pin the layout that a web server's inlined accessors rely on, so a member that is
    // moved or resized is noticed. With 8-byte words, requiresApiKey_ lies at 160 and
    // localAccessOnly_ at 162, which leaves 161 for hasWildCard_, and serviceHandle_ follows at
    // 164.
    ZUD_ASSERT_OFFSET(RoutingTemplate, text_, kWord);
    ZUD_ASSERT_OFFSET(RoutingTemplate, type_, 4 * kWord);
    ZUD_ASSERT_OFFSET(RoutingTemplate, vavName_, 4 * kWord + 8);
    ZUD_ASSERT_OFFSET(RoutingTemplate, permissions_, 13 * kWord + 8);
    ZUD_ASSERT_OFFSET(RoutingTemplate, requiresApiKey_, 19 * kWord + 8);
    ZUD_ASSERT_OFFSET(RoutingTemplate, localAccessOnly_, 19 * kWord + 10);
    ZUD_ASSERT_OFFSET(RoutingTemplate, serviceHandle_, 19 * kWord + 12);

    const FunctionTraceGuard trace(kTag, "RoutingTemplate::RoutingTemplate");
    parser_.parse(text_, status);
    // After a pattern that does not parse, hasWildCard_ stays false and no defaults are read. The
    // object still exists, so whoever creates it must check `status` before using it.
    if (status.isError()) return;

    const ElementList& pattern = parser_.elements();
    hasWildCard_ = !pattern.empty() && pattern.back()->type == ElementType::WildCard;
    if (!defaultText_.empty()) {
        shared::DefaultStringParser().parse(&defaultValues_, defaultText_, status);
    }
}

RoutingTemplate::~RoutingTemplate() {
    const FunctionTraceGuard trace(kTag, "RoutingTemplate::~RoutingTemplate");
}

String RoutingTemplate::getHTTPMethodName() const {
    return kHTTPMethodNames.nameOf(method_, L"INVALID");
}

String RoutingTemplate::getTypeName() const {
    return kTypeNames.nameOf(type_, L"Invalid");
}

bool RoutingTemplate::MatchURL(const ElementList& path, HTTPMethod method,
                               StatusChain& status) const {
    const FunctionTraceGuard trace(kTag, "RoutingTemplate::MatchURL");
    if (status.isError()) return false;
    // Static and internal templates pass here with any method; FindURLMatchingInfo applies its own
    // rules to them afterwards.
    if (type_ == RoutingTemplateType::WebMethod && method != method_) return false;

    const ElementList& pattern = parser_.elements();
    const bool takesLongerPaths = hasWildCard_ || type_ == RoutingTemplateType::StaticResource;
    if (path.size() > pattern.size() && !takesLongerPaths) return false;

    // Only fixed elements can fail. A pattern of the fixed "add" and two variables takes "/add/1"
    // and "/add/1/2", while "/add/1/2/3" was already turned away for its length. A static
    // "/private" also takes "/private/x".
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i]->type == ElementType::Fixed && !holdsAt(path, i, pattern[i]->value)) {
            return false;
        }
    }
    return true;
}

bool RoutingTemplate::FindURL(const ElementList& path, StatusChain& status) const {
    const FunctionTraceGuard trace(kTag, "RoutingTemplate::FindURL");
    if (status.isError()) return false;

    // Starts at 1 to pass over the path's first element. For a pattern of the fixed "add" and
    // "sum" and then a variable, "/svc/add/sum" ends with the cursor at 3, the path's size, and is
    // found; "/svc/add/sum/4" has size 4 and is not.
    size_t cursor = 1;
    for (const auto& element : parser_.elements()) {
        if (element->type != ElementType::Fixed) break;
        if (!holdsAt(path, cursor++, element->value)) return false;
    }
    return cursor == path.size();
}

void RoutingTemplate::ApplyDefaultValues(VAVInfo* vav, StatusChain& status) const {
    const FunctionTraceGuard trace(kTag, "RoutingTemplate::ApplyDefaultValues");
    for (const auto& [name, value] : defaultValues_) {
        // An empty default is skipped, so the terminal keeps the value it already has.
        if (!value.empty()) fillInput(*vav, name, value, status);
        if (status.isError()) return;
    }
}

void RoutingTemplate::ApplyURLSubstitutionValues(const ElementList& path, VAVInfo* vav,
                                                 StatusChain& status) const {
    const FunctionTraceGuard trace(kTag, "RoutingTemplate::ApplyURLSubstitutionValues");
    if (status.isError()) return;

    const ElementList& pattern = parser_.elements();
    // Stops at the shorter of the two, because variables may be missing from the end of the path.
    // Their terminals then keep the default applied earlier.
    for (size_t i = 0; i < std::min(pattern.size(), path.size()); ++i) {
        // A wildcard is passed over as well, since it may span several elements and has a method
        // of its own.
        if (pattern[i]->type != ElementType::Variable) continue;
        const String& name = pattern[i]->value;
        const String& value = path[i]->value;
        fillInput(*vav, name, value, status);
        if (status.isError()) {
            TRACE_ERROR(runtimeTraceLogger, trace.where(),
                        "Error applying URL values for VAV [%s] terminal [%s] value [%s]",
                        ANSIString(vav->GetName()).c_str(), ANSIString(name).c_str(),
                        ANSIString(value).c_str());
            return;
        }
    }
}

void RoutingTemplate::ApplyWildCardParameterValue(const ElementList& path, VAVInfo* vav,
                                                  StatusChain& status) const {
    const FunctionTraceGuard trace(kTag, "RoutingTemplate::ApplyWildCardParameterValue");
    const ElementList& pattern = parser_.elements();
    // If the path ends before the wildcard's position there is no text for it, and its terminal
    // keeps its default.
    if (status.isError() || !hasWildCard_ || path.size() < pattern.size()) return;

    // The grammar allows a wildcard only as the last element.
    String rest = path[pattern.size() - 1]->value;
    // Joins the remaining elements with "/" again. For the fixed "files" and a wildcard, the path
    // "/files/a/b/c" starts with "a" at index 1 and adds indexes 2 and 3, which gives "a/b/c"
    // without a leading slash.
    for (size_t i = pattern.size(); i < path.size(); ++i) rest.append(L"/").append(path[i]->value);
    fillInput(*vav, pattern.back()->value, rest, status);
}

}  // namespace ws::runtime
