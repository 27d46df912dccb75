#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "ini/IniFile.h"

namespace ox::ini {

inline IniFilePtr create(bool sorted = false) {
    return IniFilePtr(IniFile_Create(sorted));
}

inline int32_t readText(const IniFilePtr& ini, std::string text) {
    FILE* stream = fmemopen(text.data(), text.size(), "rb");
    const int32_t result = IniFile_ReadFile(ini.get(), stream);
    std::fclose(stream);
    return result;
}

inline IniFilePtr parse(const std::string& text, uint32_t readFlags = kDefaultReadFlags) {
    IniFilePtr ini = create();
    IniFile_SetReadFlags(ini.get(), readFlags);
    EXPECT_EQ(readText(ini, text), 0);
    return ini;
}

/// The whole model, as "[section]key=<value>key=<value>[section]...".
inline std::string describe(const IniFilePtr& ini) {
    std::string text;
    const char* section = nullptr;
    for (int32_t s = 1; IniFile_GetSectionName(ini.get(), s, &section) == 1; ++s) {
        text.append("[").append(section).append("]");
        const char* key = nullptr;
        for (int32_t i = 1; IniFile_GetKeyName(ini.get(), section, i, &key) == 1; ++i) {
            const char* value = nullptr;
            IniFile_GetValueByIndex(ini.get(), section, i, &value);
            text.append(key).append("=<").append(value).append(">");
        }
    }
    return text;
}

inline std::string decoded(const IniFilePtr& ini, const char* section, const char* key) {
    const char* value = nullptr;
    return IniFile_GetString(ini.get(), section, key, &value) == 1 ? value : "(missing)";
}

}  // namespace ox::ini
