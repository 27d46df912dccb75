#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>

#include "engine/ZEL.h"

// What the engine's source files share. Functions here may throw std::bad_alloc; the entries of the
// table turn that into a result.

namespace kzengine {

using ws::bridge::ObjectHandle;

/// The one T of the process. It is never destroyed, since the runtime closes engines at exit.
template <class T>
T& immortal() {
    alignas(T) static std::byte storage[sizeof(T)];
    static T* const object = new (storage) T;
    return *object;
}

// Control.cpp

/// `what` must be a literal.
void reportMisuse(const char* what) noexcept;

/// Counts a call and keeps it waiting if it is held. Gives the code it must fail with, or 0.
int32_t admitCall(size_t entry, uint32_t propertyOrMethod) noexcept;

// Library.cpp

/// Null when the path or name stands for no ZEL.
std::shared_ptr<const ZEL> findZEL(std::string_view path);
void forgetZELs();

// Objects.cpp. A handle is one reference to an object, and is either owned by the data that holds
// it or lent to the runtime. 0 is the default object, whose state is empty.

ObjectHandle newObject(std::string_view state);
std::string stateOfObject(ObjectHandle owned);

/// Leaves a lent handle alone: data that has not adopted it does not own it.
void disposeObject(ObjectHandle handle) noexcept;

int32_t lendObject(ObjectHandle owned, ObjectHandle& lent);
int32_t checkLentObject(ObjectHandle lent);
int32_t adoptObject(ObjectHandle& lentThenOwned);
int32_t releaseLentObject(ObjectHandle lent);

/// The pane of a ZEL reaches up to its highest-numbered terminal.
inline size_t connectorsOf(const ZEL& zel) {
    size_t count = 0;
    for (const Terminal& terminal : zel.terminals) {
        count = std::max<size_t>(count, terminal.connector + size_t{1});
    }
    return count;
}

// Value.cpp

/// Where the elements begin in a block of an array type.
size_t elementsOffset(const Type& array);
size_t elementCount(const Type& array, const void* block);

}  // namespace kzengine
