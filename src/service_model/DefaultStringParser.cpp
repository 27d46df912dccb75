/*
 * Parses comma-separated pairs such as :id="5" with a small grammar whose actions fill the
 * caller's list. While a pair is being matched, the actions leave its key and value in members of
 * the parser, and the action of the whole pair then appends them. One parser therefore serves one
 * parse at a time.
 */
#include "service_model/DefaultStringParser.h"

#include "service_model/Grammar.h"
#include "service_model/Loggers.h"
#include "service_model/StatusCodes.h"

namespace ws::shared {

struct DefaultStringParser::SetKeyFunctor {
    DefaultStringParser& parser;

    void operator()(const char* first, const char* last) const {
        parser.key_ = widen({first, last});
    }
};

struct DefaultStringParser::SetValueFunctor {
    DefaultStringParser& parser;

    void operator()(const char* first, const char* last) const {
        parser.value_ = widen({first, last});
    }
};

struct DefaultStringParser::PushKeyValuePairFunctor {
    DefaultStringParser& parser;

    // The matched range is of no use here, because it spans the whole pair with its blanks and
    // quotes.
    void operator()(const char* /*first*/, const char* /*last*/) const {
        parser.pairs_->emplace_back(parser.key_, parser.value_);
    }
};

DefaultStringParser::DefaultStringParser() {
    const FunctionTraceGuard trace(tags::kDefaultsParserCalls,
                                   "DefaultStringParser::DefaultStringParser");
}

DefaultStringParser::~DefaultStringParser() {
    const FunctionTraceGuard trace(tags::kDefaultsParserCalls,
                                   "DefaultStringParser::~DefaultStringParser");
}

void DefaultStringParser::parse(DefaultValueList* pairs, const String& text, StatusChain& status) {
    const FunctionTraceGuard trace(tags::kDefaultsParserCalls, "DefaultStringParser::parse");
    if (status.isError()) return;
    // Must be set before matching, since the push action writes through it.
    pairs_ = pairs;

    using namespace grammar;
    const auto blanks = *CharSet(" \t");
    const auto key = ':' >> name()[SetKeyFunctor{*this}];
    // Escapes are not decoded, so the digits of a numeric one pass as ordinary characters.
    const auto escape = '\\' >> anychar_p;
    // The escape is tried first, so a quote after a backslash does not end the value: :q="a\"b"
    // gives the four characters a\"b.
    const auto value = '"' >> (*(escape | ~ch_p('"')))[SetValueFunctor{*this}] >> '"';
    const auto pair = blanks >> key >> blanks >> '=' >> blanks >> value >> blanks;

    // A '?' in place of a character that the locale cannot hold would pass for the value's own.
    bool exact = false;
    const ANSIString bytes = narrow(text, exact);
    // Text that cannot be narrowed exactly is refused before any matching, so the list stays as it
    // was.
    if (exact && matchesAll(bytes, pair[PushKeyValuePairFunctor{*this}] % ',')) {
        TRACE_MESSAGE(tags::kDefaultsParser, trace.where(), "Parsed  %d pairs from (%s)",
                      static_cast<int>(pairs->size()), ANSIString(text).c_str());
    } else {
        status.setCode(codes::kSyntaxError);
        TRACE_MESSAGE(tags::kDefaultsParser, trace.where(), "Parse Failure from (%s)",
                      ANSIString(text).c_str());
    }
}

}  // namespace ws::shared
