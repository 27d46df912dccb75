#include "zud/osdep/SharedLibrary.h"

#include <dlfcn.h>

#include <utility>

#include "zud/osdep/OSException.h"
#include "zud/osdep/Path.h"

namespace ox::zud::osdep {

String decorateLibraryName(const String& path) {
    const String name = fileName(path);
    if (name.empty() || name.find(L'.') != String::npos) return path;
    return joinPath(parentPath(path), String(L"lib").append(name).append(L".so"));
}

SharedLibrary::SharedLibrary(const String& name, bool unloadOnDestroy, bool flag)
    : path_(decorateLibraryName(name)), unloadOnDestroy_(unloadOnDestroy), flag_(flag) {
    SharedLibrary::load();
}

SharedLibrary::SharedLibrary(const ANSIString& name, bool unloadOnDestroy, bool flag)
    : SharedLibrary(String(name), unloadOnDestroy, flag) {}

SharedLibrary::SharedLibrary(const SharedLibrary& other)
    : path_(other.path_), unloadOnDestroy_(other.unloadOnDestroy_), flag_(other.flag_) {
    if (other.isLoaded()) SharedLibrary::load();
}

SharedLibrary& SharedLibrary::operator=(const SharedLibrary& other) {
    if (this != &other) SharedLibrary(other).swap(*this);
    return *this;
}

SharedLibrary::~SharedLibrary() {
    if (unloadOnDestroy_) SharedLibrary::unload();
}

void SharedLibrary::unload() noexcept {
    if (isLoaded()) dlclose(std::exchange(handle_, nullptr));
}

void SharedLibrary::load() {
    if (path_.empty() || isLoaded()) return;
    handle_ = dlopen(ANSIString(path_).c_str(), RTLD_NOW | RTLD_GLOBAL);
}

void SharedLibrary::swap(SharedLibrary& other) noexcept {
    path_.swap(other.path_);
    std::swap(handle_, other.handle_);
    std::swap(unloadOnDestroy_, other.unloadOnDestroy_);
    std::swap(flag_, other.flag_);
}

void SharedLibrary::setPath(const String& name) {
    if (!path_.empty()) throwHere(exception::InvalidOperation());
    path_ = decorateLibraryName(name);
    load();
}

void* SharedLibrary::getSymbol(const ANSIString& name, bool noThrow) const {
    // To dlsym a null handle would mean the whole process.
    void* const symbol = isLoaded() ? dlsym(handle_, name.c_str()) : nullptr;
    if (symbol == nullptr && !noThrow) throwHere(PosixError(dlerror(), 0));
    return symbol;
}

void* SharedLibrary::getSymbol(const String& name, bool noThrow) const {
    return getSymbol(ANSIString(name), noThrow);
}

}  // namespace ox::zud::osdep
