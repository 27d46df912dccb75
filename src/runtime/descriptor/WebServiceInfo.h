#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "runtime/descriptor/IPermissionManager.h"
#include "runtime/descriptor/IWebServiceInfo.h"
#include "runtime/descriptor/ServiceTypes.h"
#include "runtime/descriptor/URLRouter.h"
#include "service_model/Foundation.h"
#include "zud/Noncopyable.h"
#include "zud/osdep/Mutex.h"

namespace ws::shared {
class VAVInfo;
}  // namespace ws::shared

namespace ws::runtime {

class DescriptorFile;
class Section;

/// The descriptor of one service: all that its WebService.ini says, and its present state.
///
/// The web server makes it, owns it, and keeps it for as long as the service is loaded. After
/// construction only the state, the configuration mask and the protected flag change, and any
/// thread may call anything. Names and paths are matched in any letter case; a null `url` or
/// `serverName` counts as empty.
class WSRUNTIME_API WebServiceInfo : public IWebServiceInfo, private ox::zud::Noncopyable {
public:
    /// Reads the file at `iniFilePath`. With an error in `status`, the object is fit only to be
    /// deleted. A fault in a numbered section is logged, and drops that section alone.
    ///
    /// Without a `permissionManager` the routes have no permissions and no groups. `flag` has no
    /// effect.
    WebServiceInfo(const char* servicePath, const char* iniFilePath, unsigned long handle,
                   const String& owningProcessID, const WebServicesConfigurationType& configType,
                   bool isSystemService, IPermissionManager* permissionManager, StatusChain& status,
                   bool flag);
    ~WebServiceInfo() override;

    // Properties

    String& getServiceName() override;
    ServiceType getServiceType() override;
    const char* getKzVersionString() override;
    unsigned long getServiceHandle();
    String& getServicePath();
    String& getServiceDllPath();
    bool getPublishStatistics();
    String& getDefaultStaticDocumentName();
    const String& getDefaultVavName() const;
    String& getServiceOwningProcessID();
    bool isStandaloneService();
    bool isSystemService() const;
    bool getDebugOn() const;
    const std::set<String>& getServiceAliases() const;
    const Bitness& GetServiceBitness() const;

    /// Exceptions from the library of a protected C service are caught. Set it before the load.
    bool isProtectedService() const;
    void setProtectedService(bool isProtected);

    const wchar_t* getServiceTypeString();
    static const wchar_t* getServiceTypeString(ServiceType type);
    static ServiceType getServiceTypeFromString(const String& text);

    // The configuration mask

    WebServicesConfigurationType getWebServiceConfigurationType();
    void AddWebServiceConfig(const WebServicesConfigurationType& config);
    void RemoveWebServiceConfig(const WebServicesConfigurationType& config);
    /// Whether `config` shares a bit with the mask.
    bool matchWebServiceConfigurationType(const WebServicesConfigurationType& config);

    // The state

    ServiceState getServiceState();
    void setServiceState(ServiceState state);
    /// Keeps other threads from the two functions above, so that several changes look like one.
    /// The lock is recursive.
    void lockServiceState();
    void unlockServiceState();
    /// Replaces `out` by the name of the state. Does not wait for the lock.
    void GetStatusString(String& out, StatusChain& status);

    // Look-ups

    /// An unknown name gives kUnknownAttribute and leaves `value` alone.
    void getServiceAttribute(const ANSIString& name, ANSIString& value, StatusChain& status);

    /// A new copy, which the caller deletes, of a VAV that is not auxiliary. An unknown name gives
    /// null and kInvalidArgument.
    shared::VAVInfo* FindVAV(const String& name, StatusChain& status) const;

    bool MatchServiceAlias(const String& alias, StatusChain& status);

    /// True for every name if the service lists no servers.
    bool MatchSpecificServer(const char* serverName, StatusChain& status);

    /// Appends an XML description of the routing templates.
    void GetRoutingTemplateData(String& out, StatusChain& status);

    /// Whether `url`, less its first segment, is exactly the leading fixed segments of a template.
    bool FindRoutingTemplate(String& url, StatusChain& status);

    // Requests. `url` is the path within the service. One that does not parse gives kSyntaxError,
    // and one with a ".." segment is never static content; nor is one that belongs to another
    // template once its "." segments are left out.

    /// Whether the request belongs to this service, which must be started or crashed; a crashed one
    /// adds kServiceCrashed to its yes. `type` may be null.
    bool matchRequest(const char* url, const char* serverName,
                      const WebServicesConfigurationType& config, HTTPMethod method,
                      RoutingTemplateType* type, StatusChain& status);

    /// What answers the request, if the service is started.
    ///
    /// For a web method `*vav` is a new description, its inputs filled from the template's defaults
    /// and from the path; the caller deletes it, also when a value left an error in `status`. For
    /// static content it is null. `*routingTemplate` stays the descriptor's, and is not written for
    /// static content that needs no template.
    bool matchRequest(const char* url, HTTPMethod method, shared::VAVInfo** vav,
                      RoutingTemplate** routingTemplate, RoutingTemplateType& type,
                      StatusChain& status);

    // The access rules of a request's template, in any state; false or empty without a template.
    // They are that on an error too, so refuse the request if `status` holds one afterwards.

    /// An empty `url` needs a key if "/" or the route of the default VAV does.
    bool DoesURLNeedApiKey(char* url, HTTPMethod method, StatusChain& status);
    bool AllowLocalAccessOnly(const char* url, HTTPMethod method, StatusChain& status);
    const Vector<ANSIString>& getURLGroups(const char* url, HTTPMethod method,
                                           StatusChain& status) const;
    const Vector<ANSIString>& getURLPermissions(const char* url, HTTPMethod method,
                                                StatusChain& status) const;

    // For the runtime, which registers and runs the descriptions themselves.

    using VAVMap = std::map<String, std::unique_ptr<shared::VAVInfo>>;
    const VAVMap& webMethodVAVs() const { return webMethodVAVs_; }
    const VAVMap& auxiliaryVAVs() const { return auxiliaryVAVs_; }

    /// Deletes a description of either map. Nobody may be walking that map.
    WSRUNTIME_LOCAL void removeVAV(const shared::VAVInfo* vav);

private:
    enum class Platform : int32_t;
    using NameList = Vector<ANSIString>;

    // ServiceSection.cpp
    WSRUNTIME_LOCAL void parseServiceSection(DescriptorFile& file, NameList& permissions,
                                             IPermissionManager* manager, StatusChain& status);
    WSRUNTIME_LOCAL void parseEngineKeys(const Section& service, StatusChain& status);
    WSRUNTIME_LOCAL void parseListedSections(const Section& service, NameList& permissions,
                                             IPermissionManager* manager, StatusChain& status);

    // AttributeSections.cpp
    WSRUNTIME_LOCAL void parseAttributeList(DescriptorFile& file, uint32_t count,
                                            StatusChain& status);
    WSRUNTIME_LOCAL void parseAttributeSection(DescriptorFile& file, const ANSIString& name,
                                               StatusChain& status);
    WSRUNTIME_LOCAL void parseAttributeValue(const ANSIString& type, ANSIString& value,
                                             StatusChain& status) const;

    // VAVSections.cpp
    WSRUNTIME_LOCAL void parseVAVList(DescriptorFile& file, uint32_t count, StatusChain& status);
    WSRUNTIME_LOCAL void parseVavSection(DescriptorFile& file, const ANSIString& name,
                                         const String& serviceName, StatusChain& status);

    // RoutingTemplateSections.cpp
    WSRUNTIME_LOCAL void parseRoutingTemplatesList(DescriptorFile& file, uint32_t count,
                                                   NameList& permissionNames,
                                                   IPermissionManager* manager,
                                                   StatusChain& status);
    WSRUNTIME_LOCAL std::unique_ptr<RoutingTemplate> parseRoutingTemplateSection(
        DescriptorFile& file, const ANSIString& name, IPermissionManager* manager,
        StatusChain& status) const;
    WSRUNTIME_LOCAL static void parseNameList(const ANSIString& text, NameList& names,
                                              StatusChain& status);

    // RequestMatching.cpp. Each of the three out-pointers may be null.
    WSRUNTIME_LOCAL bool FindURLMatchingInfo(const char* url, HTTPMethod method,
                                             shared::VAVInfo** vav,
                                             RoutingTemplate** routingTemplate,
                                             RoutingTemplateType* type, StatusChain& status) const;
    WSRUNTIME_LOCAL const RoutingTemplate* findRoute(const char* url, HTTPMethod method,
                                                     StatusChain& status) const;

    // The web server allocates this object, so its size is part of the binary interface.
    String servicePath_;
    String serviceDllPath_;
    mutable ox::zud::osdep::NamedMutex mutex_{"WebServiceInfo mutex"};  // held for the look-ups
    VAVMap webMethodVAVs_;
    VAVMap auxiliaryVAVs_;
    std::set<String> specificServers_;
    uint32_t serviceHandle_;
    String serviceName_{L"Invalid"};
    ServiceType serviceType_ = ServiceType::INVALID;
    String owningProcessID_;
    URLRouter router_;
    bool publishStatistics_ = true;
    Bitness bitness_ = Bitness::Bits32;
    std::atomic<ServiceState> state_ = ServiceState::INVALID;  // changed only under stateMutex_
    ox::zud::osdep::NamedMutex stateMutex_{"WebServiceInfo service state mutex"};
    bool debug_ = false;
    Platform targetPlatform_{};
    std::unique_ptr<char[]> kzVersion_;
    String defaultDocument_;
    String defaultVavName_;
    std::set<String> aliases_;
    std::atomic<uint32_t> configurationMask_ = 0;
    std::map<ANSIString, ANSIString> attributes_;
    bool isSystemService_;
    std::atomic<bool> isProtected_ = false;
};

}  // namespace ws::runtime
