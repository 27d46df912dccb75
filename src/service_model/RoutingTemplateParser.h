#pragma once

#include <cstdint>

#include "service_model/Foundation.h"
#include "service_model/RoutingTemplateElement.h"

namespace ws::shared {

/// Splits a URL pattern such as "/orders/:id/items/*rest" into its elements, and owns them.
class RoutingTemplateParser {
public:
    enum class Kind : int32_t {
        Method = 1,  ///< fixed texts and variables, and perhaps a final wildcard
        Static = 2,  ///< fixed texts only
    };

    explicit RoutingTemplateParser(Kind kind = Kind::Method);
    virtual ~RoutingTemplateParser();

    /// Appends the elements of `text`. One that is no template gives kSyntaxError, and leaves the
    /// elements that came before the fault.
    void parse(const String& text, StatusChain& status);

    const ElementList& elements() const { return elements_; }

private:
    struct PushFixedFunctor;
    struct PushVariableFunctor;
    struct PushWildCardVariableFunctor;

    Kind kind_;
    ElementList elements_;
};

}  // namespace ws::shared
