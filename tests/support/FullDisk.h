#pragma once

#include <sys/resource.h>

#include <csignal>

#include "zud/ScopeExit.h"

namespace test {

/// While the result lives, writing beyond `bytes` fails as it does on a full disk.
inline auto limitFileSize(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    const rlimit limited{bytes, before.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limited);
    return ox::zud::ScopeExit([before] { setrlimit(RLIMIT_FSIZE, &before); });
}

}  // namespace test
