#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace test {

/// For a thread to call just before it meets its cancellation. Unlike a throw, the unwinding of a
/// cancelled thread leaves the address sanitizer's marks on the frames that it passes, which then
/// spoil the frames of the handlers that it reaches.
inline void forgetStackMarks() {
#if defined(__SANITIZE_ADDRESS__)
    __asan_handle_no_return();
#endif
}

}  // namespace test
