#pragma once

#include "service_model/Foundation.h"

// Each of these makes one pass over the text.

namespace ws::shared {

/// Writes & < > ' and " as entities.
WSRUNTIME_API void escapeXMLString(String& text);

/// Writes \ " / and the control characters below U+0020 as backslash escapes.
WSRUNTIME_API void escapeJSONString(String& text);

/// Replaces every `from`, never searching what it has put in. An empty `from` changes nothing.
WSRUNTIME_API void escapeXMLChar(String& text, const String& from, const String& to);

// The first two without the copy. `text` must not lie in `out`.
void appendXMLEscaped(String& out, String::View text);
void appendJSONEscaped(String& out, String::View text);

}  // namespace ws::shared
