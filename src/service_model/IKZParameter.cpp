#include "service_model/IKZParameter.h"

#include <utility>

#include "service_model/Loggers.h"

namespace ws::shared {
namespace {

constexpr std::pair<const wchar_t*, ParameterType> kTypeNames[] = {
    {L"String", ParameterType::String},
    {L"Path", ParameterType::Path},
    {L"Bool", ParameterType::Bool},
    {L"I8", ParameterType::I8},
    {L"I16", ParameterType::I16},
    {L"I32", ParameterType::I32},
    {L"I64", ParameterType::I64},
    {L"U8", ParameterType::U8},
    {L"U16", ParameterType::U16},
    {L"U32", ParameterType::U32},
    {L"U64", ParameterType::U64},
    {L"SGL", ParameterType::SGL},
    {L"DBL", ParameterType::DBL},
    {L"Array", ParameterType::Array},
    {L"Cluster", ParameterType::Cluster},
    {L"Timestamp", ParameterType::Timestamp},
    {L"AnalogWaveform", ParameterType::AnalogWaveform},
    {L"DigitalWaveform", ParameterType::DigitalWaveform},
    {L"Class", ParameterType::Class},
};

}  // namespace

IKZParameter::IKZParameter(ParameterType type) : type_(type) {
    const FunctionTraceGuard trace(tags::kParameterCalls, "IKZParameter::IKZParameter");
}

IKZParameter::IKZParameter(ParameterType type, const String& name) : type_(type), name_(name) {
    const FunctionTraceGuard trace(tags::kParameterCalls, "IKZParameter::IKZParameter");
}

IKZParameter::~IKZParameter() {
    const FunctionTraceGuard trace(tags::kParameterCalls, "IKZParameter::~IKZParameter");
}

void IKZParameter::SetName(const String& name) {
    const FunctionTraceGuard trace(tags::kParameterCalls, "IKZParameter::SetName");
    name_ = name;
}

IKZParameter* IKZParameter::finishClone(std::unique_ptr<IKZParameter> copy) const {
    copy->SetName(name_);
    return copy.release();
}

ParameterType IKZParameter::FromStringToType(const String& text) {
    const FunctionTraceGuard trace(tags::kParameterCalls, "IKZParameter::FromStringToType");
    for (const auto& [name, type] : kTypeNames) {
        if (text == name) return type;
    }
    return ParameterType::Unsupported;
}

String IKZParameter::FromTypeToString(ParameterType /*type*/) {
    const FunctionTraceGuard trace(tags::kParameterCalls, "IKZParameter::FromTypeToString");
    return L"Unsupported";
}

}  // namespace ws::shared
