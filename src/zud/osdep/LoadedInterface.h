#pragma once

#include <cstdint>
#include <utility>

#include "zud/StatusChain.h"
#include "zud/String.h"
#include "zud/osdep/SharedLibrary.h"

// Getting a reference-counted interface out of a shared library. The first two virtual functions
// of an `Interface` are addRef() and release().

namespace ox::zud::osdep {

/// The library did not open, or lacks the entry point.
inline constexpr int32_t kEntryPointNotFound = static_cast<int32_t>(0x8ABC7021);

/// Holds one reference to an interface, or none.
template <class Interface>
class InterfacePtr {
public:
    InterfacePtr() = default;
    /// Adds a reference of its own.
    explicit InterfacePtr(Interface* pointer) : pointer_(pointer) {
        if (pointer_ != nullptr) pointer_->addRef();
    }
    InterfacePtr(const InterfacePtr& other) : InterfacePtr(other.pointer_) {}
    InterfacePtr(InterfacePtr&& other) noexcept { swap(other); }
    InterfacePtr& operator=(InterfacePtr other) noexcept {
        swap(other);
        return *this;
    }
    ~InterfacePtr() {
        if (pointer_ != nullptr) pointer_->release();
    }

    void swap(InterfacePtr& other) noexcept { std::swap(pointer_, other.pointer_); }

    Interface* get() const noexcept { return pointer_; }
    Interface* operator->() const noexcept { return pointer_; }
    explicit operator bool() const noexcept { return pointer_ != nullptr; }

private:
    Interface* pointer_ = nullptr;
};

/// An interface and the library that holds its code. The interface is always let go first.
template <class Interface>
class LoadedInterface {
public:
    LoadedInterface() = default;
    LoadedInterface(const SharedLibrary& library, InterfacePtr<Interface> interface)
        : library_(library), interface_(std::move(interface)) {}
    LoadedInterface(const LoadedInterface&) = default;
    LoadedInterface& operator=(LoadedInterface other) noexcept {
        library_.swap(other.library_);
        interface_.swap(other.interface_);
        return *this;
    }

    bool isLoaded() const noexcept { return get() != nullptr; }
    Interface* get() const noexcept { return interface_.get(); }
    Interface* operator->() const noexcept { return get(); }

private:
    SharedLibrary library_;
    InterfacePtr<Interface> interface_;
};

/// Asks a library's entry point for one interface, and reports into a status that must outlive it.
template <class Interface>
class GetInterfaceFunc {
public:
    /// What the library exports, with C linkage. It adds no reference, and must set the status.
    using EntryPoint = void*(uint32_t interfaceId, StatusChain* status);

    /// Makes `status` unset.
    GetInterfaceFunc(uint32_t interfaceId, StatusChain& status, const String& entryPointName)
        : interfaceId_(interfaceId), status_(&status), entryPointName_(entryPointName) {
        resetStatus(status);
    }

    /// Null when the status ends up as an error.
    InterfacePtr<Interface> operator()(const SharedLibrary& library) const {
        void* const symbol = library.getSymbol(entryPointName_, /*noThrow=*/true);
        if (symbol == nullptr) {
            status_->setCode(kEntryPointNotFound);
            return {};
        }
        void* const interface = reinterpret_cast<EntryPoint*>(symbol)(interfaceId_, status_);
        if (status_->isError()) return {};
        return InterfacePtr<Interface>(static_cast<Interface*>(interface));
    }

private:
    uint32_t interfaceId_;
    StatusChain* status_;
    String entryPointName_;
};

/// Opens a library and gets an interface from it. Without one, `out` stays as it was and the
/// library is closed again.
template <class Interface>
void LoadSharedLibrary(const String& path, const GetInterfaceFunc<Interface>& getInterface,
                       LoadedInterface<Interface>& out) {
    const SharedLibrary library(path, /*unloadOnDestroy=*/true, /*flag=*/false);
    if (InterfacePtr<Interface> interface = getInterface(library)) {
        out = LoadedInterface<Interface>(library, std::move(interface));
    }
}

}  // namespace ox::zud::osdep
