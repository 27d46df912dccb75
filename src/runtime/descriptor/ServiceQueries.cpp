// What a descriptor says about its service as a whole.

#include <string>

#include "runtime/descriptor/EnumNames.h"
#include "runtime/descriptor/WebServiceInfo.h"
#include "service_model/LocaleText.h"
#include "service_model/Loggers.h"
#include "service_model/StatusCodes.h"
#include "service_model/VAVInfo.h"

namespace ws::runtime {
namespace {

using ox::zud::osdep::ScopedLock;

constexpr const auto& kTag = tags::kWebServiceInfoCalls;
constexpr auto kTypeDescriptorNames =
    namesFrom(ServiceType::Y_REST, L"Y_REST", L"C_REST", L"SOAPRPC", L"SOAPDOCLIT");
constexpr auto kTypeDisplayNames =
    namesFrom(ServiceType::Y_REST, L"Y_REST", L"C_REST", L"SOAP_RPC", L"SOAP_DOC_LIT");
constexpr auto kStateNames =
    namesFrom(ServiceState::STARTING, L"STARTING", L"STARTED", L"INSTALLED", L"UNINSTALLING",
              L"UNINSTALLED", L"STOPPING", L"STOPPED", L"ABORTING", L"CRASHED", L"INVALID");

}  // namespace

// Properties

String& WebServiceInfo::getServiceName() {
    return serviceName_;
}

ServiceType WebServiceInfo::getServiceType() {
    return serviceType_;
}

const char* WebServiceInfo::getKzVersionString() {
    return kzVersion_.get();
}

unsigned long WebServiceInfo::getServiceHandle() {
    return serviceHandle_;
}

String& WebServiceInfo::getServicePath() {
    return servicePath_;
}

String& WebServiceInfo::getServiceDllPath() {
    return serviceDllPath_;
}

bool WebServiceInfo::getPublishStatistics() {
    return publishStatistics_;
}

String& WebServiceInfo::getDefaultStaticDocumentName() {
    return defaultDocument_;
}

const String& WebServiceInfo::getDefaultVavName() const {
    return defaultVavName_;
}

String& WebServiceInfo::getServiceOwningProcessID() {
    return owningProcessID_;
}

bool WebServiceInfo::isStandaloneService() {
    return owningProcessID_.empty();
}

bool WebServiceInfo::isSystemService() const {
    return isSystemService_;
}

bool WebServiceInfo::getDebugOn() const {
    return debug_;
}

const std::set<String>& WebServiceInfo::getServiceAliases() const {
    return aliases_;
}

const Bitness& WebServiceInfo::GetServiceBitness() const {
    return bitness_;
}

bool WebServiceInfo::isProtectedService() const {
    return isProtected_;
}

void WebServiceInfo::setProtectedService(bool isProtected) {
    isProtected_ = isProtected;
}

const wchar_t* WebServiceInfo::getServiceTypeString() {
    return getServiceTypeString(serviceType_);
}

const wchar_t* WebServiceInfo::getServiceTypeString(ServiceType type) {
    return kTypeDisplayNames.nameOf(type, L"UKNOWN_SERVICE_TYPE");
}

ServiceType WebServiceInfo::getServiceTypeFromString(const String& text) {
    return kTypeDescriptorNames.find(text).value_or(ServiceType::INVALID);
}

// The configuration mask

WebServicesConfigurationType WebServiceInfo::getWebServiceConfigurationType() {
    return WebServicesConfigurationType{configurationMask_.load()};
}

void WebServiceInfo::AddWebServiceConfig(const WebServicesConfigurationType& config) {
    configurationMask_ |= bitsOf(config);
}

void WebServiceInfo::RemoveWebServiceConfig(const WebServicesConfigurationType& config) {
    configurationMask_ &= ~bitsOf(config);
}

bool WebServiceInfo::matchWebServiceConfigurationType(const WebServicesConfigurationType& config) {
    return sharesBit(getWebServiceConfigurationType(), config);
}

// The state

ServiceState WebServiceInfo::getServiceState() {
    const ScopedLock lock(stateMutex_);
    return state_;
}

void WebServiceInfo::setServiceState(ServiceState state) {
    const ScopedLock lock(stateMutex_);
    state_ = state;
}

void WebServiceInfo::lockServiceState() {
    stateMutex_.lock();
}

void WebServiceInfo::unlockServiceState() {
    stateMutex_.unlock();
}

void WebServiceInfo::GetStatusString(String& out, StatusChain& status) {
    const FunctionTraceGuard trace(kTag, "WebServiceInfo::GetStatusString");
    if (status.isError()) return;

    const ServiceState state = state_;
    if (const wchar_t* name = kStateNames.nameOf(state)) {
        out = name;
    } else {
        out = shared::widen("UNKNOWN-" + std::to_string(static_cast<int32_t>(state)));
    }
}

// Look-ups

void WebServiceInfo::getServiceAttribute(const ANSIString& name, ANSIString& value,
                                         StatusChain& status) {
    const FunctionTraceGuard trace(kTag, "WebServiceInfo::getServiceAttribute");
    if (status.isError()) return;

    const ScopedLock lock(mutex_);
    const auto entry = attributes_.find(name);
    if (entry == attributes_.end()) return status.setCode(codes::kUnknownAttribute);
    value = entry->second;
}

shared::VAVInfo* WebServiceInfo::FindVAV(const String& name, StatusChain& status) const {
    const FunctionTraceGuard trace(kTag, "WebServiceInfo::FindVAV");
    if (status.isError()) return nullptr;

    const ScopedLock lock(mutex_);
    const auto entry = webMethodVAVs_.find(name);
    if (entry == webMethodVAVs_.end()) {
        status.setCode(codes::kInvalidArgument);
        return nullptr;
    }
    shared::VAVInfo* copy = nullptr;
    shared::VAVInfo::clone(*entry->second, &copy);
    if (copy == nullptr) status.setCode(codes::kOutOfMemory);
    return copy;
}

bool WebServiceInfo::MatchServiceAlias(const String& alias, StatusChain& status) {
    const FunctionTraceGuard trace(kTag, "WebServiceInfo::MatchServiceAlias");
    if (status.isError()) return false;

    const ScopedLock lock(mutex_);
    return aliases_.contains(alias);
}

bool WebServiceInfo::MatchSpecificServer(const char* serverName, StatusChain& /*status*/) {
    const FunctionTraceGuard trace(kTag, "WebServiceInfo::MatchSpecificServer");
    if (specificServers_.empty()) return true;

    const String name = shared::widen(serverName != nullptr ? serverName : "");
    const ScopedLock lock(mutex_);
    return specificServers_.contains(name);
}

void WebServiceInfo::GetRoutingTemplateData(String& out, StatusChain& status) {
    const FunctionTraceGuard trace(kTag, "WebServiceInfo::GetRoutingTemplateData");
    router_.GetRoutingTemplateData(out, status);
}

}  // namespace ws::runtime
