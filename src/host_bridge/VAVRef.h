#pragma once

#include <cstdint>

#include "host_bridge/AppRef.h"
#include "host_bridge/RefnumRef.h"

namespace ws::bridge {

/// A VAV opened in an application, which must outlive it. Runs and terminals need it prepared, and
/// a `connector` for which the engine has no type gives 1 before any slot is touched. It closes
/// its refnum, an adopted one too.
class VAVRef final : public RefnumRef {
public:
    /// Without `useOpenVAVRef`, `path` is the name of a VAV that the engine knows. `name` may be
    /// null.
    VAVRef(const AppRef& app, const char* path, bool useOpenVAVRef, const char* name,
           uint32_t options, bool prepare, int32_t& statusOut);

    /// Adopts the refnum or, with `reopenByPath`, opens its VAV anew. After a failure the refnum is
    /// still the caller's.
    VAVRef(const AppRef& app, Refnum refnum, bool reopenByPath, const char* name, uint32_t options,
           bool prepare, int32_t& statusOut);

    ~VAVRef() override;

    int32_t Prepare();
    int32_t Unprepare();
    bool isPrepared() const { return prepared_; }
    ConnTypeHandle connTypeHandle() const { return connTypeHandle_; }

    // Both return when the VAV has finished.
    int32_t CallVAV(Word a, Word b, bool skipPreCall);
    int32_t CallVAV2017(Word a, Word b, bool skipPreCall);

    // One of the two outs may be null.
    int32_t GetVAVInputDatePtr(uint32_t connector, void** data, TypeDescriptor* type);
    int32_t GetVAVOutputDatePtr(uint32_t connector, void** data, TypeDescriptor* type) {
        return GetVAVInputDatePtr(connector, data, type);
    }

    /// May be called while another thread runs the VAV. A terminal of a kind that takes no double
    /// gives 1 with its slot untouched.
    int32_t SetTerminalFromDouble(uint32_t connector, double value);

    /// Integers are cut toward zero and saturate at 32 or 64 bits, with 0 for a NaN; the narrower
    /// ones then take the low bits. Returns 1 for a type that is not stored into.
    int32_t StoreDouble(double value, void* data, TypeDescriptor type) const;

private:
    int32_t open(const char* path, bool byName, const char* name, uint32_t options, bool prepare);
    int32_t reopen(Refnum original, const char* name, uint32_t options, bool prepare);
    int32_t beginRun(bool engineCanRun, bool skipPreCall);
    bool hasTerminals() const { return terminals_ != nullptr && connTypeHandle_ != nullptr; }

    /// The engine's type of a connector of the prepared VAV; null for a connector that it lacks.
    TypeDescriptor typeOf(uint32_t connector) const;

    /// Hands out the data of a connector whose type the engine gave, clearing its slot's flag.
    void* dataOf(uint32_t connector);

    const AppRef& app_;
    TerminalSlot* terminals_ = nullptr;  // the engine's
    ConnTypeHandle connTypeHandle_ = nullptr;
    bool prepared_ = false;
};

}  // namespace ws::bridge
