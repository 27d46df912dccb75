#pragma once

#include "service_model/Foundation.h"
#include "service_model/RoutingTemplateElement.h"

namespace ws::shared {

/// Splits the path of a request at its slashes into fixed elements, and owns them. Nothing is
/// decoded. Parsers share no state, so each thread may use its own.
class RequestTimeURLParser {
public:
    RequestTimeURLParser();
    virtual ~RequestTimeURLParser();

    /// Appends one element for each segment that is not empty. Gives kSyntaxError for a path that
    /// does not begin with "/", or holds a character that takes several bytes in the locale.
    void parse(const String& path, StatusChain& status);

    const ElementList& elements() const { return elements_; }

private:
    struct PushElementFunctor;

    ElementList elements_;
};

}  // namespace ws::shared
