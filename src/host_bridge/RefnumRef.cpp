#include "host_bridge/RefnumRef.h"

#include <cstring>

namespace ws::bridge {

int32_t RefnumRef::GetProperty(PropertyId id, void* out) {
    if (const int32_t code = check(out != nullptr)) return code;
    const int32_t code = (functions().*members_.getProperty)(refnum_, id, out, GetErrorBuffer());
    if (code != errors::kNone) std::memset(out, 0, sizeof(uint32_t));
    return code;
}

int32_t RefnumRef::SetProperty(PropertyId id, const void* data) {
    if (const int32_t code = check(data != nullptr)) return code;
    return (functions().*members_.setProperty)(refnum_, id, data, GetErrorBuffer());
}

int32_t RefnumRef::InvokeMethod(MethodId id, int32_t count, void** arguments) {
    if (const int32_t code = check(arguments != nullptr)) return code;
    return (functions().*members_.invokeMethod)(refnum_, id, count, arguments, GetErrorBuffer());
}

int32_t RefnumRef::GetPropertyType(PropertyId id, TypeDescriptor* type) {
    if (const int32_t code = check(type != nullptr)) return code;
    *type = (functions().*members_.getPropertyType)(refnum_, id);
    return errors::kNone;
}

int32_t RefnumRef::GetMethodArgType(MethodId id, int32_t index, TypeDescriptor* type) {
    if (const int32_t code = check(type != nullptr)) return code;
    *type = (functions().*members_.getMethodArgType)(refnum_, id, index);
    return errors::kNone;
}

int32_t RefnumRef::check(bool condition) const {
    if (status() != errors::kNone) return status();
    return IsValid() && condition ? errors::kNone : errors::kBadArgument;
}

int32_t RefnumRef::finishConstruction(int32_t code) {
    recordStatus(code);
    if (status() != errors::kNone) refnum_ = 0;
    return status();
}

}  // namespace ws::bridge
