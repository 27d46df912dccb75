#include "service_model/KZClassParameter.h"

#include <utility>

#include "service_model/Loggers.h"
#include "service_model/StatusCodes.h"

namespace ws::shared {
namespace {

void refuseText(const char* where, StatusChain& status) {
    const FunctionTraceGuard trace(tags::kClassCalls, where);
    if (status.isError()) return;
    TRACE_ERROR(sharedTraceLogger, where, "Function should never be called");
    status.setCode(codes::kClassHasNoText);
}

}  // namespace

/// Owns an engine object.
struct KZClassParameter::Object {
    Object(uint32_t objectHandle, ReleaseCallback callback, void* callbackContext) noexcept
        : handle(objectHandle), release(callback), context(callbackContext) {}
    Object(Object&& other) noexcept
        : Object(other.handle, std::exchange(other.release, nullptr), other.context) {}
    ~Object() {
        if (release != nullptr) release(handle, context);
    }

    uint32_t handle;
    ReleaseCallback release;
    void* context;
};

KZClassParameter::KZClassParameter(const String& instantiationVAV)
    : IKZParameter(ParameterType::Class), instantiationVAV_(instantiationVAV) {
    const FunctionTraceGuard trace(tags::kClassCalls, "KZClassParameter::KZClassParameter");
}

KZClassParameter::~KZClassParameter() {
    const FunctionTraceGuard trace(tags::kClassCalls, "KZClassParameter::~KZClassParameter");
    KZClassParameter::ReleaseValue();
}

void KZClassParameter::SetValue(uint32_t objectHandle, ReleaseCallback release, void* context) {
    // The temporary owns the object while the allocation may still fail.
    auto object = std::make_shared<Object>(Object(objectHandle, release, context));
    if (object_.use_count() == 1) object_->release = nullptr;
    object_ = std::move(object);
}

uint32_t& KZClassParameter::objectHandle() noexcept {
    return object_->handle;
}

uint32_t KZClassParameter::objectHandle() const noexcept {
    return object_->handle;
}

void KZClassParameter::ReleaseValue() {
    if (object_ != nullptr && object_->release != nullptr) object_.reset();
}

IKZParameter* KZClassParameter::cloneYourself() const {
    const FunctionTraceGuard trace(tags::kClassCalls, "KZClassParameter::cloneYourself");
    auto copy = std::make_unique<KZClassParameter>(instantiationVAV_);
    copy->object_ = object_;
    return finishClone(std::move(copy));
}

void KZClassParameter::GetStringValue(String& /*out*/, StatusChain& status) const {
    refuseText("KZClassParameter::GetStringValue", status);
}

void KZClassParameter::GetTerminalModeOutput(TerminalOutputType /*outputType*/, bool /*withName*/,
                                             String& /*out*/, StatusChain& status) const {
    refuseText("KZClassParameter::GetTerminalModeOutput", status);
}

}  // namespace ws::shared
