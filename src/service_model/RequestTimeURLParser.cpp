#include "service_model/RequestTimeURLParser.h"

#include <algorithm>

#include "service_model/Grammar.h"
#include "service_model/Loggers.h"
#include "service_model/StatusCodes.h"

namespace ws::shared {

struct RequestTimeURLParser::PushElementFunctor {
    ElementList& elements;
    size_t room;  // for every element that the path can hold, so that the list grows once
    StatusChain& status;

    void operator()(const char* first, const char* last) const {
        appendElement(elements, RoutingTemplateElement::Type::Fixed, {first, last},
                      "RequestTimeURLParser::PushElementFunctor", status, room);
    }
};

RequestTimeURLParser::RequestTimeURLParser() {
    const FunctionTraceGuard trace(tags::kURLParserCalls,
                                   "RequestTimeURLParser::RequestTimeURLParser");
}

RequestTimeURLParser::~RequestTimeURLParser() {
    const FunctionTraceGuard trace(tags::kURLParserCalls,
                                   "RequestTimeURLParser::~RequestTimeURLParser");
}

void RequestTimeURLParser::parse(const String& path, StatusChain& status) {
    const FunctionTraceGuard trace(tags::kURLParserCalls, "RequestTimeURLParser::parse");
    if (status.isError()) return;

    using namespace grammar;
    // Every segment follows a slash.
    const size_t room = elements_.size() + std::count(path.begin(), path.end(), L'/');
    const auto segment = (+~ch_p('/'))[PushElementFunctor{elements_, room, status}];
    const auto part = '/' >> *(segment >> !ch_p('/'));

    if (!matchesAllAsSingleBytes(path, +part)) status.setCode(codes::kSyntaxError);
    TRACE_MESSAGE(tags::kURLParser, trace.where(), "%s routing template parse of '%s'",
                  status.isError() ? "Failed" : "Successful", ANSIString(path).c_str());
}

}  // namespace ws::shared
