#include "service_model/VAVInfo.h"

#include <utility>

#include "service_model/KZScalarParameter.h"
#include "service_model/KZStringParameter.h"
#include "service_model/Loggers.h"
#include "service_model/Rendering.h"
#include "service_model/TryCreate.h"

namespace ws::shared {
namespace {

void appendTableHead(String& out) {
    appendEnclosed(out, markup::kHeading, markup::kTitle);
    out.append(markup::kTable.open).append(markup::kRow.open);
    appendEnclosed(out, markup::kHeaderCell, markup::kNameColumn);
    appendEnclosed(out, markup::kHeaderCell, markup::kValueColumn);
    out.append(markup::kRow.close);
}

/// Appends all that stands before the terminals, and returns what is to follow them.
markup::Text beginDocument(TerminalOutputType outputType, String& out) {
    switch (outputType) {
        case TerminalOutputType::PlainText: return markup::kLineFeed;
        case TerminalOutputType::XML:
            out.append(markup::kResponse.open);
            return markup::kResponse.close;
        case TerminalOutputType::HTML: appendTableHead(out); return markup::kTable.close;
        case TerminalOutputType::JSON:
            out.append(markup::kObject.open);
            return markup::kObject.close;
        default: return L"";
    }
}

}  // namespace

VAVInfo::VAVInfo(const String& name, const String& path, const VAVMode& mode,
                 const String& serviceName, const String& extraText, int32_t checksum,
                 bool autoLoad, bool keepInMemory, bool terminalMode,
                 const TerminalOutputType& outputType, bool buffered, bool headers)
    : name_(name),
      path_(path),
      mode_(mode),
      serviceName_(serviceName),
      extraText_(extraText),
      checksum_(checksum),
      autoLoad_(autoLoad),
      keepInMemory_(keepInMemory),
      terminalMode_(terminalMode),
      outputType_(outputType),
      buffered_(buffered),
      headers_(headers) {
    const FunctionTraceGuard trace(tags::kVAVInfoCalls, "VAVInfo::VAVInfo");
}

VAVInfo::VAVInfo(const char* name, const char* path, const VAVMode& mode, const String& serviceName,
                 const char* extraText, int32_t checksum, bool autoLoad, bool keepInMemory,
                 bool terminalMode, const TerminalOutputType& outputType, bool buffered,
                 bool headers)
    : VAVInfo(String(name), String(path), mode, serviceName, String(extraText), checksum, autoLoad,
              keepInMemory, terminalMode, outputType, buffered, headers) {}

VAVInfo::VAVInfo(const VAVInfo& source)
    : IZELInfo(source),
      name_(source.name_),
      path_(source.path_),
      mode_(source.mode_),
      serviceName_(source.serviceName_),
      checksum_(source.checksum_),
      autoLoad_(source.autoLoad_),
      keepInMemory_(source.keepInMemory_),
      terminalCount_(source.terminalCount_),
      terminalMode_(source.terminalMode_),
      outputType_(source.outputType_),
      buffered_(source.buffered_),
      headers_(source.headers_) {
    terminals_.reserve(terminalCount_);
    for (const TerminalParam* terminal : source.terminals()) {
        terminals_.append(std::make_unique<TerminalParam>(*terminal));
    }
}

VAVInfo::~VAVInfo() {
    const FunctionTraceGuard trace(tags::kVAVInfoCalls, "VAVInfo::~VAVInfo");
}

void VAVInfo::clone(const VAVInfo& source, VAVInfo** out) {
    *out = nullptr;
    *out = tryCreate<VAVInfo>(source).release();
}

void VAVInfo::GetInputValue(const String& terminalName, void* out) const {
    const TerminalParam* terminal = findTerminal(terminalName);
    if (terminal == nullptr || !terminal->isInput()) return;
    const IKZParameter* parameter = terminal->parameter();
    if (parameter == nullptr || out == nullptr) return;

    if (isTextType(parameter->type())) {
        *static_cast<String*>(out) = static_cast<const KZStringParameter*>(parameter)->value();
    } else if (isScalarType(parameter->type())) {
        static_cast<const KZScalarParameter*>(parameter)->copyToBytes(out);
    }
}

void VAVInfo::SetOutputValue(const String& terminalName, const void* value) {
    TerminalParam* terminal = findTerminal(terminalName);
    if (terminal == nullptr || !terminal->isOutput()) return;
    IKZParameter* parameter = terminal->parameter();
    if (parameter == nullptr || value == nullptr) return;

    if (isTextType(parameter->type())) {
        static_cast<KZStringParameter*>(parameter)->SetValue(*static_cast<const String*>(value));
    } else if (isScalarType(parameter->type())) {
        static_cast<KZScalarParameter*>(parameter)->setFromBytes(value);
    }
}

void VAVInfo::addTerminalToEndOfList(std::unique_ptr<TerminalParam> terminal) {
    const FunctionTraceGuard trace(tags::kVAVInfoCalls, "VAVInfo::addTerminalToEndOfList");
    terminals_.append(std::move(terminal));
    terminalCount_ = terminals_.count();
}

std::unique_ptr<TerminalParam> VAVInfo::removeTailTerminal() noexcept {
    const FunctionTraceGuard trace(tags::kVAVInfoCalls, "VAVInfo::removeTailTerminal");
    auto last = terminals_.removeLast();
    terminalCount_ = terminals_.count();
    return last;
}

TerminalParam* VAVInfo::getFirstTerminal() noexcept {
    const FunctionTraceGuard trace(tags::kVAVInfoCalls, "VAVInfo::getFirstTerminal");
    return terminals_.first();
}

TerminalParam* VAVInfo::getNextTerminal() noexcept {
    const FunctionTraceGuard trace(tags::kVAVInfoCalls, "VAVInfo::getNextTerminal");
    return terminals_.next();
}

const TerminalParam* VAVInfo::findTerminal(const String& name) const {
    const FunctionTraceGuard trace(tags::kVAVInfoCalls, "VAVInfo::findTerminal");
    // Folding the case keeps the length, so a name of another length is passed over unfolded.
    for (const TerminalParam* terminal : terminals()) {
        if (terminal->name().size() == name.size() && terminal->name() == name) return terminal;
    }
    return nullptr;
}

TerminalParam* VAVInfo::findTerminal(const String& name) {
    return const_cast<TerminalParam*>(std::as_const(*this).findTerminal(name));
}

void VAVInfo::releaseTerminalValues() {
    for (TerminalParam* terminal : terminals()) {
        if (IKZParameter* parameter = terminal->parameter()) parameter->ReleaseValue();
    }
}

void VAVInfo::GetTerminalModeOutput(String& out, StatusChain& status) const {
    const FunctionTraceGuard trace(tags::kVAVInfoCalls, "VAVInfo::GetTerminalModeOutput");
    if (status.isError()) return;

    out.reserve(out.size() + ShortText::kRoom);
    const markup::Text close = beginDocument(outputType_, out);
    ShortText value;  // one scratch text for the values of all terminals
    bool isFirst = true;
    for (const TerminalParam* terminal : terminals()) {
        if (!terminal->isOutput()) continue;

        // A terminal's text, and the separator before it, stand in the document only once the
        // text is whole: when rendering throws, the document is cut back to the terminals before.
        const String::size_type before = out.size();
        try {
            // A terminal starts a line of its own, also after what the caller had put in `out`.
            if (outputType_ == TerminalOutputType::PlainText && !out.empty())
                out.append(markup::kLineFeed);
            if (outputType_ == TerminalOutputType::JSON && !isFirst) out.append(markup::kComma);
            terminal->appendTerminalModeOutput(outputType_, out, value.text, status);
        } catch (...) {
            out.resize(before, L'\0', /*shrink=*/0);
            throw;
        }
        isFirst = false;
    }
    out.append(close);
}

}  // namespace ws::shared
