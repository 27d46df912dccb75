#include <locale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/Text.h"
#include "zud/Exception.h"
#include "zud/IConv.h"
#include "zud/String.h"
#include "zud/Utf8.h"

namespace ox::zud {
namespace {

using namespace exception;
using namespace std::string_view_literals;

/// What holds for every flavour. Texts are given in ASCII.
template <class S>
class AnyString : public testing::Test {
protected:
    static S make(std::string_view text) {
        const std::basic_string<typename S::value_type> units(text.begin(), text.end());
        return S(typename S::View(units));
    }
    static std::string text(const S& string) {
        EXPECT_EQ(*string.end(), 0);
        return {string.begin(), string.end()};
    }
};

using Flavours = testing::Types<String, ANSIString, UTF8String, ASCIIString>;
TYPED_TEST_SUITE(AnyString, Flavours);

TYPED_TEST(AnyString, CapacityFollowsTheGrowthRules) {
    TypeParam s;
    EXPECT_EQ(s.capacity(), 0U);
    EXPECT_EQ(this->text(s), "");
    s += 'a';
    EXPECT_EQ(s.capacity(), 2U);
    s += this->make("bcd");
    EXPECT_EQ(s.capacity(), 8U);

    TypeParam copy(s);
    copy.reserve(3);
    EXPECT_EQ(copy.capacity(), 4U);
    copy.reserve(10);
    EXPECT_EQ(copy.capacity(), 10U);
    EXPECT_EQ(this->text(copy), "abcd");
    EXPECT_EQ((s + copy).capacity(), 8U);

    s = this->make("1234");
    EXPECT_EQ(s.capacity(), 8U);
    s = this->make("123");
    EXPECT_EQ(s.capacity(), 3U);
    EXPECT_EQ(this->text(s), "123");

    copy.erase(2, 100, 0);
    EXPECT_EQ(copy.capacity(), 10U);
    copy.erase(2, 0);
    EXPECT_EQ(copy.capacity(), 2U);
    EXPECT_EQ(this->text(copy), "ab");
}

TYPED_TEST(AnyString, NullTextIsEmptyAndTheStringItselfIsASafeSource) {
    const typename TypeParam::value_type* null = nullptr;
    TypeParam s(null);
    EXPECT_TRUE(s == null);
    s = this->make("abc");
    s.append(null).append(null, 5).append(s).assign(s.c_str(), 2);
    EXPECT_EQ(this->text(s), "abcabc");
    EXPECT_EQ(this->text(s.append(s, 0, 4).append(this->make("xyz"), 1, 9)), "abcabcabcayz");
    EXPECT_EQ(this->text(s.assign(null)), "");

    // A source elsewhere in the string's own buffer reads as if it had been copied first, also
    // when growing or shrinking moves the buffer.
    const struct {
        bool append;
        uint32_t pos, count;
        const char* expected;
    } ownSources[] = {
        {true, 1, 5, "abcdefbcdef"}, {true, 4, 2, "abcdefef"}, {true, 6, 0, "abcdef"},
        {false, 3, 2, "de"},         {false, 1, 4, "bcde"},    {false, 6, 0, ""},
    };
    for (const auto& c : ownSources) {
        TypeParam t = this->make("abcdef");
        const auto* source = t.c_str() + c.pos;
        if (c.append) {
            t.append(source, c.count);
        } else {
            t.assign(source, c.count);
        }
        EXPECT_EQ(this->text(t), c.expected) << c.append << ", " << c.pos;
    }
}

TYPED_TEST(AnyString, EditsAgreeWithTheStandardStringAtEveryPosition) {
    const std::string start = "abcde";
    const uint32_t counts[] = {0, 1, 2, 5, 9, TypeParam::npos};
    for (uint32_t pos = 0; pos <= start.size(); ++pos) {
        for (const uint32_t count : counts) {
            SCOPED_TRACE(testing::Message() << pos << ", " << count);
            EXPECT_EQ(this->text(this->make(start).substr(pos, count)), start.substr(pos, count));
            EXPECT_EQ(this->text(this->make(start).erase(pos, count)),
                      std::string(start).erase(pos, count));
            for (const uint32_t from : {0, 2, 5}) {
                for (const uint32_t put : counts) {
                    const auto expected = std::string(start).replace(pos, count, start, from, put);
                    TypeParam s = this->make(start);
                    EXPECT_EQ(this->text(TypeParam(s).replace(pos, count, s, from, put)), expected);
                    EXPECT_EQ(this->text(s.replace(pos, count, s, from, put)), expected);
                }
            }
        }
    }

    TypeParam s = this->make("a");
    s.resize(4, 'x');
    const auto next = s.erase(s.begin(), s.begin() + 1);
    EXPECT_EQ(next, s.begin());
    s.resize(2, 'y');
    EXPECT_EQ(this->text(s), "xx");

    typename TypeParam::value_type out[] = {'-', '-', '-'};
    EXPECT_EQ(this->make(start).copy(out, 3, 3), 2U);
    EXPECT_EQ(std::string(out, out + 3), "de-");
}

TYPED_TEST(AnyString, BadOffsetsAndSizesThrowAndChangeNothing) {
    TypeParam s = this->make("abc");
    EXPECT_THROW(s.erase(4, 1), OutOfRange2);
    EXPECT_THROW(s.substr(4, 1), OutOfRange2);
    EXPECT_THROW(s.substring(4, 1), OutOfRange2);
    EXPECT_THROW(s.copy(s.begin(), 0, 4), OutOfRange2);
    EXPECT_THROW(s.replace(4, 0, s), OutOfRange2);
    EXPECT_THROW(s.replace(0, 0, s, 4, 0), OutOfRange2);
    EXPECT_THROW(String().append(ANSIString("abc"), 4), OutOfRange2);
    EXPECT_THROW(s.substr(2, 0xFFFFFFFE), OutOfRange);
    EXPECT_EQ(this->text(s.substring(2, 0xFFFFFFFE)), "c");
    EXPECT_THROW(s.append(0xFFFFFFFD, 'x'), OutOfRange);
    EXPECT_THROW(s.append(0xFFFFFFFC, 'x'), OutOfRange);
    EXPECT_THROW(s.reserve(0xFFFFFFFF), OutOfRange);
    EXPECT_EQ(this->text(s), "abc");
    EXPECT_THROW(String(0x3FFFFFFF, L'x'), OutOfRange);
}

// A copy that a caller sends past the end of its own block must be caught where the sanitizer
// watches, in the wide flavour as in the narrow ones.
TYPED_TEST(AnyString, ACopyPastACallersBlockIsSeenByTheAddressSanitizer) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "needs the address sanitizer";
#endif
    using Char = typename TypeParam::value_type;
    const struct {
        const char* operation;
        void (*run)(TypeParam& s, std::vector<Char>& block);
    } cases[] = {
        {"copy", [](TypeParam& s, std::vector<Char>& block) { s.copy(block.data(), 3); }},
        {"append", [](TypeParam& s, std::vector<Char>& block) { s.append(block.data(), 3); }},
        {"assign", [](TypeParam& s, std::vector<Char>& block) { s.assign(block.data(), 3); }},
    };
    for (const auto& c : cases) {
        TypeParam s = this->make("abcdef");
        std::vector<Char> block(2, 'x');
        EXPECT_DEATH(c.run(s, block), "heap-buffer-overflow") << c.operation;
    }
}

TYPED_TEST(AnyString, SearchesAreExact) {
    constexpr uint32_t kNone = TypeParam::npos;
    const TypeParam s = this->make("abab.C ");
    const TypeParam ab = this->make("ab");
    const TypeParam empty;
    const std::pair<uint32_t, uint32_t> cases[] = {
        {s.find('b', 2), 3},
        {s.find('c'), kNone},
        {s.find(' ', 7), kNone},
        {s.find(ab, 1), 2},
        {s.find(empty, 6), 6},
        {s.find(empty, 7), kNone},
        {empty.find(empty), kNone},
        {s.rfind('a'), 2},
        {empty.rfind('a'), kNone},
        {s.rfind(ab), 2},
        {s.rfind(ab, 1), 0},
        {ab.rfind(s), kNone},
        {s.find_first_not_of(ab), 4},
        {s.find_first_not_of('a', 2), 3},
        {ab.find_first_not_of(ab), kNone},
        {s.find_last_of(ab), 3},
        {s.find_last_of('b', 2), 1},
        {s.find_last_not_of(' '), 5},
        {s.find_last_not_of(ab, 3), kNone},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].first, cases[i].second) << i;
    EXPECT_FALSE(s.containsNul());
    EXPECT_TRUE(this->make("a\0b"sv).containsNul());
}

TYPED_TEST(AnyString, ComparisonsIgnoreCase) {
    const struct {
        const char* a;
        const char* b;
        int order;
    } cases[] = {{"Service", "SERVICE", 0},
                 {"abc", "ABD", -1},
                 {"ab", "ABC", -1},
                 {"", "", 0},
                 {"_", "a", 1},
                 {"b", "AZ", 1}};
    for (const auto& [first, second, order] : cases) {
        SCOPED_TRACE(testing::Message() << first << " with " << second);
        const TypeParam a = this->make(first);
        const TypeParam b = this->make(second);
        const std::vector<bool> expected = {order == 0, order != 0, (order < 0), (order > 0)};
        const auto relations = [](const auto& x, const auto& y) {
            return std::vector<bool>{x == y, x != y, (x < y), (x > y)};
        };
        EXPECT_EQ(relations(a, b), expected);
        EXPECT_EQ(relations(a, b.c_str()), expected);
        EXPECT_EQ(relations(a.c_str(), b), expected);
    }

    const TypeParam abc = this->make("abc");
    EXPECT_GT(abc.compareExact(this->make("ABC")), 0);
    EXPECT_EQ(abc.compareExact(abc.c_str()), 0);
    EXPECT_EQ(this->make("xABCx").compare(1, 3, abc.c_str()), 0);
    EXPECT_EQ(this->make("xABx").compare(1, 2, abc.c_str(), 2), 0);

    // A string may hold a 0; a text ends at one.
    EXPECT_TRUE(this->make("abc\0d"sv) == abc.c_str());
    EXPECT_FALSE(this->make("abc\0d"sv) == abc);
}

TEST(Conversion, FollowsTheLocaleOfTheMoment) {
    const String wide = L"aé€";
    EXPECT_EQ(ANSIString(wide).view(), "a??");
    EXPECT_EQ(UTF8String(wide).view(), "aé€");

    const test::ScopedLocale locale(test::kUtf8Locale);
    const ANSIString narrow(wide);
    EXPECT_EQ(narrow.view(), "aé€");
    EXPECT_EQ(narrow.capacity(), 12U);
    EXPECT_EQ(String(narrow).view(), wide.view());
    EXPECT_EQ(String(narrow).capacity(), 6U);
    EXPECT_EQ(ASCIIString(wide).view(), "a??");
    EXPECT_EQ(String(ASCIIString("é")).view(), L"??");
    EXPECT_EQ(wide, L"AÉ€");

    EXPECT_EQ(String(wide, narrow).append("é").view(), L"aé€aé€é");
    EXPECT_EQ(ANSIString("x").append(wide, 0, 2).view(), "xaé");
    EXPECT_EQ(String(L"old").assign("é", 2).view(), L"é");
}

TEST(Conversion, ReplacesEachBadUnitAndKeepsZeros) {
    const test::ScopedLocale locale(test::kUtf8Locale);
    EXPECT_EQ(String("a\xFFz").view(), L"a?z");
    EXPECT_EQ(String("a\xE2\x82").view(), L"a??");
    EXPECT_EQ(String("a\0b"sv).view(), L"a\0b"sv);
    EXPECT_EQ(ANSIString(L"a\xD800z").view(), "a?z");
}

TEST(Conversion, StopsAtTheEndOfTheRoomAndRejectsAnUnknownCharset) {
    const std::string_view text = "abc";
    wchar_t out[] = L"---";
    EXPECT_EQ(multiByteToWide(text.begin(), text.end(), kAsciiCharset, out, 2U), 2U);
    EXPECT_STREQ(out, L"ab-");
    EXPECT_THROW(multiByteToWide(text.begin(), text.end(), "no-such", out, 3U), InvalidLocale);
    char bytes[4];
    EXPECT_THROW(wideToMultiByte(out, out + 1, "no-such", bytes, 4U), InvalidLocale);
}

TEST(Utf8, EveryLengthReadsBackAtItsBounds) {
    const std::pair<uint32_t, std::string_view> cases[] = {
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xD800, "\xED\xA0\x80"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x200000, "\xF8\x88\x80\x80\x80"},
        {0x3FFFFFF, "\xFB\xBF\xBF\xBF\xBF"},
        {0x4000000, "\xFC\x84\x80\x80\x80\x80"},
        {0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF"},
    };
    for (const auto& [value, bytes] : cases) {
        const String wide(1, static_cast<wchar_t>(value));
        EXPECT_EQ(UTF8String(wide).view(), bytes) << value;
        EXPECT_EQ(String(UTF8String(bytes)).view(), wide.view()) << value;
    }
    EXPECT_EQ(UTF8String(String(1, static_cast<wchar_t>(0x80000000))).view(), "?");
}

TEST(Utf8, BadSequencesThrowWithoutAReadPastTheRange) {
    for (const std::string_view bytes :
         {"\x80", "\xC1\x81", "\xC3z", "\xE0\x9F\xBF", "\xF0\x8F\xBF\xBF", "\xF8\x87\xBF\xBF\xBF",
          "\xFC\x83\xBF\xBF\xBF\xBF", "\xFE", "\xFF", "a\xC3", "\xF0\x9F\x98"}) {
        const std::vector<char> exact(bytes.begin(), bytes.end());
        EXPECT_THROW(utf8CountChars(exact.data(), exact.data() + exact.size()), InvalidSequence);

        String s = L"kept";
        EXPECT_THROW(s.append(UTF8String(bytes)), InvalidSequence);
        EXPECT_STREQ(s.c_str(), L"kept");
    }
}

TEST(Utf8, ComparesAlikeInEveryLocale) {
    const std::locale before = std::locale::global(std::locale(test::kUtf8Locale));
    EXPECT_TRUE(UTF8String("aé") == "Aé");
    EXPECT_TRUE(UTF8String("é") > "É");
    std::locale::global(before);
}

TEST(Utf8, ChecksItsOutput) {
    const std::wstring_view wide = L"a€";
    const std::string_view narrow = "a€";
    char bytes[3];
    wchar_t characters[1];
    EXPECT_THROW(WideToUtf8(wide.begin(), wide.end(), bytes, bytes + 3), BufferOverflow);
    EXPECT_THROW(WideToUtf8(wide.begin(), wide.end(), bytes + 1, bytes), InvalidArgument);
    EXPECT_THROW(Utf8ToWide(narrow.begin(), narrow.end(), characters, characters + 1),
                 BufferOverflow);
    EXPECT_THROW(Utf8ToWide(narrow.begin(), narrow.end(), nullptr, nullptr), InvalidArgument);
    EXPECT_EQ(wideToUtf8Size(wide.begin(), wide.end(), 3), 1U);
    EXPECT_EQ(wideToUtf8Size(wide.begin(), wide.end(), 4), 4U);
}

/// Counts down with each malloc and realloc, and fails the one that brings it to 0.
int allocationsUntilFailure = 0;

bool allocationFails() {
    return allocationsUntilFailure > 0 && --allocationsUntilFailure == 0;
}

TEST(ExhaustedMemory, AnEditIsMadeWholeOrNotAtAll) {
    const struct {
        void (*edit)(String&);
        std::wstring_view result;
    } cases[] = {
        {[](String& s) { s.append(s); }, L"abcdefabcdef"},
        {[](String& s) { s.append("x"); }, L"abcdefx"},
        {[](String& s) { s = L"x"; }, L"x"},
        {[](String& s) { s.assign("x", 1); }, L"x"},
        {[](String& s) { s.erase(1, 5); }, L"a"},
        {[](String& s) { s.replace(0, 5, L"x"); }, L"xf"},
        {[](String& s) { s.replace(1, 4, s); }, L"aabcdeff"},
    };
    for (const auto& [edit, result] : cases) {
        for (int nth = 1, unused = 0; unused == 0; ++nth) {
            String s = L"abcdef";
            std::wstring_view expected = result;
            allocationsUntilFailure = nth;
            try {
                edit(s);
            } catch (const std::bad_alloc&) {
                expected = L"abcdef";
            }
            unused = std::exchange(allocationsUntilFailure, 0);
            EXPECT_EQ(s.c_str(), expected) << nth;
        }
    }
}

TEST(ExhaustedMemory, GrowthSettlesForWhatItNeeds) {
    String s = L"abc";
    allocationsUntilFailure = 1;
    s += L'd';
    EXPECT_EQ(s.capacity(), 4U);
}

TEST(ExhaustedMemory, AMessageThatCannotBeBuiltBecomesBadAlloc) {
    for (int nth = 1;; ++nth) {
        allocationsUntilFailure = nth;
        try {
            throwHere(OutOfRange2("x"));
        } catch (const std::bad_alloc&) {
        } catch (const OutOfRange2&) {
            EXPECT_NE(std::exchange(allocationsUntilFailure, 0), 0);
            break;
        }
    }
}

}  // namespace

// These stand between the library and the C allocator (the linker's --wrap).
extern "C" {
void* __real_malloc(size_t size);
void* __real_realloc(void* block, size_t size);

void* __wrap_malloc(size_t size) {
    return allocationFails() ? nullptr : __real_malloc(size);
}
void* __wrap_realloc(void* block, size_t size) {
    return allocationFails() ? nullptr : __real_realloc(block, size);
}
}

}  // namespace ox::zud
