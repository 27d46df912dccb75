#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

namespace test {

/// What can stand where a file is expected. Read as a file, each blocks for ever, never ends, or
/// fails only once it is read.
enum class NotAFile { kFifo, kZeroDevice, kRandomDevice, kDirectory };

inline constexpr NotAFile kNotFiles[] = {NotAFile::kFifo, NotAFile::kZeroDevice,
                                         NotAFile::kRandomDevice, NotAFile::kDirectory};

inline const char* nameOf(NotAFile kind) {
    switch (kind) {
        case NotAFile::kFifo: return "a FIFO";
        case NotAFile::kZeroDevice: return "a link to /dev/zero";
        case NotAFile::kRandomDevice: return "a link to /dev/urandom";
        case NotAFile::kDirectory: return "a directory";
    }
    return "?";
}

/// Puts one at `path`, in place of whatever was there.
inline void place(NotAFile kind, const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    fs::remove_all(path);
    switch (kind) {
        case NotAFile::kFifo:
            if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("cannot make a FIFO");
            return;
        case NotAFile::kZeroDevice: return fs::create_symlink("/dev/zero", path);
        case NotAFile::kRandomDevice: return fs::create_symlink("/dev/urandom", path);
        case NotAFile::kDirectory: fs::create_directory(path); return;
    }
}

}  // namespace test
