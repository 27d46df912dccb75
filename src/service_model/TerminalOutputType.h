#pragma once

#include <cstdint>

namespace ws::shared {

/// How a VAV's output terminals are rendered.
enum class TerminalOutputType : int32_t {
    PlainText = 1,
    XML = 2,
    HTML = 3,
    JSON = 4,
    /// Stream output, or a type that is not known: there is no document.
    None = 5,
};

constexpr bool hasDocument(TerminalOutputType type) noexcept {
    return type >= TerminalOutputType::PlainText && type <= TerminalOutputType::JSON;
}

}  // namespace ws::shared
