#include "host_bridge/KZCIntFunctions.h"

#include "host_bridge/I_KZRef.h"

namespace ws::bridge {

KZCIntFunctions::KZCIntFunctions(const I_KZRef* reference)
    : table_(reference != nullptr ? reference->GetCIntFuncTable() : nullptr) {}

int32_t KZCIntFunctions::OpenVAVRef(Refnum app, const char* path, HostStringHandle name,
                                    uint32_t options, Refnum* vav, TerminalSlot** terminals,
                                    ConnTypeHandle* connType, char* error) const {
    if (GetTableVersion() >= versions::kOpenByName) {
        return (*table_)[entries::kOpenVAVRef](app, path, name, options, vav, terminals, connType,
                                               error);
    }
    return call(entries::kOldOpenVAVRef, app, path, name, options, vav, terminals, connType, error);
}

int32_t KZCIntFunctions::PathFromCString(const char* text, EnginePath* path) const {
    if (table_ != nullptr && GetTableVersion() < versions::kPathFromCString)
        return errors::kEngineTooOld;
    return call(entries::kPathFromCString, text, path);
}

NumericKind KZCIntFunctions::GetNumericKind(TypeDescriptor type) const {
    if (table_ == nullptr || type == nullptr) return NumericKind::kNotNumeric;
    if (GetTableVersion() >= versions::kTypeQueries)
        return (*table_)[entries::kGetNumericKind](type);
    return numericKindOf(type->code);
}

void* KZCIntFunctions::GetArrayElementPtr(TypeDescriptor type, void* data, int32_t index,
                                          TypeDescriptor* elementType) const {
    if (table_ == nullptr) return nullptr;
    if (GetTableVersion() >= versions::kTypeQueries) {
        return (*table_)[entries::kGetArrayElementPtr](type, data, index, elementType);
    }
    if (index < 0) return nullptr;

    ArrayWalk walk{type, data};
    while (walk.index < index) advance(walk);
    if (elementType != nullptr) *elementType = walk.elementType;
    return walk.element;
}

void KZCIntFunctions::advance(ArrayWalk& walk) const {
    ++walk.index;
    if (GetTableVersion() >= versions::kTypeQueries) {
        walk.element = (*table_)[entries::kGetArrayElementPtr](walk.arrayType, walk.block,
                                                               walk.index, &walk.elementType);
    } else if (walk.index == 0) {
        walk.elementType = walk.arrayType;
        walk.element =
            call(entries::kFirstArrayElement, &walk.elementType, walk.block, &walk.state);
    } else {
        walk.element = call(entries::kNextArrayElement, walk.elementType, walk.element, walk.state);
    }
}

void* KZCIntFunctions::GetClusterElementPtr(TypeDescriptor type, void* data, int32_t index,
                                            TypeDescriptor* elementType) const {
    if (table_ == nullptr) return nullptr;
    if (GetTableVersion() >= versions::kTypeQueries) {
        return (*table_)[entries::kGetClusterElementPtr](type, data, index, elementType);
    }

    type = call(entries::kFirstClusterElementType, type);
    void* element = data;
    for (; index > 0; --index) element = call(entries::kNextClusterElement, &type, element);
    if (elementType != nullptr) *elementType = type;
    return element;
}

}  // namespace ws::bridge
