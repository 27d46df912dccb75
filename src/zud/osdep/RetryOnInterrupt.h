#pragma once

#include <cerrno>

namespace ox::zud::osdep {

/// Repeats a system call that reports failure as -1 for as long as it fails with EINTR.
/// Never for close(): see closeFileDescriptor.
template <class Call>
auto retryOnInterrupt(Call call) {
    for (;;) {
        const auto result = call();
        if (result != -1 || errno != EINTR) return result;
    }
}

}  // namespace ox::zud::osdep
