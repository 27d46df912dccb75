// The sections of a descriptor that describe one VAV each.

#include <utility>

#include "runtime/descriptor/DescriptorFile.h"
#include "runtime/descriptor/EnumNames.h"
#include "runtime/descriptor/TerminalSections.h"
#include "runtime/descriptor/WebServiceInfo.h"
#include "service_model/Loggers.h"
#include "service_model/StatusCodes.h"
#include "service_model/TryCreate.h"
#include "service_model/Unzipper.h"
#include "service_model/VAVInfo.h"
#include "zud/osdep/Path.h"

namespace ws::runtime {
namespace {

using shared::TerminalOutputType;
using shared::VAVInfo;
using shared::VAVMode;

constexpr char kWhere[] = "WebServiceInfo::parseVavSection";
constexpr const auto& kTag = tags::kWebServiceInfoCalls;
constexpr auto kModeNames = namesFrom(VAVMode::WS, L"WS", L"AUX", L"Internal", L"Content");
constexpr auto kOutputTypeNames =
    namesFrom(TerminalOutputType::PlainText, L"PlainText", L"XML", L"HTML", L"JSON");

struct OutputSettings {
    bool terminalMode = true;
    TerminalOutputType type = TerminalOutputType::None;
    bool buffered = true;
    bool headers = true;
};

OutputSettings readOutputSettings(const Section& section) {
    OutputSettings output;
    if (section.get<ANSIString>("OutputMode") == "Stream") {
        output.terminalMode = false;
        output.buffered = section.get<ANSIString>("BufferMode") != "Unbuffered";
        output.headers = output.buffered && section.get<ANSIString>("HeaderMode") != "Headerless";
    } else {
        output.type =
            kOutputTypeNames.find(section.get<String>("TerminalOutputType")).value_or(output.type);
    }
    return output;
}

String readFullPath(const Section& section, const String& servicePath) {
    auto path = section.get<String>("Path");
    shared::Unzipper::fixDelimiters(path);
    return path.empty() ? path : ox::zud::osdep::joinPath(servicePath, path);
}

/// The description without its terminals; null exactly when `status` holds an error. The VAV of a
/// C service has no file and no mode.
std::unique_ptr<VAVInfo> readDescription(const Section& section, bool runsInEngine,
                                         const String& servicePath, const String& serviceName,
                                         StatusChain& status) {
    String name;
    String mode;
    if (!section.found("Name", name) || (runsInEngine && !section.found("Mode", mode))) {
        section.failMissing("VAV", kWhere, status);
        return nullptr;
    }

    const OutputSettings output = readOutputSettings(section);
    TRACE_MESSAGE(kTag, kWhere, "After output terminal mode processing, status=%d\n",
                  status.code());

    bool keepInMemory = false;
    if (section.read("KeepInMemory", keepInMemory) == Section::Result::Missing && runsInEngine) {
        section.failMissing("Y VAV", kWhere, status);
        return nullptr;
    }

    auto vav = tryCreate<VAVInfo>(
        name, runsInEngine ? readFullPath(section, servicePath) : String(),
        kModeNames.find(mode).value_or(VAVMode::WS), serviceName, /*extraText=*/String(),
        section.get<int32_t>("Checksum"), section.get<bool>("AutoLoad"), keepInMemory,
        output.terminalMode, output.type, output.buffered, output.headers);
    if (vav == nullptr) status.setCode(codes::kOutOfMemory);
    TRACE_MESSAGE(kTag, kWhere, "After VAVInfo::ctor, status=%d\n", status.code());
    return vav;
}

void addTerminals(const Section& section, VAVInfo& vav, StatusChain& status) {
    TRACE_MESSAGE(kTag, kWhere, "Before terminal tokenizer loop, status=%d\n", status.code());
    for (const ANSIString& entry : splitList(section.get<ANSIString>("TerminalList"))) {
        const ANSIString name = section.childName(entry);
        TRACE_MESSAGE(kTag, kWhere, "About to parseTerminalSection[%s], status=%d\n", name.c_str(),
                      status.code());
        auto terminal = parseTerminalSection(section.file(), name, status);
        TRACE_MESSAGE(kTag, kWhere, "After parseTerminalSection[%s], status=%d\n", name.c_str(),
                      status.code());
        if (terminal == nullptr) return;
        vav.addTerminalToEndOfList(std::move(terminal));
    }
}

}  // namespace

void WebServiceInfo::parseVAVList(DescriptorFile& file, uint32_t count, StatusChain& status) {
    const FunctionTraceGuard trace(kTag, "WebServiceInfo::parseVAVList");
    if (status.isError()) return;

    const auto read = [&](const ANSIString& name, StatusChain& sectionStatus) {
        parseVavSection(file, name, serviceName_, sectionStatus);
    };
    file.readNumberedSections("VAVDefinition_", count, read);
}

void WebServiceInfo::parseVavSection(DescriptorFile& file, const ANSIString& name,
                                     const String& serviceName, StatusChain& status) {
    const FunctionTraceGuard trace(kTag, kWhere);
    if (status.isError()) {
        TRACE_MESSAGE(kTag, kWhere, "Entered function with bad status, returning at top\n");
        return;
    }

    const Section section(file, name);
    auto vav = readDescription(section, serviceType_ != ServiceType::C_REST, servicePath_,
                               serviceName, status);
    if (vav == nullptr) return;
    addTerminals(section, *vav, status);
    if (status.isError()) return;

    VAVMap& map = vav->mode() == VAVMode::AUX ? auxiliaryVAVs_ : webMethodVAVs_;
    const String& vavName = vav->GetName();
    map.try_emplace(vavName, std::move(vav));
}

}  // namespace ws::runtime
