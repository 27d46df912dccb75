#include "service_model/LocaleText.h"

#include <algorithm>
#include <cstdint>

#include "zud/SafeInteger.h"

namespace ws::shared {
namespace {

template <class To, class View>
To convert(View text) {
    using Char = typename To::value_type;
    constexpr uint32_t kLastAscii = 0x7F;
    const auto isAscii = [](auto c) { return static_cast<uint32_t>(c) <= kLastAscii; };
    const bool copyable = std::all_of(text.begin(), text.end(), isAscii);

    To result = copyable ? To(ox::zud::SafeInteger::narrow(text.size()), Char{}) : To(text);
    if (copyable) {
        std::transform(text.begin(), text.end(), result.begin(),
                       [](auto c) { return static_cast<Char>(c); });
    }
    return result;
}

}  // namespace

String widen(std::string_view text) {
    return convert<String>(text);
}

ANSIString narrow(const String& text) {
    return convert<ANSIString>(text.view());
}

}  // namespace ws::shared
