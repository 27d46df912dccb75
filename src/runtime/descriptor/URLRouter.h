#pragma once

#include <memory>
#include <vector>

#include "runtime/descriptor/RoutingTemplate.h"

namespace ws::runtime {

/// Owns the routing templates of one service, in descriptor order: the first that matches wins.
/// Once they are all added, any number of threads may use it without a lock.
class URLRouter {
public:
    explicit URLRouter(StatusChain& status);
    virtual ~URLRouter();

    void AddTemplate(std::unique_ptr<RoutingTemplate> routingTemplate, StatusChain& status);

    /// Writes `match` only when there is one.
    bool MatchURL(const shared::ElementList& path, HTTPMethod method, RoutingTemplate** match,
                  StatusChain& status) const;

    /// Whether RoutingTemplate::FindURL holds for any template.
    bool FindURL(const shared::ElementList& path, StatusChain& status) const;

    /// Appends an XML description of the templates.
    void GetRoutingTemplateData(String& out, StatusChain& status) const;

private:
    std::vector<std::unique_ptr<RoutingTemplate>> templates_;
};

}  // namespace ws::runtime
