#pragma once

#include <cstdint>

#include "host_bridge/AppRef.h"
#include "host_bridge/RefnumRef.h"

namespace ws::bridge {

/// A project, and the application that the engine makes for it. It closes both.
class ProjRef final : public RefnumRef {
public:
    ProjRef(const AppRef& app, const char* path, int32_t& statusOut);
    ~ProjRef() override;

    Refnum projAppRefnum() const { return projAppRefnum_; }

private:
    Refnum projAppRefnum_ = 0;
};

/// An item of a project. It adopts the refnum and closes it.
class ProjItemRef final : public RefnumRef {
public:
    ProjItemRef(const KZRef& parent, Refnum item, int32_t& statusOut);
    ~ProjItemRef() override;
};

}  // namespace ws::bridge
