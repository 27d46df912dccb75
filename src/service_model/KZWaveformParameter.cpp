/*
 * Builds waveform parameters as clusters with a fixed element order: "t0", "dt", "Y", "error". The
 * base constructor adds the first two, then each derived constructor adds its own "Y" and calls
 * addErrorCluster last. Copying takes another path: the base copy constructor clones the elements
 * that the source has, and the derived copy constructors are defaulted so that nothing is added
 * twice. The helpers above the classes append an element first and name it afterwards.
 */
#include "service_model/KZWaveformParameter.h"

#include <utility>

#include "service_model/KZArrayParameter.h"
#include "service_model/KZScalarParameter.h"
#include "service_model/KZStringParameter.h"
#include "service_model/KZTimestampParameter.h"
#include "service_model/Loggers.h"

namespace ws::shared {
namespace {

/// Makes a T the last element of the cluster.
template <class T, class... Arguments>
T& addElement(KZClusterParameter& cluster, const String& name, Arguments... arguments) {
    // The arguments are taken by value and passed on to T's constructor, so this suits small ones
    // such as a type or a dimension count.
    cluster.addElementToEndOfList(std::make_unique<T>(arguments...));
    // The cast holds because the element just appended is the last one, and it was made as a T.
    // The cluster owns it; the reference is only for filling it in.
    auto& element = static_cast<T&>(*cluster.elements().back());
    element.SetName(name);
    return element;
}

void addScalarArray(KZClusterParameter& cluster, const String& name, uint32_t numDims,
                    ParameterType elementType) {
    // The scalar that gives the element type goes into the array that GetBaseArray returns, not
    // straight into the new element. This lets one helper serve both "transitions" with one
    // dimension and "data" with two.
    KZArrayParameter* base = addElement<KZArrayParameter>(cluster, name, numDims).GetBaseArray();
    base->addElementToEndOfList(std::make_unique<KZScalarParameter>(elementType));
}

}  // namespace

KZWaveformParameter::KZWaveformParameter(ParameterType type) : KZClusterParameter(type) {
    const FunctionTraceGuard trace(tags::kWaveformCalls,
                                   "KZWaveformParameter::KZWaveformParameter");
    addElement<KZTimestampParameter>(*this, L"t0");
    addElement<KZScalarParameter>(*this, L"dt", ParameterType::DBL);
}

// Passes only the type to the cluster's constructor, so the new cluster does not get "t0" and "dt"
// from the other constructor. They arrive with the clones, along with "Y" and "error".
KZWaveformParameter::KZWaveformParameter(const KZWaveformParameter& source)
    : KZClusterParameter(source.type()) {
    const FunctionTraceGuard trace(tags::kWaveformCalls,
                                   "KZWaveformParameter::KZWaveformParameter");
    addClonesOf(source);
}

KZWaveformParameter::~KZWaveformParameter() {
    const FunctionTraceGuard trace(tags::kWaveformCalls,
                                   "KZWaveformParameter::~KZWaveformParameter");
}

// Call this after "Y" has been added, because elements are appended and their order is part of the
// waveform's layout.
void KZWaveformParameter::addErrorCluster() {
    const FunctionTraceGuard trace(tags::kWaveformCalls, "KZWaveformParameter::addErrorCluster");
    auto& error = addElement<KZClusterParameter>(*this, L"error");
    addElement<KZScalarParameter>(error, L"status", ParameterType::Bool);
    addElement<KZScalarParameter>(error, L"code", ParameterType::I32);
    addElement<KZStringParameter>(error, L"source", ParameterType::String);
}

KZAnalogWaveformParameter::KZAnalogWaveformParameter(ParameterType elementType)
    : KZWaveformParameter(ParameterType::AnalogWaveform), elementType_(elementType) {
    const FunctionTraceGuard trace(tags::kWaveformCalls,
                                   "KZAnalogWaveformParameter::KZAnalogWaveformParameter");
    // The element type is kept in elementType_ as well as in the array's scalar, so elementType()
    // need not search the cluster.
    addScalarArray(*this, L"Y", 1, elementType);
    addErrorCluster();
}

KZAnalogWaveformParameter::~KZAnalogWaveformParameter() {
    const FunctionTraceGuard trace(tags::kWaveformCalls,
                                   "KZAnalogWaveformParameter::~KZAnalogWaveformParameter");
}

IKZParameter* KZAnalogWaveformParameter::cloneYourself() const {
    const FunctionTraceGuard trace(tags::kWaveformCalls,
                                   "KZAnalogWaveformParameter::cloneYourself");
    // This runs the defaulted copy constructor, which clones the elements through the base and
    // copies elementType_, without running the constructor body that adds "Y" and "error".
    return finishClone(std::make_unique<KZAnalogWaveformParameter>(*this));
}

KZDigitalWaveformParameter::KZDigitalWaveformParameter()
    : KZWaveformParameter(ParameterType::DigitalWaveform) {
    const FunctionTraceGuard trace(tags::kWaveformCalls,
                                   "KZDigitalWaveformParameter::KZDigitalWaveformParameter");
    // "Y" is itself a cluster here, so both arrays are added to `samples` and not to the waveform.
    auto& samples = addElement<KZClusterParameter>(*this, L"Y");
    addScalarArray(samples, L"transitions", 1, ParameterType::U32);
    addScalarArray(samples, L"data", 2, ParameterType::U8);
    addErrorCluster();
}

KZDigitalWaveformParameter::~KZDigitalWaveformParameter() {
    const FunctionTraceGuard trace(tags::kWaveformCalls,
                                   "KZDigitalWaveformParameter::~KZDigitalWaveformParameter");
}

IKZParameter* KZDigitalWaveformParameter::cloneYourself() const {
    const FunctionTraceGuard trace(tags::kWaveformCalls,
                                   "KZDigitalWaveformParameter::cloneYourself");
    return finishClone(std::make_unique<KZDigitalWaveformParameter>(*this));
}

}  // namespace ws::shared
