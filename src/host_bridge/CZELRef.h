#pragma once

#include <utility>

#include "host_bridge/CAppRef.h"
#include "host_bridge/HostRef.h"
#include "host_bridge/I_VAVRef.h"
#include "host_bridge/RefPtr.h"
#include "host_bridge/VAVRef.h"

namespace ws::bridge {

/// The implementation of I_VAVRef.
class CZELRef final : public HostRef<CZELRef, I_VAVRef> {
public:
    /// Takes the arguments of either of VAVRef's constructors.
    template <class... Arguments>
    explicit CZELRef(CAppRef& parent, Arguments&&... arguments)
        : parent_(RefPtr<CAppRef>::retain(&parent)),
          inner_(parent.inner(), std::forward<Arguments>(arguments)...) {}

    Result CallVAV(int32_t* err, Word a, Word b, bool skipPreCall) override {
        return reportEngineCode(inner_.CallVAV(a, b, skipPreCall), err);
    }
    Result CallVAV2017(int32_t* err, Word a, Word b, bool skipPreCall) override {
        return reportEngineCode(inner_.CallVAV2017(a, b, skipPreCall), err);
    }
    Result Prepare(int32_t* err) override { return reportEngineCode(inner_.Prepare(), err); }
    Result Unprepare(int32_t* err) override { return reportEngineCode(inner_.Unprepare(), err); }
    bool IsPrepared() const override { return inner_.isPrepared(); }

    Result SetTerminalFromDouble(uint32_t connector, double value, int32_t* err) override {
        return reportEngineCode(inner_.SetTerminalFromDouble(connector, value), err);
    }
    Result GetVAVInputDatePtr(uint32_t connector, void** data, TypeDescriptor* type,
                              int32_t* err) override {
        return reportEngineCode(inner_.GetVAVInputDatePtr(connector, data, type), err);
    }
    Result GetVAVOutputDatePtr(uint32_t connector, void** data, TypeDescriptor* type,
                               int32_t* err) override {
        return reportEngineCode(inner_.GetVAVOutputDatePtr(connector, data, type), err);
    }
    Result GetTypeHandle(ConnTypeHandle* out) const override {
        return storeResult(inner_.connTypeHandle(), out);
    }

private:
    friend HostRef;

    RefPtr<CAppRef> parent_;  // before inner_, which it must outlive
    VAVRef inner_;
};

}  // namespace ws::bridge
