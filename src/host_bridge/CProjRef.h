#pragma once

#include "host_bridge/HostRef.h"
#include "host_bridge/I_AppRef.h"
#include "host_bridge/I_ProjRef.h"
#include "host_bridge/ProjRef.h"
#include "host_bridge/RefPtr.h"

namespace ws::bridge {

/// The implementation of I_ProjRef. Its creator must outlive it.
class CProjRef final : public HostRef<CProjRef, I_ProjRef> {
public:
    CProjRef(const AppRef& creator, const char* path, int32_t& statusOut)
        : inner_(creator, path, statusOut), creator_(creator) {}

    Result GetAppRefnum(Refnum* out) const override {
        return storeResult(inner_.projAppRefnum(), out);
    }
    Result GetAppRef(I_AppRef** out) override;
    Result CreateProjItemRef(Refnum item, I_ProjItemRef** out, int32_t* err) override;

private:
    friend HostRef;

    RefPtr<I_AppRef> cachedApp_;
    ProjRef inner_;
    const AppRef& creator_;
};

/// The implementation of I_ProjItemRef.
class CProjItemRef final : public HostRef<CProjItemRef, I_ProjItemRef> {
public:
    CProjItemRef(const AppRef& creator, Refnum item, int32_t& statusOut)
        : inner_(creator, item, statusOut) {}

private:
    friend HostRef;

    ProjItemRef inner_;
};

}  // namespace ws::bridge
