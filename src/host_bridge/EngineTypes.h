#pragma once

#include <cstddef>
#include <cstdint>

#include "zud/Layout.h"
#include "zud/kz/HostStringHandle.h"

// The values that pass between the runtime and the engine.

namespace ws::bridge {

using ox::zud::kz::HostStringHandle;

/// An argument or result that only the engine gives a meaning: a number or an address.
using Word = uintptr_t;

/// Names an application, VAV, project or project item inside the engine. 0 is none.
using Refnum = uint32_t;

using EngineInstance = uint32_t;
using PropertyId = uint32_t;
using MethodId = uint32_t;
using ObjectHandle = uint32_t;

// Values whose insides are the engine's own.
using EnginePath = void*;
using ConnTypeHandle = void*;

/// Points at a pointer to a block that the engine may move. An array's block begins with one
/// int32_t size for each dimension.
using DataHandle = void**;

/// The size of the buffer into which the engine may write the text of an error.
inline constexpr size_t kErrorBufferSize = 256;

enum class TypeCode : uint8_t {
    kI8 = 1,
    kI16 = 2,
    kI32 = 3,
    kI64 = 4,
    kU8 = 5,
    kU16 = 6,
    kU32 = 7,
    kU64 = 8,
    kSGL = 9,
    kDBL = 10,
    kOtherNumber1 = 11,
    kOtherNumber2 = 12,
    kOtherNumber3 = 13,
    kOtherNumber4 = 14,
    // The values of enumerations: unsigned numbers that the engine converts no double into.
    kEnumU8 = 15,
    kEnumU16 = 16,
    kEnumU32 = 17,
    kBool = 33,
    // The types that are not numbers. The engine's others have codes of their own.
    kString = 100,
    kPath = 101,
    kTimestamp = 102,
    kObject = 103,
    kCluster = 104,
    kArray = 105,
};

/// How the engine's description of a data type begins.
struct TypeHeader {
    uint8_t reserved[2];
    TypeCode code;
};
ZUD_ASSERT_OFFSET(TypeHeader, code, 2);

using TypeDescriptor = const TypeHeader*;

/// Whether the engine describes a type by this code. Null describes none.
inline bool isOfCode(TypeDescriptor type, TypeCode code) {
    return type != nullptr && type->code == code;
}

constexpr bool isFloatingPoint(TypeCode code) {
    return code == TypeCode::kSGL || code == TypeCode::kDBL;
}

/// The bytes of a plain number of the type: one that is neither a handle, nor a pointer, nor a
/// compound value. 0 for every other type, and for the numbers whose width the engine keeps to
/// itself.
constexpr size_t plainNumberWidth(TypeCode code) {
    switch (code) {
        case TypeCode::kI8:
        case TypeCode::kU8:
        case TypeCode::kBool:
        case TypeCode::kEnumU8: return 1;
        case TypeCode::kI16:
        case TypeCode::kU16:
        case TypeCode::kEnumU16: return 2;
        case TypeCode::kI32:
        case TypeCode::kU32:
        case TypeCode::kSGL:
        case TypeCode::kEnumU32: return 4;
        case TypeCode::kI64:
        case TypeCode::kU64:
        case TypeCode::kDBL: return 8;
        default: return 0;
    }
}

/// The runtime stores into all but the four other numbers and kNotNumeric.
enum class NumericKind : int32_t {
    kI8 = 0,
    kU8 = 1,
    kI16 = 2,
    kU16 = 3,
    kI32 = 4,
    kU32 = 5,
    kI64 = 6,
    kU64 = 7,
    kOtherNumber1 = 8,
    kDBL = 9,
    kSGL = 10,
    kOtherNumber2 = 11,
    kOtherNumber3 = 12,
    kOtherNumber4 = 13,
    kBool = 14,
    kNotNumeric = 15,
};

constexpr NumericKind numericKindOf(TypeCode code) {
    switch (code) {
        case TypeCode::kI8: return NumericKind::kI8;
        case TypeCode::kI16: return NumericKind::kI16;
        case TypeCode::kI32: return NumericKind::kI32;
        case TypeCode::kI64: return NumericKind::kI64;
        case TypeCode::kU8: return NumericKind::kU8;
        case TypeCode::kU16: return NumericKind::kU16;
        case TypeCode::kU32: return NumericKind::kU32;
        case TypeCode::kU64: return NumericKind::kU64;
        case TypeCode::kSGL: return NumericKind::kSGL;
        case TypeCode::kDBL: return NumericKind::kDBL;
        case TypeCode::kOtherNumber1: return NumericKind::kOtherNumber1;
        case TypeCode::kOtherNumber2: return NumericKind::kOtherNumber2;
        case TypeCode::kOtherNumber3: return NumericKind::kOtherNumber3;
        case TypeCode::kOtherNumber4: return NumericKind::kOtherNumber4;
        case TypeCode::kBool: return NumericKind::kBool;
        default: return NumericKind::kNotNumeric;
    }
}

/// A prepared VAV has an array of these, indexed by connector number. The array and the data are
/// the engine's. Whoever hands out or writes the data clears the flag first.
struct TerminalSlot {
    void* dataPtr;
    uint32_t flag;
};
ZUD_ASSERT_OFFSET(TerminalSlot, flag, ox::zud::kWord);
static_assert(sizeof(TerminalSlot) == 2 * ox::zud::kWord);

}  // namespace ws::bridge
