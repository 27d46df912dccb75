#include "service_model/TerminalParam.h"

#include <array>
#include <charconv>
#include <cmath>
#include <concepts>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>

#include "service_model/KZScalarParameter.h"
#include "service_model/KZStringParameter.h"
#include "service_model/LocaleText.h"
#include "service_model/Loggers.h"
#include "service_model/Rendering.h"
#include "service_model/StatusCodes.h"
#include "service_model/TryCreate.h"
#include "zud/osdep/NumberConversion.h"

namespace ws::shared {
namespace {

template <std::integral T>
T readNumber(const String& text, StatusChain& /*status*/) {
    return ox::zud::osdep::StringToIntegerLenient<T>(text, 10);
}

template <std::floating_point T>
std::optional<T> readPlainNumber(std::string_view digits, size_t length) {
    T number = 0;
    const auto [end, error] = std::from_chars(digits.begin(), digits.end(), number);
    const bool isWhole = end == digits.end() && digits.size() == length;
    if (error != std::errc() || !isWhole || !std::isfinite(number)) return std::nullopt;
    return number;
}

/// A finite number with nothing around it, read without the cost of setting up a stream. A short
/// text is read from the stack: a character beyond US-ASCII is no part of a number in any locale.
template <std::floating_point T>
std::optional<T> readPlainNumber(const String& text) {
    constexpr uint32_t kShort = 64;
    if (text.size() > kShort) return readPlainNumber<T>(narrow(text).view(), text.size());

    std::array<char, kShort> digits;
    for (uint32_t i = 0; i < text.size(); ++i) {
        if (static_cast<uint32_t>(text[i]) > 0x7F) return std::nullopt;
        digits[i] = static_cast<char>(text[i]);
    }
    return readPlainNumber<T>({digits.data(), text.size()}, text.size());
}

template <std::floating_point T>
T readNumber(const String& text, StatusChain& status) {
    if (const std::optional<T> plain = readPlainNumber<T>(text)) return *plain;

    using Limits = std::numeric_limits<T>;
    if (text == markup::kNaN.data()) return Limits::quiet_NaN();
    if (text == markup::kInf.data()) return Limits::infinity();
    if (text == markup::kMinusInf.data()) return -Limits::infinity();

    std::wistringstream stream{std::wstring(text.view())};
    stream.imbue(std::locale::classic());
    T number = 0;
    stream >> number;
    if (stream.fail() || !stream.eof()) status.setCode(codes::kConversionFailed);
    return number;
}

/// False for a parameter that cannot be given as text.
bool fillFromText(IKZParameter& parameter, const String& text, StatusChain& status) {
    if (isTextType(parameter.type())) {
        static_cast<KZStringParameter&>(parameter).SetValue(text);
        return true;
    }
    return visitScalarType(parameter.type(), [&](auto zero) {
        static_cast<KZScalarParameter&>(parameter).SetValue(
            readNumber<decltype(zero)>(text, status));
    });
}

void failConversion(const FunctionTraceGuard& trace, const char* reason, StatusChain& status) {
    TRACE_ERROR(sharedTraceLogger, trace.where(), "%s", reason);
    status.setCode(codes::kConversionFailed);
}

}  // namespace

TerminalParam::TerminalParam(const String& name, uint8_t connPaneNum, TerminalDirection direction,
                             std::unique_ptr<IKZParameter> parameter)
    : name_(name),
      connPaneNum_(connPaneNum),
      direction_(direction),
      parameter_(parameter.release()) {}

TerminalParam::TerminalParam(const char* name, uint8_t connPaneNum, TerminalDirection direction,
                             std::unique_ptr<IKZParameter> parameter)
    : TerminalParam(String(name), connPaneNum, direction, std::move(parameter)) {}

TerminalParam::TerminalParam(const TerminalParam& source)
    : TerminalParam(source.name_, source.connPaneNum_, source.direction_,
                    source.parameter_ != nullptr ? source.parameter_->clone() : nullptr) {}

TerminalParam::~TerminalParam() {
    delete parameter_;
}

void TerminalParam::clone(const TerminalParam& source, TerminalParam** out) {
    *out = nullptr;
    *out = tryCreate<TerminalParam>(source).release();
}

void TerminalParam::FillParamValue(IKZParameter* parameter, const String& text,
                                   StatusChain& status) {
    const FunctionTraceGuard trace(tags::kTerminalParamCalls, "TerminalParam::FillParamValue");
    if (status.isError()) return;
    try {
        if (parameter == nullptr || !fillFromText(*parameter, text, status)) {
            failConversion(trace, "Unsupported Rizad datatype", status);
        }
    } catch (const std::exception&) {
        failConversion(trace, "Exception is not explicitly handled", status);
    }
}

void TerminalParam::FillHandleParamValue(IKZParameter* parameter, uint32_t value,
                                         StatusChain& status) {
    const FunctionTraceGuard trace(tags::kTerminalParamCalls,
                                   "TerminalParam::FillHandleParamValue");
    if (status.isError()) return;
    if (parameter == nullptr || parameter->type() != ParameterType::U32) {
        return failConversion(trace, "Unsupported Rizad handle data type", status);
    }
    static_cast<KZScalarParameter*>(parameter)->SetValue(value);
}

void TerminalParam::GetTerminalModeOutput(TerminalOutputType outputType, String& out,
                                          StatusChain& status) const {
    ShortText value;
    render(outputType, out, /*replace=*/true, value.text, status);
}

void TerminalParam::appendTerminalModeOutput(TerminalOutputType outputType, String& out,
                                             String& value, StatusChain& status) const {
    render(outputType, out, /*replace=*/false, value, status);
}

void TerminalParam::render(TerminalOutputType outputType, String& out, bool replace, String& value,
                           StatusChain& status) const {
    const FunctionTraceGuard trace(tags::kTerminalParamCalls,
                                   "TerminalParam::GetTerminalModeOutput");
    if (status.isError()) return;

    clearText(value);
    if (parameter_ != nullptr) {
        parameter_->GetTerminalModeOutput(outputType, /*withName=*/false, value, status);
    }
    if (!hasDocument(outputType)) return;

    if (replace) clearText(out);
    if (outputType == TerminalOutputType::PlainText) {
        appendConsuming(out.append(name_).append(markup::kEquals), value);
    } else if (outputType == TerminalOutputType::XML) {
        appendName(out.append(markup::kTerminal.open), outputType, name_);
        appendConsuming(out, value);
        out.append(markup::kTerminal.close);
    } else if (outputType == TerminalOutputType::HTML) {
        appendXMLElement(out.append(markup::kRow.open), markup::kCell, name_.view());
        appendEnclosed(out, markup::kCell, value.view());
        out.append(markup::kRow.close);
    } else {
        appendName(out, outputType, name_);
        appendConsuming(out, value);
    }
}

}  // namespace ws::shared
