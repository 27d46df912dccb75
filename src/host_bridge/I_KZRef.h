#pragma once

#include <cstdint>

#include "host_bridge/CInterfaceFunctionTable.h"
#include "host_bridge/LoadMode.h"

namespace ws::bridge {

struct RuntimeLib;

/// What an operation of a host reference returns. The engine's own code goes to its `err`
/// argument, which may be null.
using Result = uint32_t;

namespace results {

inline constexpr Result kOk = 0;
inline constexpr Result kNoInterface = 0x80004002;
inline constexpr Result kBadArgument = 0x80070057;
inline constexpr Result kOutOfMemory = 0x8007000E;
inline constexpr Result kEngineFailure = 0x8000FFFF;

}  // namespace results

/// Identifies an interface, in the layout of a GUID.
struct InterfaceId {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];

    bool operator==(const InterfaceId&) const = default;
};
static_assert(sizeof(InterfaceId) == 16);

// Every reference answers to the standard id of the unknown interface, in both forms in use.
inline constexpr InterfaceId kUnknownId{0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr InterfaceId kSwappedUnknownId{0, 0, 0, {0, 0xC0, 0, 0, 0, 0, 0, 0x46}};

/// No reference answers to this id.
inline constexpr InterfaceId kReservedId{
    0x313F4892, 0x1A07, 0x44AB, {0xB8, 0x5D, 0x16, 0x35, 0x8A, 0xEA, 0xBD, 0x91}};

/// A counted reference to something in the engine; hold it in a RefPtr. It keeps its run-time
/// loaded. Counting is thread-safe. Nothing else takes a lock, and engine calls run on the caller's
/// thread.
class I_KZRef {
public:
    /// Adds a count for the caller, or leaves `out` alone and returns kNoInterface.
    virtual Result QueryInterface(const InterfaceId& id, void** out) = 0;

    // Both return the new count. The reference is destroyed when that is 0.
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;

    virtual bool IsValid() const = 0;
    virtual bool GetContextFlag() const = 0;

    /// When the engine refuses, the first 32 bits at `out` are cleared, so it must have as many.
    virtual Result GetProperty(PropertyId id, void* out, int32_t* err) = 0;
    virtual Result SetProperty_FromKZData(PropertyId id, const void* data, int32_t* err) = 0;

    /// `arguments` must not be null, even when there are none.
    virtual Result InvokeMethod(MethodId id, int32_t count, void** arguments, int32_t* err) = 0;

    virtual Result GetPropertyType(PropertyId id, TypeDescriptor* type, int32_t* err) = 0;
    virtual Result GetMethodArgType(MethodId id, int32_t index, TypeDescriptor* type,
                                    int32_t* err) = 0;

    /// Null when the reference has no run-time.
    virtual const CInterfaceFunctionTable* GetCIntFuncTable() const = 0;

    /// The engine code with which the reference was constructed.
    virtual int32_t GetStatus() const = 0;
    virtual LoadMode GetLoadMode() const = 0;
    virtual const RuntimeLib* GetRuntimeLib() const = 0;

    /// kErrorBufferSize bytes, shared by all calls through this reference.
    virtual char* GetErrorBuffer() = 0;

    /// The dlopen handle of the engine library.
    virtual void* GetRuntimeHandle() const = 0;

protected:
    ~I_KZRef() = default;
};

}  // namespace ws::bridge
