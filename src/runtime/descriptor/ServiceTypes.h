#pragma once

#include <cstdint>

// The enumerations that a web server and the runtime share. Their values are fixed.

namespace ws::runtime {

/// A C_REST service is a shared library; the others run ZELs in the engine.
enum class ServiceType : int32_t { Y_REST = 1, C_REST, SOAPRPC, SOAPDOCLIT, INVALID };

/// The runtime sets INSTALLED, STARTED, STOPPING and STOPPED; a web server may set any value.
enum class ServiceState : int32_t {
    STARTING = 1,
    STARTED,
    INSTALLED,
    UNINSTALLING,
    UNINSTALLED,
    STOPPING,
    STOPPED,
    ABORTING,
    CRASHED,
    INVALID,
};

enum class Bitness : int32_t { Bits32 = 1, Bits64, Other };

enum class HTTPMethod : int32_t { GET = 1, PUT, POST, DELETE, OPTIONS, HEAD, TRACE };

enum class RoutingTemplateType : int32_t {
    StaticResource = 1,
    WebMethod,
    InternalRuntimeWebMethod,
};

/// A set of bits that the web server chooses, one for each configuration it serves. The runtime
/// itself gives a meaning only to the values named here.
enum class WebServicesConfigurationType : uint32_t {
    None = 0,
    /// A service constructed with exactly this value may switch debugging on.
    Debuggable = 1,
    /// Either bit runs a service's ZELs in the development context of the host process.
    Development = 8,
    SecondaryDevelopment = 16,
};

constexpr uint32_t bitsOf(WebServicesConfigurationType config) {
    return static_cast<uint32_t>(config);
}

constexpr WebServicesConfigurationType operator|(WebServicesConfigurationType a,
                                                 WebServicesConfigurationType b) {
    return WebServicesConfigurationType{bitsOf(a) | bitsOf(b)};
}

constexpr bool sharesBit(WebServicesConfigurationType a, WebServicesConfigurationType b) {
    return (bitsOf(a) & bitsOf(b)) != 0;
}

}  // namespace ws::runtime
