#include "service_model/KZScalarParameter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <concepts>

#include "service_model/Loggers.h"
#include "service_model/Rendering.h"
#include "service_model/StatusCodes.h"

namespace ws::shared {
namespace {

/// The longest text is that of a double such as -1.234567890123456e-308.
constexpr size_t kMaxNumberLength = 32;

template <class T>
constexpr int kSignificantDigits = std::same_as<T, float> ? 7 : 16;

/// Replaces `out` with what std::to_chars makes of the arguments, unless that fails. The buffer of
/// `out` is kept when it has room.
template <class... Arguments>
bool assignDigits(String& out, Arguments... arguments) {
    std::array<char, kMaxNumberLength> digits;
    const auto [end, error] = std::to_chars(digits.begin(), digits.end(), arguments...);
    if (error != std::errc()) return false;

    std::array<wchar_t, kMaxNumberLength> wide;
    std::copy(digits.begin(), end, wide.begin());
    clearText(out);
    out.append(wide.data(), static_cast<uint32_t>(end - digits.begin()));
    return true;
}

bool assignNumber(String& out, std::integral auto number, bool /*forJSON*/) {
    return assignDigits(out, number);
}

markup::Text nonFiniteText(double number, bool forJSON) {
    if (std::isnan(number)) return markup::kNaN;
    if (forJSON) return number < 0 ? markup::kMinusInfinity : markup::kInfinity;
    return number < 0 ? markup::kMinusInf : markup::kInf;
}

template <std::floating_point T>
bool assignNumber(String& out, T number, bool forJSON) {
    if (std::isfinite(number)) {
        return assignDigits(out, number, std::chars_format::general, kSignificantDigits<T>);
    }
    clearText(out);
    out.append(nonFiniteText(number, forJSON));
    return true;
}

markup::Text jsonValue(const KZScalarParameter& scalar, const String& text) {
    if (scalar.type() == ParameterType::Bool) return text == L"1" ? markup::kTrue : markup::kFalse;
    return scalar.IsValueSet() ? text.view() : markup::kNull;
}

}  // namespace

KZScalarParameter::KZScalarParameter(ParameterType type)
    : IKZParameter(isScalarType(type) ? type : ParameterType::Unsupported) {
    const FunctionTraceGuard trace(tags::kScalarCalls, "KZScalarParameter::KZScalarParameter");
}

KZScalarParameter::KZScalarParameter(ParameterType type, const String& name)
    : IKZParameter(type, name) {
    const FunctionTraceGuard trace(tags::kScalarCalls, "KZScalarParameter::KZScalarParameter");
}

KZScalarParameter::~KZScalarParameter() {
    const FunctionTraceGuard trace(tags::kScalarCalls, "KZScalarParameter::~KZScalarParameter");
}

void KZScalarParameter::setFromBytes(const void* bytes) noexcept {
    visitScalarType(type(), [&](auto number) {
        std::memcpy(&number, bytes, sizeof number);
        SetValue(number);
    });
}

void KZScalarParameter::copyToBytes(void* bytes) const noexcept {
    visitValue([&](auto number) { std::memcpy(bytes, &number, sizeof number); });
}

IKZParameter* KZScalarParameter::cloneYourself() const {
    const FunctionTraceGuard trace(tags::kScalarCalls, "KZScalarParameter::cloneYourself");
    return new KZScalarParameter(type(), name());
}

void KZScalarParameter::GetStringValue(bool forJSON, String& out, StatusChain& status) const {
    const FunctionTraceGuard trace(tags::kScalarCalls, "KZScalarParameter::GetStringValue");
    if (status.isError()) return;
    if (!isSet_) return clearText(out);
    visitValue([&](auto number) {
        if (!assignNumber(out, number, forJSON)) status.setCode(codes::kConversionFailed);
    });
}

void KZScalarParameter::GetStringValue(String& out, StatusChain& status) const {
    GetStringValue(/*forJSON=*/false, out, status);
}

void KZScalarParameter::GetTerminalModeOutput(TerminalOutputType outputType, bool withName,
                                              String& out, StatusChain& status) const {
    const FunctionTraceGuard trace(tags::kScalarCalls, "KZScalarParameter::GetTerminalModeOutput");
    const bool forJSON = outputType == TerminalOutputType::JSON;
    ShortText number;
    const String& text = number.text;
    GetStringValue(forJSON, number.text, status);

    // A number has nothing to escape, so it differs from a text only in having no quotes in JSON.
    if (!forJSON) return renderText(*this, text, outputType, withName, out);
    if (withName) appendName(out, outputType, name());
    out.append(jsonValue(*this, text));
}

}  // namespace ws::shared
