#include "service_model/LocaleText.h"

#include <langinfo.h>

#include <algorithm>
#include <cstdint>

#include "zud/SafeInteger.h"

namespace ws::shared {
namespace {

/// Copies ASCII text where that gives what iconv would, and converts all other text through it.
template <class To, class View>
To convert(View text) {
    using Char = typename To::value_type;
    constexpr uint32_t kLastAscii = 0x7F;
    const auto isAscii = [](auto c) { return static_cast<uint32_t>(c) <= kLastAscii; };
    const bool copyable =
        std::all_of(text.begin(), text.end(), isAscii) && holdsAsciiAsItIs(nl_langinfo(CODESET));

    To result = copyable ? To(ox::zud::SafeInteger::narrow(text.size()), Char{}) : To(text);
    if (copyable) {
        std::transform(text.begin(), text.end(), result.begin(),
                       [](auto c) { return static_cast<Char>(c); });
    }
    return result;
}

}  // namespace

bool holdsAsciiAsItIs(std::string_view charset) noexcept {
    return charset == "UTF-8" || charset == "ANSI_X3.4-1968" || charset.starts_with("ISO-8859-");
}

String widen(std::string_view text) {
    return convert<String>(text);
}

ANSIString narrow(const String& text) {
    return convert<ANSIString>(text.view());
}

}  // namespace ws::shared
