/*
 * Converts between an enumeration's values and their texts by position alone, so the texts given
 * to namesFrom must follow the order of the values without a gap.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "runtime/descriptor/ServiceTypes.h"
#include "service_model/Foundation.h"

namespace ws::runtime {

/// The texts of an enumeration whose values count up from `first`.
template <class Enum, size_t kCount>
struct EnumNames {
    Enum first;
    std::array<const wchar_t*, kCount> names;

    /// Compares in any letter case.
    std::optional<Enum> find(const String& text) const {
        for (uint32_t i = 0; i < kCount; ++i) {
            if (text == names[i]) return static_cast<Enum>(static_cast<uint32_t>(first) + i);
        }
        return std::nullopt;
    }

    const wchar_t* nameOf(Enum value, const wchar_t* otherwise = nullptr) const {
        // The subtraction is unsigned, so a value below `first` wraps to a huge index and one
        // comparison guards both ends. With `first` at 1, the value 0 gives 4294967295 and so
        // `otherwise`.
        const uint32_t i = static_cast<uint32_t>(value) - static_cast<uint32_t>(first);
        return i < kCount ? names[i] : otherwise;
    }
};

template <class Enum, class... Names>
constexpr EnumNames<Enum, sizeof...(Names)> namesFrom(Enum first, Names... names) {
    return {first, {names...}};
}

inline constexpr auto kHTTPMethodNames =
    namesFrom(HTTPMethod::GET, L"GET", L"PUT", L"POST", L"DELETE", L"OPTIONS", L"HEAD", L"TRACE");

}  // namespace ws::runtime
