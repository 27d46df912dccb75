#pragma once

#include <memory>
#include <vector>

#include "runtime/descriptor/RoutingTemplate.h"

namespace ws::runtime {

/// Owns the routing templates of one service, in descriptor order: the first that matches wins.
/// Once they are all added, any number of threads may use it without a lock.
///
/// A template that was rejected while it carried access rules keeps its place as a refusing entry,
/// so that its paths never fall through to a later template with laxer rules. Only matching sees
/// such an entry.
class URLRouter {
public:
    /// What the first entry that fits a path says.
    enum class Match { None, Found, Refused };

    explicit URLRouter(StatusChain& status);
    virtual ~URLRouter();

    void AddTemplate(std::unique_ptr<RoutingTemplate> routingTemplate, StatusChain& status);
    void AddRefusingTemplate(std::unique_ptr<RoutingTemplate> rejected, StatusChain& status);

    /// Writes `match` only when a template is found. None is an error in `status`.
    Match MatchURL(const shared::ElementList& path, HTTPMethod method, RoutingTemplate** match,
                   StatusChain& status) const;

    /// Whether RoutingTemplate::FindURL holds for any template.
    bool FindURL(const shared::ElementList& path, StatusChain& status) const;

    /// Appends an XML description of the templates.
    void GetRoutingTemplateData(String& out, StatusChain& status) const;

private:
    struct Entry {
        std::unique_ptr<RoutingTemplate> route;
        bool refuses;
    };

    std::vector<Entry> templates_;
};

}  // namespace ws::runtime
