#pragma once

#include <cstdint>

#include "runtime/descriptor/ServiceTypes.h"
#include "service_model/DefaultStringParser.h"
#include "service_model/Foundation.h"
#include "service_model/RoutingTemplateParser.h"

namespace ws::shared {
class VAVInfo;
}

namespace ws::runtime {

/// One route of a service: a URL pattern and a method, where they lead, and who may use them.
///
/// It belongs to its descriptor and never changes, so any thread may read it.
class WSRUNTIME_API RoutingTemplate {
public:
    /// A pattern or a default text that does not parse gives kSyntaxError.
    WSRUNTIME_LOCAL RoutingTemplate(const String& text, RoutingTemplateType type, HTTPMethod method,
                                    const String& vavName, const String& staticAlias,
                                    const String& defaultText, bool requiresApiKey,
                                    Vector<ANSIString> permissions, Vector<ANSIString> groups,
                                    bool localAccessOnly, uint32_t serviceHandle,
                                    StatusChain& status);
    WSRUNTIME_LOCAL virtual ~RoutingTemplate();

    const String& text() const { return text_; }
    RoutingTemplateType type() const { return type_; }
    HTTPMethod method() const { return method_; }
    const String& vavName() const { return vavName_; }
    const String& staticAlias() const { return staticAlias_; }
    const String& defaultText() const { return defaultText_; }
    uint32_t serviceHandle() const { return serviceHandle_; }

    // The access rules, which the web server enforces. The names are sorted.
    const Vector<ANSIString>& permissions() const { return permissions_; }
    const Vector<ANSIString>& groups() const { return groups_; }
    bool requiresApiKey() const { return requiresApiKey_; }
    bool localAccessOnly() const { return localAccessOnly_; }

    String getHTTPMethodName() const;
    String getTypeName() const;

    /// Every fixed element must be in the path, in any letter case; variables may be missing from
    /// its end. Only a static or wildcard template takes a longer path, and only a web method's
    /// looks at `method`.
    WSRUNTIME_LOCAL bool MatchURL(const shared::ElementList& path, HTTPMethod method,
                                  StatusChain& status) const;

    /// Whether the path, less its first element, is exactly the pattern's leading fixed elements.
    WSRUNTIME_LOCAL bool FindURL(const shared::ElementList& path, StatusChain& status) const;

    // These fill the input terminals of `vav` that have the name of a default value, a variable or
    // the wildcard. They stop at the first value that does not convert.
    WSRUNTIME_LOCAL void ApplyDefaultValues(shared::VAVInfo* vav, StatusChain& status) const;
    WSRUNTIME_LOCAL void ApplyURLSubstitutionValues(const shared::ElementList& path,
                                                    shared::VAVInfo* vav,
                                                    StatusChain& status) const;
    WSRUNTIME_LOCAL void ApplyWildCardParameterValue(const shared::ElementList& path,
                                                     shared::VAVInfo* vav,
                                                     StatusChain& status) const;

private:
    // A web server reads these through the inline functions above.
    String text_;
    RoutingTemplateType type_;
    HTTPMethod method_;
    String vavName_;
    String staticAlias_;
    String defaultText_;
    Vector<ANSIString> permissions_;
    Vector<ANSIString> groups_;
    bool requiresApiKey_;
    bool hasWildCard_ = false;
    bool localAccessOnly_;
    uint32_t serviceHandle_;

    shared::RoutingTemplateParser parser_;
    shared::DefaultValueList defaultValues_;
};

}  // namespace ws::runtime
