#pragma once

#include "service_model/IKZParameter.h"

namespace ws::shared {

/// A text or a path. It is empty until it is set, and then stays set.
class WSRUNTIME_API KZStringParameter final : public IKZParameter {
public:
    /// `type` is String or Path.
    explicit KZStringParameter(ParameterType type);
    ~KZStringParameter() override;

    void SetValue(const String& text);
    String GetValue() const { return text_; }

    /// GetValue without the copy.
    const String& value() const noexcept { return text_; }

    IKZParameter* cloneYourself() const override;
    bool IsValueSet() const override { return isSet_; }
    void GetStringValue(String& out, StatusChain& status) const override;
    void GetTerminalModeOutput(TerminalOutputType outputType, bool withName, String& out,
                               StatusChain& status) const override;

private:
    /// An unset parameter of this type and name, for cloneYourself.
    WSRUNTIME_LOCAL KZStringParameter(ParameterType type, const String& name);

    bool isSet_ = false;
    String text_;
};

}  // namespace ws::shared
