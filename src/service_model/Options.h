#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "service_model/Foundation.h"

namespace ox::ini {
struct IniFile;
}

namespace ws::shared {

enum class OptionKind : int32_t { Integer = 1, Boolean = 2 };

/// One setting of webservices.ini.
struct OptionRecord {
    OptionRecord(const char* name, OptionKind valueKind, const char* fallback)
        : kind(valueKind), key(name), defaultText(fallback) {}

    String valueText;  ///< what the value was taken from
    int32_t integerValue = 0;
    bool flagValue = true;
    OptionKind kind;
    const char* key;
    const char* defaultText;
};

inline constexpr size_t kOptionCount = 12;

/// The record with the milliseconds that shut-down waits, in all, for running ZELs.
inline constexpr size_t kShutdownTimeoutOption = 5;

/// The settings, each at a fixed position. They are written only while the service model starts, so
/// readers take no lock.
extern std::array<OptionRecord, kOptionCount> optionTable;

/// Stands for an optionTable that has been loaded.
class Options {
public:
    /// Loads /etc/dudavu/webservices/webservices.ini.
    explicit Options(StatusChain& status);
    virtual ~Options() = default;

    /// Reads /etc/dudavu/webservices/webservices.ini as ReadOptionsFile does.
    static void Load(StatusChain& status);

private:
    friend void ReadOptionsFile(const String& path, StatusChain& status);

    static void LoadOption(ox::ini::IniFile* ini, const char* section, OptionRecord& record,
                           StatusChain& status);
    static void LoadDefaults(StatusChain& status);
    static void SetOptionValue(OptionRecord& record, const String& text);
};

/// Overwrites every record of optionTable from the file at `path`. A missing file, section or key
/// gives the default, and so, with an error line, does an integer beyond 32 bits. None of these is
/// an error in `status`.
void ReadOptionsFile(const String& path, StatusChain& status);

}  // namespace ws::shared
