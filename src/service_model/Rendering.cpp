#include "service_model/Rendering.h"

#include <utility>

#include "service_model/Escaping.h"

namespace ws::shared {
namespace {

void appendJSONString(String& out, markup::Text text) {
    out.append(markup::kQuotes.open);
    appendJSONEscaped(out, text);
    out.append(markup::kQuotes.close);
}

}  // namespace

void appendConsuming(String& out, String& piece) {
    constexpr uint32_t kLong = 1024;
    if (piece.size() < kLong || piece.size() < out.size()) {
        out.append(piece);
    } else {
        piece.replace(0, 0, out).swap(out);
    }
}

void appendXMLElement(String& out, const markup::Brackets& element, markup::Text text) {
    out.append(element.open);
    appendXMLEscaped(out, text);
    out.append(element.close);
}

void appendName(String& out, TerminalOutputType outputType, const String& name) {
    if (outputType == TerminalOutputType::XML) {
        appendXMLElement(out, markup::kName, name.view());
    } else if (outputType == TerminalOutputType::JSON) {
        appendJSONString(out, name.view());
        out.append(markup::kColon);
    }
}

void renderText(const IKZParameter& parameter, markup::Text text, TerminalOutputType outputType,
                bool withName, String& out) {
    if (withName) appendName(out, outputType, parameter.name());
    switch (outputType) {
        case TerminalOutputType::PlainText:
            clearText(out);
            out.append(text);
            break;
        case TerminalOutputType::XML: appendXMLElement(out, markup::kValue, text); break;
        case TerminalOutputType::HTML:
            clearText(out);
            appendXMLEscaped(out, text);
            break;
        case TerminalOutputType::JSON: appendJSONString(out, text); break;
        default: break;
    }
}

markup::Text beginComposite(const IKZParameter& composite, TerminalOutputType outputType,
                            bool withName, const markup::Brackets& jsonBrackets, String& out) {
    const bool isJSON = outputType == TerminalOutputType::JSON;
    if (!isJSON && outputType != TerminalOutputType::XML) return L"";

    const markup::Brackets& brackets = isJSON ? jsonBrackets : markup::kValue;
    clearText(out);
    if (withName) appendName(out, outputType, composite.name());
    out.append(brackets.open);
    return brackets.close;
}

void ElementAppender::append(const IKZParameter& element) {
    const bool wasFirst = std::exchange(isFirst_, false);
    if (!wasFirst && outputType_ == TerminalOutputType::JSON) out_.append(markup::kComma);
    clearText(scratch_);
    element.GetTerminalModeOutput(outputType_, withName_, scratch_, status_);
    appendConsuming(out_, scratch_);
}

}  // namespace ws::shared
