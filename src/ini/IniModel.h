#pragma once

#include <cstdint>
#include <ctime>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "ini/IniFile.h"
#include "ini/IniList.h"

// What lies behind the handle. For the library's own files only.

namespace ox::ini {

struct IniItem {
    std::string name;   // the key
    std::string value;  // without its quotes, escapes not decoded
    int32_t line = kNoLine;
    char quote = 0;
};

struct IniSection {
    std::string name;
    IniList<IniItem> items;
    int32_t line = kNoLine;  // of its header
};

using IniDynBuf = std::vector<char>;

struct IniFile {
    static constexpr size_t kMinScratchSize = 256;

    /// Null when there is none. The section becomes lastSection.
    IniSection* findSection(std::string_view name) noexcept;
    IniSection* findSection(const char* name) noexcept { return findSection(textOf(name)); }
    IniItem* findItem(const char* section, const char* key) noexcept;

    /// The result of a raw getter that found `item`, which may be null.
    int32_t giveValue(const IniItem* item, const char** value) noexcept;

    /// An empty section that is not in the list yet.
    IniSection makeSection(std::string_view name) const;

    /// Replaces the value of `key` where duplicates are overwritten, and otherwise adds an item.
    IniItem& storeItem(IniSection& section, std::string_view key, std::string_view value) const;

    /// Notes the file that the content now agrees with, or none when its path is too long.
    void rememberFile(std::string_view filePath, time_t time) noexcept;

    IniList<IniSection> sections;
    IniSection* lastSection = nullptr;
    bool sorted = false;
    bool overwriteDuplicates = true;
    int32_t lastItemLine = kNoLine;
    IniDynBuf scratch = IniDynBuf(kMinScratchSize);  // the value last decoded
    int32_t lineWidth = kDefaultLineWidth;
    char breakCharacter = 0;
    uint32_t writeFlags = kDefaultWriteFlags;
    uint32_t readFlags = kDefaultReadFlags;
    int32_t firstBadLine = kNoLine;
    char path[256] = {};
    time_t fileTime = 0;
};

/// The result of `operation`, or kOutOfMemory.
template <class Operation>
int32_t reportingOutOfMemory(Operation operation) noexcept {
    try {
        return operation();
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
}

}  // namespace ox::ini
