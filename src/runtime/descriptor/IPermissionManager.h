#pragma once

#include "service_model/Foundation.h"

namespace ws::runtime {

/// The web server's keeper of groups and permissions. It is called only from within the constructor
/// of a WebServiceInfo. The order of the virtual functions is fixed.
class IPermissionManager {
public:
    virtual ~IPermissionManager() = default;

    /// Asked for each routing template that names groups. False drops that template.
    virtual bool CheckGroups(const Vector<ANSIString>& groups) = 0;

    /// Called once for a descriptor that declares routing templates, even if `status` already holds
    /// an error. Fills `permissions` with what is to be applied. `templatePermissions` has the
    /// names of each template in turn, duplicates included. An error fails the load.
    virtual void PreparePermissions(Vector<ANSIString>& permissions,
                                    const Vector<ANSIString>& templatePermissions,
                                    const ANSIString& installAsAdminsOnly,
                                    const ANSIString& initPermissions, StatusChain& status) = 0;

    /// Called last, if the descriptor was read without error and `permissions` is not empty. An
    /// error fails the load.
    virtual void ApplyPermissions(const char* iniFilePath, const Vector<ANSIString>& permissions,
                                  StatusChain& status) = 0;
};

}  // namespace ws::runtime
