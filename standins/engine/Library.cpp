#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "engine/Internals.h"

namespace kzengine {
namespace {

/// A ZEL of a module is filed under the module's path, a slash and its name.
struct Library {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const ZEL>, std::less<>> zels;
};

void file(std::string key, ZEL zel) {
    auto shared = std::make_shared<const ZEL>(std::move(zel));
    auto& library = immortal<Library>();
    const std::lock_guard lock(library.mutex);
    library.zels[std::move(key)].swap(shared);
}

/// Tries the key with and without its extension.
std::shared_ptr<const ZEL> lookUp(std::string_view key) {
    auto& library = immortal<Library>();
    const std::lock_guard lock(library.mutex);
    auto found = library.zels.find(key);
    if (found == library.zels.end()) found = library.zels.find(key.substr(0, key.rfind('.')));
    return found == library.zels.end() ? nullptr : found->second;
}

void loadModule(const std::string& path) {
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_NODELETE);
    if (module == nullptr) return;
    auto* list = reinterpret_cast<decltype(&ListZELs)>(dlsym(module, "ListZELs"));
    dlclose(module);
    std::vector<ZEL> zels;
    if (list != nullptr) list(zels);
    for (ZEL& zel : zels) {
        std::string key = path + '/' + zel.name;
        file(std::move(key), std::move(zel));
    }
}

}  // namespace

void define(ZEL zel) {
    std::string key = zel.name;
    file(std::move(key), std::move(zel));
}

std::shared_ptr<const ZEL> findZEL(std::string_view path) {
    if (auto zel = lookUp(path)) return zel;
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || slash == 0) return nullptr;
    if (auto zel = lookUp(path.substr(slash + 1))) return zel;
    loadModule(std::string(path.substr(0, slash)));
    return lookUp(path);
}

void forgetZELs() {
    auto& library = immortal<Library>();
    const std::lock_guard lock(library.mutex);
    library.zels.clear();
}

}  // namespace kzengine
