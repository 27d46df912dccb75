#include "zud/kz/HandleConversions.h"

#include <langinfo.h>

namespace ox::zud::kz {
namespace {

bool isUtf8(int32_t mode) {
    return encodingMode(mode) == kUtf8Mode;
}

}  // namespace

bool isUtf8Locale() {
    static const bool answer = std::string_view(nl_langinfo(CODESET)).starts_with("UTF-8");
    return answer;
}

int32_t encodingMode(int32_t mode) {
    return mode == kModeOfLocale && isUtf8Locale() ? kUtf8Mode : mode;
}

AutoBuffer HandleToBuffer(HostStringHandle handle) {
    const std::string_view bytes = viewOfHandle(handle);
    if (bytes.empty()) return {};
    return {bytes.data(), static_cast<uint32_t>(bytes.size())};
}

UTF8String HandleToUTF8String(HostStringHandle handle, int32_t mode) {
    const std::string_view bytes = viewOfHandle(handle);
    return isUtf8(mode) ? UTF8String(bytes) : UTF8String(String(bytes));
}

String HandleToString(HostStringHandle handle, int32_t mode) {
    const std::string_view bytes = viewOfHandle(handle);
    return isUtf8(mode) ? String(UTF8String(bytes)) : String(bytes);
}

void BufferToHandle(const AutoBuffer& buffer, HostStringHandle* variable) {
    StringToHandle(reinterpret_cast<const char*>(buffer.data()), buffer.size(), variable);
}

void UTF8StringToHandle(const UTF8String& text, HostStringHandle* variable, int32_t mode) {
    if (isUtf8(mode)) return StringToHandle(text.c_str(), text.size(), variable);
    StringToHandle(ANSIString(String(text)), variable);
}

void WideStringToHandle(const String& text, HostStringHandle* variable, int32_t mode) {
    if (isUtf8(mode)) return UTF8StringToHandle(UTF8String(text), variable, kUtf8Mode);
    StringToHandle(ANSIString(text), variable);
}

}  // namespace ox::zud::kz
