#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "service_model/Foundation.h"

namespace ws::shared {

/// Extracts a zip archive into a directory. For one thread at a time.
///
/// The archive is not trusted: an entry whose name is absolute or has a ".." component is skipped,
/// and no entry becomes a symbolic link. Extraction stops at the first error and leaves what it has
/// written so far.
class Unzipper {
public:
    /// Called after each file, never for a directory. `index` counts all entries from 1.
    using ProgressCallback = void (*)(int32_t index, int32_t count, const ANSIString& entryName);

    /// `destination` must be absolute; an empty one throws InvalidArgument. `callback` may be null.
    /// An extractor made with an error in `status` extracts nothing.
    WSRUNTIME_API Unzipper(const ANSIString& archivePath, const ANSIString& destination,
                           StatusChain& status, ProgressCallback callback);
    WSRUNTIME_API Unzipper(const String& archivePath, const String& destination,
                           StatusChain& status, ProgressCallback callback);
    WSRUNTIME_API ~Unzipper();
    Unzipper(const Unzipper&) = delete;
    Unzipper& operator=(const Unzipper&) = delete;

    /// Opens the archive, with ".zip" appended if need be, and extracts all of it.
    WSRUNTIME_API void extract(StatusChain& status);

    /// Turns every backslash into "/".
    WSRUNTIME_API static void fixDelimiters(String& path);
    WSRUNTIME_API static void fixDelimiters(ANSIString& path);

private:
    struct Archive;
    struct Entry;

    void prepare(StatusChain& status);
    bool openArchive();
    void do_extract(StatusChain& status);
    void do_extract_currentfile(int32_t index, int32_t count, StatusChain& status);
    void extractDirectory(const Entry& entry, StatusChain& status);
    void extractFile(const Entry& entry, StatusChain& status);
    bool copyEntry(const Entry& entry, std::FILE* file, StatusChain& status);
    static void createDestinationDirectory(const ANSIString& path, StatusChain& status);

    String destination_;  // ends with "/"
    // What is created and written. Entry names are added to it as the archive's own bytes, which
    // need not be text in the locale's character set.
    ANSIString narrowDestination_;
    String archivePath_;
    ANSIString narrowArchivePath_;
    std::unique_ptr<Archive> archive_;  // null when construction met an error
    ProgressCallback callback_;
    std::array<char, 8192> buffer_;
};

}  // namespace ws::shared
