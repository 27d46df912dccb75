#pragma once

#include <sys/types.h>

#include <cstdint>

#include "zud/String.h"
#include "zud/Vector.h"

// Files and directories by name. Unless a function says otherwise, a relative path throws
// InvalidArgument and a failed system call throws PosixError.

namespace ox::zud::osdep {

/// TMPDIR, or else "/tmp".
String getTempDirectory();

String getCurrentDirectory();
/// Takes a relative path too. Returns the previous directory.
String setCurrentDirectory(const String& path);
/// Puts the working directory before a relative path.
String makeAbsolutePath(const String& path);

// These two are false for a relative path and for any failure.
bool isDirectory(const String& path);
bool isSymlink(const String& path);
/// The same for a path whose bytes need not be text in the locale's character set.
bool isDirectory(const ANSIString& path);

/// Whether this is a regular file; false when it is missing.
bool isFile(const String& path);

/// Creates the missing directories up to the last "/", for their owner only. Throws
/// ObjectAlreadyExists when something else is in the way, and otherwise AccessDenied.
void createDirectory(const String& path);
/// The same; the new directories get exactly `mode`, whatever the umask.
void createDirectory(const String& path, mode_t mode);
/// The same for a path whose bytes need not be text in the locale's character set.
void createDirectory(const ANSIString& path);

/// Does nothing when both paths name one file. Throws FileAlreadyExists, FileReadFailed or
/// FileWriteFailed. A new target is for its owner only.
void copyFile(const String& source, const String& target, bool overwrite);

/// Replaces `target`, also on another file system. A failure leaves an existing target as it was.
void moveFile(const String& source, const String& target);

void deleteFile(const String& path, bool ignoreErrors);

/// Removes an empty directory, or a symbolic link to a directory. Throws NonexistentException for
/// anything else, and AccessDenied when that fails.
void removeDirectory(const String& path);

/// Removes a directory with all in it. Symbolic links are removed, never followed. Throws as
/// removeDirectory does.
void removeDirectoryTree(const String& path);

/// Copies the files, directories and symbolic links in `source` into `target`, which is created if
/// need be. Files already there are overwritten, and links are not followed. Throws
/// NonexistentException when `source` is no directory.
void copyDirectory(const String& source, const String& target);

// These two take relative paths too, and leave the text of the target as it is.
void createSymlink(const String& target, const String& link);
String readSymlinkTarget(const String& link);

/// A name that no file has at this moment, beginning with up to five bytes of `prefix`. An empty
/// `directory` stands for getTempDirectory(). Throws InvalidArgument for an empty prefix and
/// NonexistentException for a missing directory.
String makeTempFileName(const String& directory, const String& prefix);

enum FindFlags : uint32_t {
    kFindHidden = 1,
    kFindDirectoriesOnly = 2,  ///< each ends in "/"
    kFindLinkTargets = 4,      ///< a symbolic link is replaced by its target
    kFindDotEntries = 8,       ///< adds "." and ".." of the directory searched
};

/// The matches of a glob pattern, which may be relative. `flags` combines FindFlags.
Vector<String> findFiles(const String& pattern, uint32_t flags);

}  // namespace ox::zud::osdep
