#pragma once

#include "zud/StatusChain.h"
#include "zud/String.h"
#include "zud/Vector.h"

/// Marks what libwsruntime.so offers to web servers and services. All else is hidden.
#define WSRUNTIME_API __attribute__((visibility("default")))

/// Keeps a member of an exported class to the library itself.
#define WSRUNTIME_LOCAL __attribute__((visibility("hidden")))

namespace ws {

// The foundation types that nearly every signature of the runtime has.
using ox::zud::ANSIString;
using ox::zud::StatusChain;
using ox::zud::String;
using ox::zud::Vector;

}  // namespace ws
