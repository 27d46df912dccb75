#include "service_model/RoutingTemplateParser.h"

#include "service_model/Grammar.h"
#include "service_model/Loggers.h"
#include "service_model/StatusCodes.h"

namespace ws::shared {
namespace {

using Type = RoutingTemplateElement::Type;

struct ElementAction {
    ElementList& elements;
    StatusChain& status;

    void push(Type type, std::string_view text, const char* where) const {
        const FunctionTraceGuard trace(tags::kTemplateParserCalls, where);
        appendElement(elements, type, text, where, status);
    }
};

}  // namespace

struct RoutingTemplateParser::PushFixedFunctor : ElementAction {
    void operator()(const char* first, const char* last) const {
        push(Type::Fixed, {first, last}, "RoutingTemplateParser::PushFixedFunctor");
    }
};

struct RoutingTemplateParser::PushVariableFunctor : ElementAction {
    void operator()(const char* first, const char* last) const {
        push(Type::Variable, {first, last}, "RoutingTemplateParser::PushVariableFunctor");
    }
};

struct RoutingTemplateParser::PushWildCardVariableFunctor : ElementAction {
    void operator()(const char* first, const char* last) const {
        push(Type::WildCard, {first, last}, "RoutingTemplateParser::PushWildCardVariableFunctor");
    }
};

RoutingTemplateParser::RoutingTemplateParser(Kind kind) : kind_(kind) {
    const FunctionTraceGuard trace(tags::kTemplateParserCalls,
                                   "RoutingTemplateParser::RoutingTemplateParser");
}

RoutingTemplateParser::~RoutingTemplateParser() {
    const FunctionTraceGuard trace(tags::kTemplateParserCalls,
                                   "RoutingTemplateParser::~RoutingTemplateParser");
}

void RoutingTemplateParser::parse(const String& text, StatusChain& status) {
    const FunctionTraceGuard trace(tags::kTemplateParserCalls, "RoutingTemplateParser::parse");
    if (status.isError()) return;

    using namespace grammar;
    const ElementAction action{elements_, status};
    const CharSet fixedFirst("a-zA-Z0-9$.+!_'(),");
    const CharSet fixedFollowing("a-zA-Z0-9$.+!*_'(),");
    const auto fixed = (fixedFirst >> *(fixedFollowing | '-'))[PushFixedFunctor{action}];
    const auto variable = ':' >> name()[PushVariableFunctor{action}];
    const auto wildCard = '*' >> name()[PushWildCardVariableFunctor{action}];
    const auto methodTemplate = *('/' >> (variable | fixed)) >> !('/' >> wildCard) >> !ch_p('/');
    const auto staticTemplate = +('/' >> !fixed);

    const bool isMethod = kind_ == Kind::Method;
    const bool matched = isMethod ? matchesAllAsSingleBytes(text, methodTemplate)
                                  : matchesAllAsSingleBytes(text, staticTemplate);
    if (!matched) status.setCode(codes::kSyntaxError);
    TRACE_MESSAGE(tags::kTemplateParser, trace.where(), "%s %s routing template parse of '%s'",
                  status.isError() ? "Failed" : "Successful", isMethod ? "method" : "static",
                  ANSIString(text).c_str());
}

}  // namespace ws::shared
