#pragma once

#include <cerrno>
#include <memory>
#include <new>
#include <utility>

namespace ws {

/// Makes a T, or returns null with errno set to ENOMEM when there is no room for it, so that the
/// caller can report that with a code. What T's constructor throws passes on.
template <class T, class... Arguments>
std::unique_ptr<T> tryCreate(Arguments&&... arguments) {
    std::unique_ptr<T> object(new (std::nothrow) T(std::forward<Arguments>(arguments)...));
    if (object == nullptr) errno = ENOMEM;
    return object;
}

}  // namespace ws
