#pragma once

#include <cstdint>

namespace ws::shared {

/// What a parameter holds. The numbers appear in trace lines.
enum class ParameterType : int32_t {
    String = 1,
    Path = 2,
    Timestamp = 3,
    Bool = 4,
    I8 = 5,
    U8 = 6,
    I16 = 7,
    U16 = 8,
    I32 = 9,
    U32 = 10,
    I64 = 11,
    U64 = 12,
    SGL = 13,
    DBL = 14,
    Cluster = 15,
    Array = 16,
    AnalogWaveform = 17,
    DigitalWaveform = 18,
    Class = 19,
    Unsupported = 20,
};

/// The types of KZStringParameter.
constexpr bool isTextType(ParameterType type) noexcept {
    return type == ParameterType::String || type == ParameterType::Path;
}

/// The types of KZScalarParameter.
constexpr bool isScalarType(ParameterType type) noexcept {
    return type >= ParameterType::Bool && type <= ParameterType::DBL;
}

/// The types of KZClusterParameter and the waveforms derived from it.
constexpr bool isClusterType(ParameterType type) noexcept {
    return type == ParameterType::Cluster || type == ParameterType::AnalogWaveform ||
           type == ParameterType::DigitalWaveform;
}

/// Calls `visitor` with a zero of the C++ type in which a scalar of this type is stored, int8_t for
/// Bool. For a type that is not a scalar's it calls nothing and returns false.
template <class Visitor>
bool visitScalarType(ParameterType type, Visitor&& visitor) {
    switch (type) {
        case ParameterType::Bool:
        case ParameterType::I8: visitor(int8_t{}); return true;
        case ParameterType::U8: visitor(uint8_t{}); return true;
        case ParameterType::I16: visitor(int16_t{}); return true;
        case ParameterType::U16: visitor(uint16_t{}); return true;
        case ParameterType::I32: visitor(int32_t{}); return true;
        case ParameterType::U32: visitor(uint32_t{}); return true;
        case ParameterType::I64: visitor(int64_t{}); return true;
        case ParameterType::U64: visitor(uint64_t{}); return true;
        case ParameterType::SGL: visitor(float{}); return true;
        case ParameterType::DBL: visitor(double{}); return true;
        default: return false;
    }
}

}  // namespace ws::shared
