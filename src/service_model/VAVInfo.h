#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "service_model/IZELInfo.h"
#include "service_model/OwningList.h"
#include "service_model/TerminalOutputType.h"
#include "service_model/TerminalParam.h"

namespace ws::shared {

/// The role of a VAV in its service.
enum class VAVMode : int32_t {
    WS = 1,   ///< a web method
    AUX = 2,  ///< runs on a thread of its own
    Internal = 3,
    Content = 4,
};

/// Display names of the modes in their order, and then of any other value.
inline constexpr std::array VAVModeNames = {L"Web Method", L"Auxiliary", L"Internal", L"Content",
                                            L"Invalid"};

/// The description of one VAV, which owns its terminals.
///
/// The service descriptor keeps the original. Each request gets a copy, which takes the inputs and
/// then the outputs; the web server renders the response from it and deletes it. Nothing locks: any
/// number of threads may use the const operations at once, copying among them, while none changes
/// the description.
class WSRUNTIME_API VAVInfo final : public IZELInfo {
public:
    VAVInfo(const String& name, const String& path, const VAVMode& mode, const String& serviceName,
            const String& extraText, int32_t checksum, bool autoLoad, bool keepInMemory,
            bool terminalMode, const TerminalOutputType& outputType, bool buffered, bool headers);
    VAVInfo(const char* name, const char* path, const VAVMode& mode, const String& serviceName,
            const char* extraText, int32_t checksum, bool autoLoad, bool keepInMemory,
            bool terminalMode, const TerminalOutputType& outputType, bool buffered, bool headers);

    /// The copy is not registered, has no extra text, and has clones of the parameters.
    VAVInfo(const VAVInfo& source);
    VAVInfo& operator=(const VAVInfo&) = delete;
    virtual ~VAVInfo();

    /// Makes a copy for the caller to own. Without memory it leaves null or throws std::bad_alloc.
    static void clone(const VAVInfo& source, VAVInfo** out);

    void GetInputValue(const String& terminalName, void* out) const override;
    void SetOutputValue(const String& terminalName, const void* value) override;
    const String& GetExtraText() const override { return extraText_; }
    const String& GetName() const override { return name_; }

    /// The full path of the VAV's file.
    const String& path() const noexcept { return path_; }
    VAVMode mode() const noexcept { return mode_; }
    const String& serviceName() const noexcept { return serviceName_; }
    /// Of the connector pane.
    int32_t checksum() const noexcept { return checksum_; }
    bool autoLoad() const noexcept { return autoLoad_; }
    bool keepInMemory() const noexcept { return keepInMemory_; }

    /// True when the response is rendered from the terminals, false when the VAV streams it.
    bool terminalMode() const noexcept { return terminalMode_; }
    TerminalOutputType outputType() const noexcept { return outputType_; }
    // These two describe stream output.
    bool buffered() const noexcept { return buffered_; }
    bool headers() const noexcept { return headers_; }

    /// Whether the VAV application server has registered the VAV.
    bool registered() const noexcept { return registered_; }
    void setRegistered(bool registered) noexcept { registered_ = registered; }

    int32_t terminalCount() const noexcept { return terminalCount_; }
    std::span<TerminalParam* const> terminals() noexcept { return terminals_.items(); }
    std::span<const TerminalParam* const> terminals() const noexcept { return terminals_.items(); }

    void addTerminalToEndOfList(std::unique_ptr<TerminalParam> terminal);
    /// Null when there is no terminal.
    std::unique_ptr<TerminalParam> removeTailTerminal() noexcept;

    // One walk at a time, which ends with null. Unlike terminals(), it changes the object.
    TerminalParam* getFirstTerminal() noexcept;
    TerminalParam* getNextTerminal() noexcept;

    /// The first terminal of this name in any letter case, or null.
    TerminalParam* findTerminal(const String& name);
    const TerminalParam* findTerminal(const String& name) const;

    /// Gives up the engine objects that the terminals hold.
    void releaseTerminalValues();

    /// Appends a document of all output terminals in outputType(). A Class output fails it with
    /// kClassHasNoText. When rendering a terminal throws, `out` is left with the terminals before
    /// it, each whole, and nothing of that one.
    void GetTerminalModeOutput(String& out, StatusChain& status) const;

private:
    static constexpr void pinLayout() {
        using ox::zud::kWord;
        ZUD_ASSERT_OFFSET(VAVInfo, name_, kWord);
        ZUD_ASSERT_OFFSET(VAVInfo, mode_, 7 * kWord);
        ZUD_ASSERT_OFFSET(VAVInfo, checksum_, 14 * kWord);
        ZUD_ASSERT_OFFSET(VAVInfo, outputType_, 14 * kWord + 16);
        ZUD_ASSERT_OFFSET(VAVInfo, terminals_, 14 * kWord + 24);
    }

    String name_;
    String path_;
    VAVMode mode_;
    String serviceName_;
    String extraText_;
    int32_t checksum_;
    bool autoLoad_;
    bool keepInMemory_;
    int32_t terminalCount_ = 0;
    bool terminalMode_;
    TerminalOutputType outputType_;
    bool buffered_;
    bool headers_;
    bool registered_ = false;
    OwningList<TerminalParam> terminals_;
};

}  // namespace ws::shared
