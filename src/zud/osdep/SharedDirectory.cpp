#include "zud/osdep/SharedDirectory.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "zud/osdep/Path.h"
#include "zud/osdep/RealtimeKernel.h"
#include "zud/osdep/RegularFile.h"
#include "zud/osdep/RetryOnInterrupt.h"

namespace ox::zud::osdep {
namespace {

constexpr char kVariable[] = "OXSHAREDDIR";
constexpr wchar_t kPointerFile[] = L"/etc/dudavu/share/share.dir";
constexpr wchar_t kDefaultDirectory[] = L"/usr/local/dudavu/share";
constexpr uint32_t kMaxPointerLength = 255;

/// Empty when the file cannot be read or is no regular file.
String readFirstLine(const String& path) {
    std::array<char, kMaxPointerLength + 1> text{};
    const int fd = openRegularFile(ANSIString(path).c_str());
    if (fd < 0) return {};
    const ssize_t count =
        retryOnInterrupt([&] { return read(fd, text.data(), kMaxPointerLength); });
    closeFileDescriptor(fd, /*flushIfWritable=*/false);
    if (count <= 0) return {};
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
