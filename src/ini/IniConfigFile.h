#pragma once

#include <cstdint>

#include "ini/IniFile.h"
#include "zud/String.h"
#include "zud/Vector.h"

namespace ox::ini {

inline constexpr char kNetworkConfigPath[] = "/etc/dudavu/veved.ini";

/// A configuration file, read at construction. One that is missing or unreadable counts as empty.
/// Used by one thread at a time.
///
/// An empty section name stands for "Dudavu Labs" and an empty key for "Default".
class IniConfigFile {
public:
    using ANSIString = zud::ANSIString;

    IniConfigFile(const ANSIString& path, const ANSIString& defaultSection);

    /// Reads the file again, dropping unsaved changes.
    void reload() noexcept;

    /// Whether the file was read, or has been saved since.
    bool loaded() const noexcept { return loaded_; }

    /// For the owner to pass to the queries.
    const ANSIString& defaultSection() const noexcept { return defaultSection_; }

    // False for a value that is missing or of the wrong form. Only getDouble may change `out` then.
    bool getBool(const ANSIString& section, const ANSIString& key, bool& out) const noexcept;
    bool getUInt(const ANSIString& section, const ANSIString& key, uint32_t& out) const noexcept;
    bool getDouble(const ANSIString& section, const ANSIString& key, double& out) const noexcept;
    bool getString(const ANSIString& section, const ANSIString& key, ANSIString& out) const;
    bool getRawString(const ANSIString& section, const ANSIString& key, ANSIString& out) const;

    /// In file order.
    void getKeyNames(const ANSIString& section, zud::Vector<ANSIString>& out) const;

    // Changes stay in memory until they are saved.
    bool setDouble(const ANSIString& section, const ANSIString& key, double value) noexcept;
    bool setUInt(const ANSIString& section, const ANSIString& key, uint32_t value) noexcept;
    bool removeKey(const ANSIString& section, const ANSIString& key) noexcept;

    /// Replaces the file as a whole or not at all.
    bool save() noexcept;

private:
    ANSIString defaultSection_;
    ANSIString path_;
    IniFilePtr handle_;  // null when memory ran out or a file that is there was not read whole
    bool loaded_ = false;
};

}  // namespace ox::ini
