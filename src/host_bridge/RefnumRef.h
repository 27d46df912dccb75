#pragma once

#include <cstdint>

#include "host_bridge/KZRef.h"

namespace ws::bridge {

/// What applications, VAVs, projects and items share: a refnum, and five operations on it that
/// differ only in the entries they call. The derived class opens and closes the refnum.
class RefnumRef : public KZRef {
public:
    /// The members of KZCIntFunctions for one kind of refnum.
    struct Members {
        decltype(&KZCIntFunctions::GetAppProperty) getProperty;
        decltype(&KZCIntFunctions::SetAppProperty) setProperty;
        decltype(&KZCIntFunctions::InvokeAppMethod) invokeMethod;
        decltype(&KZCIntFunctions::GetAppPropertyType) getPropertyType;
        decltype(&KZCIntFunctions::GetAppMethodArgType) getMethodArgType;
    };

    int32_t GetProperty(PropertyId id, void* out) final;
    int32_t SetProperty(PropertyId id, const void* data) final;
    int32_t InvokeMethod(MethodId id, int32_t count, void** arguments) final;
    int32_t GetPropertyType(PropertyId id, TypeDescriptor* type) final;
    int32_t GetMethodArgType(MethodId id, int32_t index, TypeDescriptor* type) final;
    bool IsValid() const final { return refnum_ != 0; }

    Refnum refnum() const { return refnum_; }

    /// Why an operation cannot go ahead: the status, a missing refnum, or its own condition.
    int32_t check(bool condition = true) const;

protected:
    /// `members` must outlive the reference. The other arguments are KZRef's.
    template <class... Arguments>
    explicit RefnumRef(const Members& members, Arguments... arguments)
        : KZRef(arguments...), members_(members) {}

    /// Takes the refnum on, unless the construction has failed.
    void adopt(Refnum refnum) {
        if (status() == errors::kNone) refnum_ = refnum;
    }

    /// Records `code` and returns the status. After a failure the refnum is 0.
    int32_t finishConstruction(int32_t code = errors::kNone);

    Refnum refnum_ = 0;

private:
    /// Serves every kind: projects need this release, and the other entries are older than any.
    KZCIntFunctions90 functions() const { return KZCIntFunctions90(table()); }

    const Members& members_;
};

}  // namespace ws::bridge
