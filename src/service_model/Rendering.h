#pragma once

#include "service_model/IKZParameter.h"
#include "service_model/TerminalOutputTags.h"

// What the renderers of values, terminals and documents have in common.

namespace ws::shared {

namespace markup = TerminalOutputTags;

/// Keeps the buffer, which is about to be filled again.
inline void clearText(String& text) {
    text.resize(0, L'\0', /*shrink=*/0);
}

/// An empty text for one step of rendering, made with room for a short result (a number, or a name
/// with its markup), so that filling it takes one allocation instead of one for each time it grows.
struct ShortText {
    static constexpr String::size_type kRoom = 64;

    ShortText() : text(kBlank, kRoom) { clearText(text); }

    String text;

private:
    static constexpr wchar_t kBlank[kRoom] = {};  // copied rather than filled, which is cheaper
};

inline void appendEnclosed(String& out, const markup::Brackets& brackets, String::View text) {
    out.append(brackets.open).append(text).append(brackets.close);
}

/// Appends `piece` and leaves any text in it. A long piece hands its buffer over to a shorter
/// `out`, so that a large value is not held once for each level of its document.
void appendConsuming(String& out, String& piece);

/// `text`, XML-escaped, between two tags.
void appendXMLElement(String& out, const markup::Brackets& element, markup::Text text);

/// What stands before a named value: a Name element in XML, a key in JSON, otherwise nothing.
void appendName(String& out, TerminalOutputType outputType, const String& name);

/// GetTerminalModeOutput for a parameter whose value is a text.
void renderText(const IKZParameter& parameter, markup::Text text, TerminalOutputType outputType,
                bool withName, String& out);

/// For XML and JSON, replaces `out` with all that stands before a composite's elements; for other
/// output types leaves it alone. Returns what is to follow the elements.
markup::Text beginComposite(const IKZParameter& composite, TerminalOutputType outputType,
                            bool withName, const markup::Brackets& jsonBrackets, String& out);

/// Appends the renderings of a composite's elements. A renderer may replace its output, so each
/// writes into a scratch text, one for all of them.
class ElementAppender {
public:
    ElementAppender(TerminalOutputType outputType, bool withName, String& out, StatusChain& status)
        : outputType_(outputType), withName_(withName), out_(out), status_(status) {}

    /// Puts a comma between two JSON elements.
    void append(const IKZParameter& element);

private:
    TerminalOutputType outputType_;
    bool withName_;
    bool isFirst_ = true;
    String scratch_;
    String& out_;
    StatusChain& status_;
};

}  // namespace ws::shared
