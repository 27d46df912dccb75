#pragma once

#include "zud/Noncopyable.h"

namespace ox::zud::osdep {

/// Keeps the platform's socket library ready while it lives. Linux needs nothing for that.
class SocketInit : private Noncopyable {
public:
    SocketInit() = default;
    virtual ~SocketInit() = default;
};

}  // namespace ox::zud::osdep
