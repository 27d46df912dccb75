#pragma once

#include <string_view>

/// The fixed texts of the renderers. Clients parse them.
namespace ws::shared::TerminalOutputTags {

using Text = std::wstring_view;

struct Brackets {
    Text open;
    Text close;
};

// XML
inline constexpr Brackets kResponse{L"<Response>", L"</Response>"};
inline constexpr Brackets kTerminal{L"<Terminal>", L"</Terminal>"};
inline constexpr Brackets kName{L"<Name>", L"</Name>"};
inline constexpr Brackets kValue{L"<Value>", L"</Value>"};
inline constexpr Brackets kDimSize{L"<DimSize>", L"</DimSize>"};

// HTML
inline constexpr Brackets kHeading{L"<h2>", L"</h2>"};
inline constexpr Brackets kTable{L"<table  border=1.0>", L"</table>"};
inline constexpr Brackets kRow{L"<tr>", L"</tr>"};
inline constexpr Brackets kCell{L"<td>", L"</td>"};
inline constexpr Brackets kHeaderCell{L"<th>", L"</th>"};
inline constexpr Text kTitle = L"Output Terminals";
inline constexpr Text kNameColumn = L"Terminal Name";
inline constexpr Text kValueColumn = L"Terminal Value";

// JSON
inline constexpr Brackets kQuotes{L"\"", L"\""};
inline constexpr Brackets kObject{L"{", L"}"};
inline constexpr Brackets kList{L"[", L"]"};
inline constexpr Text kColon = L":";
inline constexpr Text kComma = L",";
inline constexpr Text kTrue = L"true";
inline constexpr Text kFalse = L"false";
inline constexpr Text kNull = L"null";

// Plain text
inline constexpr Text kEquals = L"=";
inline constexpr Text kLineFeed = L"\n";

// Floating-point values that have no digits. Each ends in a 0.
inline constexpr Text kNaN = L"NaN";
inline constexpr Text kInf = L"Inf";
inline constexpr Text kMinusInf = L"-Inf";
inline constexpr Text kInfinity = L"Infinity";
inline constexpr Text kMinusInfinity = L"-Infinity";

}  // namespace ws::shared::TerminalOutputTags
