#pragma once

#include <utility>

namespace ws::bridge {

/// Owns one count of a host reference.
///
///     RefPtr<I_VAVRef> vav;
///     app->CreateVAVRef(path, nullptr, 0, true, vav.out(), &error);
template <class Reference>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(RefPtr&& other) noexcept : reference_(std::exchange(other.reference_, nullptr)) {}
    RefPtr& operator=(RefPtr other) noexcept {
        std::swap(reference_, other.reference_);
        return *this;
    }
    ~RefPtr() { reset(); }

    /// Takes a count of its own on `reference`, which may be null.
    static RefPtr retain(Reference* reference) {
        RefPtr owner;
        if (reference != nullptr) reference->AddRef();
        owner.reference_ = reference;
        return owner;
    }

    void reset() {
        if (reference_ != nullptr) std::exchange(reference_, nullptr)->Release();
    }

    /// Lets go of what it holds, and gives the place for a function to hand a reference out to.
    Reference** out() {
        reset();
        return &reference_;
    }

    Reference* get() const { return reference_; }
    Reference* operator->() const { return reference_; }
    Reference& operator*() const { return *reference_; }
    explicit operator bool() const { return reference_ != nullptr; }

private:
    Reference* reference_ = nullptr;
};

}  // namespace ws::bridge
