#pragma once

#include <cstdint>
#include <memory>

#include "service_model/IKZParameter.h"

namespace ws::shared {

/// An object of one of the engine's classes. It has no text: asking for one is an error.
///
/// A clone shares the object, which goes back to the engine once, when its last holder lets go.
class WSRUNTIME_API KZClassParameter final : public IKZParameter {
public:
    /// Gives an object back to the engine. Must not throw.
    using ReleaseCallback = void (*)(uint32_t objectHandle, void* context);

    /// `instantiationVAV` names the VAV that makes the object of an input; an output has none.
    explicit KZClassParameter(const String& instantiationVAV);
    ~KZClassParameter() override;

    const String& instantiationVAV() const noexcept { return instantiationVAV_; }

    /// Takes the object over, even when it throws std::bad_alloc: then it has released it. An
    /// object held before is not released: call ReleaseValue for that.
    void SetValue(uint32_t objectHandle, ReleaseCallback release, void* context);

    /// Only while IsValueSet. The engine may put another handle in its place.
    uint32_t& objectHandle() noexcept;
    uint32_t objectHandle() const noexcept;

    IKZParameter* cloneYourself() const override;
    bool IsValueSet() const override { return object_ != nullptr; }
    /// Keeps an object that has no callback.
    void ReleaseValue() override;
    void GetStringValue(String& out, StatusChain& status) const override;
    void GetTerminalModeOutput(TerminalOutputType outputType, bool withName, String& out,
                               StatusChain& status) const override;

private:
    struct WSRUNTIME_LOCAL Object;

    String instantiationVAV_;
    std::shared_ptr<Object> object_;
};

}  // namespace ws::shared
