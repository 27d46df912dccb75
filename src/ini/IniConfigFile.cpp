#include "ini/IniConfigFile.h"

namespace ox::ini {
namespace {

using zud::ANSIString;

const char* sectionName(const ANSIString& section) {
    return section.empty() ? "Dudavu Labs" : section.c_str();
}

const char* keyName(const ANSIString& key) {
    return key.empty() ? "Default" : key.c_str();
}

/// Whether the library's `operation` on one item succeeded.
template <class Operation, class... Arguments>
bool onItem(Operation operation, const IniFilePtr& handle, const ANSIString& section,
            const ANSIString& key, Arguments... arguments) {
    return handle && operation(handle.get(), sectionName(section), keyName(key), arguments...) == 1;
}

bool getText(decltype(&IniFile_GetString) get, const IniFilePtr& handle, const ANSIString& section,
             const ANSIString& key, ANSIString& out) {
    const char* text = nullptr;
    if (!onItem(get, handle, section, key, &text)) return false;
    out = text;
    return true;
}

}  // namespace

IniConfigFile::IniConfigFile(const ANSIString& path, const ANSIString& defaultSection)
    : defaultSection_(defaultSection), path_(path) {
    reload();
}

void IniConfigFile::reload() noexcept {
    handle_.reset(IniFile_Create(/*sorted=*/false));
    const int32_t result = handle_ ? IniFile_Read(handle_.get(), path_.c_str()) : kOutOfMemory;
    loaded_ = result == 0;

    // A file that is there but was not read whole must never be saved over; only a missing one
    // may be made from what is set.
    if (result != 0 && result != kNoSuchFile) handle_.reset();
}

bool IniConfigFile::getBool(const ANSIString& section, const ANSIString& key,
                            bool& out) const noexcept {
    return onItem(IniFile_GetBoolean, handle_, section, key, &out);
}

bool IniConfigFile::getUInt(const ANSIString& section, const ANSIString& key,
                            uint32_t& out) const noexcept {
    return onItem(IniFile_GetUInt, handle_, section, key, &out);
}

bool IniConfigFile::getDouble(const ANSIString& section, const ANSIString& key,
                              double& out) const noexcept {
    return onItem(IniFile_GetDouble, handle_, section, key, &out);
}

bool IniConfigFile::getString(const ANSIString& section, const ANSIString& key,
                              ANSIString& out) const {
    return getText(IniFile_GetString, handle_, section, key, out);
}

bool IniConfigFile::getRawString(const ANSIString& section, const ANSIString& key,
                                 ANSIString& out) const {
    return getText(IniFile_GetRawString, handle_, section, key, out);
}

void IniConfigFile::getKeyNames(const ANSIString& section, zud::Vector<ANSIString>& out) const {
    out.clear();
    if (!handle_) return;
    const char* name = sectionName(section);
    out.reserve(IniFile_GetItemCount(handle_.get(), name));
    const char* key = nullptr;
    for (int32_t index = 1; IniFile_GetKeyName(handle_.get(), name, index, &key) == 1; ++index) {
        out.push_back(key);
    }
}

bool IniConfigFile::setDouble(const ANSIString& section, const ANSIString& key,
                              double value) noexcept {
    return onItem(IniFile_PutDouble, handle_, section, key, value);
}

bool IniConfigFile::setUInt(const ANSIString& section, const ANSIString& key,
                            uint32_t value) noexcept {
    return onItem(IniFile_PutUInt, handle_, section, key, value);
}

bool IniConfigFile::removeKey(const ANSIString& section, const ANSIString& key) noexcept {
    return onItem(IniFile_RemoveItem, handle_, section, key);
}

bool IniConfigFile::save() noexcept {
    if (!handle_ || IniFile_Write(handle_.get(), path_.c_str()) != 0) return false;
    loaded_ = true;
    return true;
}

}  // namespace ox::ini
