#include <unistd.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <utility>

#include "ini/IniTestSupport.h"
#include "support/FailingNew.h"
#include "support/NotAFile.h"
#include "support/TempDirectory.h"

namespace ox::ini {
namespace {

using namespace std::string_literals;

TEST(IniReading, FollowsTheSyntax) {
    const struct {
        std::string text;
        std::string model;
        int32_t firstBadLine = kNoLine;
        uint32_t flags = kDefaultReadFlags;
    } cases[] = {
        {" [ a b ] rest\n k  1 = v = w ; x \n ; note\n#h=1", "[a b]k  1=<v = w ; x>#h=<1>"},
        {"\xEF\xBB\xBF[a]", "[a]"},
        {"early=1\n[a]\n", "[a]"},
        {"[a]\n[b\n[ ]\nk=1", "[a]k=<1>", 2},
        {"[a]\nk=1\n \nword\n=v", "[a]k=<1>", 3},
        {"[a]\nk=1\nk=", "[a]k=<1>", 3},
        {"[a]\nk=", "[a]k=<>", kNoLine, kAcceptEmptyValues},
        {"[a]\nk=\" v \"\nl='v'\nm=\"\nn=\"\"", "[a]k=< v >l=<'v'>m=<\">n=<>"},
        {"[a]\nk=\"v\"\nl='v'", "[a]k=<\"v\">l=<v>", kNoLine, kStripSingleQuotes},
        {"[a]\nk:1", "[a]", 2},
        {"k:1\nl := 2\n[a]\nm=:3", "[(null)]k=<1>l=<2>[a]m=<:3>", kNoLine, kRelaxedSyntax},
        {"[a]\nk=1\n[b]\n[A]\nK=\"2\"\nl=3", "[a]k=<2>l=<3>[b]"},
        {"[a]\nk=" + std::string(9000, 'v'), "[a]k=<" + std::string(9000, 'v') + ">"},
    };
    for (const auto& c : cases) {
        const IniFilePtr ini = parse(c.text, c.flags);
        EXPECT_EQ(describe(ini), c.model);
        EXPECT_EQ(IniFile_GetFirstBadLine(ini.get()), c.firstBadLine) << c.text;
    }
}

TEST(IniReading, CountsLinesAlikeWhateverEndsThemAndWhereverAChunkEnds) {
    for (const std::string& end : {"\n"s, "\r"s, "\r\n"s, "\n\r"s, "\0"s}) {
        for (size_t padding = 2080; padding < 2086; ++padding) {
            const std::string comment(padding, ';');
            const IniFilePtr ini = parse(comment + end + "[a]" + end + end + "k=v" + end);
            EXPECT_EQ(IniFile_GetSectionLine(ini.get(), "a"), 2);
            EXPECT_EQ(IniFile_GetFirstBadLine(ini.get()), 3);
            EXPECT_EQ(IniFile_GetItemLine(ini.get(), "a", "k"), 4);
            EXPECT_EQ(IniFile_GetLastItemLine(ini.get()), kNoLine);
            EXPECT_EQ(decoded(ini, "a", "k"), "v");
            EXPECT_EQ(IniFile_GetLastItemLine(ini.get()), 4);
        }
    }
}

TEST(IniReading, JoinsThePiecesOfLongValues) {
    const std::string longest(255, 'k');
    const std::pair<std::string, std::string> cases[] = {
        {"T Line0001=ab\nT Line0002=\"c \"\nT Line0003=e\nz=1", "T=<abc e>z=<1>"},
        {"T Line1=a\nU Line9=b\nV Line01=c", "T=<ab>V=<c>"},
        {"T Line0002=a", "T Line0002=<a>"},
        {"T Line1=a\nz=1\nT Line2=b", "T=<a>z=<1>T Line2=<b>"},
        {"T Line1=a\nT Line99999999999999999999=b", "T=<a>T Line99999999999999999999=<b>"},
        {"T Line1=a\nT Line-2=b\nT Line=c", "T=<a>T Line-2=<b>T Line=<c>"},
        {"A Line Line1=a", "A Line Line1=<a>"},
        {longest + " Line1=a", longest + "=<a>"},
        {longest + "k Line1=a\nk Line2=b", longest + "k Line1=<a>k Line2=<b>"},
    };
    for (const auto& [items, model] : cases) {
        EXPECT_EQ(describe(parse("[s]\n" + items)), "[s]" + model);
    }
    const IniFilePtr ini = parse("[s]\nm=1\nz  Line1=a\nb Line2=b");
    EXPECT_EQ(decoded(ini, "s", "z"), "ab");
    EXPECT_EQ(decoded(ini, "s", "b Line2"), "(missing)");
}

TEST(IniReading, DecodesEscapes) {
    const std::pair<std::string, std::string> cases[] = {
        {R"(a\tb\nc)", "a\tb\nc"}, {R"(\x41\xfF)", "A\xFF"},
        {R"(\\n\"\q)", "\\n\"q"},  {R"(a\)", "a"},
        {R"(\x4)", "x4"},          {R"(\x4g\x)", "x4gx"},
    };
    for (const auto& [stored, text] : cases) {
        EXPECT_EQ(decoded(parse("[s]\nk=" + stored), "s", "k"), text);
    }
}

TEST(IniReading, CopiesValuesOut) {
    const IniFilePtr ini = parse("[s]\nk=a\\tbc\nlong=" + std::string(5000, 'v'));
    EXPECT_EQ(decoded(ini, "s", "long"), std::string(5000, 'v'));

    char buffer[4];
    EXPECT_EQ(IniFile_GetStringIntoBuffer(ini.get(), "s", "k", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "a\tb");
    EXPECT_EQ(IniFile_GetRawStringIntoBuffer(ini.get(), "s", "k", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "a\\t");
    EXPECT_EQ(IniFile_GetStringIntoBuffer(ini.get(), "s", "k", nullptr, 0), 1);
    EXPECT_EQ(IniFile_GetStringIntoBuffer(ini.get(), "s", "x", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");

    char* copy = nullptr;
    EXPECT_EQ(IniFile_GetStringCopy(ini.get(), "s", "k", &copy), 1);
    EXPECT_STREQ(copy, "a\tbc");
    std::free(copy);
    EXPECT_EQ(IniFile_GetRawStringCopy(ini.get(), "x", "k", &copy), 0);
    EXPECT_EQ(copy, nullptr);
}

template <class Value>
struct Conversions {
    std::vector<std::pair<std::string, Value>> valid;
    std::vector<std::string> invalid;
    int32_t failure;
};

template <class Value, class Getter>
void checkConversions(Getter get, const Conversions<Value>& cases) {
    Value value{};
    const auto convert = [&](const std::string& text) {
        return get(parse("[s]\nk=\"" + text + "\"").get(), "s", "k", &value);
    };
    for (const auto& [text, expected] : cases.valid) {
        EXPECT_EQ(convert(text), 1) << text;
        EXPECT_EQ(value, expected) << text;
    }
    const Value last = value;
    EXPECT_EQ(convert(" "), 0);
    for (const std::string& text : cases.invalid) EXPECT_EQ(convert(text), cases.failure) << text;
    EXPECT_TRUE((value == last || std::is_floating_point_v<Value>));
}

TEST(IniReading, ConvertsTypedValuesStrictly) {
    checkConversions<bool>(IniFile_GetBoolean,
                           {{{"FALSE", false}, {" true ", true}}, {"yes", "1", "Truely"}, -5024});
    checkConversions<uint32_t>(IniFile_GetUInt, {{{" +07 ", 7}, {"4294967295", UINT32_MAX}},
                                                 {"4294967296", "-0", "+", "1x", "0x1", "1 2"},
                                                 -5022});
    checkConversions<int32_t>(IniFile_GetInt,
                              {{{"-2147483648", INT32_MIN}, {"+2147483647", INT32_MAX}},
                               {"2147483648", "-2147483649", "- 1", "+-1", "-+1", "1.0"},
                               -5021});
    checkConversions<double>(IniFile_GetDouble, {{{"1e3", 1000},
                                                  {"+INF ", INFINITY},
                                                  {" -inf ", -INFINITY},
                                                  {"4.94065645841247e-324", DBL_TRUE_MIN},
                                                  {"-1e-400", -0.0},
                                                  {"1.79769313486232e+308", DBL_MAX},
                                                  {"-1.79769313486232E308", -DBL_MAX},
                                                  {"1.8e308", DBL_MAX},
                                                  {"2e308", DBL_MAX}},
                                                 {"1.5x", "1e999", "1 ", "1.79769313486233e+308",
                                                  "-1.80000000000000e308", "3e308", "0x1p1024"},
                                                 -5023});
}

TEST(IniReading, NamesCompareAsTheHandleSays) {
    const IniFilePtr ini = parse("[a]\nk=1\nL=2\n[B]");
    EXPECT_EQ(decoded(ini, " A ", "\tK "), "1");
    EXPECT_EQ(IniFile_SetCaseSensitive(ini.get(), true), 0);
    EXPECT_EQ(IniFile_SectionExists(ini.get(), "A"), 0);
    EXPECT_EQ(IniFile_ItemExists(ini.get(), "a", "k "), 0);
    EXPECT_EQ(decoded(ini, "a", "k") + decoded(ini, "a", "L"), "12");

    ASSERT_EQ(readText(ini, "[a]\nk=1\nK=2\n[A]"), 0);
    EXPECT_EQ(describe(ini), "[a]k=<1>K=<2>[A]");
    EXPECT_EQ(IniFile_SetCaseSensitive(ini.get(), false), 1);
    EXPECT_EQ(decoded(ini, "A", "K"), "1");
}

TEST(IniReading, KeptDuplicatesAreFoundFirstToLast) {
    const IniFilePtr ini = create();
    EXPECT_EQ(IniFile_SetOverwriteDuplicates(ini.get(), false), 1);
    ASSERT_EQ(readText(ini, "[a]\nk=1\nk=2\n[a]\nk=3"), 0);
    EXPECT_EQ(decoded(ini, "a", "k"), "1");
    EXPECT_EQ(IniFile_RemoveItem(ini.get(), "a", "k"), 1);
    EXPECT_EQ(decoded(ini, "a", "k"), "2");
    EXPECT_EQ(describe(ini), "[a]k=<2>[a]k=<3>");
    EXPECT_EQ(IniFile_RemoveSection(ini.get(), "a"), 1);  // the one last enumerated
    EXPECT_EQ(decoded(ini, "a", "k"), "2");
}

TEST(IniReading, ASortedHandleStaysSorted) {
    const IniFilePtr ini = create(/*sorted=*/true);
    ASSERT_EQ(readText(ini, "[c]\nz Line1=1\na Line2=2\nB=3\n[a]"), 0);
    IniFile_PutUInt(ini.get(), "c", "m", 4);
    IniFile_PutUInt(ini.get(), "B", "y", 5);
    IniFile_PutUInt(ini.get(), "B", "x", 6);
    EXPECT_EQ(IniFile_RenameSection(ini.get(), "a", " d "), 1);
    EXPECT_EQ(IniFile_RenameSection(ini.get(), "a", "e"), 0);
    EXPECT_EQ(describe(ini), "[B]x=<6>y=<5>[c]B=<3>m=<4>z=<12>[d]");

    const IniFilePtr other = parse("[b]\nz=1\ny=2\n[a]\nz=1\ny=2");
    IniFile_SortItems(other.get(), "b");
    IniFile_SortSections(other.get());
    EXPECT_EQ(describe(other), "[a]z=<1>y=<2>[b]y=<2>z=<1>");
}

TEST(IniReading, AFailureBeforeParsingLeavesTheModel) {
    const IniFilePtr ini = parse("[kept]");
    for (const std::string& mark : {"\xFF\xFE"s, "\xFE\xFF"s, "\0\0\xFE\xFF"s}) {
        EXPECT_EQ(readText(ini, mark + "[a]"), -3);
    }
    const test::TempDirectory directory;
    EXPECT_EQ(IniFile_Read(ini.get(), nullptr), -22);
    EXPECT_EQ(IniFile_ReadFile(ini.get(), nullptr), -22);
    EXPECT_EQ(IniFile_Read(ini.get(), (directory / "none").c_str()), -22);
    EXPECT_EQ(IniFile_Read(ini.get(), directory.path().c_str()), -5001);

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[1]);
    FILE* unseekable = fdopen(ends[0], "rb");
    EXPECT_EQ(IniFile_ReadStream(ini.get(), unseekable), -1);
    std::fclose(unseekable);
    EXPECT_EQ(describe(ini), "[kept]");
}

TEST(IniReading, ReadsOnlyARegularFileAndFollowsLinksToOne) {
    const test::TempDirectory directory;
    const IniFilePtr ini = parse("[kept]");
    const std::filesystem::path path = directory / "f.ini";
    for (const test::NotAFile kind : test::kNotFiles) {
        SCOPED_TRACE(test::nameOf(kind));
        test::place(kind, path);
        EXPECT_EQ(IniFile_Read(ini.get(), path.c_str()), -5001);
        EXPECT_EQ(describe(ini), "[kept]");
    }
    std::filesystem::remove(path);
    std::filesystem::create_symlink(directory.write("real", "[a]\nk=1"), path);
    EXPECT_EQ(IniFile_Read(ini.get(), path.c_str()), 0);
    EXPECT_EQ(describe(ini), "[a]k=<1>");
}

TEST(IniReading, AReadErrorKeepsTheWholeLinesBeforeIt) {
    struct Source {
        std::string_view text = "[a]\nk Line1=1\ncut=of";
        size_t position = 0;
    } source;
    cookie_io_functions_t functions{};
    functions.read = [](void* cookie, char* buffer, size_t size) -> ssize_t {
        auto& [text, position] = *static_cast<Source*>(cookie);
        const size_t count = text.copy(buffer, size, position);
        position += count;
        return count != 0 ? static_cast<ssize_t>(count) : -1;
    };
    functions.seek = [](void* cookie, off64_t* offset, int) {
        static_cast<Source*>(cookie)->position = static_cast<size_t>(*offset);
        return 0;
    };
    FILE* stream = fopencookie(&source, "r", functions);
    const IniFilePtr ini = parse("[old]");
    EXPECT_EQ(IniFile_ReadStream(ini.get(), stream), -5002);
    std::fclose(stream);
    EXPECT_EQ(describe(ini), "[a]k Line1=<1>");
}

TEST(IniReading, NoticesAChangedFileUnlessItsPathIsTooLong) {
    const test::TempDirectory directory;
    const size_t room = 255 - (directory / "").string().size();  // for a name in a path of 255
    const IniFilePtr ini = create();
    const std::pair<size_t, bool> cases[] = {
        {5, true}, {room, true}, {room + 1, false}, {255, false}};
    for (const auto& [nameLength, noticed] : cases) {
        const auto path = directory.write(std::string(nameLength, 'f'), "[a]");
        SCOPED_TRACE(path.string().size());
        ASSERT_EQ(IniFile_Read(ini.get(), path.c_str()), 0);
        EXPECT_EQ(IniFile_HasFileChanged(ini.get()), 0);
        last_write_time(path, last_write_time(path) - std::chrono::hours(1));
        EXPECT_EQ(IniFile_HasFileChanged(ini.get()), noticed ? 1 : 0);
    }
}

// In quadratic time this takes billions of steps, and under emulation outlasts the time limit.
TEST(IniReading, CopesWithVeryManySectionsKeysAndPieces) {
    constexpr int kCount = 60'000;
    std::string sections;
    std::string keys = "[keys]\n";
    std::string pieces = "[pieces]\n";
    for (int i = 1; i <= kCount; ++i) {
        const std::string number = std::to_string(i);
        sections += "[s" + number + "]\n";
        keys += "k" + number + " Line1=v\n";
        pieces += "k Line" + number + "=v\n";
    }
    const IniFilePtr ini = parse(sections + keys + pieces);
    EXPECT_EQ(IniFile_GetSectionCount(ini.get()), kCount + 2);
    EXPECT_EQ(IniFile_GetItemCount(ini.get(), "keys"), kCount);
    EXPECT_EQ(decoded(ini, "pieces", "k").size(), size_t{kCount});
    for (int i = 1; i <= kCount; ++i) {
        ASSERT_EQ(IniFile_GetSectionLine(ini.get(), ("S" + std::to_string(i)).c_str()), i);
    }
}

TEST(IniReading, ExhaustedMemoryIsReportedAndLeavesAUsableHandle) {
    const std::string filler(300, 'v');
    const test::TempDirectory directory;
    const auto path =
        directory.write("f", "[s]\nb Line1=" + filler + "\nb Line2=w\na=1\na=" + filler);
    const auto work = [&](IniFile* ini) {
        const char* value = nullptr;
        int32_t result = IniFile_Read(ini, path.c_str());
        if (result >= 0) result = IniFile_GetString(ini, "s", "b", &value);
        if (result >= 0) result = IniFile_PutQuotedString(ini, "new", "k", filler.c_str());
        return result >= 0 ? IniFile_Write(ini, path.c_str()) : result;
    };
    for (int n = 1;; ++n) {
        test::newsUntilFailure = n;
        const IniFilePtr ini = create();
        const int32_t result = ini ? work(ini.get()) : kOutOfMemory;
        if (std::exchange(test::newsUntilFailure, 0) > 0) {
            EXPECT_EQ(result, 0);
            break;
        }
        ASSERT_EQ(result, -12) << n;
        if (!ini) continue;
        EXPECT_FALSE(describe(ini).ends_with("[new]"));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.path()), {}), 1);
    }
}

}  // namespace
}  // namespace ox::ini
