#pragma once

#include <cstdint>

#include "host_bridge/I_KZRef.h"

namespace ws::bridge {

/// One opened VAV. Runs and terminals need it prepared, and a `connector` that the VAV does not
/// have is a failure with code 1.
class I_VAVRef : public I_KZRef {
public:
    static constexpr InterfaceId kId{
        0x313F4892, 0x1A07, 0x44AB, {0xB8, 0x5D, 0x16, 0x35, 0x8A, 0xEA, 0xBD, 0x93}};

    // Both return when the VAV has finished or was aborted.
    virtual Result CallVAV(int32_t* err, Word a, Word b, bool skipPreCall) = 0;
    virtual Result CallVAV2017(int32_t* err, Word a, Word b, bool skipPreCall) = 0;

    virtual Result Prepare(int32_t* err) = 0;
    virtual Result Unprepare(int32_t* err) = 0;
    virtual bool IsPrepared() const = 0;

    /// Converts to the terminal's own numeric kind. May be called while another thread runs the
    /// VAV.
    virtual Result SetTerminalFromDouble(uint32_t connector, double value, int32_t* err) = 0;

    // The terminal's data and its type, for KZCIntFunctions. One of the two outs may be null.
    virtual Result GetVAVInputDatePtr(uint32_t connector, void** data, TypeDescriptor* type,
                                      int32_t* err) = 0;
    virtual Result GetVAVOutputDatePtr(uint32_t connector, void** data, TypeDescriptor* type,
                                       int32_t* err) = 0;

    virtual Result GetRefnum(Refnum* out) const = 0;
    virtual Result GetTypeHandle(ConnTypeHandle* out) const = 0;

protected:
    ~I_VAVRef() = default;
};

}  // namespace ws::bridge
