/*
 * Builds parameters and terminal descriptions for tests in single expressions, and renders them to
 * std::wstring for comparison. Builders return unique_ptr and composites take their elements by
 * value, so ownership moves inward as calls are nested. The reading helpers start from a cleared
 * status and check the resulting code themselves, leaving the caller to compare text.
 */
#pragma once

#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "service_model/KZArrayParameter.h"
#include "service_model/KZClassParameter.h"
#include "service_model/KZClusterParameter.h"
#include "service_model/KZScalarParameter.h"
#include "service_model/KZStringParameter.h"
#include "service_model/KZTimestampParameter.h"
#include "service_model/KZWaveformParameter.h"
#include "service_model/StatusCodes.h"
#include "service_model/VAVInfo.h"

// Short ways to build parameters and descriptions, using only what the library exports.

namespace ws::shared {

using Parameter = std::unique_ptr<IKZParameter>;
using Type = ParameterType;
using Output = TerminalOutputType;

inline Parameter unset(Type type) {
    if (isTextType(type)) return std::make_unique<KZStringParameter>(type);
    if (type == Type::Timestamp) return std::make_unique<KZTimestampParameter>();
    if (type == Type::Class) return std::make_unique<KZClassParameter>(L"");
    // Types not matched above end up here, so arrays and clusters need their own builders below.
    return std::make_unique<KZScalarParameter>(type);
}

template <class T>
Parameter scalar(Type type, T value) {
    auto parameter = std::make_unique<KZScalarParameter>(type);
    // The value keeps the type it has at the call, so callers cast it to suit the parameter, as
    // with uint8_t for U8.
    parameter->SetValue(value);
    return parameter;
}

inline Parameter text(const String& value) {
    auto parameter = std::make_unique<KZStringParameter>(Type::String);
    parameter->SetValue(value);
    return parameter;
}

/// 2024-01-02 03:04:05.25 UTC.
inline Parameter timestamp() {
    auto parameter = std::make_unique<KZTimestampParameter>();
    // The seconds count from 1904-01-01 UTC. Subtracting 2,082,844,800 gives the Unix time
    // 1,704,164,645, and the quarter second is exact in binary.
    parameter->SetValue(ox::zud::osdep::AbsTime(3'787'009'445.25));
    return parameter;
}

inline Parameter named(const String& name, Parameter parameter) {
    parameter->SetName(name);
    return parameter;
}

template <class... Elements>
Parameter cluster(Elements... elements) {
    auto parameter = std::make_unique<KZClusterParameter>();
    (parameter->addElementToEndOfList(std::move(elements)), ...);
    // Set even when there are no elements, so cluster() is an empty value that renders as {} in
    // JSON.
    parameter->ValueSet(true);
    return parameter;
}

template <class... Elements>
std::unique_ptr<KZArrayParameter> filledArray(uint32_t numDims, Elements... elements) {
    auto parameter = std::make_unique<KZArrayParameter>();
    // Rows of a two-dimensional array are passed as one-dimensional arrays, for example
    // filledArray(2, row, row).
    parameter->SetNumDims(numDims);
    (parameter->addElementToEndOfList(std::move(elements)), ...);
    parameter->ValueSet(true);
    return parameter;
}

/// An array as a descriptor gives it.
inline std::unique_ptr<KZArrayParameter> unfilledArray(uint32_t numDims, Parameter prototype) {
    auto parameter = std::make_unique<KZArrayParameter>(numDims);
    // The prototype goes into the base array and the value is not marked as set, so each dimension
    // renders with size 0.
    parameter->GetBaseArray()->addElementToEndOfList(std::move(prototype));
    return parameter;
}

inline std::unique_ptr<VAVInfo> description(Output outputType = Output::JSON) {
    return std::make_unique<VAVInfo>("Add", "/services/Add.vav", VAVMode::WS, L"Calculator",
                                     "extra", 77, true, false, true, outputType, false, true);
}

inline void addTerminal(VAVInfo& vav, const String& name, Parameter parameter,
                        TerminalDirection direction = TerminalDirection::Output) {
    // The place is the count before the addition, 0 for the first terminal. It must fit in eight
    // bits, so places stay distinct for up to 256 terminals.
    const auto place = static_cast<uint8_t>(vav.terminalCount());
    vav.addTerminalToEndOfList(
        std::make_unique<TerminalParam>(name, place, direction, std::move(parameter)));
}

inline std::wstring textOf(const IKZParameter& parameter) {
    // Old content shows up in the result if the getter appends or writes nothing.
    String out = L"stale";
    auto status = StatusChain::cleared();
    parameter.GetStringValue(out, status);
    EXPECT_EQ(status.code(), 0);
    return std::wstring(out.view());
}

// Passing earlier text in `out` lets a test see whether rendering appends to it or replaces it.
inline std::wstring render(const IKZParameter& parameter, Output outputType, bool withName = false,
                           String out = {}) {
    auto status = StatusChain::cleared();
    parameter.GetTerminalModeOutput(outputType, withName, out, status);
    EXPECT_EQ(status.code(), 0);
    return std::wstring(out.view());
}

inline std::wstring render(const VAVInfo& vav, String out = {}, int32_t expectedCode = 0) {
    auto status = StatusChain::cleared();
    vav.GetTerminalModeOutput(out, status);
    EXPECT_EQ(status.code(), expectedCode);
    return std::wstring(out.view());
}

}  // namespace ws::shared
