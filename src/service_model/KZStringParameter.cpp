/*
 * Holds a text or path value and hands it out as it is, either directly or laid out for a terminal
 * by renderText. Both output methods leave `out` untouched when `status` already carries an error.
 * The type and name live in the base class, so a clone is built from those two alone.
 */
#include "service_model/KZStringParameter.h"

#include "service_model/Loggers.h"
#include "service_model/Rendering.h"

namespace ws::shared {

KZStringParameter::KZStringParameter(ParameterType type) : IKZParameter(type) {
    const FunctionTraceGuard trace(tags::kStringCalls, "KZStringParameter::KZStringParameter");
}

KZStringParameter::KZStringParameter(ParameterType type, const String& name)
    : IKZParameter(type, name) {
    const FunctionTraceGuard trace(tags::kStringCalls, "KZStringParameter::KZStringParameter");
}

KZStringParameter::~KZStringParameter() {
    const FunctionTraceGuard trace(tags::kStringCalls, "KZStringParameter::~KZStringParameter");
}

// An empty text counts as set too: isSet_ records that the call was made, not that there is
// content.
void KZStringParameter::SetValue(const String& text) {
    text_ = text;
    isSet_ = true;
}

IKZParameter* KZStringParameter::cloneYourself() const {
    const FunctionTraceGuard trace(tags::kStringCalls, "KZStringParameter::cloneYourself");
    // The caller receives ownership through a raw pointer. Neither text_ nor isSet_ goes along.
    return new KZStringParameter(type(), name());
}

void KZStringParameter::GetStringValue(String& out, StatusChain& status) const {
    const FunctionTraceGuard trace(tags::kStringCalls, "KZStringParameter::GetStringValue");
    if (status.isError()) return;
    // An unset parameter needs no branch, since text_ is then still empty.
    out = text_;
}

void KZStringParameter::GetTerminalModeOutput(TerminalOutputType outputType, bool withName,
                                              String& out, StatusChain& status) const {
    const FunctionTraceGuard trace(tags::kStringCalls, "KZStringParameter::GetTerminalModeOutput");
    if (status.isError()) return;
    renderText(*this, text_.view(), outputType, withName, out);
}

}  // namespace ws::shared
