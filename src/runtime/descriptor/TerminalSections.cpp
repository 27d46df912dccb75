#include "runtime/descriptor/TerminalSections.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "runtime/descriptor/EnumNames.h"
#include "service_model/KZArrayParameter.h"
#include "service_model/KZClassParameter.h"
#include "service_model/KZClusterParameter.h"
#include "service_model/KZScalarParameter.h"
#include "service_model/KZStringParameter.h"
#include "service_model/KZTimestampParameter.h"
#include "service_model/KZWaveformParameter.h"
#include "service_model/Loggers.h"
#include "service_model/StatusCodes.h"
#include "service_model/TryCreate.h"

namespace ws::runtime {
namespace {

using namespace shared;
using Parameter = std::unique_ptr<IKZParameter>;

constexpr char kWhere[] = "WebServiceInfo::parseParameterStructure";
constexpr auto kDirectionNames = namesFrom(TerminalDirection::Input, L"input", L"output");

// Parameters are read, cloned, rendered and deleted recursively, with one level for each cluster
// and each dimension. These limits keep that within a small thread's stack.
constexpr uint32_t kMostDimensions = 64;
constexpr uint32_t kMostLevels = 256;

/// Where a parameter stands.
struct Place {
    TerminalDirection direction;
    uint32_t level = 0;

    bool isNested() const { return level > 0; }
    Place deeper(uint32_t levels) const { return {direction, level + levels}; }
};

template <class T, class... Arguments>
std::unique_ptr<T> create(StatusChain& status, const Arguments&... arguments) {
    auto object = tryCreate<T>(arguments...);
    if (object == nullptr) status.setCode(codes::kOutOfMemory);
    return object;
}

std::nullptr_t failMissing(const Section& section, const char* kind, StatusChain& status) {
    section.failMissing(kind, kWhere, status);
    return nullptr;
}

/// `format` takes the name of the section.
std::nullptr_t fail(const Section& section, const char* format, StatusChain& status) {
    TRACE_ERROR(runtimeTraceLogger, kWhere, format, section.name().c_str());
    status.setCode(codes::kBadDescriptor);
    return nullptr;
}

Parameter parseParameterStructure(DescriptorFile& file, const ANSIString& name, Place place,
                                  StatusChain& status);

Parameter parseCluster(const Section& section, Place place, StatusChain& status) {
    ANSIString entries;
    if (!section.found("ElementList", entries)) {
        return failMissing(section, "cluster parameter", status);
    }
    auto cluster = create<KZClusterParameter>(status);
    for (const ANSIString& entry : splitList(entries, EmptyEntries::Keep)) {
        Parameter element = parseParameterStructure(section.file(), section.childName(entry),
                                                    place.deeper(1), status);
        if (element == nullptr) return nullptr;
        cluster->addElementToEndOfList(std::move(element));
    }
    return cluster;
}

Parameter parseArray(const Section& section, Place place, StatusChain& status) {
    uint32_t dimensions = 0;
    if (!section.found("NumDims", dimensions)) {
        return failMissing(section, "array parameter", status);
    }
    if (dimensions > kMostDimensions) {
        section.failInvalid("NumDims", "array parameter", kWhere, status);
        return nullptr;
    }
    auto array = create<KZArrayParameter>(status, dimensions);
    Parameter prototype = parseParameterStructure(
        section.file(), section.childName(section.get<ANSIString>("ElementList")),
        place.deeper(std::max(dimensions, 1U)), status);
    if (prototype == nullptr) return nullptr;
    array->GetBaseArray()->addElementToEndOfList(std::move(prototype));
    return array;
}

Parameter parseAnalogWaveform(const Section& section, StatusChain& status) {
    String elementType;
    if (!section.found("YArrayTypeString", elementType)) {
        return failMissing(section, "analog waveform parameter", status);
    }
    return create<KZAnalogWaveformParameter>(status, IKZParameter::FromStringToType(elementType));
}

Parameter parseClass(const Section& section, Place place, StatusChain& status) {
    if (place.isNested()) {
        return fail(
            section,
            "Inner class terminals are not allowed. Error parsing class parameter section [%s]",
            status);
    }
    String vav;
    if (place.direction == TerminalDirection::Input && !section.found("InstantiationVAV", vav)) {
        return failMissing(section, "class parameter", status);
    }
    return create<KZClassParameter>(status, vav);
}

Parameter parseOfType(ParameterType type, const Section& section, Place place,
                      StatusChain& status) {
    if (isTextType(type)) return create<KZStringParameter>(status, type);
    if (isScalarType(type)) return create<KZScalarParameter>(status, type);
    switch (type) {
        case ParameterType::Timestamp: return create<KZTimestampParameter>(status);
        case ParameterType::Cluster: return parseCluster(section, place, status);
        case ParameterType::Array: return parseArray(section, place, status);
        case ParameterType::AnalogWaveform: return parseAnalogWaveform(section, status);
        case ParameterType::DigitalWaveform: return create<KZDigitalWaveformParameter>(status);
        case ParameterType::Class: return parseClass(section, place, status);
        default: return fail(section, "Invalid parameter [%s] type", status);
    }
}

/// Null exactly when `status` holds an error.
Parameter parseParameterStructure(DescriptorFile& file, const ANSIString& name, Place place,
                                  StatusChain& status) {
    const FunctionTraceGuard trace(tags::kWebServiceInfoCalls, kWhere);
    if (status.isError()) return nullptr;

    const Section section(file, name);
    String type;
    if (!section.found("KZTypeString", type)) return failMissing(section, "parameter", status);
    if (place.level > kMostLevels) {
        return fail(section, "Parameters are nested too deeply in section [%s]", status);
    }
    if (!file.admitParameter(name)) {
        return fail(section, "Too many repeated parameters at section [%s]", status);
    }

    Parameter parameter = parseOfType(IKZParameter::FromStringToType(type), section, place, status);
    if (parameter != nullptr) parameter->SetName(section.get<String>("Name"));
    return parameter;
}

}  // namespace

std::unique_ptr<TerminalParam> parseTerminalSection(DescriptorFile& file, const ANSIString& name,
                                                    StatusChain& status) {
    const FunctionTraceGuard trace(tags::kWebServiceInfoCalls,
                                   "WebServiceInfo::parseTerminalSection");
    if (status.isError()) return nullptr;

    const Section section(file, name);
    String terminalName;
    uint32_t paneNumber = 0;
    const auto direction = kDirectionNames.find(section.get<String>("IoStatus"));
    if (!section.found("Name", terminalName) || !section.found("ConnPaneNum", paneNumber) ||
        !direction) {
        section.failMissing("terminal", trace.where(), status);
        return nullptr;
    }
    if (paneNumber > UINT8_MAX) {
        section.failInvalid("ConnPaneNum", "terminal", trace.where(), status);
        return nullptr;
    }

    auto terminal =
        create<TerminalParam>(status, terminalName, static_cast<uint8_t>(paneNumber), *direction);
    Parameter parameter = parseParameterStructure(file, name, {*direction}, status);
    if (parameter == nullptr) return nullptr;
    terminal->SetParameter(parameter.release());
    return terminal;
}

}  // namespace ws::runtime
