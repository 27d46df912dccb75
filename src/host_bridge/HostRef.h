#pragma once

#include <cstdint>
#include <memory>

#include "host_bridge/I_KZRef.h"
#include "host_bridge/RefnumRef.h"
#include "zud/Noncopyable.h"

// What the implementations of the host references share.

namespace ws::bridge {

/// Changes a reference's count under the mutex that guards them all, and returns the new count.
int32_t changeRefCount(int32_t& count, int32_t change);

/// Stores `code` in `err`, which may be null, and returns `result`.
inline Result report(Result result, int32_t code, int32_t* err) {
    if (err != nullptr) *err = code;
    return result;
}

inline Result reportEngineCode(int32_t code, int32_t* err) {
    return report(code == errors::kNone ? results::kOk : results::kEngineFailure, code, err);
}

inline Result reportBadArgument(int32_t* err) {
    return report(results::kBadArgument, errors::kBadArgument, err);
}

inline Result reportOutOfMemory(int32_t* err) {
    return report(results::kOutOfMemory, errors::kOutOfMemory, err);
}

template <class T>
Result storeResult(T value, T* out) {
    if (out == nullptr) return results::kBadArgument;
    *out = value;
    return results::kOk;
}

/// The slots of I_KZRef and the refnum getter, over the engine reference that Derived has as
/// `inner_`. A new reference has a count of 0.
template <class Derived, class Interface>
class HostRef : public Interface, private ox::zud::Noncopyable {
public:
    virtual ~HostRef() = default;

    Result QueryInterface(const InterfaceId& id, void** out) final {
        if (id != Interface::kId && id != kUnknownId && id != kSwappedUnknownId)
            return results::kNoInterface;
        AddRef();
        *out = static_cast<Interface*>(this);
        return results::kOk;
    }

    int32_t AddRef() final { return changeRefCount(refCount_, +1); }

    int32_t Release() final {
        const int32_t count = changeRefCount(refCount_, -1);
        if (count == 0) delete this;
        return count;
    }

    Result GetProperty(PropertyId id, void* out, int32_t* err) final {
        return reportEngineCode(engineRef().GetProperty(id, out), err);
    }
    Result SetProperty_FromKZData(PropertyId id, const void* data, int32_t* err) final {
        return reportEngineCode(engineRef().SetProperty(id, data), err);
    }
    Result InvokeMethod(MethodId id, int32_t count, void** arguments, int32_t* err) final {
        return reportEngineCode(engineRef().InvokeMethod(id, count, arguments), err);
    }
    Result GetPropertyType(PropertyId id, TypeDescriptor* type, int32_t* err) final {
        return reportEngineCode(engineRef().GetPropertyType(id, type), err);
    }
    Result GetMethodArgType(MethodId id, int32_t index, TypeDescriptor* type, int32_t* err) final {
        return reportEngineCode(engineRef().GetMethodArgType(id, index, type), err);
    }

    bool IsValid() const final { return engineRef().IsValid(); }
    bool GetContextFlag() const final { return engineRef().contextFlag(); }
    const CInterfaceFunctionTable* GetCIntFuncTable() const final { return engineRef().table(); }
    int32_t GetStatus() const final { return engineRef().status(); }
    LoadMode GetLoadMode() const final { return engineRef().loadMode(); }
    const RuntimeLib* GetRuntimeLib() const final { return engineRef().GetRuntimeLib(); }
    char* GetErrorBuffer() final { return engineRef().GetErrorBuffer(); }
    void* GetRuntimeHandle() const final { return engineRef().GetRuntimeHandle(); }
    Result GetRefnum(Refnum* out) const final { return storeResult(engineRef().refnum(), out); }

    /// Hands a reference that was just made, or null for want of memory, out with its first count.
    /// One whose construction failed is destroyed instead.
    static Result handOut(std::unique_ptr<Derived> reference, Interface** out, int32_t* err) {
        *out = nullptr;
        if (reference == nullptr) return reportOutOfMemory(err);
        const int32_t status = reference->GetStatus();
        if (status == errors::kNone) {
            reference->AddRef();
            *out = reference.release();
        }
        return reportEngineCode(status, err);
    }

private:
    RefnumRef& engineRef() { return static_cast<Derived*>(this)->inner_; }
    const RefnumRef& engineRef() const { return static_cast<const Derived*>(this)->inner_; }

    int32_t refCount_ = 0;  // see changeRefCount
};

}  // namespace ws::bridge
