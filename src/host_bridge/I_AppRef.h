#pragma once

#include <cstdint>

#include "host_bridge/I_KZRef.h"

namespace ws::bridge {

class I_ProjRef;
class I_VAVRef;

/// An application context of the engine; see AppRefFactory.h. A reference that it hands out comes
/// with one count for the caller. Several threads may open VAVs through it at once.
class I_AppRef : public I_KZRef {
public:
    static constexpr InterfaceId kId{
        0x313F4892, 0x1A07, 0x44AB, {0xB8, 0x5D, 0x16, 0x35, 0x8A, 0xEA, 0xBD, 0x92}};

    virtual Result GetRefnum(Refnum* out) const = 0;

    // `name` may be null. The VAV reference keeps its application reference alive.
    virtual Result CreateVAVRef(const char* path, const char* name, uint32_t options, bool prepare,
                                I_VAVRef** out, int32_t* err) = 0;
    virtual Result CreateVAVRefByName(const char* path, const char* name, uint32_t options,
                                      bool prepare, I_VAVRef** out, int32_t* err) = 0;

    /// With `reopenByPath` the VAV is opened anew and `vav` stays the caller's. Without it, a
    /// reference that is handed out has taken `vav` over and closes it.
    virtual Result CreateVAVRefFromRefnum(Refnum vav, bool reopenByPath, bool prepare,
                                          I_VAVRef** out, int32_t* err, const char* name,
                                          uint32_t options) = 0;

    /// The major and minor number of the engine version that saved a file. `size` is at least 4.
    virtual Result GetVersionOfFile(const char* path, char* buffer, int32_t size, int32_t* err) = 0;

    /// This reference must outlive the project's.
    virtual Result OpenProject(const char* path, I_ProjRef** out, int32_t* err) = 0;

protected:
    ~I_AppRef() = default;
};

}  // namespace ws::bridge
