#pragma once

#include <cstdint>

#include "host_bridge/KZCIntFunctions.h"
#include "host_bridge/LoadMode.h"
#include "zud/Noncopyable.h"

namespace ws::bridge {

struct RuntimeLib;

/// Something in the engine, and one acquisition of the run-time it lives in. It has no lock.
///
/// Constructors do not throw: one that fails leaves the reference invalid and its code in status(),
/// which every operation then returns. All int32_t results are engine codes.
class KZRef : private ox::zud::Noncopyable {
public:
    virtual ~KZRef();

    /// When the engine refuses, the first 32 bits at `out` are cleared.
    virtual int32_t GetProperty(PropertyId id, void* out) = 0;
    virtual int32_t SetProperty(PropertyId id, const void* data) = 0;
    virtual int32_t InvokeMethod(MethodId id, int32_t count, void** arguments) = 0;
    virtual int32_t GetPropertyType(PropertyId id, TypeDescriptor* type) = 0;
    virtual int32_t GetMethodArgType(MethodId id, int32_t index, TypeDescriptor* type) = 0;
    virtual bool IsValid() const = 0;

    const RuntimeLib* GetRuntimeLib() const;
    char* GetErrorBuffer() { return errorBuffer_; }
    void* GetRuntimeHandle() const { return runtimeHandle_; }

    int32_t status() const { return status_; }
    LoadMode loadMode() const { return loadMode_; }

    /// Whether the application was opened by one of the roads that lead through a context.
    bool contextFlag() const { return contextFlag_; }

    /// Null without a run-time.
    const CInterfaceFunctionTable* table() const {
        return cint_ != nullptr ? cint_->table() : nullptr;
    }

protected:
    /// See GetCIntFunctions.
    KZRef(const char* version, LoadMode loadMode, bool contextFlag, const char* file,
          const char* configPath, bool latest);

    /// Shares the parent's run-time.
    explicit KZRef(const KZRef* parent);

    /// Only while there is a run-time, as there is when status() is 0.
    const KZCIntFunctions& cint() const { return *cint_; }

    /// Makes `code` the status, unless there is a failure already.
    void recordStatus(int32_t code) {
        if (status_ == errors::kNone) status_ = code;
    }

private:
    const KZCIntFunctions* cint_ = nullptr;
    int32_t status_ = errors::kNone;
    char errorBuffer_[kErrorBufferSize] = {};
    LoadMode loadMode_;
    bool contextFlag_;
    void* runtimeHandle_ = nullptr;
};

}  // namespace ws::bridge
