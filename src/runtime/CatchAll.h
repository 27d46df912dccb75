#pragma once

#include <cxxabi.h>

namespace ws::runtime {

/// Runs `body` and gives what it gives. Whatever it throws is handed to `onException`, which runs
/// inside the handler and gives the result instead, with one exception: the unwinding of a thread
/// that is being cancelled passes on unchanged.
///
/// The web server may cancel the thread of a request, or of a state change, while a service's code
/// waits somewhere beneath. That unwinding has to reach the start of the thread: a handler that
/// ends it, like a `noexcept` frame that it meets, aborts the whole process. So every catch-all on
/// such a thread's way goes through here, and no function between the caller and a service's code
/// is `noexcept`.
template <class Body, class OnException>
// A forced unwind has no exception object, so its handler's reference is null by design.
__attribute__((no_sanitize("null"))) auto catchAllButCancellation(const Body& body,
                                                                  const OnException& onException)
    -> decltype(body()) {
    try {
        return body();
    } catch (const abi::__forced_unwind&) {
        throw;
    } catch (...) {
        return onException();
    }
}

}  // namespace ws::runtime
