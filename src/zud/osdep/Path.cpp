#include "zud/osdep/Path.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "zud/Exception.h"

namespace ox::zud::osdep {
namespace {

constexpr wchar_t kSeparator = L'/';

template <class Text>
Text join(const Text& head, const Text& tail) {
    if (head.empty() || tail.view().starts_with('/')) return tail;
    Text path(head);
    if (!head.view().ends_with('/')) path += '/';
    return path.append(tail);
}

/// Takes the first component, which may be empty, and its separator off `path`.
std::wstring_view takeComponent(std::wstring_view& path) {
    const std::wstring_view component = path.substr(0, path.find(kSeparator));
    path.remove_prefix(std::min(component.size() + 1, path.size()));
    return component;
}

}  // namespace

bool isAbsolutePath(const String& path) noexcept {
    return isAbsolutePath(path.c_str());
}

bool isAbsolutePath(const wchar_t* path) noexcept {
    return path != nullptr && *path == kSeparator;
}

String joinPath(const String& head, const String& tail) {
    return join(head, tail);
}

ANSIString joinPath(const ANSIString& head, const ANSIString& tail) {
    return join(head, tail);
}

String fileName(const String& path) {
    const uint32_t separator = path.rfind(kSeparator);
    return separator == String::npos ? path : path.substring(separator + 1);
}

String parentPath(const String& path) {
    const uint32_t rootLength = path.find_first_not_of(kSeparator);
    if (rootLength == String::npos) return path;

    const uint32_t separator = path.rfind(kSeparator);
    if (separator == String::npos || separator < rootLength) return path.substring(0, rootLength);
    return path.substring(0, path.find_last_not_of(kSeparator, separator) + 1);
}

void ensureTrailingSeparator(String& path) {
    if (path.empty()) throwHere(exception::InvalidArgument());
    if (!path.view().ends_with(kSeparator)) path += kSeparator;
}

String normalizePath(const String& path) {
    if (!isAbsolutePath(path)) return {};
    if (path.find(L'.') == String::npos) return path;

    std::vector<std::wstring_view> components;
    for (std::wstring_view rest = path.view(); !rest.empty();) {
        const std::wstring_view component = takeComponent(rest);
        if (component == L"..." || (component == L".." && components.empty())) return {};
        if (component == L"..") {
            components.pop_back();
        } else if (!component.empty() && component != L".") {
            components.push_back(component);
        }
    }

    String normal;
    for (const std::wstring_view component : components) (normal += kSeparator).append(component);
    if (normal.empty() || path.view().ends_with(kSeparator)) normal += kSeparator;
    return normal;
}

}  // namespace ox::zud::osdep
