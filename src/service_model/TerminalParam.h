#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "service_model/IKZParameter.h"
#include "zud/Noncopyable.h"

namespace ws::shared {

enum class TerminalDirection : uint8_t { Input = 0, Output = 1 };

/// One terminal of a VAV, which owns its parameter. A copy has a clone of it.
class WSRUNTIME_API TerminalParam {
public:
    TerminalParam(const String& name, uint8_t connPaneNum, TerminalDirection direction,
                  std::unique_ptr<IKZParameter> parameter = nullptr);
    TerminalParam(const char* name, uint8_t connPaneNum, TerminalDirection direction,
                  std::unique_ptr<IKZParameter> parameter);
    TerminalParam(const TerminalParam& source);
    TerminalParam& operator=(const TerminalParam&) = delete;
    ~TerminalParam();

    /// Makes a copy for the caller to own. Without memory it leaves null or throws std::bad_alloc.
    static void clone(const TerminalParam& source, TerminalParam** out);

    const String& name() const noexcept { return name_; }
    /// The terminal's place on the VAV's connector pane.
    uint8_t connPaneNum() const noexcept { return connPaneNum_; }
    TerminalDirection direction() const noexcept { return direction_; }
    bool isInput() const noexcept { return direction_ == TerminalDirection::Input; }
    bool isOutput() const noexcept { return direction_ == TerminalDirection::Output; }

    /// Null only while the terminal is being built.
    IKZParameter* parameter() noexcept { return parameter_; }
    const IKZParameter* parameter() const noexcept { return parameter_; }

    /// Takes `parameter` over. The one held before is not deleted, but returned to the caller.
    IKZParameter* SetParameter(IKZParameter* parameter) noexcept {
        return std::exchange(parameter_, parameter);
    }

    /// Converts the text of a request into a string or a scalar. An integer is read leniently (no
    /// digits give 0) but must fit its type; a floating-point text must be a number from end to
    /// end, and is stored as far as it was read even if it is not. Fails with kConversionFailed.
    static void FillParamValue(IKZParameter* parameter, const String& text, StatusChain& status);

    /// Stores a service handle or a request id. Fails with kConversionFailed for any type but U32.
    static void FillHandleParamValue(IKZParameter* parameter, uint32_t value, StatusChain& status);

    /// Replaces `out` with the terminal's name and value, as they stand in a document.
    void GetTerminalModeOutput(TerminalOutputType outputType, String& out,
                               StatusChain& status) const;

    /// Appends to `out` what GetTerminalModeOutput would replace it with. The value is rendered in
    /// `value`, a scratch text that a document's renderer keeps for all of its terminals.
    WSRUNTIME_LOCAL void appendTerminalModeOutput(TerminalOutputType outputType, String& out,
                                                  String& value, StatusChain& status) const;

private:
    /// `replace` clears `out` before the terminal's text, where there is one.
    WSRUNTIME_LOCAL void render(TerminalOutputType outputType, String& out, bool replace,
                                String& value, StatusChain& status) const;

    static constexpr void pinLayout() {
        ZUD_ASSERT_OFFSET(TerminalParam, connPaneNum_, 3 * ox::zud::kWord);
        ZUD_ASSERT_OFFSET(TerminalParam, direction_, 3 * ox::zud::kWord + 1);
        ZUD_ASSERT_OFFSET(TerminalParam, parameter_, 4 * ox::zud::kWord);
    }

    String name_;
    uint8_t connPaneNum_;
    TerminalDirection direction_;
    IKZParameter* parameter_;  // owned, except during a TerminalLoan
};

/// Lends a terminal's place to someone else's parameter for as long as it lives, so that a run
/// fills that one. The terminal must outlive the loan.
class [[nodiscard]] TerminalLoan : private ox::zud::Noncopyable {
public:
    TerminalLoan(TerminalParam& terminal, IKZParameter& guest) noexcept
        : terminal_(terminal), own_(terminal.SetParameter(&guest)) {}
    ~TerminalLoan() { terminal_.SetParameter(own_); }

private:
    TerminalParam& terminal_;
    IKZParameter* own_;
};

}  // namespace ws::shared
