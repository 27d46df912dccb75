/*
 * Fills optionTable from the settings file, falling back to built-in defaults. Load passes the
 * fixed path to ReadOptionsFile, which either applies all defaults or loads record by record; both
 * routes end in SetOptionValue, the one place that writes values. An error already in `status`
 * stops the work before a record is touched.
 */
#include "service_model/Options.h"

#include "ini/IniFile.h"
#include "service_model/Loggers.h"
#include "zud/Exception.h"
#include "zud/osdep/NumberConversion.h"
#include "zud/osdep/Path.h"

namespace ws::shared {
namespace {

constexpr wchar_t kDirectory[] = L"/etc/dudavu/webservices";
constexpr wchar_t kFileName[] = L"webservices.ini";
constexpr char kSection[] = "WebServices";
constexpr char kDeprecated[] = "[DEPRECATED]";

}  // namespace

// Readers find a setting by its index, so the order is fixed and a retired setting keeps its place
// under the deprecated key. ShutdownTimeout, for instance, must stay at index 5 to match
// kShutdownTimeoutOption.
std::array<OptionRecord, kOptionCount> optionTable = {{
    {kDeprecated, OptionKind::Integer, "300"},
    {kDeprecated, OptionKind::Integer, "128"},
    {kDeprecated, OptionKind::Integer, "500"},
    {"DefaultSystemAdminThreadTimer", OptionKind::Integer, "250"},
    {"EnableSysAdminHousekeeping", OptionKind::Boolean, "false"},
    {"ShutdownTimeout", OptionKind::Integer, "15000"},
    {kDeprecated, OptionKind::Boolean, "false"},
    {"ValidTimestampWindow", OptionKind::Integer, "15"},
    {kDeprecated, OptionKind::Boolean, "true"},
    {"WebServiceLoadDelay", OptionKind::Integer, "4000"},
    {"EnableIdleCrashDetection", OptionKind::Boolean, "true"},
    {"EnableCrashRecovery", OptionKind::Boolean, "true"},
}};

Options::Options(StatusChain& status) {
    Load(status);
}

void Options::Load(StatusChain& status) {
    ReadOptionsFile(ox::zud::osdep::joinPath(String(kDirectory), String(kFileName)), status);
}

void ReadOptionsFile(const String& path, StatusChain& status) {
    using namespace ox::ini;
    if (status.isError()) return;

    const IniFilePtr ini(IniFile_Create(/*sorted=*/false));
    // The order matters: the section is looked up only in a file that was created and read without
    // failure.
    const bool hasSection = ini != nullptr &&
                            IniFile_Read(ini.get(), ANSIString(path).c_str()) == 0 &&
                            IniFile_SectionExists(ini.get(), kSection) == 1;
    if (!hasSection) return Options::LoadDefaults(status);
    for (OptionRecord& record : optionTable) {
        Options::LoadOption(ini.get(), kSection, record, status);
    }
}

void Options::LoadOption(ox::ini::IniFile* ini, const char* section, OptionRecord& record,
                         StatusChain& status) {
    if (status.isError()) return;

    // A getter that fails has no text, and that must not turn into a value of 0.
    const char* text = nullptr;
    if (ox::ini::IniFile_GetString(ini, section, record.key, &text) <= 0) text = record.defaultText;
    try {
        SetOptionValue(record, String(text));
    } catch (const ox::zud::exception::UnableToConvert&) {
        TRACE_ERROR(sharedTraceLogger, "Options::LoadOption",
                    "Setting [%s] is out of range; using the default [%s]", record.key,
                    record.defaultText);
        // The failed call had already stored the bad text in valueText. With "99999999999" for
        // ShutdownTimeout, this second call puts back both the text "15000" and the number 15000.
        SetOptionValue(record, String(record.defaultText));
    }
}

// Overwrites every record, so values from an earlier load do not survive a later one that finds no
// file.
void Options::LoadDefaults(StatusChain& status) {
    if (status.isError()) return;
    for (OptionRecord& record : optionTable) SetOptionValue(record, String(record.defaultText));
}

// Writes the text and the one field that matches the kind; the other field keeps its earlier
// value.
void Options::SetOptionValue(OptionRecord& record, const String& text) {
    record.valueText = text;
    if (record.kind == OptionKind::Integer) {
        record.integerValue = ox::zud::osdep::StringToIntegerLenient<int32_t>(text, 10);
    } else if (record.kind == OptionKind::Boolean) {
        // Only the exact text "true" gives true. "True" or "1" gives false, even where the default
        // is "true".
        record.flagValue = text == L"true";
    }
}

}  // namespace ws::shared
