#include "request_api/RequestFrame.h"

namespace ws::request {

Call::Call(const Family& family, std::string_view function) noexcept
    : family_(family), name_(join(family.prefix, function)), trace_(*family.calls, name_.data()) {}

Handler* Call::findHandler(uint32_t requestId, StatusChain& status) const {
    Handler* handler = runtime::GetRequestAPIHandlerChecked(requestId, status);
    if (status.isError()) {
        TRACE_MESSAGE(*family_.messages, trace_.where(), "RequestHandler not found.\n");
    }
    return handler;
}

Call::Name Call::join(std::string_view prefix, std::string_view function) noexcept {
    Name name{};
    const size_t room = name.size() - 1;
    const size_t used = prefix.copy(name.data(), room);
    function.copy(name.data() + used, room - used);
    return name;
}

}  // namespace ws::request
