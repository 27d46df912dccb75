#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "service_model/Foundation.h"

namespace ws::shared {

/// One segment of a routing template or of a request path.
struct RoutingTemplateElement {
    enum class Type : int32_t { Fixed = 1, Variable = 2, WildCard = 3 };

    /// `text` is in the locale's character set.
    RoutingTemplateElement(Type elementType, std::string_view text);

    Type type;
    String value;  ///< the text to match, or a variable's name without its ":" or "*"
};

using ElementList = std::vector<std::unique_ptr<RoutingTemplateElement>>;

/// For the parsers' actions. Without room for the element it logs an error under `where` and sets
/// kModelUnavailable, since a list with a gap would stand for another path. When the list has to
/// grow, it makes room for `room` elements at least.
void appendElement(ElementList& elements, RoutingTemplateElement::Type type, std::string_view text,
                   const char* where, StatusChain& status, size_t room = 0);

}  // namespace ws::shared
