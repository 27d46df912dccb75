/*
 * Holds a point in time and turns it into ISO 8601 text in UTC. The terminal output is built on
 * GetStringValue, so both show the same characters. Both methods return early on an earlier error
 * and leave `out` as it was.
 */
#include "service_model/KZTimestampParameter.h"

#include "service_model/Loggers.h"
#include "service_model/Rendering.h"

namespace ws::shared {
namespace {

constexpr uint32_t kFractionDigits = 3;

}  // namespace

KZTimestampParameter::KZTimestampParameter() : IKZParameter(ParameterType::Timestamp) {
    const FunctionTraceGuard trace(tags::kTimestampCalls,
                                   "KZTimestampParameter::KZTimestampParameter");
}

KZTimestampParameter::~KZTimestampParameter() {
    const FunctionTraceGuard trace(tags::kTimestampCalls,
                                   "KZTimestampParameter::~KZTimestampParameter");
}

IKZParameter* KZTimestampParameter::cloneYourself() const {
    const FunctionTraceGuard trace(tags::kTimestampCalls, "KZTimestampParameter::cloneYourself");
    auto copy = std::make_unique<KZTimestampParameter>();
    // SetValue also raises the copy's isSet_, so a clone of an unset parameter yields the text of
    // time zero where its source yields none.
    copy->SetValue(value_);
    return finishClone(std::move(copy));
}

void KZTimestampParameter::GetStringValue(String& out, StatusChain& status) const {
    const FunctionTraceGuard trace(tags::kTimestampCalls, "KZTimestampParameter::GetStringValue");
    if (status.isError()) return;
    // Without this test the initial value 0 would be printed as though it were a real date.
    if (!isSet_) return clearText(out);

    // The formatter puts a blank between its two parts, as in "2024-01-02 T03:04:05.678Z". Erasing
    // that one character gives "2024-01-02T03:04:05.678Z".
    ox::zud::osdep::AbsTimeToString(out, value_, L"%Y-%m-%d", L"T%H:%M:%SZ", kFractionDigits,
                                    /*localTime=*/0, /*timeFirst=*/false, /*suffix=*/nullptr,
                                    ox::zud::osdep::kLocaleDecimalPoint);
    // The blank between the date and the time.
    if (const uint32_t blank = out.rfind(L' '); blank != String::npos) out.erase(blank, 1);
}

void KZTimestampParameter::GetTerminalModeOutput(TerminalOutputType outputType, bool withName,
                                                 String& out, StatusChain& status) const {
    const FunctionTraceGuard trace(tags::kTimestampCalls,
                                   "KZTimestampParameter::GetTerminalModeOutput");
    if (status.isError()) return;
    String text;
    GetStringValue(text, status);
    renderText(*this, text.view(), outputType, withName, out);
}

}  // namespace ws::shared
