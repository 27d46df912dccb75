#pragma once

#include <string>
#include <utility>

#include "embed.h"

namespace wshost {

class Request;

/// Decides who may use a route. The runtime only records the rules; enforcing them is the web
/// server's duty. This one has no users, so nobody has a permission or belongs to a group.
///
/// It is the descriptors' permission manager as well: without one, routes would lose their
/// permissions and groups and look open. Thread-safe.
class AccessRules final : public ws::runtime::IPermissionManager {
public:
    /// With an empty key, routes that need one are closed.
    explicit AccessRules(std::string apiKey) : apiKey_(std::move(apiKey)) {}

    /// Throws HttpError unless the request may use the route. A null route has no rules.
    void enforce(const ws::runtime::RoutingTemplate* route, const Request& request) const;

private:
    using Names = ws::Vector<ws::ANSIString>;

    /// Refusing would drop the route, and leave its paths to a later one that may be open.
    bool CheckGroups(const Names&) override { return true; }
    void PreparePermissions(Names&, const Names&, const ws::ANSIString&, const ws::ANSIString&,
                            ws::StatusChain&) override {}
    void ApplyPermissions(const char*, const Names&, ws::StatusChain&) override {}

    const std::string apiKey_;
};

}  // namespace wshost
