#pragma once

#include <cstdint>

#include "host_bridge/I_KZRef.h"

namespace ws::bridge {

class I_AppRef;

/// One item of a project.
class I_ProjItemRef : public I_KZRef {
public:
    static constexpr InterfaceId kId{
        0x0A5E35FF, 0x392C, 0x40F9, {0x83, 0x0E, 0xD7, 0xDD, 0x23, 0x0B, 0xF8, 0x09}};

    virtual Result GetRefnum(Refnum* out) const = 0;

protected:
    ~I_ProjItemRef() = default;
};

/// An opened project. A reference that it hands out comes with one count for the caller.
class I_ProjRef : public I_KZRef {
public:
    static constexpr InterfaceId kId{
        0xE84A79E2, 0x4BBD, 0x4E6C, {0x89, 0x2B, 0x48, 0x90, 0x83, 0x4D, 0x7E, 0xB6}};

    virtual Result GetRefnum(Refnum* out) const = 0;

    /// The project's own application, which is closed with the project.
    virtual Result GetAppRefnum(Refnum* out) const = 0;

    /// That application, on the engine that opened the project. Always the same reference.
    virtual Result GetAppRef(I_AppRef** out) = 0;

    /// A reference that is handed out has taken `item` over and closes it.
    virtual Result CreateProjItemRef(Refnum item, I_ProjItemRef** out, int32_t* err) = 0;

protected:
    ~I_ProjRef() = default;
};

}  // namespace ws::bridge
