#include "ini/IniFile.h"

#include <utility>

#include "ini/IniModel.h"

namespace ox::ini {
namespace {

constexpr unsigned char kLastAsciiCharacter = 127;

IniItem* itemAt(IniFile& ini, const char* section, int32_t index) {
    const IniSection* found = ini.findSection(section);
    return found != nullptr ? found->items.at(index) : nullptr;
}

template <class Entry>
int32_t lineOf(const Entry* entry) {
    return entry != nullptr ? entry->line : kNoLine;
}

template <class Entry>
int32_t giveName(const Entry* entry, const char** name) {
    *name = entry != nullptr ? entry->name.c_str() : nullptr;
    return entry != nullptr;
}

}  // namespace

IniSection* IniFile::findSection(std::string_view name) noexcept {
    const NameOrder order = sections.order();
    const std::string_view wanted = order.lookupName(name);
    if (lastSection != nullptr && order.compare(lastSection->name, wanted) == 0) return lastSection;
    IniSection* found = sections.find(wanted);
    if (found != nullptr) lastSection = found;
    return found;
}

IniItem* IniFile::findItem(const char* section, const char* key) noexcept {
    const IniSection* found = findSection(section);
    if (found == nullptr) return nullptr;
    return found->items.find(sections.order().lookupName(textOf(key)));
}

int32_t IniFile::giveValue(const IniItem* item, const char** value) noexcept {
    *value = nullptr;
    if (item == nullptr) return 0;
    lastItemLine = item->line;
    *value = item->value.c_str();
    return 1;
}

IniSection IniFile::makeSection(std::string_view name) const {
    return {std::string(name), IniList<IniItem>(sections.order())};
}

IniItem& IniFile::storeItem(IniSection& section, std::string_view key,
                            std::string_view value) const {
    IniItem* item = overwriteDuplicates ? section.items.find(key) : nullptr;
    if (item == nullptr) return section.items.add({std::string(key), std::string(value)});
    item->value = value;
    return *item;
}

void IniFile::rememberFile(std::string_view filePath, time_t time) noexcept {
    const bool fits = filePath.size() < sizeof path;
    path[fits ? filePath.copy(path, filePath.size()) : 0] = '\0';
    fileTime = fits ? time : 0;
}

IniFile* IniFile_Create(bool sorted) noexcept {
    try {
        auto* ini = new IniFile;
        if (sorted) IniFile_SortAll(ini);
        return ini;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void IniFile_Dispose(IniFile* ini) noexcept {
    delete ini;
}

int32_t IniFile_SetOverwriteDuplicates(IniFile* ini, bool overwrite) noexcept {
    return std::exchange(ini->overwriteDuplicates, overwrite);
}

int32_t IniFile_SetCaseSensitive(IniFile* ini, bool caseSensitive) noexcept {
    const bool previous = ini->sections.order().caseSensitive;
    ini->sections.setOrder({caseSensitive});
    for (const auto& section : ini->sections) section->items.setOrder({caseSensitive});
    if (caseSensitive != previous) ini->lastSection = nullptr;
    return previous;
}

int32_t IniFile_SetReadFlags(IniFile* ini, uint32_t flags) noexcept {
    ini->readFlags = flags;
    return 1;
}

int32_t IniFile_SetWriteOptions(IniFile* ini, int32_t lineWidth, unsigned char breakCharacter,
                                uint32_t flags) noexcept {
    if (breakCharacter > kLastAsciiCharacter) return kInvalidInt;
    ini->lineWidth = lineWidth;
    ini->breakCharacter = static_cast<char>(breakCharacter);
    ini->writeFlags = flags;
    return 1;
}

int32_t IniFile_GetLastItemLine(const IniFile* ini) noexcept {
    return ini->lastItemLine;
}

int32_t IniFile_GetFirstBadLine(const IniFile* ini) noexcept {
    return ini->firstBadLine;
}

int32_t IniFile_SectionExists(IniFile* ini, const char* section) noexcept {
    return ini->findSection(section) != nullptr;
}

int32_t IniFile_ItemExists(IniFile* ini, const char* section, const char* key) noexcept {
    return ini->findItem(section, key) != nullptr;
}

int32_t IniFile_GetSectionLine(IniFile* ini, const char* section) noexcept {
    return lineOf(ini->findSection(section));
}

int32_t IniFile_GetItemLine(IniFile* ini, const char* section, const char* key) noexcept {
    return lineOf(ini->findItem(section, key));
}

int32_t IniFile_GetSectionCount(const IniFile* ini) noexcept {
    return ini->sections.count();
}

int32_t IniFile_GetItemCount(IniFile* ini, const char* section) noexcept {
    const IniSection* found = ini->findSection(section);
    return found != nullptr ? found->items.count() : 0;
}

int32_t IniFile_GetSectionName(IniFile* ini, int32_t index, const char** name) noexcept {
    IniSection* section = ini->sections.at(index);
    if (section != nullptr) ini->lastSection = section;
    return giveName(section, name);
}

int32_t IniFile_GetKeyName(IniFile* ini, const char* section, int32_t index,
                           const char** key) noexcept {
    return giveName(itemAt(*ini, section, index), key);
}

int32_t IniFile_GetValueByIndex(IniFile* ini, const char* section, int32_t index,
                                const char** value) noexcept {
    return ini->giveValue(itemAt(*ini, section, index), value);
}

void IniFile_SortSections(IniFile* ini) noexcept {
    ini->sorted = true;
    ini->sections.sort();
}

void IniFile_SortItems(IniFile* ini, const char* section) noexcept {
    if (IniSection* found = ini->findSection(section)) found->items.sort();
}

void IniFile_SortAll(IniFile* ini) noexcept {
    IniFile_SortSections(ini);
    for (const auto& section : ini->sections) section->items.sort();
}

int32_t IniFile_RenameSection(IniFile* ini, const char* section, const char* newName) noexcept {
    IniSection* found = ini->findSection(section);
    if (found == nullptr) return 0;
    return reportingOutOfMemory([&] {
        ini->sections.rework([&](auto&) { found->name = trim(textOf(newName)); });
        return 1;
    });
}

int32_t IniFile_RemoveSection(IniFile* ini, const char* section) noexcept {
    IniSection* found = ini->findSection(section);
    if (found == nullptr) return 0;
    ini->lastSection = nullptr;
    ini->sections.remove(found);
    return 1;
}

int32_t IniFile_RemoveItem(IniFile* ini, const char* section, const char* key) noexcept {
    IniItem* item = ini->findItem(section, key);
    if (item == nullptr) return 0;
    ini->lastSection->items.remove(item);
    return 1;
}

}  // namespace ox::ini
