/*
 * Runs tables of texts through the parsers for routing templates, request paths and default
 * strings, checking the status code and whatever was stored before a failure. Templates and paths
 * share expectElements, which renders the parsed elements as one string; default strings fill a
 * list of pairs in a loop of their own. The fixture sets a UTF-8 locale and a trace capture before
 * it installs the shared logger, and the checks on trace messages depend on both. Later tests
 * cover other locales, an error already present, failed allocation and very long paths.
 */
#include <string>

#include <gmock/gmock.h>

#include "service_model/DefaultStringParser.h"
#include "service_model/Loggers.h"
#include "service_model/RequestTimeURLParser.h"
#include "service_model/RoutingTemplateParser.h"
#include "service_model/StatusCodes.h"
#include "support/FailingNew.h"
#include "support/Text.h"
#include "support/TraceCapture.h"

namespace ws::shared {
namespace {

constexpr int32_t kOk = codes::kSuccess;
constexpr int32_t kBad = codes::kSyntaxError;

struct Case {
    const wchar_t* text;
    int32_t code;
    const wchar_t* result;
};

/// Fixed texts as [text], variables as {name} and wildcards as <name>.
std::wstring describe(const ElementList& elements) {
    std::wstring text;
    for (const auto& element : elements) {
        // The element types must number 1 to 3 in the order fixed text, variable, wildcard. A
        // variable has type 2, so index 1 picks the braces from both literals.
        const int index = static_cast<int>(element->type) - 1;
        text += L"[{<"[index] + std::wstring(element->value.view()) + L"]}>"[index];
    }
    return text;
}

template <class Parser, class... Arguments>
void expectElements(std::initializer_list<Case> cases, Arguments... arguments) {
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        // A parser per row keeps the elements of one text out of the next comparison, so the
        // arguments are passed as copies that can be used again.
        Parser parser(arguments...);
        // A default-constructed chain already counts as failed and would stop the parser from
        // doing anything, so it has to start cleared.
        auto status = StatusChain::cleared();
        parser.parse(c.text, status);
        EXPECT_EQ(status.code(), c.code);
        EXPECT_EQ(describe(parser.elements()), c.result);
    }
}

class Grammars : public testing::Test {
protected:
    Grammars() {
        trace.enable("dovivu", {22, 24, 34});
        sharedTraceLogger.reset(std::make_unique<ox::traceengine::MyTraceLogger>("dovivu", false));
    }
    // The body runs before the members are destroyed, so the logger is gone while the trace
    // capture and the locale still exist.
    ~Grammars() override { sharedTraceLogger.reset(); }

    test::ScopedLocale locale{test::kUtf8Locale};
    test::TraceCapture trace;
};

TEST_F(Grammars, TemplatesSplitIntoFixedTextsVariablesAndAFinalWildcard) {
    // Failing rows list what was stored before the error. In "/:x-y" the variable x is complete
    // when the hyphen stops the parse; a fixed text may contain a hyphen, as in "a-b", but not
    // begin with one.
    expectElements<RoutingTemplateParser>({
        {L"", kOk, L""},
        {L"/", kOk, L""},
        {L"/a/", kOk, L"[a]"},
        {L"/a/:b_1/*c", kOk, L"[a]{b_1}<c>"},
        {L"/:a/b/*c/", kOk, L"{a}[b]<c>"},
        {L"/a-b/a*b/(x),y/$.+!_'", kOk, L"[a-b][a*b][(x),y][$.+!_']"},
        {L"a", kBad, L""},
        {L"/a//b", kBad, L"[a]"},
        {L"/*c/d", kBad, L"<c>"},
        {L"/*", kBad, L""},
        {L"/:", kBad, L""},
        {L"/:x-y", kBad, L"{x}"},
        {L"/-a", kBad, L""},
        {L"/a b", kBad, L"[a]"},
        {L"/a%20b", kBad, L"[a]"},
        {L"/a/:b:c", kBad, L"[a]{b}"},
        {L"/caf\u00E9", kBad, L"[caf]"},
    });
    EXPECT_TRUE(trace.contains("Successful method routing template parse of '/a/'"));
    EXPECT_TRUE(trace.contains("Failed method routing template parse of '/-a'"));
}

TEST_F(Grammars, StaticTemplatesHaveOnlyFixedTexts) {
    // Static templates reverse two results of the default kind: repeated slashes are skipped, and
    // the empty text is an error.
    expectElements<RoutingTemplateParser>(
        {{L"/a//b/", kOk, L"[a][b]"}, {L"/a/:b", kBad, L"[a]"}, {L"", kBad, L""}},
        RoutingTemplateParser::Kind::Static);
    EXPECT_TRUE(trace.contains("Failed static routing template parse of '/a/:b'"));
}

TEST_F(Grammars, PathsSplitAtSlashesAndNowhereElse) {
    // The longest path parsed from the stack, and one character more.
    const std::wstring longest(255, L'a');
    const std::wstring longer = longest + L'b';
    // With the slash these paths have 256 and 257 characters. The strings need names because Case
    // holds bare pointers into them until the call ends.
    const std::wstring longestPath = L'/' + longest, longerPath = L'/' + longer;
    const std::wstring longestResult = L'[' + longest + L']', longerResult = L'[' + longer + L']';
    expectElements<RequestTimeURLParser>({
        {L"/", kOk, L""},
        {L"///", kOk, L""},
        {L"/a//b/", kOk, L"[a][b]"},
        {L"/a%20b?x=1", kOk, L"[a%20b?x=1]"},
        {L"/:a/*b/c\\d e", kOk, L"[:a][*b][c\\d e]"},
        {longestPath.c_str(), kOk, longestResult.c_str()},
        {longerPath.c_str(), kOk, longerResult.c_str()},
        {L"", kBad, L""},
        {L"a/b", kBad, L""},
        {L"/caf\u00E9", kBad, L"[caf\u00E9]"},
    });
    EXPECT_TRUE(trace.contains("Successful routing template parse of '/a//b/'"));
    EXPECT_TRUE(trace.contains("Failed routing template parse of 'a/b'"));
}

TEST_F(Grammars, DefaultValuesAreTheRawTextsBetweenQuotes) {
    // Escapes are kept undecoded, but an escaped quote does not close a value, so :a="1\" stores
    // nothing. Repeated keys give separate pairs, spaces and tabs may surround a pair while a
    // newline may not, and pairs completed before an error stay in the list.
    const Case cases[] = {
        {LR"(:id="5", :fmt = "json")", kOk, L"id=5;fmt=json;"},
        {L"\t:a=\"\" ,\t:a=\" 1,2 \" ", kOk, L"a=;a= 1,2 ;"},
        {LR"(:a="say \"hi\"",:b="\\",:c="\x41\101")", kOk, LR"(a=say \"hi\";b=\\;c=\x41\101;)"},
        {L":a=\"caf\u00E9\"", kOk, L"a=caf\u00E9;"},
        {L"", kBad, L""},
        {LR"(a="1")", kBad, L""},
        {L":a=1", kBad, L""},
        {LR"(:a="1\")", kBad, L""},
        {LR"(:a="1",)", kBad, L"a=1;"},
        {LR"(:a="1" :b="2")", kBad, L"a=1;"},
        {L":a=\"1\",\n:b=\"2\"", kBad, L"a=1;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        DefaultValueList pairs;
        auto status = StatusChain::cleared();
        DefaultStringParser().parse(&pairs, c.text, status);
        std::wstring result;
        for (const auto& [key, value] : pairs) result += (key + L"=" + value + L";").view();
        EXPECT_EQ(status.code(), c.code);
        EXPECT_EQ(result, c.result);
    }
    EXPECT_TRUE(trace.contains(R"(Parsed  2 pairs from (:id="5", :fmt = "json"))"));
    EXPECT_TRUE(trace.contains("Parse Failure from (:a=1)"));
}

TEST_F(Grammars, TextThatTheLocaleCannotHoldIsNoPathTemplateOrDefault) {
    // VISCII has letters in place of six control codes, and no place for the codes themselves.
    const std::wstring control = L"/x\u0002y";
    const std::wstring longControl = control + std::wstring(300, L'z');
    const std::wstring longLetter = L"/x\u1EB2y" + std::wstring(300, L'z');
    // VISCII stores U+1EB2 as byte 2, so copying the control code unchanged would turn it into
    // that letter. The "caf?" row shows that a question mark in the input is not taken for a
    // failed conversion.
    const struct {
        const char* locale;
        std::wstring path;
        int32_t code;
        std::wstring elements;
    } paths[] = {
        {"C", L"/caf\u00E9", kBad, L""},
        {"C", L"/caf?", kOk, L"[caf?]"},
        {"en_US.ISO-8859-1", L"/caf\u00E9", kOk, L"[caf\u00E9]"},
        {"vi_VN.VISCII", control, kBad, L""},
        {"vi_VN.VISCII", longControl, kBad, L""},
        {"vi_VN.VISCII", L"/x\u1EB2y", kOk, L"[x\u1EB2y]"},
        {"vi_VN.VISCII", longLetter, kOk, L"[" + longLetter.substr(1) + L"]"},
        {test::kUtf8Locale, control, kOk, L"[x\u0002y]"},
        {test::kUtf8Locale, longControl, kOk, L"[" + longControl.substr(1) + L"]"},
    };
    for (const auto& [name, path, code, elements] : paths) {
        SCOPED_TRACE(testing::PrintToString(std::pair(name, path)));
        const test::ScopedLocale scoped(name);
        RequestTimeURLParser parser;
        auto status = StatusChain::cleared();
        parser.parse(String(path.c_str()), status);
        EXPECT_EQ(status.code(), code);
        EXPECT_EQ(describe(parser.elements()), elements);
    }

    const test::ScopedLocale scoped("C");
    RoutingTemplateParser pattern;
    DefaultValueList pairs;
    auto status = StatusChain::cleared();
    pattern.parse(L"/caf\u00E9", status);
    EXPECT_EQ(status.code(), kBad);
    // Without this the error from the template would stop the second parse, and the next check
    // would pass on the old code.
    status.clear();
    DefaultStringParser().parse(&pairs, L":a=\"caf\u00E9\"", status);
    EXPECT_EQ(status.code(), kBad);
    EXPECT_TRUE(pairs.empty());
}

TEST_F(Grammars, AnEarlierErrorIsKeptAndNothingIsParsed) {
    StatusChain status;
    RoutingTemplateParser pattern;
    RequestTimeURLParser path;
    DefaultValueList pairs;
    // With a cleared status this text would store "a" before failing, and the default string below
    // would store a=1. Empty results therefore show that parsing did not start.
    pattern.parse(L"/a b", status);
    path.parse(L"/a", status);
    DefaultStringParser().parse(&pairs, L":a=\"1\",", status);
    EXPECT_EQ(status.code(), StatusChain::kUnset);
    EXPECT_TRUE(pattern.elements().empty() && path.elements().empty() && pairs.empty());
}

TEST_F(Grammars, APathThatLostAnElementIsNotReportedAsParsed) {
    RequestTimeURLParser parser;
    auto status = StatusChain::cleared();
    // Set right before the parse, so that building the parser and the status does not use up the
    // count.
    test::newsUntilFailure = 1;
    parser.parse(L"/admin/users", status);
    EXPECT_EQ(status.code(), codes::kModelUnavailable);
    EXPECT_THAT(trace.errors(), testing::ElementsAre(testing::EndsWith(
                                    "Memory allocation of RoutingTemplateElement failed")));
}

TEST(LongPaths, AreParsedWithoutRecursion) {
    String path;
    // One level of recursion for each of the 100000 elements could exhaust the stack.
    for (int i = 0; i < 100000; ++i) path += L"/a";
    RequestTimeURLParser parser;
    auto status = StatusChain::cleared();
    parser.parse(path, status);
    EXPECT_EQ(status.code(), kOk);
    EXPECT_EQ(parser.elements().size(), 100000U);
}

}  // namespace
}  // namespace ws::shared
