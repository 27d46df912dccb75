#pragma once

namespace ox::zud::osdep {

/// Whether this is a real-time kernel. Asked once for each process.
bool isRealtimeKernel() noexcept;

/// Asks the kernel afresh.
void readRealtimeFlag(bool& realtime) noexcept;

/// True when the file can be read and begins with '1'.
bool readFlagFile(const char* path) noexcept;

/// True also when the access mode cannot be found out.
bool isWritableFileDescriptor(int fd) noexcept;

/// Closes `fd` whatever happens. On a real-time kernel, whose devices may lose power at any moment,
/// a writable file is flushed first. Returns 0, or -1 with errno when either step failed.
int closeFileDescriptor(int fd) noexcept;

/// The same, with the choice of flushing left to the caller.
int closeFileDescriptor(int fd, bool flushIfWritable) noexcept;

}  // namespace ox::zud::osdep
