#include "service_model/KZScalarParameter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <concepts>
#include <optional>

#include "service_model/Loggers.h"
#include "service_model/Rendering.h"
#include "service_model/StatusCodes.h"

namespace ws::shared {
namespace {

/// The longest text is that of a double such as -1.234567890123456e-308.
constexpr size_t kMaxNumberLength = 32;

template <class T>
constexpr int kSignificantDigits = std::same_as<T, float> ? 7 : 16;

/// A scalar's text, formatted on the stack: rendering a number allocates nothing.
class NumberText {
public:
    /// Gives what std::to_chars makes of the arguments, or nothing if that fails.
    template <class... Arguments>
    std::optional<markup::Text> format(Arguments... arguments) {
        std::array<char, kMaxNumberLength> digits;
        const auto [end, error] = std::to_chars(digits.begin(), digits.end(), arguments...);
        if (error != std::errc()) return std::nullopt;

        const auto wideEnd = std::copy(digits.begin(), end, wide_.begin());
        return markup::Text(wide_.data(), static_cast<size_t>(wideEnd - wide_.begin()));
    }

private:
    std::array<wchar_t, kMaxNumberLength> wide_;
};

std::optional<markup::Text> formatNumber(NumberText& text, std::integral auto number,
                                         bool /*forJSON*/) {
    return text.format(number);
}

markup::Text nonFiniteText(double number, bool forJSON) {
    if (std::isnan(number)) return markup::kNaN;
    if (forJSON) return number < 0 ? markup::kMinusInfinity : markup::kInfinity;
    return number < 0 ? markup::kMinusInf : markup::kInf;
}

template <std::floating_point T>
std::optional<markup::Text> formatNumber(NumberText& text, T number, bool forJSON) {
    if (!std::isfinite(number)) return nonFiniteText(number, forJSON);
    return text.format(number, std::chars_format::general, kSignificantDigits<T>);
}

markup::Text jsonValue(const KZScalarParameter& scalar, markup::Text text) {
    if (scalar.type() == ParameterType::Bool) return text == L"1" ? markup::kTrue : markup::kFalse;
    return scalar.IsValueSet() ? text : markup::kNull;
}

/// The value text of GetStringValue, which it stands for in the trace.
std::optional<markup::Text> formatValue(const KZScalarParameter& scalar, bool forJSON,
                                        NumberText& text, StatusChain& status) {
    const FunctionTraceGuard trace(tags::kScalarCalls, "KZScalarParameter::GetStringValue");
    if (status.isError()) return std::nullopt;
    if (!scalar.IsValueSet()) return markup::Text();
    std::optional<markup::Text> formatted;
    scalar.visitValue([&](auto number) { formatted = formatNumber(text, number, forJSON); });
    if (!formatted) status.setCode(codes::kConversionFailed);
    return formatted;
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
    NumberText number;
    const auto text = formatValue(*this, forJSON, number, status);
    if (!text) return;
    clearText(out);
    out.append(*text);
}

void KZScalarParameter::GetStringValue(String& out, StatusChain& status) const {
    GetStringValue(/*forJSON=*/false, out, status);
}

void KZScalarParameter::GetTerminalModeOutput(TerminalOutputType outputType, bool withName,
                                              String& out, StatusChain& status) const {
    const FunctionTraceGuard trace(tags::kScalarCalls, "KZScalarParameter::GetTerminalModeOutput");
    const bool forJSON = outputType == TerminalOutputType::JSON;
    NumberText number;
    const markup::Text text = formatValue(*this, forJSON, number, status).value_or(markup::Text());

    // A number has nothing to escape, so it differs from a text only in having no quotes in JSON.
    if (!forJSON) return renderText(*this, text, outputType, withName, out);
    if (withName) appendName(out, outputType, name());
    out.append(jsonValue(*this, text));
}

}  // namespace ws::shared
