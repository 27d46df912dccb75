#pragma once

#include <utility>

#include "host_bridge/AppRef.h"
#include "host_bridge/HostRef.h"
#include "host_bridge/I_AppRef.h"
#include "host_bridge/RefPtr.h"

namespace ws::bridge {

/// The implementation of I_AppRef, and the only one.
class CAppRef final : public HostRef<CAppRef, I_AppRef> {
public:
    /// Takes the arguments of any of AppRef's constructors.
    template <class... Arguments>
    explicit CAppRef(std::in_place_t, Arguments&&... arguments)
        : inner_(std::forward<Arguments>(arguments)...) {}

    const AppRef& inner() const { return inner_; }

    Result CreateVAVRef(const char* path, const char* name, uint32_t options, bool prepare,
                        I_VAVRef** out, int32_t* err) override;
    Result CreateVAVRefByName(const char* path, const char* name, uint32_t options, bool prepare,
                              I_VAVRef** out, int32_t* err) override;
    Result CreateVAVRefFromRefnum(Refnum vav, bool reopenByPath, bool prepare, I_VAVRef** out,
                                  int32_t* err, const char* name, uint32_t options) override;
    Result GetVersionOfFile(const char* path, char* buffer, int32_t size, int32_t* err) override;
    Result OpenProject(const char* path, I_ProjRef** out, int32_t* err) override;

private:
    friend HostRef;

    Result openVAV(const char* path, bool useOpenVAVRef, const char* name, uint32_t options,
                   bool prepare, I_VAVRef** out, int32_t* err);

    /// This reference if the VAV lives in its context, and otherwise a new one for the context it
    /// does live in. Null on failure.
    RefPtr<CAppRef> ownerOf(Refnum vav);

    int32_t askVersionOfFile(const char* path, HostStringHandle* version);

    AppRef inner_;
};

}  // namespace ws::bridge
