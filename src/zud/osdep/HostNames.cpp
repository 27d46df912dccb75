#include "zud/osdep/HostNames.h"

#include <net/if.h>
#include <unistd.h>

#include <cwctype>

namespace ox::zud::osdep {

String getLocalHostName() {
    ANSIString name;
    return getHostNameNarrow(name) ? String(name) : String(kLocalHost);
}

bool getHostNameNarrow(ANSIString& name) {
    char buffer[256] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0) return false;
    name = buffer;
    return true;
}

bool getDomainName(String& /*name*/) noexcept {
    return false;
}

bool interfaceIndexToName(uint32_t index, ANSIString& name) {
    char buffer[IF_NAMESIZE];
    if (if_indextoname(index, buffer) == nullptr) return false;
    name = buffer;
    return true;
}

bool interfaceIndexToName(uint32_t index, String& name) {
    ANSIString narrow;
    if (!interfaceIndexToName(index, narrow)) return false;
    name = String(narrow);
    return true;
}

uint32_t interfaceNameToIndex(const ANSIString& name) noexcept {
    return if_nametoindex(name.c_str());
}

uint32_t interfaceNameToIndex(const String& name) {
    return interfaceNameToIndex(ANSIString(name));
}

void toLowerInPlace(String& text) noexcept {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
}

}  // namespace ox::zud::osdep
