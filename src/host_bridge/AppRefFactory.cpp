#include "host_bridge/AppRefFactory.h"

#include <memory>
#include <utility>

#include "host_bridge/CAppRef.h"
#include "service_model/TryCreate.h"

namespace ws::bridge {
namespace {

constexpr int32_t kCreated = 0;
constexpr int32_t kNotCreated = 1;

int32_t fail(int32_t code, int32_t* err) {
    if (err != nullptr) *err = code;
    return kNotCreated;
}

/// The arguments are those of one of AppRef's constructors.
template <class... Arguments>
int32_t create(I_AppRef** out, int32_t* err, Arguments&&... arguments) {
    if (out == nullptr) return fail(errors::kBadArgument, err);
    *out = nullptr;
    try {
        auto app = tryCreate<CAppRef>(std::in_place, std::forward<Arguments>(arguments)...);
        return CAppRef::handOut(std::move(app), out, err) == results::kOk ? kCreated : kNotCreated;
    } catch (...) {
        return fail(errors::kOutOfMemory, err);
    }
}

}  // namespace

int32_t CreateAppRefFromRefnum(I_AppRef** out, int32_t* err, I_AppRef* sibling, Refnum refnum) {
    if (out != nullptr) *out = nullptr;
    if (sibling == nullptr) return fail(errors::kBadArgument, err);
    if (create(out, err, static_cast<CAppRef*>(sibling)->inner(), refnum) != kCreated)
        return kNotCreated;

    Word scratch = 0;
    if ((*out)->GetProperty(kAppProbeAttr, &scratch, err) == results::kOk) return kCreated;
    std::exchange(*out, nullptr)->Release();
    return kNotCreated;
}

int32_t CreateRemoteAppRef(const char* machine, uint32_t port, int32_t timeout, I_AppRef** out,
                           int32_t* err) {
    int32_t status = errors::kNone;
    return create(out, err, status, machine, port, timeout);
}

int32_t CreateAppRefForVersion(const char* version, const char* machine, uint32_t port,
                               int32_t timeout, I_AppRef** out, int32_t* err, LoadMode loadMode,
                               const char* libraryFile, Word a, Word b, const char* configPath) {
    int32_t status = errors::kNone;
    return create(out, err, version, status, machine, port, timeout, loadMode, libraryFile, a, b,
                  configPath);
}

int32_t CreateDevContextAppRef(I_AppRef** out, int32_t* err, OpenMode openMode,
                               const char* contextName, const char* path, uint32_t flags) {
    int32_t status = errors::kNone;
    return create(out, err, status, openMode, contextName, path, flags);
}

int32_t CreateRuntimeAppRef(const char* version, I_AppRef** out, int32_t* err, LoadMode loadMode,
                            OpenMode openMode, const char* contextName, const char* path,
                            uint32_t flags, const char* libraryFile, Word a, Word b,
                            const char* configPath, bool latest) {
    int32_t status = errors::kNone;
    return create(out, err, version, status, openMode, contextName, path, flags, loadMode,
                  libraryFile, a, b, configPath, latest);
}

int32_t CreateLatestRuntimeAppRef(const char* version, I_AppRef** out, int32_t* err,
                                  LoadMode loadMode, OpenMode openMode, const char* contextName,
                                  const char* path, uint32_t flags, const char* libraryFile, Word a,
                                  Word b, const char* configPath) {
    return CreateRuntimeAppRef(version, out, err, loadMode, openMode, contextName, path, flags,
                               libraryFile, a, b, configPath, /*latest=*/true);
}

int32_t CreateExactRuntimeAppRef(const char* version, I_AppRef** out, int32_t* err,
                                 LoadMode loadMode, OpenMode openMode, const char* contextName,
                                 const char* path, uint32_t flags, const char* libraryFile, Word a,
                                 Word b, const char* configPath) {
    return CreateRuntimeAppRef(version, out, err, loadMode, openMode, contextName, path, flags,
                               libraryFile, a, b, configPath, /*latest=*/false);
}

}  // namespace ws::bridge
