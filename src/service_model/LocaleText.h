#pragma once

#include <string_view>

#include "service_model/Foundation.h"

// The strings' own conversions through the locale, for the request path. ASCII text, which is the
// same in every locale, is copied without opening an iconv descriptor.

namespace ws::shared {

String widen(std::string_view text);
ANSIString narrow(const String& text);

}  // namespace ws::shared
