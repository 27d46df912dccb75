/*
 * Compares the conversions between narrow and wide text with two references. iconv decides which
 * charsets keep ASCII unchanged, and the String and ANSIString constructors give the expected
 * text, including replacements for what cannot be converted. The results depend on the current
 * locale, so the tests set a ScopedLocale before converting and compare while it is in force.
 */
#include <iconv.h>
#include <langinfo.h>

#include <array>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "service_model/LocaleText.h"
#include "support/Text.h"

namespace ws::shared {
namespace {

/// Whether iconv takes the 128 ASCII codes of `charset` to the same code points, and back.
bool iconvKeepsAscii(const char* charset) {
    std::array<char, 128> bytes{};
    std::array<wchar_t, 128> wide{};
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i);

    const auto run = [](const char* to, const char* from, const void* in, size_t inBytes, void* out,
                        size_t outBytes) {
        iconv_t descriptor = iconv_open(to, from);
        if (descriptor == reinterpret_cast<iconv_t>(-1)) return false;
        char* input = static_cast<char*>(const_cast<void*>(in));
        char* output = static_cast<char*>(out);
        // A return of 0 means no irreversible conversions, and both counts must reach zero so that
        // 128 codes fill exactly 128 places. As UTF-16 the 128 bytes make only 64 characters, so
        // output space is left over and the result is false.
        const bool done = iconv(descriptor, &input, &inBytes, &output, &outBytes) == 0 &&
                          inBytes == 0 && outBytes == 0;
        iconv_close(descriptor);
        return done;
    };
    if (!run("wchar_t", charset, bytes.data(), bytes.size(), wide.data(), sizeof wide))
        return false;
    for (size_t i = 0; i < wide.size(); ++i) {
        if (wide[i] != static_cast<wchar_t>(i)) return false;
    }
    std::array<char, 128> back{};
    // Decoding alone does not prove the reverse, so the wide codes must also encode to the same
    // bytes.
    return run(charset, "wchar_t", wide.data(), sizeof wide, back.data(), back.size()) &&
           back == bytes;
}

TEST(LocaleText, CopiesASCIIOnlyForCharsetsThatHoldItAsItIs) {
    const struct {
        const char* charset;
        bool copied;
    } cases[] = {
        {"UTF-8", true},       {"ANSI_X3.4-1968", true},
        {"ISO-8859-1", true},  {"ISO-8859-9", true},
        {"ISO-8859-15", true}, {"ISO-8859-16", true},
        {"VISCII", false},     {"TCVN5712-1", false},
        {"SHIFT_JIS", false},  {"UTF-16", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(holdsAsciiAsItIs(c.charset), c.copied) << c.charset;
        // A set that is copied must be one that iconv keeps as it is; those refused here do not.
        if (*c.charset != '\0') {
            EXPECT_EQ(iconvKeepsAscii(c.charset), c.copied) << c.charset;
        }
    }
}

TEST(LocaleText, GivesWhatTheLocaleConversionGives) {
    // The explicit length keeps the null and the two codes after it; a plain literal would end at
    // "a". The last text is not valid UTF-8.
    const std::string texts[] = {"", "/Sensors/scale/2.5/4", std::string("a\0\x01\x7f", 4),
                                 "caf\xc3\xa9", "\xff"};
    for (const char* locale : {"C", test::kUtf8Locale}) {
        const test::ScopedLocale scoped(locale);
        for (const std::string& text : texts) {
            const ANSIString narrowText(text.data(), static_cast<uint32_t>(text.size()));
            const String wide(narrowText);
            EXPECT_EQ(widen(text).view(), wide.view()) << locale << ' ' << text;
            EXPECT_EQ(narrow(wide).view(), ANSIString(wide).view()) << locale << ' ' << text;
        }
    }
}

TEST(LocaleText, SaysWhetherEveryUnitConverted) {
    // The rows that must fail in UTF-8 hold a stray byte, an overlong form of the slash and a
    // sequence cut short. The first row has a real question mark, which must still count as exact.
    const struct {
        const char* locale;
        std::string narrow;
        std::wstring wide;  // empty: the narrow text does not convert
    } cases[] = {
        {"C", "/a?b", L"/a?b"},
        {"C", "caf\xc3\xa9", L""},
        {test::kUtf8Locale, "caf\xc3\xa9", L"caf\u00e9"},
        {test::kUtf8Locale, "a\xff-", L""},
        {test::kUtf8Locale, "\xc0\xaf", L""},
        {test::kUtf8Locale, "\xc3", L""},
    };
    for (const auto& [locale, narrowText, wide] : cases) {
        SCOPED_TRACE(testing::PrintToString(std::pair(locale, narrowText)));
        const test::ScopedLocale scoped(locale);
        // Starts as the opposite of success, so a conversion that forgets to write the flag fails
        // the rows that convert.
        bool exact = false;
        const String widened = widen(narrowText, exact);
        EXPECT_EQ(exact, !wide.empty());
        // Holds for inexact text too: the flag reports a loss but does not change what is
        // produced.
        EXPECT_EQ(widened.view(), String(ANSIString(narrowText.c_str())).view());
        if (exact) {
            EXPECT_EQ(widened.view(), wide);
            EXPECT_EQ(narrow(widened, exact).view(), narrowText);
            EXPECT_TRUE(exact);
        }
    }
    const test::ScopedLocale scoped("C");
    // Starts true this time, so the check below proves that a failed conversion writes false.
    bool exact = true;
    EXPECT_EQ(narrow(L"caf\u00e9", exact).view(), "caf?");
    EXPECT_FALSE(exact);
}

}  // namespace
}  // namespace ws::shared
