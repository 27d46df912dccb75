#include "host_bridge/VAVRef.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

#include "host_bridge/EngineValues.h"

namespace ws::bridge {
namespace {

constexpr RefnumRef::Members kVAVMembers{
    &KZCIntFunctions::GetVAVProperty, &KZCIntFunctions::SetVAVProperty,
    &KZCIntFunctions::InvokeVAVMethod, &KZCIntFunctions::GetVAVPropertyType,
    &KZCIntFunctions::GetVAVMethodArgType};

constexpr uint32_t kLastConnector = 255;

template <class Integer>
Integer saturate(double value) {
    using Limits = std::numeric_limits<Integer>;
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(Limits::min())) return Limits::min();
    if (value >= static_cast<double>(Limits::max())) return Limits::max();
    return static_cast<Integer>(value);
}

/// A running VAV may be reading the place, so it is written in one piece wherever the engine has
/// aligned it.
template <class Stored, class Value>
int32_t store(Value value, void* place) {
    const auto stored = static_cast<Stored>(value);
    if (reinterpret_cast<uintptr_t>(place) % std::atomic_ref<Stored>::required_alignment == 0) {
        std::atomic_ref(*static_cast<Stored*>(place)).store(stored, std::memory_order_relaxed);
    } else {
        std::memcpy(place, &stored, sizeof stored);
    }
    return errors::kNone;
}

/// Stores a double into data of one numeric kind.
using Store = int32_t (*)(double value, void* data);

/// An integer is first cut to `Converted`.
template <class Stored, class Converted = Stored>
int32_t storeAs(double value, void* data) {
    if constexpr (std::is_integral_v<Converted>) {
        return store<Stored>(saturate<Converted>(value), data);
    } else {
        return store<Stored>(value, data);
    }
}

int32_t storeBool(double value, void* data) {
    return store<uint8_t>(value != 0.0, data);
}

/// Null for a kind that no double is stored in.
Store storeFor(NumericKind kind) {
    switch (kind) {
        case NumericKind::kI8: return &storeAs<int8_t, int32_t>;
        case NumericKind::kI16: return &storeAs<int16_t, int32_t>;
        case NumericKind::kI32: return &storeAs<int32_t>;
        case NumericKind::kI64: return &storeAs<int64_t>;
        case NumericKind::kU8: return &storeAs<uint8_t, uint32_t>;
        case NumericKind::kU16: return &storeAs<uint16_t, uint32_t>;
        case NumericKind::kU32: return &storeAs<uint32_t>;
        case NumericKind::kU64: return &storeAs<uint64_t>;
        case NumericKind::kSGL: return &storeAs<float>;
        case NumericKind::kDBL: return &storeAs<double>;
        case NumericKind::kBool: return &storeBool;
        default: return nullptr;
    }
}

}  // namespace

VAVRef::VAVRef(const AppRef& app, const char* path, bool useOpenVAVRef, const char* name,
               uint32_t options, bool prepare, int32_t& statusOut)
    : RefnumRef(kVAVMembers, &app), app_(app) {
    recordStatus(app.check());
    if (status() == errors::kNone) recordStatus(open(path, !useOpenVAVRef, name, options, prepare));
    statusOut = finishConstruction();
}

VAVRef::VAVRef(const AppRef& app, Refnum refnum, bool reopenByPath, const char* name,
               uint32_t options, bool prepare, int32_t& statusOut)
    : RefnumRef(kVAVMembers, &app), app_(app) {
    recordStatus(app.check());
    if (!reopenByPath) {
        adopt(refnum);
        if (prepare) recordStatus(Prepare());
    } else if (status() == errors::kNone) {
        recordStatus(reopen(refnum, name, options, prepare));
    }
    statusOut = finishConstruction();
}

VAVRef::~VAVRef() {
    if (IsValid()) cint().CloseVAVRef(&refnum_);
}

int32_t VAVRef::open(const char* path, bool byName, const char* name, uint32_t options,
                     bool prepare) {
    ScopedString nameHandle(cint());
    if (const int32_t code = nameHandle.assign(name)) return code;

    const auto member = byName ? &KZCIntFunctions::OpenVAVRefByName : &KZCIntFunctions::OpenVAVRef;
    const int32_t code = (KZCIntFunctions82(table()).*member)(
        app_.refnum(), path, nameHandle.get(), options, &refnum_, prepare ? &terminals_ : nullptr,
        prepare ? &connTypeHandle_ : nullptr, GetErrorBuffer());
    if (code != errors::kNone) return code;

    if (prepare && !hasTerminals()) {
        cint().CloseVAVRef(&refnum_);
        return errors::kOutOfMemory;
    }
    prepared_ = prepare;
    return errors::kNone;
}

int32_t VAVRef::reopen(Refnum original, const char* name, uint32_t options, bool prepare) {
    ScopedString pathHandle(cint());
    const int32_t code =
        cint().GetVAVProperty(original, kVAVPathAttr, pathHandle.address(), GetErrorBuffer());
    if (code != errors::kNone) return code;

    const std::unique_ptr<char[]> path = copyOutOfEngine(cint(), pathHandle.view());
    if (path == nullptr) return errors::kOutOfMemory;

    const bool byName = cint().GetTableVersion() >= versions::kOpenByName;
    return open(path.get(), byName, name, options, prepare);
}

int32_t VAVRef::Prepare() {
    if (const int32_t code = check()) return code;
    if (prepared_) return errors::kNone;

    terminals_ = nullptr;
    connTypeHandle_ = nullptr;
    const int32_t code =
        cint().PrepareVAV(refnum_, &terminals_, &connTypeHandle_, GetErrorBuffer());
    if (code != errors::kNone) return code;

    prepared_ = true;
    if (hasTerminals()) return errors::kNone;
    Unprepare();
    return errors::kOutOfMemory;
}

int32_t VAVRef::Unprepare() {
    if (const int32_t code = check()) return code;
    if (!prepared_) return errors::kNone;
    prepared_ = false;
    return cint().UnprepareVAV(refnum_, GetErrorBuffer());
}

int32_t VAVRef::CallVAV(Word a, Word b, bool skipPreCall) {
    const KZCIntFunctions functions(table());
    const bool engineCanRun =
        app_.contextFlag() || functions.GetTableVersion() >= versions::kCallWithoutContext;
    if (const int32_t code = beginRun(engineCanRun, skipPreCall)) return code;
    return functions.CallVAV(refnum_, a, b, GetErrorBuffer());
}

int32_t VAVRef::CallVAV2017(Word a, Word b, bool skipPreCall) {
    const KZCIntFunctions2017 functions(table());
    if (const int32_t code = beginRun(functions.IsSupported(), skipPreCall)) return code;
    return functions.CallVAV2017(refnum_, a, b, GetErrorBuffer());
}

int32_t VAVRef::beginRun(bool engineCanRun, bool skipPreCall) {
    if (const int32_t code = check(prepared_ && engineCanRun)) return code;
    return skipPreCall ? errors::kNone : cint().PreCallVAV(refnum_);
}

int32_t VAVRef::GetVAVInputDatePtr(uint32_t connector, void** data, TypeDescriptor* type) {
    if (const int32_t code = check(prepared_ && (data != nullptr || type != nullptr))) return code;
    const TypeDescriptor terminalType = typeOf(connector);
    if (terminalType == nullptr) return errors::kBadArgument;

    if (data != nullptr) *data = dataOf(connector);
    if (type != nullptr) *type = terminalType;
    return errors::kNone;
}

int32_t VAVRef::SetTerminalFromDouble(uint32_t connector, double value) {
    if (const int32_t code = check(prepared_)) return code;
    const TypeDescriptor type = typeOf(connector);
    if (type == nullptr) return errors::kBadArgument;

    // A terminal of a kind that takes no double keeps its slot as it was.
    const Store storeInto = storeFor(cint().GetNumericKind(type));
    if (storeInto == nullptr) return errors::kBadArgument;
    void* const place = dataOf(connector);
    return place != nullptr ? storeInto(value, place) : errors::kBadArgument;
}

int32_t VAVRef::StoreDouble(double value, void* data, TypeDescriptor type) const {
    if (status() != errors::kNone) return status();
    if (data == nullptr) return errors::kBadArgument;
    const Store storeInto = storeFor(cint().GetNumericKind(type));
    return storeInto != nullptr ? storeInto(value, data) : errors::kBadArgument;
}

TypeDescriptor VAVRef::typeOf(uint32_t connector) const {
    // The engine does not say how many slots there are, and a connector comes from a descriptor,
    // whose checksum does not cover its connector numbers: only a type from the engine vouches
    // for the connector before its slot is touched. No pane reaches past connector 255.
    if (connector > kLastConnector) return nullptr;
    return cint().GetTerminalType(connTypeHandle_, connector);
}

void* VAVRef::dataOf(uint32_t connector) {
    TerminalSlot& slot = terminals_[connector];
    store<uint32_t>(0, &slot.flag);
    return slot.dataPtr;
}

}  // namespace ws::bridge
