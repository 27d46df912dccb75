// The run-time manager library. It knows the engine libraries that lie in its own directory.

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/MemoryManager.h"

namespace {

constexpr char kLatestVersion[] = "17.0";
constexpr size_t kPathBufferSize = 256;

// The library is unloaded after every call, so its one setting lives in the environment.
constexpr char kSettingName[] = "KZRT_BACKWARD_COMPATIBLE_LOAD";

}  // namespace

extern "C" {

KZENGINE_API void* LoadExactRTE(const char* version, char* path) {
    Dl_info self{};
    const char* slash = dladdr(kLatestVersion, &self) ? std::strrchr(self.dli_fname, '/') : nullptr;
    if (slash == nullptr) return nullptr;
    const int length =
        std::snprintf(path, kPathBufferSize, "%.*s/libkzrt.so.%s",
                      static_cast<int>(slash - self.dli_fname), self.dli_fname, version);
    if (static_cast<size_t>(length) >= kPathBufferSize) return nullptr;
    return dlopen(path, RTLD_NOW | RTLD_GLOBAL);
}

KZENGINE_API void* LoadLatestCompatibleRTE(const char* version, char* path) {
    const bool compatible = std::atoi(version) <= std::atoi(kLatestVersion);
    return compatible ? LoadExactRTE(kLatestVersion, path) : nullptr;
}

KZENGINE_API void* LoadExactRTEDark(const char* version, char* path) {
    return LoadExactRTE(version, path);
}

KZENGINE_API void* LoadLatestCompatibleRTEDark(const char* version, char* path) {
    return LoadLatestCompatibleRTE(version, path);
}

KZENGINE_API void SetBackwardCompatibleLoadEnabled(int32_t enabled) {
    setenv(kSettingName, enabled != 0 ? "1" : "0", 1);
}

KZENGINE_API int32_t IsBackwardCompatibleLoadEnabled() {
    const char* setting = std::getenv(kSettingName);
    return setting == nullptr ? 0 : std::atoi(setting);
}

KZENGINE_API const char* GetKZVersion(uint32_t) {
    return kLatestVersion;
}
}
