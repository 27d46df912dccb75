#pragma once

#include <pthread.h>

#include "zud/Noncopyable.h"

namespace ox::zud::osdep {

/// Holds a cancellation of the calling thread back for as long as it lives. One that arrives
/// meanwhile stays pending and takes effect at the thread's next cancellation point after it.
///
/// The waits of this library are `noexcept`, and their callers rely on that: a writer that waits
/// for readers holds its mutex, a destructor waits for the calls in flight. Unwinding out of such
/// a wait would end the process, or leave a lock or a half-destroyed object behind, so the wait
/// finishes first.
class DeferredCancellation : private Noncopyable {
public:
    DeferredCancellation() noexcept { pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous_); }
    ~DeferredCancellation() { pthread_setcancelstate(previous_, nullptr); }

private:
    int previous_ = PTHREAD_CANCEL_ENABLE;
};

}  // namespace ox::zud::osdep
