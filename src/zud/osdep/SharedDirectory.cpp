#include "zud/osdep/SharedDirectory.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "zud/osdep/BinaryFile.h"
#include "zud/osdep/Path.h"

namespace ox::zud::osdep {
namespace {

constexpr char kVariable[] = "OXSHAREDDIR";
constexpr wchar_t kPointerFile[] = L"/etc/dudavu/share/share.dir";
constexpr wchar_t kDefaultDirectory[] = L"/usr/local/dudavu/share";
constexpr uint32_t kMaxPointerLength = 255;

/// Empty when the file cannot be read.
String readFirstLine(const String& path) {
    std::array<char, kMaxPointerLength + 1> text{};
    BinaryFile file(path, BinaryFile::kRead, /*noThrow=*/true);
    if (file.read(text.data(), kMaxPointerLength) <= 0) return {};
    return {text.data(), static_cast<uint32_t>(std::strcspn(text.data(), "\r\n"))};
}

}  // namespace

String getSharedDirectory() {
    return getSharedDirectory(kPointerFile);
}

String getSharedDirectory(const String& pointerFile) {
    const char* const variable = std::getenv(kVariable);
    String directory = variable != nullptr ? String(variable) : readFirstLine(pointerFile);
    if (!isAbsolutePath(directory)) directory = kDefaultDirectory;
    return directory;
}

}  // namespace ox::zud::osdep
