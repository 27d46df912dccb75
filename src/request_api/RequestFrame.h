#pragma once

#include <array>
#include <cstdint>
#include <new>
#include <string_view>

#include "runtime/CatchAll.h"
#include "runtime/IRequestAPIHandler.h"
#include "runtime/RuntimeState.h"
#include "service_model/Loggers.h"
#include "service_model/StatusCodes.h"

// What all request functions do alike: trace, find the handler or the service manager, and turn
// whatever happens into the code they return.

namespace ws::request {

using Handler = runtime::IRequestAPIHandler;

/// How the functions of one family are traced.
struct Family {
    std::string_view prefix;
    const tags::Tag* calls;
    const tags::Tag* messages;
};

inline constexpr Family kCFamily{"RequestAPI::", &tags::kRequestAPICalls, &tags::kRequestAPI};
inline constexpr Family kHostDataFamily{"KZRequestAPI::", &tags::kKZRequestAPICalls,
                                        &tags::kKZRequestAPI};

/// One call of a request function, from its "In" line to its "Out" line. Checks that come before
/// any lookup stand between its construction and withHandler or withManager. Those two return the
/// code that `body` leaves in a new status, or the code for what it throws.
class Call {
public:
    Call(const Family& family, std::string_view function) noexcept;

    /// Runs `body(handler, status)` if the request is running.
    template <class Body>
    int32_t withHandler(uint32_t requestId, const Body& body) const {
        return run([&](StatusChain& status) {
            if (Handler* handler = findHandler(requestId, status)) body(*handler, status);
        });
    }

    /// Runs `body(manager, status)` with a runtime::ManagerAccess, unless the runtime is down.
    template <class Body>
    int32_t withManager(const Body& body) const {
        return run([&](StatusChain& status) {
            const runtime::ManagerAccess manager;
            if (!manager) return status.setCode(codes::kUnknownService);
            body(manager, status);
        });
    }

private:
    using Name = std::array<char, 64>;

    static Name join(std::string_view prefix, std::string_view function) noexcept;

    Handler* findHandler(uint32_t requestId, StatusChain& status) const;

    template <class Body>
    static int32_t run(const Body& body) {
        return runtime::catchAllButCancellation(
            [&]() -> int32_t {
                try {
                    StatusChain status = StatusChain::cleared();
                    body(status);
                    return status.code();
                } catch (const std::bad_alloc&) {
                    return codes::kOutOfMemory;
                }
            },
            [] { return codes::kUnexpectedException; });
    }

    const Family& family_;
    const Name name_;
    const FunctionTraceGuard trace_;
};

}  // namespace ws::request
