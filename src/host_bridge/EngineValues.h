#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "host_bridge/KZCIntFunctions.h"
#include "zud/Noncopyable.h"

// Owners of engine values, for the length of a call. Each starts null, and its wrapper must outlive
// it. Where a text is assigned, null does nothing and the result is an engine code.

namespace ws::bridge {

class ScopedString : private ox::zud::Noncopyable {
public:
    explicit ScopedString(const KZCIntFunctions& functions) : functions_(functions) {}
    ~ScopedString() {
        if (handle_ != nullptr) functions_.DisposeLStr(handle_);
    }

    int32_t assign(const char* text) {
        if (text == nullptr) return errors::kNone;
        return functions_.LStrFromPtr(&handle_, static_cast<int32_t>(std::strlen(text)), text);
    }

    HostStringHandle get() const { return handle_; }
    HostStringHandle* address() { return &handle_; }
    std::string_view view() const { return ox::zud::kz::viewOfHandle(handle_); }

private:
    const KZCIntFunctions& functions_;
    HostStringHandle handle_ = nullptr;
};

class ScopedPath : private ox::zud::Noncopyable {
public:
    explicit ScopedPath(const KZCIntFunctions& functions) : functions_(functions) {}
    ~ScopedPath() {
        if (path_ != nullptr) functions_.DisposePath(&path_);
    }

    int32_t assign(const char* text) {
        if (text == nullptr) return errors::kNone;
        return functions_.PathFromPtr(text, static_cast<int32_t>(std::strlen(text)), &path_);
    }

    EnginePath* address() { return &path_; }

private:
    const KZCIntFunctions& functions_;
    EnginePath path_ = nullptr;
};

/// Has the engine copy the bytes of one of its strings into a terminated buffer. Null for want of
/// memory.
inline std::unique_ptr<char[]> copyOutOfEngine(const KZCIntFunctions& functions,
                                               std::string_view bytes) {
    std::unique_ptr<char[]> copy(new (std::nothrow) char[bytes.size() + 1]());
    if (copy != nullptr)
        functions.CopyBytes(bytes.data(), copy.get(), static_cast<int32_t>(bytes.size()));
    return copy;
}

}  // namespace ws::bridge
