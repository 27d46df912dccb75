#pragma once

#include "service_model/IKZParameter.h"
#include "zud/osdep/AbsTime.h"

namespace ws::shared {

/// A point in time, whose text is that in UTC to the millisecond: 2024-01-02T03:04:05.678Z.
///
/// A clone has the source's value and counts as set, even when the source does not. Asking for the
/// text of a time beyond the calendar's range throws OutOfRange.
class WSRUNTIME_API KZTimestampParameter final : public IKZParameter {
public:
    KZTimestampParameter();
    ~KZTimestampParameter() override;

    void SetValue(const ox::zud::osdep::AbsTime& time) noexcept {
        value_ = time;
        isSet_ = true;
    }
    ox::zud::osdep::AbsTime GetValue() const noexcept { return value_; }

    IKZParameter* cloneYourself() const override;
    bool IsValueSet() const override { return isSet_; }
    void GetStringValue(String& out, StatusChain& status) const override;
    void GetTerminalModeOutput(TerminalOutputType outputType, bool withName, String& out,
                               StatusChain& status) const override;

private:
    ox::zud::osdep::AbsTime value_{0};
    bool isSet_ = false;
};

}  // namespace ws::shared
