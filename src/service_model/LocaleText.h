#pragma once

#include <string_view>

#include "service_model/Foundation.h"

// The strings' own conversions through the locale, for the request path. ASCII text is copied
// without opening an iconv descriptor where the locale's character set holds ASCII as it is.

namespace ws::shared {

String widen(std::string_view text);
ANSIString narrow(const String& text);

/// As widen and narrow, and say in `exact` whether every unit of the text converted. Those that do
/// not become a '?' that cannot be told from one of the text's own.
String widen(std::string_view text, bool& exact);
ANSIString narrow(const String& text, bool& exact);

/// Whether iconv maps the 128 ASCII codes of `charset`, a name as nl_langinfo(CODESET) gives it,
/// onto the same code points and back. False for a set that is not known to, such as one that puts
/// letters in place of control codes or a yen sign in place of the backslash.
bool holdsAsciiAsItIs(std::string_view charset) noexcept;

/// holdsAsciiAsItIs for the character set of the current locale: whether ASCII text may be copied
/// from one width to the other in place of a conversion.
bool localeHoldsAsciiAsItIs() noexcept;

}  // namespace ws::shared
