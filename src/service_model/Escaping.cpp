/*
 * Escapes text for XML and JSON, and replaces one substring by another. A template walks the text
 * once, asks a per-character function for each escape and copies the stretches in between whole.
 * The in-place functions build their result in a second string and swap it in last, so an
 * exception on the way leaves the text as it was.
 */
#include "service_model/Escaping.h"

#include <array>
#include <string_view>

#include "service_model/Loggers.h"

namespace ws::shared {
namespace {

using View = String::View;

/// "\u0000" to "\u001F".
constexpr auto kControlEscapes = [] {
    constexpr View kHexDigits = L"0123456789ABCDEF";
    std::array<std::array<wchar_t, 6>, 0x20> escapes{};
    for (size_t c = 0; c < escapes.size(); ++c) {
        escapes[c] = {L'\\', L'u', L'0', L'0', kHexDigits[c / 16], kHexDigits[c % 16]};
    }
    return escapes;
}();

// These two give the empty text for a character that stands for itself.

View xmlEscapeOf(wchar_t c) {
    switch (c) {
        case L'&': return L"&amp;";
        case L'<': return L"&lt;";
        case L'>': return L"&gt;";
        case L'\'': return L"&apos;";
        case L'"': return L"&quot;";
        default: return {};
    }
}

View jsonEscapeOf(wchar_t c) {
    switch (c) {
        case L'\\': return LR"(\\)";
        case L'"': return LR"(\")";
        case L'/': return LR"(\/)";
        case L'\n': return LR"(\n)";
        case L'\r': return LR"(\r)";
        case L'\t': return LR"(\t)";
        case L'\b': return LR"(\b)";
        case L'\f': return LR"(\f)";
        default: break;
    }
    const auto code = std::char_traits<wchar_t>::to_int_type(c);
    if (code >= kControlEscapes.size()) return {};
    return {kControlEscapes[code].data(), kControlEscapes[code].size()};
}

template <View (*escapeOf)(wchar_t)>
void appendEscaped(String& out, View text) {
    // Start of the text not yet copied. For a<b the loop appends a and &lt; at index 1 and moves
    // this to 2; the last append adds b.
    size_t done = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const View escape = escapeOf(text[i]);
        if (escape.empty()) continue;
        out.append(text.substr(done, i - done)).append(escape);
        done = i + 1;
    }
    out.append(text.substr(done));
}

}  // namespace

void appendXMLEscaped(String& out, View text) {
    const FunctionTraceGuard trace(tags::kEscapeCalls, "ws::shared::escapeXMLString");
    appendEscaped<xmlEscapeOf>(out, text);
}

void appendJSONEscaped(String& out, View text) {
    const FunctionTraceGuard trace(tags::kEscapeCalls, "ws::shared::escapeJSONString");
    appendEscaped<jsonEscapeOf>(out, text);
}

void escapeXMLString(String& text) {
    String escaped;
    appendXMLEscaped(escaped, text.view());
    text.swap(escaped);
}

void escapeJSONString(String& text) {
    String escaped;
    appendJSONEscaped(escaped, text.view());
    text.swap(escaped);
}

void escapeXMLChar(String& text, const String& from, const String& to) {
    const FunctionTraceGuard trace(tags::kEscapeCalls, "ws::shared::escapeXMLChar");
    // An empty text would be found at position 0 every time without shortening the rest, and the
    // loop would never end.
    if (from.empty()) return;

    String escaped;
    // Looks into the caller's text, which must therefore stay unchanged until the swap.
    View rest = text.view();
    for (size_t at = rest.find(from.view()); at != View::npos; at = rest.find(from.view())) {
        escaped.append(rest.substr(0, at)).append(to);
        rest.remove_prefix(at + from.size());
    }
    text.swap(escaped.append(rest));
}

}  // namespace ws::shared
