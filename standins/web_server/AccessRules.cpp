/*
 * Checks a request against the rules of its route and throws a 403 at the first one it fails.
 */
#include "web_server/AccessRules.h"

#include <string_view>

#include "web_server/Errors.h"
#include "web_server/Request.h"

namespace wshost {
namespace {

/// Takes a time that depends only on the length of `offered`.
bool isKey(std::string_view offered, std::string_view key) {
    // An unset key matches nothing, and the modulo below never divides by zero.
    if (key.empty()) return false;
    // Starting from the lengths rejects repeats: "abcabc" matches "abc" byte for byte, but 6 ^ 3
    // leaves 5. Being volatile keeps the loop from being cut short.
    volatile size_t difference = offered.size() ^ key.size();
    for (size_t i = 0; i < offered.size(); ++i) {
        difference = difference | static_cast<unsigned char>(offered[i] ^ key[i % key.size()]);
    }
    return difference == 0;
}

}  // namespace

void AccessRules::enforce(const ws::runtime::RoutingTemplate* route, const Request& request) const {
    if (route == nullptr) return;
    if (route->localAccessOnly() && !request.isLocal()) {
        throw HttpError(http::kForbidden, "This route is for local clients only.");
    }
    if (!route->permissions().empty() || !route->groups().empty()) {
        throw HttpError(http::kForbidden, "This route needs a user, and wshost has none.");
    }
    if (route->requiresApiKey() && !isKey(request.header(Request::kApiKeyHeader), apiKey_)) {
        throw HttpError(http::kForbidden, "This route needs the API key in the header X-API-Key.");
    }
}

}  // namespace wshost
