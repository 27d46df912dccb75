/*
 * Stores a value under a section and key, adding the section if it is new. Booleans and numbers
 * are first turned into text, and every setter ends in IniFile_PutRawString, which trims its
 * texts, refuses empty names and calls put. The result is 1 or an error code.
 */
#include <cstdio>
#include <utility>

#include "ini/IniModel.h"

namespace ox::ini {
namespace {

/// Room for any number in the formats below.
constexpr size_t kNumberSize = 32;

/// Takes trimmed texts. A new section joins the file only once it holds its item.
void put(IniFile& ini, std::string_view name, std::string_view key, std::string_view value,
         char quote) {
    if (IniSection* section = ini.findSection(name)) {
        // The item may be an existing one, so its old quote has to be replaced too.
        ini.storeItem(*section, key, value).quote = quote;
        return;
    }
    // Until add() succeeds the section is only a local. If anything below throws, the list is
    // unchanged and lastSection is null.
    ini.lastSection = nullptr;
    IniSection section = ini.makeSection(name);
    // A new item list starts unsorted, and in a sorted handle later items must go in by name.
    if (ini.sorted) section.items.sort();
    ini.storeItem(section, key, value).quote = quote;
    ini.lastSection = &ini.sections.add(std::move(section));
}

}  // namespace

int32_t IniFile_PutRawString(IniFile* ini, const char* section, const char* key, const char* value,
                             char quote) noexcept {
    const std::string_view sectionName = trim(textOf(section));
    const std::string_view keyName = trim(textOf(key));
    if (sectionName.empty() || keyName.empty()) return kEmptyName;
    return reportingOutOfMemory([&] {
        // White space around the value is dropped even when it is to be quoted. A tab that was
        // escaped stays, being a backslash and a letter by now.
        put(*ini, sectionName, keyName, trim(textOf(value)), quote);
        return 1;
    });
}

int32_t IniFile_PutString(IniFile* ini, const char* section, const char* key, const char* value,
                          bool quoted, bool escaped) noexcept {
    const char quote = quoted ? '"' : '\0';
    if (!escaped) return IniFile_PutRawString(ini, section, key, value, quote);
    return reportingOutOfMemory([&] {
        // The temporary string lives until the call returns, so its c_str() stays valid
        // throughout.
        return IniFile_PutRawString(ini, section, key, escape(textOf(value)).c_str(), quote);
    });
}

int32_t IniFile_PutQuotedRawString(IniFile* ini, const char* section, const char* key,
                                   const char* value) noexcept {
    return IniFile_PutString(ini, section, key, value, /*quoted=*/true, /*escaped=*/false);
}

int32_t IniFile_PutQuotedString(IniFile* ini, const char* section, const char* key,
                                const char* value) noexcept {
    return IniFile_PutString(ini, section, key, value, /*quoted=*/true, /*escaped=*/true);
}

int32_t IniFile_PutBoolean(IniFile* ini, const char* section, const char* key,
                           bool value) noexcept {
    return IniFile_PutRawString(ini, section, key, value ? kTrueText : kFalseText, 0);
}

int32_t IniFile_PutDouble(IniFile* ini, const char* section, const char* key,
                          double value) noexcept {
    char text[kNumberSize];
    // This keeps 15 significant digits, so 0.30000000000000004 reads back as 0.3. The largest
    // double becomes 1.79769313486232e+308, which is slightly too large for a double, and
    // IniFile_GetDouble allows for that.
    std::snprintf(text, sizeof text, "%.14e", value);
    return IniFile_PutRawString(ini, section, key, text, 0);
}

int32_t IniFile_PutUInt(IniFile* ini, const char* section, const char* key,
                        uint32_t value) noexcept {
    char text[kNumberSize];
    std::snprintf(text, sizeof text, "%u", value);
    return IniFile_PutRawString(ini, section, key, text, 0);
}

}  // namespace ox::ini
