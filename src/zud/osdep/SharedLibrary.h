#pragma once

#include "zud/String.h"

namespace ox::zud::osdep {

/// Turns a file name without a "." into "lib<name>.so", in the same directory. Any other path stays
/// as it is.
String decorateLibraryName(const String& path);

/// A handle of the dynamic loader. For one thread at a time.
///
/// A library that does not open is no error: isLoaded() is false, and the next lookup reports what
/// the loader said. A copy has a handle of its own, so a library stays mapped while any copy is
/// open. Names go through decorateLibraryName.
class SharedLibrary {
public:
    SharedLibrary() = default;
    /// `flag` is kept for the caller and has no effect.
    SharedLibrary(const String& name, bool unloadOnDestroy, bool flag);
    SharedLibrary(const ANSIString& name, bool unloadOnDestroy, bool flag);
    SharedLibrary(const SharedLibrary& other);
    SharedLibrary& operator=(const SharedLibrary& other);
    virtual ~SharedLibrary();

    virtual void unload() noexcept;
    /// Binds all symbols at once and offers them to libraries loaded later.
    virtual void load();

    void swap(SharedLibrary& other) noexcept;

    /// Names the library and loads it. Throws InvalidOperation when there is a path already.
    void setPath(const String& name);
    const String& path() const noexcept { return path_; }
    bool isLoaded() const noexcept { return handle_ != nullptr; }

    /// A failed lookup gives null with `noThrow`, and otherwise throws a PosixError with the
    /// loader's text and the code 0.
    void* getSymbol(const ANSIString& name, bool noThrow) const;
    void* getSymbol(const String& name, bool noThrow) const;

private:
    String path_;
    void* handle_ = nullptr;
    bool unloadOnDestroy_ = true;
    bool flag_ = false;
};

}  // namespace ox::zud::osdep
