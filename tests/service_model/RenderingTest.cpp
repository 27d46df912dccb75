// Links libwsruntime.so alone, as the web server that renders the responses does.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <expat.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "service_model/Escaping.h"
#include "service_model/Parameters.h"
#include "support/Allocations.h"
#include "support/Text.h"

namespace ws::shared {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

/// What an HTML document of output terminals begins with.
const std::wstring kHtmlHead =
    L"<h2>Output Terminals</h2><table  border=1.0><tr><th>Terminal Name</th><th>Terminal "
    L"Value</th></tr>";

std::string utf8(const std::wstring& wide) {
    // The length is passed so that text after an embedded null is not lost.
    return std::string(
        ox::zud::UTF8String(String(wide.data(), static_cast<uint32_t>(wide.size()))).view());
}

/// The runs of character data, as expat reads them. Fails the test for a malformed document.
std::vector<std::string> xmlTexts(const std::wstring& document) {
    using Texts = std::vector<std::string>;
    Texts texts;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &texts);
    XML_SetStartElementHandler(parser, [](void* data, const char*, const char**) {
        // Every start tag opens a new, empty text, and character data goes to the element begun
        // last.
        static_cast<Texts*>(data)->emplace_back();
    });
    XML_SetCharacterDataHandler(parser, [](void* data, const char* piece, int length) {
        // expat may deliver one run in several pieces, for instance around an entity, so the
        // pieces are joined. In a well-formed document character data lies inside an element, so
        // back() exists.
        static_cast<Texts*>(data)->back().append(piece, length);
    });
    const std::string bytes = utf8(document);
    // XML_TRUE marks the input as complete, so an element left open is an error too.
    EXPECT_EQ(XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE),
              XML_STATUS_OK)
        << bytes;
    XML_ParserFree(parser);
    // Elements that hold only other elements, and values that are empty, leave empty strings.
    // Expected lists therefore omit unset values.
    std::erase(texts, "");
    return texts;
}

TEST(Escaping, ReplacesEachSpecialCharacterOnce) {
    // The text already contains "&amp;", whose ampersand must be escaped again; leaving it would
    // make the reader see a plain ampersand.
    String xml = L"a<b&c>'\"&amp;/é";
    escapeXMLString(xml);
    EXPECT_EQ(xml.view(), L"a&lt;b&amp;c&gt;&apos;&quot;&amp;amp;/é");

    String json = L"\\\"/\n\r\t\b\f\x01\x1f \x7f<é";
    // Added separately because converting the literal would stop at a null.
    json += L'\0';
    escapeJSONString(json);
    EXPECT_EQ(json.view(), L"\\\\\\\"\\/\\n\\r\\t\\b\\f\\u0001\\u001F \x7f<é\\u0000");
}

TEST(Escaping, NeverSearchesItsOwnReplacements) {
    // Matching goes from left to right and continues after the replacement. Removing "ab" from
    // "aabb" leaves "ab", which is not searched again, and replacing "a" by "aa" ends instead of
    // growing forever. An empty search text changes nothing.
    const struct {
        const wchar_t *text, *from, *to, *expected;
    } cases[] = {
        {L"aXa", L"a", L"aa", L"aaXaa"}, {L"aaa", L"aa", L"b", L"ba"}, {L"aabb", L"ab", L"", L"ab"},
        {L"aA", L"a", L"-", L"-A"},      {L"abc", L"", L"-", L"abc"},
    };
    for (const auto& c : cases) {
        String result = c.text;
        escapeXMLChar(result, c.from, c.to);
        EXPECT_EQ(result.view(), c.expected);
    }
}

TEST(Rendering, WritesEveryKindOfValueInEveryOutputType) {
    const auto u8 = [](uint8_t value) { return scalar(Type::U8, value); };
    const auto item = [](const std::wstring& value) {
        return L"<Name></Name><Value>" + value + L"</Value>";
    };
    const std::wstring time = L"2024-01-02T03:04:05.250Z";
    const std::wstring two = item(L"1.5") + item(L"2");
    const std::wstring four = item(L"1") + item(L"2") + item(L"3") + item(L"4");
    // Unset values are empty except in JSON, where a number is null, a Bool is false and text or a
    // timestamp is "". The first array has an unset element that counts in its DimSize of 3 but
    // produces no item. In XML the sizes of a nested array come first and its items follow in one
    // flat row, while JSON keeps the nesting.
    const struct {
        Parameter value;
        std::wstring plain, xml, html, json;
    } cases[] = {
        {scalar(Type::I32, -5), L"-5", L"-5", L"-5", L"-5"},
        {scalar(Type::Bool, true), L"1", L"1", L"1", L"true"},
        {scalar(Type::Bool, false), L"0", L"0", L"0", L"false"},
        {scalar(Type::DBL, -kInfinity), L"-Inf", L"-Inf", L"-Inf", L"-Infinity"},
        {scalar(Type::SGL, HUGE_VALF), L"Inf", L"Inf", L"Inf", L"Infinity"},
        {scalar(Type::DBL, -std::nan("")), L"NaN", L"NaN", L"NaN", L"NaN"},
        {unset(Type::DBL), L"", L"", L"", L"null"},
        {unset(Type::Bool), L"", L"", L"", L"false"},
        {text(L"x</y"), L"x</y", L"x&lt;/y", L"x&lt;/y", LR"("x<\/y")"},
        {unset(Type::Path), L"", L"", L"", LR"("")"},
        {timestamp(), time, time, time, L'"' + time + L'"'},
        {unset(Type::Timestamp), L"", L"", L"", LR"("")"},
        {filledArray(1, unset(Type::DBL), scalar(Type::DBL, 1.5), scalar(Type::DBL, 2.0)), two,
         L"<DimSize>3</DimSize>" + two, two, L"[1.5,2]"},
        {filledArray(2, filledArray(1, u8(1), u8(2)), filledArray(1, u8(3), u8(4))), four,
         L"<DimSize>2</DimSize><DimSize>2</DimSize>" + four, four, L"[[1,2],[3,4]]"},
        {unfilledArray(2, unset(Type::I8)), L"", L"<DimSize>0</DimSize><DimSize>0</DimSize>", L"",
         L"[]"},
        {unfilledArray(1, unset(Type::Timestamp))->clone(), L"", L"<DimSize>0</DimSize>", L"",
         L"[]"},
        {unfilledArray(2, unset(Type::Timestamp))->clone(), L"",
         L"<DimSize>0</DimSize><DimSize>0</DimSize>", L"", L"[]"},
        {cluster(named(L"n", unset(Type::I32)), named(L"s&", text(L"<")), named(L"b", u8(7))),
         L"<7",
         L"<Name>n</Name><Value></Value><Name>s&amp;</Name><Value>&lt;</Value><Name>b</"
         L"Name><Value>7</Value>",
         L"&lt;7", LR"({"n":null,"s&":"<","b":7})"},
        {cluster(), L"", L"", L"", L"{}"},
    };
    for (const auto& c : cases) {
        // A quote as the name requires escaping in both formats that write names, as &quot; in XML
        // and \" in JSON.
        c.value->SetName(L"\"");
        const std::wstring xml = L"<Value>" + c.xml + L"</Value>";
        // Plain text and HTML leave the name out even when it is asked for; the document around
        // the value supplies it.
        EXPECT_EQ(render(*c.value, Output::PlainText, true), c.plain);
        EXPECT_EQ(render(*c.value, Output::HTML, true), c.html);
        EXPECT_EQ(render(*c.value, Output::XML), xml);
        EXPECT_EQ(render(*c.value, Output::XML, true), L"<Name>&quot;</Name>" + xml);
        EXPECT_EQ(render(*c.value, Output::JSON), c.json);
        EXPECT_EQ(render(*c.value, Output::JSON, true), LR"("\"":)" + c.json);
    }
}

TEST(Rendering, LeavesAppendWhereCompositesReplaceAndTheReverse) {
    const struct {
        Parameter value;
        bool isLeaf;
    } cases[] = {
        {scalar(Type::I32, 1), true},        {text(L"a"), true},           {timestamp(), true},
        {filledArray(1, text(L"a")), false}, {cluster(text(L"a")), false},
    };
    for (const auto& c : cases) {
        for (const Output type : {Output::PlainText, Output::XML, Output::HTML, Output::JSON}) {
            // For a leaf in JSON both sides are true, so it appends and "#" stays. In plain text
            // they differ and the leaf replaces the content. For an array or cluster both results
            // are reversed, so code that renders one into existing text must take the kind into
            // account.
            const bool appends = c.isLeaf == (type == Output::XML || type == Output::JSON);
            EXPECT_EQ(render(*c.value, type, false, L"#"),
                      (appends ? L"#" : L"") + render(*c.value, type));
        }
    }
}

TEST(Rendering, FramesTheOutputTerminalsAsADocument) {
    const struct {
        Output type;
        std::wstring empty, full;
    } cases[] = {
        {Output::PlainText, L"\n", L"a=5\nb<=x<y\n"},
        {Output::XML, L"<Response></Response>",
         L"<Response><Terminal><Name>a</Name><Value>5</Value></Terminal>"
         L"<Terminal><Name>b&lt;</Name><Value>x&lt;y</Value></Terminal></Response>"},
        {Output::HTML, kHtmlHead + L"</table>",
         kHtmlHead +
             L"<tr><td>a</td><td>5</td></tr><tr><td>b&lt;</td><td>x&lt;y</td></tr></table>"},
        {Output::JSON, L"{}", LR"({"a":5,"b<":"x<y"})"},
        {Output::None, L"", L""},
    };
    for (const auto& c : cases) {
        const auto vav = description(c.type);
        // Added before the first rendering, so the empty document also proves that input terminals
        // are left out.
        addTerminal(*vav, L"in", text(L"not shown"), TerminalDirection::Input);
        EXPECT_EQ(render(*vav), c.empty);
        addTerminal(*vav, L"a", scalar(Type::I32, 5));
        addTerminal(*vav, L"b<", text(L"x<y"));
        EXPECT_EQ(render(*vav), c.full);
        // Plain text starts a new line after existing content, which the other types do not.
        // Output type None leaves the content as it was.
        EXPECT_EQ(render(*vav, L"before"),
                  (c.type == Output::PlainText ? L"before\n" : L"before") + c.full);
    }
}

TEST(Rendering, AClassOutputFailsAndSilencesTheTerminalsAfterIt) {
    const auto vav = description(Output::PlainText);
    addTerminal(*vav, L"a", scalar(Type::I32, 5));
    addTerminal(*vav, L"object", unset(Type::Class));
    addTerminal(*vav, L"b", scalar(Type::I32, 6));
    // The failing terminal has already written its name. The next one adds just its separating
    // newline, and the last newline ends the document.
    EXPECT_EQ(render(*vav, {}, codes::kClassHasNoText), L"a=5\nobject=\n\n");

    String out = L"kept";
    // Not cleared, so the chain already holds an error and rendering must leave the output alone.
    StatusChain failed;
    vav->GetTerminalModeOutput(out, failed);
    EXPECT_EQ(out.view(), L"kept");
}

/// A document that a terminal's exception interrupts holds the terminals before it, each whole, and
/// nothing of that terminal, not even the separator that would have come before it.
TEST(Rendering, ATerminalThatThrowsLeavesTheDocumentAsItWasBeforeIt) {
    // `opened` is the text before any terminal is complete. For plain text it has no newline yet,
    // because the separator belongs to the terminal that follows.
    const struct {
        Output type;
        std::wstring opened, withFirst;
    } cases[] = {
        {Output::PlainText, L"start", L"start\na=5"},
        {Output::XML, L"start<Response>",
         L"start<Response><Terminal><Name>a</Name><Value>5</Value></Terminal>"},
        {Output::HTML, L"start" + kHtmlHead,
         L"start" + kHtmlHead + L"<tr><td>a</td><td>5</td></tr>"},
        {Output::JSON, L"start{", LR"(start{"a":5)"},
    };
    for (const auto& c : cases) {
        // The terminal under test stands between two ordinary ones, so a failure must keep the
        // first and leave no trace of the third.
        const auto documentWith = [&c](Parameter second) {
            auto vav = description(c.type);
            addTerminal(*vav, L"a", scalar(Type::I32, 5));
            addTerminal(*vav, L"second", std::move(second));
            addTerminal(*vav, L"b", scalar(Type::I32, 6));
            return vav;
        };
        String out;
        out.reserve(1024);  // what fails is the rendering, not the growth of the document
        auto status = StatusChain::cleared();
        // Hides the helper of the same name, because the partial text must survive the exception
        // for the checks below.
        const auto render = [&out, &status](const VAVInfo& vav) {
            // Emptying without shrinking keeps the reserved room for the next round.
            out.resize(0, L'\0', /*shrink=*/0);
            out.append(L"start");
            vav.GetTerminalModeOutput(out, status);
        };

        auto lastSecond = std::make_unique<KZTimestampParameter>();
        // The largest second count is far beyond the dates that can be written, so rendering
        // throws. The status stays 0 because the exception alone reports this.
        lastSecond->SetValue(ox::zud::osdep::AbsTime::fromParts(INT64_MAX, 0));
        EXPECT_THROW(render(*documentWith(std::move(lastSecond))), ox::zud::exception::OutOfRange);
        EXPECT_EQ(out.view(), c.withFirst);
        EXPECT_EQ(status.code(), 0);

        // The allocations fail from each one in turn on, until the document is made without one.
        const auto longText = documentWith(text(String(200, L'x')));
        bool failedInTheSecond = false;
        for (size_t n = 1;; ++n) {
            test::failAllocationsFrom(n);
            bool failed = false;
            try {
                render(*longText);
            } catch (const std::bad_alloc&) {
                failed = true;
            }
            // Must be read before the next call switches the failure off. That call in turn has to
            // precede the test macros, which may allocate memory themselves.
            const bool reached = !test::allocationFailurePending();
            test::failAllocationsFrom(0);
            if (!failed) {
                // A rendering that finishes must have needed fewer than n allocations. If the
                // failure was reached, a bad_alloc was swallowed on the way.
                EXPECT_FALSE(reached) << n;
                break;
            }
            failedInTheSecond = failedInTheSecond || out.view() == c.withFirst;
            // A failure in the third terminal would leave the second in the text as well, matching
            // neither form.
            EXPECT_TRUE(out.view() == c.opened || out.view() == c.withFirst) << n;
            EXPECT_EQ(status.code(), 0);
        }
        // Without this the loop could pass while failing only in the first terminal, and the
        // rollback of a later one would go untested.
        EXPECT_TRUE(failedInTheSecond);
        EXPECT_TRUE(out.view().starts_with(c.withFirst));
    }
}

IKZParameter& element(IKZParameter& composite, size_t index) {
    // The cast is unchecked, so the argument must really be a cluster; the waveforms below are
    // used as such.
    return *static_cast<KZClusterParameter&>(composite).elements()[index];
}

/// Gives the prototype of an array the one value.
template <class T>
void fill(IKZParameter& parameter, T value) {
    auto& array = static_cast<KZArrayParameter&>(parameter);
    // Writes to the prototype and then marks the array as set, which makes it render as one
    // element, such as [-3]. T should match the type of the prototype, since the cast to a scalar
    // is unchecked.
    static_cast<KZScalarParameter*>(array.GetBaseArray()->elements()[0])->SetValue(value);
    array.ValueSet(true);
}

std::unique_ptr<VAVInfo> nestedDescription(Output type) {
    auto analog = std::make_unique<KZAnalogWaveformParameter>(Type::I16);
    // Index 2 is Y, after t0 and dt. In the digital waveform Y is itself a cluster, with
    // transitions at 0 and data at 1. The remaining elements stay unset, so the tests also cover
    // null and empty members.
    fill(element(*analog, 2), int16_t{-3});
    auto digital = std::make_unique<KZDigitalWaveformParameter>();
    fill(element(element(*digital, 2), 0), uint32_t{8});
    fill(element(element(*digital, 2), 1), uint8_t{9});

    auto vav = description(type);
    addTerminal(*vav, L"analog", std::move(analog));
    addTerminal(*vav, L"digital", std::move(digital));
    // The name and the text hold characters special to JSON or XML, among them "]]>", which XML
    // forbids as plain character data. The emoji lies outside the basic plane.
    addTerminal(*vav, L"<\"&\\",
                filledArray(1, cluster(named(L"t", filledArray(1, timestamp()))), text(L"]]>'é😀")));
    return vav;
}

TEST(Rendering, AJSONParserReadsBackWhatWasStored) {
    const auto vav = nestedDescription(Output::JSON);
    String allOfASCII;
    for (wchar_t c = 0; c < 0x80; ++c) allOfASCII += c;
    addTerminal(*vav, L"ascii", text(allOfASCII));

    auto expected = nlohmann::json::parse(R"({
        "analog": {"t0": "", "dt": null, "Y": [-3],
                   "error": {"status": false, "code": null, "source": ""}},
        "digital": {"t0": "", "dt": null, "Y": {"transitions": [8], "data": [[9]]},
                    "error": {"status": false, "code": null, "source": ""}},
        "<\"&\\": [{"t": ["2024-01-02T03:04:05.250Z"]}, "]]>'é😀"]})");
    // Codes below 0x80 take one byte in UTF-8, so copying them one by one gives the right string,
    // including the null. Comparing parsed values ignores the order of keys and the form of
    // escapes.
    expected["ascii"] = std::string(allOfASCII.begin(), allOfASCII.end());
    EXPECT_EQ(nlohmann::json::parse(utf8(render(*vav))), expected);
}

TEST(Rendering, AnXMLParserReadsBackWhatWasStored) {
    // The numbers before the values are sizes: "Y", "1", "-3" is one sample, and "data" has two
    // sizes because it has two dimensions. The "2" after the last name counts the cluster and the
    // string beside it.
    const std::vector<std::string> expected = {
        "analog", "t0",     "dt",          "Y",      "1",       "-3",
        "error",  "status", "code",        "source", "digital", "t0",
        "dt",     "Y",      "transitions", "1",      "8",       "data",
        "1",      "1",      "9",           "error",  "status",  "code",
        "source", "<\"&\\", "2",           "t",      "1",       "2024-01-02T03:04:05.250Z",
        "]]>'é😀"};
    // The terminal with all ASCII codes is not added here, since XML 1.0 cannot represent most
    // control characters.
    EXPECT_EQ(xmlTexts(render(*nestedDescription(Output::XML))), expected);
}

TEST(Rendering, WaveformsAreTheirElementsInARowInTextAndHTML) {
    const std::wstring analog = L"<Name></Name><Value>-3</Value>";
    const std::wstring digital = L"<Name></Name><Value>8</Value><Name></Name><Value>9</Value>";
    // The output type of the description plays no part, as the parameters are rendered directly.
    const auto vav = nestedDescription(Output::None);
    for (const Output type : {Output::PlainText, Output::HTML}) {
        EXPECT_EQ(render(*vav->findTerminal(L"analog")->parameter(), type), analog);
        EXPECT_EQ(render(*vav->findTerminal(L"digital")->parameter(), type), digital);
    }
}

// Work in proportion to the square of these sizes would not end within the test's time limit.
TEST(Rendering, FramesALongValueAsItDoesAShortOne) {
    const std::wstring longValue(5000, L'#');
    for (const Output output : {Output::PlainText, Output::XML, Output::HTML, Output::JSON}) {
        const auto document = [output](const String& value) {
            const auto vav = description(output);
            addTerminal(*vav, L"before", text(L"a"));
            addTerminal(*vav, L"list", filledArray(1, text(L"b"), text(value), text(L"c")));
            addTerminal(*vav, L"after", text(L"d"));
            return render(*vav, L"start");
        };
        std::wstring expected = document(L"#");
        // This relies on "#" occurring once and needing no escape in the four formats, so that
        // swapping it for 5000 of them gives the exact document.
        expected.replace(expected.find(L'#'), 1, longValue);
        EXPECT_EQ(document(longValue.c_str()), expected);
    }
}

TEST(Rendering, CopesWithHugeValues) {
    constexpr uint32_t kCharacters = 1 << 20;
    // Each ampersand becomes the five characters of "&amp;". In the next line a slash becomes two
    // characters, and the quotes add 2.
    EXPECT_EQ(render(*text(String(kCharacters, L'&')), Output::HTML).size(), 5 * kCharacters);
    EXPECT_EQ(render(*text(String(kCharacters, L'/')), Output::JSON).size(), 2 * kCharacters + 2);
    String ampersands(kCharacters, L'&');
    escapeXMLChar(ampersands, L"&", L"&amp;");
    EXPECT_EQ(ampersands.size(), 5 * kCharacters);

    constexpr size_t kElements = 100'000;
    const auto array = filledArray(1);
    for (size_t i = 0; i < kElements; ++i) array->addElementToEndOfList(scalar(Type::I32, 7));
    // One digit for each element, a comma between neighbours and two brackets: n + (n - 1) + 2 =
    // 2n + 1.
    EXPECT_EQ(render(*array, Output::JSON).size(), 2 * kElements + 1);
    // An item is <Name></Name><Value>7</Value>, which is 13 + 7 + 1 + 8 = 29 characters.
    EXPECT_EQ(render(*array, Output::HTML).size(), 29 * kElements);
}

}  // namespace
}  // namespace ws::shared
