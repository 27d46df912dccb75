// The section "Service" of a descriptor, which leads to all the others.

#include <algorithm>

#include "runtime/descriptor/DescriptorFile.h"
#include "runtime/descriptor/EnumNames.h"
#include "runtime/descriptor/WebServiceInfo.h"
#include "service_model/Loggers.h"
#include "service_model/StatusCodes.h"
#include "service_model/Unzipper.h"

namespace ws::runtime {

enum class WebServiceInfo::Platform : int32_t {
    Windows,
    Windows64,
    PharLap,
    VxWorks,
    Linux,
    Linux64,
    MacOSX,
};

namespace {

constexpr char kWhere[] = "WebServiceInfo::parseServiceSection";
constexpr char kDefaultEngineVersion[] = "9.0";

void failMissing(const char* kind, StatusChain& status) {
    TRACE_ERROR(runtimeTraceLogger, kWhere,
                "Error [1] parsing WebService.ini. Missing required value in %s section?", kind);
    status.setCode(codes::kBadDescriptor);
}

std::set<String> readSet(const Section& section, const char* key) {
    std::set<String> entries;
    for (const ANSIString& entry : splitList(section.get<ANSIString>(key))) entries.emplace(entry);
    return entries;
}

Bitness toBitness(uint32_t bits) {
    if (bits == 32) return Bitness::Bits32;
    return bits == 64 ? Bitness::Bits64 : Bitness::Other;
}

std::unique_ptr<char[]> copyOf(const ANSIString& text) {
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::copy(text.begin(), text.end(), copy.get());
    return copy;
}

}  // namespace

void WebServiceInfo::parseServiceSection(DescriptorFile& file, NameList& permissions,
                                         IPermissionManager* manager, StatusChain& status) {
    const FunctionTraceGuard trace(tags::kWebServiceInfoCalls, kWhere);
    if (status.isError()) return;

    const ANSIString sectionName("Service");
    const Section service(file, sectionName);
    String name;
    String type;
    if (!service.found("ServiceName", name) || !service.found("ServiceType", type)) {
        return failMissing("service", status);
    }
    serviceName_ = name;
    aliases_ = readSet(service, "ServiceAliases");

    serviceType_ = getServiceTypeFromString(type);
    if (serviceType_ == ServiceType::INVALID) {
        TRACE_ERROR(runtimeTraceLogger, kWhere, "Invalid ServiceType value [%s] in INI file",
                    ANSIString(type).c_str());
        return status.setCode(codes::kInvalidServiceType);
    }

    if (serviceType_ == ServiceType::Y_REST) parseEngineKeys(service, status);
    if (status.isError()) return;
    service.read("PublishStatistics", publishStatistics_);

    if (serviceType_ == ServiceType::C_REST) {
        if (!service.found("ServiceDllPath", serviceDllPath_)) {
            return failMissing("C service", status);
        }
        shared::Unzipper::fixDelimiters(serviceDllPath_);
    }

    specificServers_ = readSet(service, "EnabledOnSpecificServers");
    service.read("DefaultDocument", defaultDocument_);
    service.read("DefaultVAV", defaultVavName_);
    parseListedSections(service, permissions, manager, status);
}

void WebServiceInfo::parseEngineKeys(const Section& service, StatusChain& status) {
    constexpr auto kPlatformNames =
        namesFrom(Platform::Windows, L"Windows 95/NT", L"Windows x64", L"PharLap", L"VxWorks",
                  L"Linux", L"Linux x64", L"MacOSX");

    ANSIString version;
    String platform;
    if (!service.found("RizadVersion", version) || !service.found("TargetPlatform", platform)) {
        return failMissing("Y service", status);
    }
    if (version.empty()) version = kDefaultEngineVersion;
    kzVersion_ = copyOf(version);
    targetPlatform_ = kPlatformNames.find(platform).value_or(Platform::Windows);
    bitness_ = toBitness(service.get<uint32_t>("Bitness"));
    service.read("Debug", debug_);

    if (targetPlatform_ != Platform::Linux) {
        TRACE_ERROR(
            runtimeTraceLogger, kWhere,
            "Service/Target Platform type mismatch, target=LINUX, service configured for [%s]",
            ANSIString(kPlatformNames.nameOf(targetPlatform_)).c_str());
        status.setCode(codes::kPlatformMismatch);
    } else if (bitness_ != Bitness::Bits32) {
        TRACE_ERROR(
            runtimeTraceLogger, kWhere,
            "Service/Target Platform bitness mismatch, target=32, service configured for 64 bit");
        status.setCode(codes::kPlatformMismatch);
    }
}

void WebServiceInfo::parseListedSections(const Section& service, NameList& permissions,
                                         IPermissionManager* manager, StatusChain& status) {
    DescriptorFile& file = service.file();

    // The VAV sections come first, since a web method's template must name one of them.
    if (uint32_t count = 0; service.found("NumVAVDefinitions", count)) {
        parseVAVList(file, count, status);
    } else {
        for (const ANSIString& name : splitList(service.get<ANSIString>("VavList"))) {
            parseVavSection(file, name, serviceName_, status);
        }
    }

    if (const auto count = service.get<uint32_t>("NumRoutingTemplates"); count != 0) {
        NameList templatePermissions;
        parseRoutingTemplatesList(file, count, templatePermissions, manager, status);
        if (manager != nullptr) {
            manager->PreparePermissions(permissions, templatePermissions,
                                        service.get<ANSIString>("Permissions_InstallAsAdminsOnly"),
                                        service.get<ANSIString>("InitPermissions"), status);
        }
    }

    if (const auto count = service.get<uint32_t>("NumServiceAttributes"); count != 0) {
        parseAttributeList(file, count, status);
    }
}

}  // namespace ws::runtime
