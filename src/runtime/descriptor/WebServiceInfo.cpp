#include "runtime/descriptor/WebServiceInfo.h"

#include "ini/IniFile.h"
#include "runtime/CatchAll.h"
#include "runtime/descriptor/DescriptorFile.h"
#include "service_model/Loggers.h"
#include "service_model/StatusCodes.h"
#include "service_model/VAVInfo.h"

namespace ws::runtime {
namespace {

using namespace ox::ini;

/// Null, with the error logged and set, when the file cannot be read.
IniFilePtr readIniFile(const char* path, const char* where, StatusChain& status) {
    IniFilePtr ini(IniFile_Create(/*sorted=*/true));
    if (ini == nullptr) {
        TRACE_ERROR(runtimeTraceLogger, where, "Unable to load ini parser");
        status.setCode(codes::kBadDescriptor);
        return nullptr;
    }
    if (const int32_t result = IniFile_Read(ini.get(), path); result != 0) {
        TRACE_ERROR(runtimeTraceLogger, where, "Error [%d] parsing WebService.ini", result);
        status.setCode(codes::kBadDescriptor);
        return nullptr;
    }
    IniFile_SetOverwriteDuplicates(ini.get(), false);
    return ini;
}

}  // namespace

IWebServiceInfo::~IWebServiceInfo() = default;

WebServiceInfo::WebServiceInfo(const char* servicePath, const char* iniFilePath,
                               unsigned long handle, const String& owningProcessID,
                               const WebServicesConfigurationType& configType, bool isSystemService,
                               IPermissionManager* permissionManager, StatusChain& status,
                               bool /*flag*/)
    : servicePath_(servicePath),
      serviceHandle_(static_cast<uint32_t>(handle)),
      owningProcessID_(owningProcessID),
      router_(status),
      isSystemService_(isSystemService) {
    const FunctionTraceGuard trace(tags::kWebServiceInfoCalls, "WebServiceInfo::WebServiceInfo");
    if (status.isError()) return;
    AddWebServiceConfig(configType);

    NameList permissions;
    if (const IniFilePtr ini = readIniFile(iniFilePath, trace.where(), status)) {
        // The permission manager is the web server's, which may cancel this thread in there.
        catchAllButCancellation(
            [&] {
                DescriptorFile file(*ini);
                parseServiceSection(file, permissions, permissionManager, status);
            },
            [&] {
                TRACE_ERROR(runtimeTraceLogger, trace.where(),
                            "Exception thrown while parsing WebService.ini");
                status.setCode(codes::kUnexpectedException);
            });
    }

    if (status.isNotError() && !permissions.empty() && permissionManager != nullptr) {
        permissionManager->ApplyPermissions(iniFilePath, permissions, status);
    }
    if (status.isNotError() && configType != WebServicesConfigurationType::Debuggable) {
        debug_ = false;
    }
}

WebServiceInfo::~WebServiceInfo() {
    const FunctionTraceGuard trace(tags::kWebServiceInfoCalls, "WebServiceInfo::~WebServiceInfo");
}

void WebServiceInfo::removeVAV(const shared::VAVInfo* vav) {
    const ox::zud::osdep::ScopedLock lock(mutex_);
    for (VAVMap* map : {&webMethodVAVs_, &auxiliaryVAVs_}) {
        std::erase_if(*map, [vav](const auto& entry) { return entry.second.get() == vav; });
    }
}

}  // namespace ws::runtime
