#include "service_model/KZClusterParameter.h"

#include <utility>

#include "service_model/Loggers.h"
#include "service_model/Rendering.h"

namespace ws::shared {

KZClusterParameter::KZClusterParameter(ParameterType type) : IKZParameter(type) {
    const FunctionTraceGuard trace(tags::kClusterCalls, "KZClusterParameter::KZClusterParameter");
}

KZClusterParameter::~KZClusterParameter() {
    const FunctionTraceGuard trace(tags::kClusterCalls, "KZClusterParameter::~KZClusterParameter");
}

void KZClusterParameter::addElementToEndOfList(std::unique_ptr<IKZParameter> element) {
    const FunctionTraceGuard trace(tags::kClusterCalls,
                                   "KZClusterParameter::addElementToEndOfList");
    elements_.append(std::move(element));
    elementCount_ = elements_.count();
}

std::unique_ptr<IKZParameter> KZClusterParameter::removeTailElement() noexcept {
    const FunctionTraceGuard trace(tags::kClusterCalls, "KZClusterParameter::removeTailElement");
    auto last = elements_.removeLast();
    elementCount_ = elements_.count();
    return last;
}

IKZParameter* KZClusterParameter::getFirstElement() noexcept {
    const FunctionTraceGuard trace(tags::kClusterCalls, "KZClusterParameter::getFirstElement");
    return elements_.first();
}

IKZParameter* KZClusterParameter::getNextElement() noexcept {
    const FunctionTraceGuard trace(tags::kClusterCalls, "KZClusterParameter::getNextElement");
    return elements_.next();
}

void KZClusterParameter::GetStringValue(String& /*out*/, StatusChain& /*status*/) const {
    const FunctionTraceGuard trace(tags::kClusterCalls, "KZClusterParameter::GetStringValue");
}

void KZClusterParameter::addClonesOf(const KZClusterParameter& source) {
    elements_.reserve(elementCount_ + source.elementCount_);
    for (const IKZParameter* element : source.elements()) addElementToEndOfList(element->clone());
}

IKZParameter* KZClusterParameter::cloneYourself() const {
    const FunctionTraceGuard trace(tags::kClusterCalls, "KZClusterParameter::cloneYourself");
    auto copy = std::make_unique<KZClusterParameter>(type());
    copy->addClonesOf(*this);
    return finishClone(std::move(copy));
}

void KZClusterParameter::GetTerminalModeOutput(TerminalOutputType outputType, bool withName,
                                               String& out, StatusChain& status) const {
    // Users' trace configurations know this one under the arrays' tag.
    const FunctionTraceGuard trace(tags::kArrayCalls, "KZClusterParameter::GetTerminalModeOutput");
    if (status.isError()) return;

    const markup::Text close = beginComposite(*this, outputType, withName, markup::kObject, out);
    ElementAppender appender(outputType, /*withName=*/true, out, status);
    for (const IKZParameter* element : elements()) appender.append(*element);
    out.append(close);
}

}  // namespace ws::shared
