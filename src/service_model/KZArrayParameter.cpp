#include "service_model/KZArrayParameter.h"

#include <utility>

#include "service_model/KZClusterParameter.h"
#include "service_model/Loggers.h"
#include "service_model/Rendering.h"
#include "zud/osdep/NumberConversion.h"

namespace ws::shared {
namespace {

/// Cuts every array in the tree down to its first element.
void keepFirstElements(IKZParameter& parameter) noexcept {
    if (parameter.type() == ParameterType::Array) {
        auto& array = static_cast<KZArrayParameter&>(parameter);
        while (array.elementCount() > 1) array.removeTailElement();
        for (IKZParameter* first : array.elements()) keepFirstElements(*first);
    } else if (isClusterType(parameter.type())) {
        auto& cluster = static_cast<KZClusterParameter&>(parameter);
        for (IKZParameter* element : cluster.elements()) keepFirstElements(*element);
    }
}

}  // namespace

KZArrayParameter::KZArrayParameter(uint32_t numDims)
    : IKZParameter(ParameterType::Array), numDims_(numDims) {
    const FunctionTraceGuard trace(tags::kArrayCalls, "KZArrayParameter::KZArrayParameter");
    if (numDims > 1) addElementToEndOfList(std::make_unique<KZArrayParameter>(numDims - 1));
}

KZArrayParameter::~KZArrayParameter() {
    const FunctionTraceGuard trace(tags::kArrayCalls, "KZArrayParameter::~KZArrayParameter");
}

void KZArrayParameter::addElementToEndOfList(std::unique_ptr<IKZParameter> element) {
    const FunctionTraceGuard trace(tags::kArrayCalls, "KZArrayParameter::addElementToEndOfList");
    elements_.append(std::move(element));
    elementCount_ = elements_.count();
}

std::unique_ptr<IKZParameter> KZArrayParameter::removeTailElement() noexcept {
    const FunctionTraceGuard trace(tags::kArrayCalls, "KZArrayParameter::removeTailElement");
    auto last = elements_.removeLast();
    elementCount_ = elements_.count();
    return last;
}

IKZParameter* KZArrayParameter::getFirstElement() noexcept {
    const FunctionTraceGuard trace(tags::kArrayCalls, "KZArrayParameter::getFirstElement");
    return elements_.first();
}

IKZParameter* KZArrayParameter::getNextElement() noexcept {
    const FunctionTraceGuard trace(tags::kArrayCalls, "KZArrayParameter::getNextElement");
    return elements_.next();
}

void KZArrayParameter::GetStringValue(String& /*out*/, StatusChain& /*status*/) const {
    const FunctionTraceGuard trace(tags::kArrayCalls, "KZArrayParameter::GetStringValue");
}

const KZArrayParameter* KZArrayParameter::nextLevel() const noexcept {
    if (numDims_ <= 1 || elements().empty()) return nullptr;
    return static_cast<const KZArrayParameter*>(elements().front());
}

KZArrayParameter* KZArrayParameter::nextLevel() noexcept {
    return const_cast<KZArrayParameter*>(std::as_const(*this).nextLevel());
}

KZArrayParameter* KZArrayParameter::GetBaseArray() noexcept {
    const FunctionTraceGuard trace(tags::kArrayCalls, "KZArrayParameter::GetBaseArray");
    KZArrayParameter* level = this;
    while (level != nullptr && level->numDims_ > 1) level = level->nextLevel();
    return level;
}

void KZArrayParameter::ValueSet(bool isSet) noexcept {
    if (numDims_ > 1) {
        for (IKZParameter* level : elements())
            static_cast<KZArrayParameter*>(level)->ValueSet(isSet);
    }
    isSet_ = isSet;
}

void KZArrayParameter::resetToPrototype() {
    keepFirstElements(*this);
    ValueSet(false);
    if (elements().empty()) return;

    // The first element has served as a value; its clone has not.
    auto prototype = elements().front()->clone();
    removeTailElement();
    addElementToEndOfList(std::move(prototype));
}

void KZArrayParameter::reshape(std::span<const int32_t> sizes) {
    resetToPrototype();
    growTo(sizes);
}

void KZArrayParameter::growTo(std::span<const int32_t> sizes) {
    if (sizes.empty() || elements().empty()) return;
    if (KZArrayParameter* inner = nextLevel()) inner->growTo(sizes.subspan(1));

    const IKZParameter& first = *elements().front();
    elements_.reserve(sizes.front());
    while (elementCount_ < sizes.front()) addElementToEndOfList(first.clone());
}

IKZParameter* KZArrayParameter::cloneYourself() const {
    const FunctionTraceGuard trace(tags::kArrayCalls, "KZArrayParameter::cloneYourself");
    auto copy = std::make_unique<KZArrayParameter>();
    copy->SetNumDims(numDims_);
    copy->elements_.reserve(elementCount_);
    for (const IKZParameter* element : elements()) copy->addElementToEndOfList(element->clone());
    return finishClone(std::move(copy));
}

void KZArrayParameter::GetFlattenedXMLValue(String& out, StatusChain& status) const {
    const FunctionTraceGuard trace(tags::kArrayCalls, "KZArrayParameter::GetFlattenedXMLValue");
    if (status.isError()) return;
    if (numDims_ <= 1)
        return appendElements(TerminalOutputType::XML, /*withName=*/true, out, status);
    for (const IKZParameter* level : elements()) {
        static_cast<const KZArrayParameter*>(level)->GetFlattenedXMLValue(out, status);
    }
}

void KZArrayParameter::appendElements(TerminalOutputType outputType, bool withName, String& out,
                                      StatusChain& status) const {
    // The elements' own flags are not enough: a cloned timestamp prototype counts as set.
    if (!isSet_) return;
    ElementAppender appender(outputType, withName, out, status);
    for (const IKZParameter* element : elements()) {
        if (element->IsValueSet()) appender.append(*element);
    }
}

void KZArrayParameter::appendDimSizes(String& out) const {
    if (numDims_ == 0) return;
    for (const KZArrayParameter* level = this; level != nullptr; level = level->nextLevel()) {
        const int32_t size = level->isSet_ ? level->elementCount_ : 0;
        appendEnclosed(out, markup::kDimSize, ox::zud::osdep::IntegerToString(size, 10).view());
    }
}

void KZArrayParameter::GetTerminalModeOutput(TerminalOutputType outputType, bool withName,
                                             String& out, StatusChain& status) const {
    const FunctionTraceGuard trace(tags::kArrayCalls, "KZArrayParameter::GetTerminalModeOutput");
    if (status.isError()) return;

    const markup::Text close = beginComposite(*this, outputType, withName, markup::kList, out);
    if (outputType == TerminalOutputType::JSON) {
        appendElements(outputType, /*withName=*/false, out, status);
    } else {
        if (outputType == TerminalOutputType::XML) appendDimSizes(out);
        GetFlattenedXMLValue(out, status);
    }
    out.append(close);
}

}  // namespace ws::shared
