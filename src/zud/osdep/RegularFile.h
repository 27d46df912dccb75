#pragma once

#include "zud/FilePtr.h"

namespace ox::zud::osdep {

/// Opens a file for reading only when it is a regular file once links are followed. A FIFO, a
/// device or a directory in a file's place is refused before it is read, so that it can neither
/// hold the caller up for ever nor feed it without end. Returns a close-on-exec descriptor, or -1
/// with errno, which is EINVAL for a file that is not a regular one.
int openRegularFile(const char* path) noexcept;

/// The same as a stdio stream; null with errno.
FilePtr openRegularFileStream(const char* path) noexcept;

}  // namespace ox::zud::osdep
