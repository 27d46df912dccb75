// The input is an INI file, and also a value to store in one. What is written reads back the same.

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "fuzz/Target.h"
#include "ini/IniModel.h"
#include "zud/FilePtr.h"

namespace ox::ini {
namespace {

constexpr uint32_t kAllReadFlags =
    kAcceptEmptyValues | kStripDoubleQuotes | kStripSingleQuotes | kRelaxedSyntax;

struct Settings {
    bool sorted = false;
    bool overwriteDuplicates = true;
    bool caseSensitive = false;
    uint32_t readFlags = kDefaultReadFlags;
    int32_t lineWidth = kDefaultLineWidth;
    unsigned char breakCharacter = 0;
    uint32_t writeFlags = kDefaultWriteFlags;
};

// Every input runs through each entry. An option that is not named keeps its default from
// Settings, so the first entry is the defaults throughout.
constexpr Settings kSettings[] = {
    {},
    {.sorted = true, .lineWidth = 24, .breakCharacter = ' ', .writeFlags = kWriteByteOrderMark},
    {.overwriteDuplicates = false, .readFlags = kAllReadFlags, .lineWidth = 32, .writeFlags = 0},
    {.caseSensitive = true,
     .readFlags = kAllReadFlags,
     .lineWidth = kNoLineLimit,
     .writeFlags = kBlankLineMode},
};

IniFilePtr create(const Settings& settings) {
    IniFilePtr ini(IniFile_Create(settings.sorted));
    IniFile_SetOverwriteDuplicates(ini.get(), settings.overwriteDuplicates);
    IniFile_SetCaseSensitive(ini.get(), settings.caseSensitive);
    IniFile_SetReadFlags(ini.get(), settings.readFlags);
    IniFile_SetWriteOptions(ini.get(), settings.lineWidth, settings.breakCharacter,
                            settings.writeFlags);
    return ini;
}

/// Null for a text in an encoding that is not supported.
IniFilePtr read(const Settings& settings, std::string text) {
    // The options are set before any text is read, since the read flags decide how the text is
    // understood.
    IniFilePtr ini = create(settings);
    // The stream works directly on the buffer of `text`, which is why the text is taken by value:
    // it is writable and outlives the stream.
    const zud::FilePtr stream(fmemopen(text.data(), text.size(), "rb"));
    const int32_t result = IniFile_ReadFile(ini.get(), stream.get());
    // A malformed text still has to load. Any result but these two ends the run.
    FUZZ_REQUIRE(result == 0 || result == kUnsupportedEncoding);
    return result == 0 ? std::move(ini) : nullptr;
}

/// Nothing for a model that no text can stand for.
std::optional<std::string> write(const IniFile& ini) {
    char* bytes = nullptr;
    size_t size = 0;
    const int32_t result =
        IniFile_WriteToStream(&ini, zud::FilePtr(open_memstream(&bytes, &size)).get());
    // The buffer of open_memstream belongs to the caller. It is freed on leaving, after the
    // returned string has copied it.
    const zud::ScopeExit release([&] { std::free(bytes); });
    FUZZ_REQUIRE(result == 0 || result == kCannotSplit);
    return result == 0 ? std::optional(std::string(bytes, size)) : std::nullopt;
}

bool sameItem(const std::unique_ptr<IniItem>& a, const std::unique_ptr<IniItem>& b) {
    return a->name == b->name && a->value == b->value;
}

bool sameSection(const std::unique_ptr<IniSection>& a, const std::unique_ptr<IniSection>& b) {
    // The order counts, and the form of std::equal with both ends also demands equal numbers of
    // items.
    return a->name == b->name &&
           std::equal(a->items.begin(), a->items.end(), b->items.begin(), b->items.end(), sameItem);
}

void checkGetters(IniFile* ini, const char* section, const char* key) {
    const char* raw = nullptr;
    const char* decoded = nullptr;
    // The key was just listed by the file itself, so both getters must find it.
    FUZZ_REQUIRE(IniFile_GetRawString(ini, section, key, &raw) == 1);
    FUZZ_REQUIRE(IniFile_GetString(ini, section, key, &decoded) == 1);
    // Copied, so that the later calls on the same entry cannot change what is compared.
    const std::string whole = decoded;
    FUZZ_REQUIRE(whole.size() <= textOf(raw).size());

    // Left uninitialised, so the getter must write the terminator itself. Of "abcdefghij" the
    // seven characters "abcdefg" have to arrive, and the eighth byte ends them.
    std::array<char, 8> start;
    IniFile_GetStringIntoBuffer(ini, section, key, start.data(), start.size());
    FUZZ_REQUIRE(start.data() == whole.substr(0, start.size() - 1));

    bool flag = false;
    int32_t integer = 0;
    uint32_t natural = 0;
    double real = 0;
    IniFile_GetBoolean(ini, section, key, &flag);
    const bool isReal = IniFile_GetDouble(ini, section, key, &real) == 1;
    // A value may be readable as an integer alone, but if both readings succeed they must agree. A
    // double holds every 32-bit integer exactly, so the comparison needs no tolerance.
    if (IniFile_GetInt(ini, section, key, &integer) == 1) FUZZ_REQUIRE(!isReal || real == integer);
    if (IniFile_GetUInt(ini, section, key, &natural) == 1) FUZZ_REQUIRE(!isReal || real == natural);
}

void checkFile(const Settings& settings, const std::string& input) {
    const IniFilePtr ini = read(settings, input);
    if (ini == nullptr) return;

    const char* section = nullptr;
    // Sections and keys are counted from 1, and the first index without a name ends each loop. The
    // getters then look entries up by name, not by index.
    for (int32_t s = 1; IniFile_GetSectionName(ini.get(), s, &section) == 1; ++s) {
        const char* key = nullptr;
        for (int32_t i = 1; IniFile_GetKeyName(ini.get(), section, i, &key) == 1; ++i) {
            checkGetters(ini.get(), section, key);
        }
    }

    const auto text = write(*ini);
    if (!text) return;
    // Read with the same settings, because the read flags must suit the way the text was written.
    const IniFilePtr again = read(settings, *text);
    FUZZ_REQUIRE(again != nullptr);
    FUZZ_REQUIRE(std::equal(ini->sections.begin(), ini->sections.end(), again->sections.begin(),
                            again->sections.end(), sameSection));
}

/// Any text can be stored with escapes. Only blanks at its ends would be lost.
void checkValue(const Settings& settings, const char* input) {
    // The brackets put a nonblank character at both ends: " a " is stored as "< a >", and its
    // blanks must survive.
    const std::string value = std::string("<") + input + ">";
    const IniFilePtr ini = create(settings);
    FUZZ_REQUIRE(IniFile_PutQuotedString(ini.get(), "s", "k", value.c_str()) == 1);

    // If nothing could be written, value() throws, which counts as a finding: one short section
    // with one key must always have a text.
    const IniFilePtr again = read(settings, write(*ini).value());
    const char* readBack = nullptr;
    FUZZ_REQUIRE(IniFile_GetString(again.get(), "s", "k", &readBack) == 1 && readBack == value);
}

}  // namespace
}  // namespace ox::ini

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(fuzz::asText(data, size));
    for (const auto& settings : ox::ini::kSettings) {
        ox::ini::checkFile(settings, input);
        // checkFile gets all bytes, while the value ends at the first zero byte.
        ox::ini::checkValue(settings, input.c_str());
    }
    return 0;
}
