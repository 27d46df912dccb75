#include "service_model/RoutingTemplateElement.h"

#include <utility>

#include "service_model/LocaleText.h"
#include "service_model/Loggers.h"
#include "service_model/StatusCodes.h"
#include "service_model/TryCreate.h"

namespace ws::shared {

RoutingTemplateElement::RoutingTemplateElement(Type elementType, std::string_view text)
    : type(elementType), value(widen(text)) {
    const FunctionTraceGuard trace(tags::kTemplateElementCalls,
                                   "RoutingTemplateElement::RoutingTemplateElement");
}

void appendElement(ElementList& elements, RoutingTemplateElement::Type type, std::string_view text,
                   const char* where, StatusChain& status, size_t room) {
    auto element = tryCreate<RoutingTemplateElement>(type, text);
    if (element == nullptr) {
        TRACE_ERROR(sharedTraceLogger, where, "Memory allocation of RoutingTemplateElement failed");
        return status.setCode(codes::kModelUnavailable);
    }
    if (elements.size() == elements.capacity() && room > elements.size()) elements.reserve(room);
    elements.push_back(std::move(element));
}

}  // namespace ws::shared
