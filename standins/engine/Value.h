#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/MemoryManager.h"
#include "host_bridge/EngineTypes.h"

// The engine's data: its types, and access to values laid out as the engine lays them out.

namespace kzengine {

using ws::bridge::TypeCode;

// The codes of the types that are not numbers.
inline constexpr TypeCode kStringCode = TypeCode::kString;
inline constexpr TypeCode kPathCode = TypeCode::kPath;
inline constexpr TypeCode kTimestampCode = TypeCode::kTimestamp;
inline constexpr TypeCode kObjectCode = TypeCode::kObject;
inline constexpr TypeCode kClusterCode = TypeCode::kCluster;
inline constexpr TypeCode kArrayCode = TypeCode::kArray;
inline constexpr TypeCode kWrappedCode{106};

struct Timestamp {
    uint64_t fraction;  // in units of 2^-64 s
    int64_t seconds;    // since 1904-01-01 00:00 UTC
};

/// The code of the engine type that a C++ type stands for.
template <class T>
constexpr TypeCode codeOf() {
    if (std::is_same_v<T, bool>) return TypeCode::kBool;
    if (std::is_same_v<T, float>) return TypeCode::kSGL;
    if (std::is_same_v<T, double>) return TypeCode::kDBL;
    if (std::is_same_v<T, Timestamp>) return kTimestampCode;
    constexpr bool kSigned = std::is_signed_v<T>;
    switch (sizeof(T)) {
        case 1: return kSigned ? TypeCode::kI8 : TypeCode::kU8;
        case 2: return kSigned ? TypeCode::kI16 : TypeCode::kU16;
        case 4: return kSigned ? TypeCode::kI32 : TypeCode::kU32;
        default: return kSigned ? TypeCode::kI64 : TypeCode::kU64;
    }
}

template <class T>
concept Plain = std::is_arithmetic_v<T> || std::is_same_v<T, Timestamp>;

/// A data type. Its address is its type descriptor. Zeroed memory is a valid value of every type.
///
/// Data is packed, whatever its alignment: the fields of a cluster follow one another without gaps,
/// and the elements of an array follow its int32_t dimension sizes, which are padded to whole
/// words only, as the runtime's own blocks of handles are. On the 32-bit target nothing pads them.
/// So a value inside a cluster or an array can lie at any address.
struct KZENGINE_API Type : ws::bridge::TypeHeader {
    template <Plain T>
    static Type of() {
        return {codeOf<T>(), sizeof(T)};
    }
    /// Sixteen bytes of a numeric kind that the runtime cannot store a double in.
    static Type otherNumber();
    /// The values of an enumeration, as many bytes as an unsigned T, which no double is stored in.
    /// A ZEL reaches them through raw<T>().
    template <std::unsigned_integral T>
    requires(sizeof(T) <= sizeof(uint32_t)) static Type enumeration() {
        constexpr TypeCode kCode = sizeof(T) == 1   ? TypeCode::kEnumU8
                                   : sizeof(T) == 2 ? TypeCode::kEnumU16
                                                    : TypeCode::kEnumU32;
        return {kCode, sizeof(T)};
    }
    static Type string();
    static Type path();
    /// An object of a class. Its state is a text.
    static Type object();
    static Type cluster(std::vector<Type> fields);
    static Type array(Type element, uint32_t dimensions = 1);
    /// Wraps {t0, dt, Y, error {status, code, source}}, where Y is an array of samples.
    static Type analogWaveform(Type sample);
    /// The same, where Y wraps {transitions: U32 array, data: U8 array of two dimensions}.
    static Type digitalWaveform();

    Type(TypeCode typeCode, size_t bytes) : TypeHeader{{}, typeCode}, size(bytes) {}

    size_t size;
    std::vector<Type> parts;  // the fields, the element or the wrapped type
    uint32_t dimensions = 0;  // of an array
    size_t offset = 0;        // of a field, in its cluster
    bool hasNextField = false;
};

/// A view of one value; copies view the same value. An operation that does not suit the type counts
/// as a misuse and throws std::logic_error, and one without memory throws std::bad_alloc.
class KZENGINE_API Value {
public:
    Value(const Type& type, void* data) : type_(&type), data_(data) {}

    const Type& type() const { return *type_; }

    /// The value as the engine holds it, for passing it to a request function: a string is a
    /// HostStringHandle, an array a handle. Reaching a value that its cluster or array has left
    /// unaligned this way is a misuse.
    template <class T>
    T& raw() const {
        expectAligned(alignof(T));
        return *static_cast<T*>(data_);
    }
    void* data() const { return data_; }

    /// T must be exactly the value's type.
    template <Plain T>
    T get() const {
        return expect(codeOf<T>()).template load<T>();
    }
    template <Plain T>
    void set(T value) const {
        expect(codeOf<T>()).store(value);
    }

    /// Of a string or a path, or the state of an object. Setting that makes a new object.
    std::string text() const;
    void set(std::string_view text) const;

    /// A field of a cluster or waveform, or an element of an array in row-major order. The view of
    /// an element is good until the array is resized.
    Value operator[](size_t index) const;

    /// The number of an array's elements.
    size_t count() const;

    /// Takes one size for each dimension. Elements keep their row-major index; new ones are zero.
    void resize(std::initializer_list<int32_t> sizes) const;

    /// Makes an array of one dimension hold these numbers or texts.
    template <class T>
    void setElements(const std::vector<T>& elements) const {
        resize({static_cast<int32_t>(elements.size())});
        for (size_t i = 0; i < elements.size(); ++i) (*this)[i].set(elements[i]);
    }

    /// Frees the handles and objects in the value, and leaves null in their places.
    void dispose() const noexcept;

private:
    const Value& expect(TypeCode code) const;
    void expectAligned(size_t alignment) const;

    // Whatever the value's address.
    template <class T>
    T load() const {
        T value;
        std::memcpy(&value, data_, sizeof value);
        return value;
    }
    template <class T>
    void store(const T& value) const {
        std::memcpy(data_, &value, sizeof value);
    }

    const Type* type_;
    void* data_;
};

/// A value of its own, zero at first. The type must outlive it.
class KZENGINE_API Variable : public Value {
public:
    explicit Variable(const Type& type);
    explicit Variable(Type&&) = delete;
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;
    ~Variable();
};

}  // namespace kzengine
