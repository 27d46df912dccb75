#include "zud/osdep/CharacterAttributes.h"

#include <stdexcept>

#include "zud/Exception.h"

namespace ox::zud::osdep {
namespace {

std::locale namedLocale(const char* name) {
    try {
        return std::locale(name);
    } catch (const std::runtime_error& error) {
        throwHere(exception::InvalidArgument2(error.what()));
    }
}

}  // namespace

CharacterAttributes::CharacterAttributes() : CharacterAttributes(std::locale::classic()) {}

CharacterAttributes::CharacterAttributes(const char* localeName)
    : CharacterAttributes(namedLocale(localeName)) {}

CharacterAttributes::CharacterAttributes(const std::locale& locale)
    : locale_(locale),
      narrow_(&std::use_facet<std::ctype<char>>(locale_)),
      wide_(&std::use_facet<std::ctype<wchar_t>>(locale_)) {}

}  // namespace ox::zud::osdep
