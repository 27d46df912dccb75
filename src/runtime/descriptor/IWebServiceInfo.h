#pragma once

#include "runtime/descriptor/ServiceTypes.h"
#include "service_model/Foundation.h"

namespace ws::runtime {

/// What identifies a service. The order of the virtual functions is fixed.
class WSRUNTIME_API IWebServiceInfo {
public:
    virtual ~IWebServiceInfo();

    virtual String& getServiceName() = 0;
    virtual ServiceType getServiceType() = 0;

    /// The engine version that the service asks for; null unless it is a Y_REST service.
    virtual const char* getKzVersionString() = 0;
};

}  // namespace ws::runtime
