// KZUtils: from terminals to parameters.

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <span>
#include <string_view>

#include "host_bridge/EngineValues.h"
#include "host_bridge/I_AppRef.h"
#include "host_bridge/I_VAVRef.h"
#include "host_bridge/KZCIntFunctions.h"
#include "host_bridge/KZUtils.h"
#include "service_model/KZArrayParameter.h"
#include "service_model/KZClassParameter.h"
#include "service_model/KZClusterParameter.h"
#include "service_model/KZScalarParameter.h"
#include "service_model/KZStringParameter.h"
#include "service_model/KZTimestampParameter.h"
#include "service_model/Loggers.h"
#include "service_model/StatusCodes.h"

namespace ws::bridge::KZUtils {
namespace {

using namespace shared;

/// Reads engine data, whose alignment is the engine's business.
template <class T>
T load(const void* data) {
    // memcpy() may only rebuild trivially copyable types, so a T that owns something is refused at
    // compile time.
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    std::memcpy(&value, data, sizeof(T));  // NOLINT(bugprone-sizeof-expression)
    return value;
}

/// The number of an array's elements; negative for sizes that no array can have.
int32_t elementCount(std::span<const int32_t> sizes) {
    // The cap is one above the largest valid count, so an excess stays recognisable: {65536,
    // 32768} gives 2147483648 and so -1. Capping at every step keeps the next product within 64
    // bits, and a later zero still wins: {65536, 65536, 0} gives 0.
    constexpr int64_t kTooMany = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t count = 1;
    for (const int32_t size : sizes) {
        // A negative size is refused even after a zero, so {0, -1} gives -1 and not an empty
        // array.
        if (size < 0) return -1;
        count = std::min(count * size, kTooMany);
    }
    return count == kTooMany ? -1 : static_cast<int32_t>(count);
}

/// Decodes the data of one terminal. Does nothing more once the status holds an error.
class Decoder {
public:
    Decoder(I_AppRef* app, I_VAVRef* vavRef, bool skipClass, StatusChain& status)
        : app_(app), functions_(vavRef), skipClass_(skipClass), status_(status) {}

    /// Whether engine data of the type is of the kind that the parameter holds. A scalar, which
    /// takes its value bit for bit, needs a plain number of its own width, and of its own form: the
    /// bits of a floating-point number are no integer's, and those of an integer no float's. A
    /// waveform needs a wrapped cluster. The parameter types that nothing decodes are left for
    /// decode() to refuse.
    bool holds(const IKZParameter& parameter, TypeDescriptor type) const {
        const ParameterType kind = parameter.type();
        // Without a type only an Unsupported parameter matches, and decode() then refuses it in
        // its default case.
        if (type == nullptr) return kind == ParameterType::Unsupported;
        if (isScalarType(kind)) {
            const bool floating = kind == ParameterType::SGL || kind == ParameterType::DBL;
            // Both tests are needed: a four-byte float has the width of an I32, and only its form
            // tells them apart.
            return plainNumberWidth(type->code) == widthOf(kind) &&
                   isFloatingPoint(type->code) == floating;
        }
        switch (kind) {
            case ParameterType::String: return type->code == TypeCode::kString;
            case ParameterType::Path: return type->code == TypeCode::kPath;
            case ParameterType::Timestamp: return type->code == TypeCode::kTimestamp;
            case ParameterType::Cluster: return type->code == TypeCode::kCluster;
            case ParameterType::Array: return type->code == TypeCode::kArray;
            case ParameterType::AnalogWaveform:
            case ParameterType::DigitalWaveform:
                // An engine too old to unwrap a type has no waveform decoded at all.
                return !functions_.IsSupported() ||
                       isOfCode(functions_.GetUnderlyingType(type), TypeCode::kCluster);
            case ParameterType::Class: return type->code == TypeCode::kObject;
            default: return true;
        }
    }

    // Cluster and array elements come back through here, so the checks of status, data and type
    // are repeated at every level of nesting.
    void decode(IKZParameter& parameter, void* data, TypeDescriptor type) {
        const FunctionTraceGuard trace(tags::kKZUtilsCalls, "KZUtils::_FillParamValueFromKZ");
        if (status_.isError()) return;
        // Null data covers an element that the engine or the array walk could not supply. Inside a
        // cluster or array a mismatch is therefore an error, while CopyParamDataFromTerminal()
        // passes over one at the terminal itself.
        if (data == nullptr || !holds(parameter, type)) {
            return status_.setCode(codes::kBadEngineData);
        }
        if (isScalarType(parameter.type())) {
            return decodeScalar(static_cast<KZScalarParameter&>(parameter), data);
        }
        switch (parameter.type()) {
            case ParameterType::String:
                // For text, paths and arrays the data is the place where a handle lies, so the
                // handle is loaded from it first. Clusters and objects are decoded from the
                // address itself.
                return decodeText(static_cast<KZStringParameter&>(parameter),
                                  load<HostStringHandle>(data));
            case ParameterType::Path:
                return decodePath(static_cast<KZStringParameter&>(parameter),
                                  load<EnginePath>(data));
            case ParameterType::Timestamp:
                return static_cast<KZTimestampParameter&>(parameter).SetValue(
                    load<ox::zud::osdep::AbsTime>(data));
            case ParameterType::Cluster:
                return decodeCluster(static_cast<KZClusterParameter&>(parameter), data, type);
            case ParameterType::AnalogWaveform:
            case ParameterType::DigitalWaveform:
                return decodeWaveform(static_cast<KZClusterParameter&>(parameter), data, type);
            case ParameterType::Array:
                return decodeArray(static_cast<KZArrayParameter&>(parameter),
                                   load<DataHandle>(data), type);
            case ParameterType::Class:
                return decodeObject(static_cast<KZClassParameter&>(parameter), data);
            default: return status_.setCode(codes::kUnsupportedType);
        }
    }

private:
    static size_t widthOf(ParameterType scalar) {
        size_t width = 0;
        // The visitor calls the lambda with a value of the scalar's C++ type, and only the size of
        // that type is used. The width stays 0 if the lambda is not called.
        visitScalarType(scalar, [&](auto zero) { width = sizeof zero; });
        return width;
    }

    static void decodeScalar(KZScalarParameter& scalar, const void* data) {
        if (scalar.type() != ParameterType::Bool) return scalar.setFromBytes(data);
        // Any nonzero byte becomes 1, so an engine value of 0xFF is stored as 1. The other scalars
        // keep their bits.
        scalar.SetValue<int8_t>(load<uint8_t>(data) != 0 ? 1 : 0);
    }

    void decodeText(KZStringParameter& parameter, HostStringHandle handle) {
        const std::string_view bytes = ox::zud::kz::viewOfHandle(handle);
        // Empty text still replaces the old value, but returns before the copy, so that a null
        // copy below can only mean that memory ran out.
        if (bytes.empty()) return parameter.SetValue(String());

        const std::unique_ptr<char[]> copy = copyOutOfEngine(functions_, bytes);
        if (copy == nullptr) return status_.setCode(codes::kOutOfMemory);
        // The length travels with the view, so the copy needs no terminating zero.
        parameter.SetValue(String(std::string_view(copy.get(), bytes.size())));
    }

    void decodePath(KZStringParameter& parameter, EnginePath path) {
        ScopedString text(functions_);
        const int32_t err = functions_.PathToLStr(path, text.address());
        // Only a lack of memory reaches the status. After any other error the parameter keeps what
        // it had, and decoding goes on.
        if (err == errors::kOutOfMemory) status_.setCode(codes::kOutOfMemory);
        if (err == errors::kNone) decodeText(parameter, text.get());
    }

    void decodeCluster(KZClusterParameter& cluster, void* data, TypeDescriptor type) {
        // Elements of a digital waveform may be wrapped themselves. Their underlying type is put
        // in place before decode(), since holds() compares the type code and would refuse the
        // wrapper.
        const bool unwraps = cluster.type() == ParameterType::DigitalWaveform;
        int32_t index = 0;
        for (IKZParameter* element : cluster.elements()) {
            TypeDescriptor elementType = nullptr;
            // Elements are paired by position alone: the first of the parameter with index 0 of
            // the engine's cluster, and so on.
            void* elementData = functions_.GetClusterElementPtr(type, data, index++, &elementType);
            if (unwraps && functions_.IsWrappedType(elementType) == 1) {
                elementType = functions_.GetUnderlyingType(elementType);
            }
            decode(*element, elementData, elementType);
            // Leaving here skips ValueSet(), so a cluster that fails halfway is not marked as set,
            // although its earlier elements may already hold new values.
            if (status_.isError()) return;
        }
        cluster.ValueSet(true);
    }

    void decodeWaveform(KZClusterParameter& waveform, void* data, TypeDescriptor type) {
        const TypeDescriptor clusterType = functions_.GetUnderlyingType(type);
        // Only the type is unwrapped; the data address serves for both. With no underlying type
        // the waveform stays as it is and no error is set.
        if (clusterType != nullptr) decodeCluster(waveform, data, clusterType);
    }

    void decodeArray(KZArrayParameter& array, DataHandle handle, TypeDescriptor type) {
        // A null handle and a handle to a null block both stand for an empty array, which is no
        // error.
        void* block = handle != nullptr ? *handle : nullptr;
        if (block == nullptr) return array.resetToPrototype();

        // The sizes lie before the first element, one for each of the engine's dimensions, so a
        // parameter of more dimensions would read elements as sizes, and walk past the block.
        KZCIntFunctions::ArrayWalk walk{type, block};
        functions_.advance(walk);
        const uintptr_t sizesEnd =
            reinterpret_cast<uintptr_t>(block) + array.numDims() * sizeof(int32_t);
        // For a two-dimensional parameter the sizes need 8 bytes. A one-dimensional engine array
        // of four-byte integers has its first element at offset 4, so it is refused before its
        // sizes are read. A null element passes here, and the count below decides.
        if (walk.element != nullptr && reinterpret_cast<uintptr_t>(walk.element) < sizesEnd) {
            status_.setCode(codes::kBadEngineData);
            return array.resetToPrototype();
        }

        const std::span sizes(static_cast<const int32_t*>(block), array.numDims());
        const int32_t count = elementCount(sizes);
        if (count <= 0) {
            if (count < 0) status_.setCode(codes::kBadEngineData);
            return array.resetToPrototype();
        }

        // Reshaping comes before decoding, because decodeElements() goes by the parameter's own
        // elements and not by the engine's sizes.
        array.reshape(sizes);
        // One counter is shared by all levels, as the engine stores the elements in a single run.
        // In a 2 x 3 array the first row takes elements 0 to 2 and the second 3 to 5.
        int32_t next = 0;
        decodeElements(array, walk, next);
        if (status_.isNotError()) array.ValueSet(true);
    }

    /// Decodes the values under one level of an array, from element `next` of the walk on.
    void decodeElements(KZArrayParameter& level, KZCIntFunctions::ArrayWalk& walk, int32_t& next) {
        for (IKZParameter* element : level.elements()) {
            // Ends the loops at every level after the first failure, instead of walking on through
            // elements that decode() would ignore.
            if (status_.isError()) return;
            if (level.numDims() > 1) {
                decodeElements(static_cast<KZArrayParameter&>(*element), walk, next);
            } else {
                while (walk.index < next) functions_.advance(walk);
                // The walk is moved only when another element is wanted, so it is not advanced
                // again after the last one.
                ++next;
                decode(*element, walk.element, walk.elementType);
            }
        }
    }

    void decodeObject(KZClassParameter& parameter, void* data) {
        // Skipping is no error, and the parameter keeps its value.
        if (skipClass_) return;
        const KZCIntFunctions2010 functions(functions_.table());
        if (!functions.IsSupported()) return status_.setCode(codes::kUnsupportedType);

        ObjectHandle object = 0;
        // The engine's own error code goes into the status unchanged.
        if (const int32_t err = functions.GetClassObjectRef(data, &object)) {
            return status_.setCode(err);
        }
        // The old object is given up only once the new reference is in hand, so a failure above
        // leaves it in place.
        parameter.ReleaseValue();
        // The web server may keep the request's description until after the service has gone.
        app_->AddRef();
        // The reference to the application just taken belongs to this value, and
        // releaseObjectAndApp() gives it back together with the object.
        parameter.SetValue(object, &releaseObjectAndApp, app_);
    }

    static void releaseObjectAndApp(ObjectHandle object, void* app) noexcept {
        // The object goes first, since releasing it calls the application, whose last reference
        // may be the one dropped next.
        ReleaseClassObject(object, app);
        static_cast<I_AppRef*>(app)->Release();
    }

    // The decoder takes no reference of its own; only decodeObject() adds one, for the value it
    // stores.
    I_AppRef* const app_;
    const KZCIntFunctions90 functions_;
    const bool skipClass_;
    // Shared with the caller, so an error deep in a nested value stops the enclosing loops and is
    // also reported.
    StatusChain& status_;
};

}  // namespace

void CopyParamDataFromTerminal(IKZParameter* parameter, I_AppRef* app, I_VAVRef* vavRef,
                               uint32_t connector, bool skipClass, StatusChain& status) {
    const FunctionTraceGuard trace(tags::kKZUtilsCalls, "KZUtils::CopyParamDataFromTerminal");
    if (status.isError()) return;

    // The type comes first, so that the slot of data of another kind is left as it is.
    TypeDescriptor type = nullptr;
    int32_t err = errors::kNone;
    vavRef->GetVAVOutputDatePtr(connector, nullptr, &type, &err);
    Decoder decoder(app, vavRef, skipClass, status);
    // A failed query or a type that does not fit ends quietly: the status stays without error and
    // the parameter keeps its value.
    if (err != errors::kNone || !decoder.holds(*parameter, type)) return;

    void* data = nullptr;
    vavRef->GetVAVOutputDatePtr(connector, &data, nullptr, &err);
    if (err == errors::kNone && data != nullptr) decoder.decode(*parameter, data, type);
}

void _FillParamValueFromKZ(IKZParameter* parameter, I_AppRef* app, I_VAVRef* vavRef, void* data,
                           TypeDescriptor type, bool skipClass, StatusChain& status) {
    // Here the caller supplies data and type, so null data or a mismatch does set an error, unlike
    // in CopyParamDataFromTerminal().
    Decoder(app, vavRef, skipClass, status).decode(*parameter, data, type);
}

// Releases the object by invoking a method of the application with an array holding just this
// reference. There is no status to report to, so a failure at any step ends quietly.
void ReleaseClassObject(ObjectHandle object, void* app) noexcept {
    auto* appRef = static_cast<I_AppRef*>(app);
    const KZCIntFunctions90 functions(appRef);
    Refnum refnum = 0;
    appRef->GetRefnum(&refnum);

    // The engine describes the argument's array type, which then serves to allocate, address and
    // dispose of the array.
    const TypeDescriptor type = functions.GetAppMethodArgType(refnum, kAppReleaseObjectsMethod, 1);
    DataHandle objects = nullptr;
    if (type == nullptr || functions.AllocateData(type, 1, &objects) != errors::kNone) return;

    *static_cast<int32_t*>(*objects) = 1;
    // The element's address is asked for rather than computed, as alignment may leave a gap after
    // the size.
    if (void* element = functions.GetArrayElementPtr(type, *objects, 0, nullptr)) {
        std::memcpy(element, &object, sizeof object);
        // The array stands at index 1, the same index whose type was asked for above.
        void* arguments[] = {nullptr, &objects};
        appRef->InvokeMethod(kAppReleaseObjectsMethod, std::size(arguments), arguments, nullptr);
    }
    // Reached whether or not the method was invoked, so the array is freed on both paths.
    functions.DisposeData(type, &objects);
}

}  // namespace ws::bridge::KZUtils
