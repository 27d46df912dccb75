#include "zud/osdep/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "zud/Memory.h"
#include "zud/ScopeExit.h"
#include "zud/osdep/BinaryFile.h"
#include "zud/osdep/OSException.h"
#include "zud/osdep/Path.h"
#include "zud/osdep/RealtimeKernel.h"
#include "zud/osdep/RetryOnInterrupt.h"

// A path is converted to narrow text once, on the way in. Names read from a directory stay narrow,
// since the locale may be unable to convert them there and back.

namespace ox::zud::osdep {
namespace {

constexpr uint32_t kCopyBlockSize = 4096;
constexpr uint32_t kTempPrefixLength = 5;

/// Makes a system call that reports failure as -1, and throws when it does.
template <class Call>
auto callOrThrow(Call call) {
    const auto result = retryOnInterrupt(call);
    if (result == -1) throwHere(PosixError());
    return result;
}

ANSIString absoluteNarrow(const String& path) {
    if (!isAbsolutePath(path)) throwHere(exception::InvalidArgument());
    return ANSIString(path);
}

bool isAbsoluteNarrow(const ANSIString& path) {
    return path.view().starts_with('/');
}

/// With a separator at its end, the path of a link would stand for the link's target.
ANSIString withoutTrailingSeparators(const ANSIString& path) {
    const uint32_t last = path.find_last_not_of('/');
    return last == ANSIString::npos ? path : path.substring(0, last + 1);
}

bool isDotEntry(std::string_view name) {
    return name == "." || name == "..";
}

/// What stat says of a path. When it fails, every question is answered with no, and errno says why.
class FileStatus {
public:
    enum Links { kFollow = 0, kNoFollow = AT_SYMLINK_NOFOLLOW };

    FileStatus(const ANSIString& path, Links links, int directory = AT_FDCWD)
        : exists_(retryOnInterrupt(
                      [&] { return fstatat(directory, path.c_str(), &info_, links); }) == 0) {}

    bool exists() const { return exists_; }
    bool isDirectory() const { return exists_ && S_ISDIR(info_.st_mode); }
    bool isFile() const { return exists_ && S_ISREG(info_.st_mode); }
    bool isSymlink() const { return exists_ && S_ISLNK(info_.st_mode); }
    bool isSameAs(const FileStatus& other) const {
        return exists_ && other.exists_ && info_.st_dev == other.info_.st_dev &&
               info_.st_ino == other.info_.st_ino;
    }

private:
    struct stat info_ {};
    bool exists_;
};

bool leadsToDirectory(const ANSIString& path) {
    return FileStatus(path, FileStatus::kFollow).isDirectory();
}

void requireDirectory(const ANSIString& path) {
    if (!leadsToDirectory(path)) throwHere(exception::NonexistentException());
}

/// An open directory. A symbolic link does not open, even one put in its place a moment ago.
class Directory : private Noncopyable {
public:
    explicit Directory(const ANSIString& path, int parent = AT_FDCWD) {
        constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        const int fd = callOrThrow([&] { return openat(parent, path.c_str(), kFlags); });
        stream_ = fdopendir(fd);
        if (stream_ == nullptr) {
            const ScopeExit closeDescriptor([fd] { closeFileDescriptor(fd); });
            throwHere(PosixError());
        }
    }
    ~Directory() { closedir(stream_); }

    int descriptor() const { return dirfd(stream_); }

    /// All but "." and "..", read before the caller changes any of them.
    Vector<ANSIString> readNames() {
        Vector<ANSIString> names;
        for (;;) {
            errno = 0;
            const dirent* const entry = readdir(stream_);
            if (entry == nullptr) break;
            if (!isDotEntry(entry->d_name)) names.push_back(entry->d_name);
        }
        if (errno != 0) throwHere(PosixError());
        return names;
    }

private:
    DIR* stream_;
};

void makeDirectory(const ANSIString& path, std::optional<mode_t> mode) {
    if (leadsToDirectory(path)) return;
    if (retryOnInterrupt([&] { return mkdir(path.c_str(), mode.value_or(S_IRWXU)); }) != 0) {
        if (errno != EEXIST) throwHere(exception::AccessDenied(path));
        if (leadsToDirectory(path)) return;  // somebody else was quicker
        throwHere(exception::ObjectAlreadyExists());
    }
    if (mode && retryOnInterrupt([&] { return chmod(path.c_str(), *mode); }) != 0) {
        throwHere(exception::AccessDenied(path));
    }
}

void makeDirectories(const ANSIString& path, std::optional<mode_t> mode) {
    for (uint32_t end = path.find('/', 1); end != ANSIString::npos; end = path.find('/', end + 1)) {
        makeDirectory(path.substring(0, end), mode);
    }
}

/// Creates an empty file whose name is `prefix` and six random characters.
ANSIString createUniqueFile(const ANSIString& prefix) {
    ANSIString path(prefix, "XXXXXX");
    const int fd = mkostemp(path.begin(), O_CLOEXEC);
    if (fd == -1) throwHere(PosixError());
    closeFileDescriptor(fd, /*flushIfWritable=*/false);
    return path;
}

void unlinkFile(const ANSIString& path, int directory = AT_FDCWD) {
    callOrThrow([&] { return unlinkat(directory, path.c_str(), 0); });
}

ANSIString readLink(const ANSIString& link) {
    for (uint32_t room = 256;; room *= 2) {
        ANSIString target(room, '\0');
        const auto length = static_cast<uint32_t>(
            callOrThrow([&] { return readlink(link.c_str(), target.begin(), room); }));
        if (length < room) return target.substring(0, length);
    }
}

void makeLink(const ANSIString& target, const ANSIString& link) {
    callOrThrow([&] { return symlink(target.c_str(), link.c_str()); });
}

void copyContent(const ANSIString& source, const ANSIString& target) {
    if (FileStatus(source, FileStatus::kFollow).isSameAs({target, FileStatus::kFollow})) return;

    BinaryFile from(source, BinaryFile::kRead, /*noThrow=*/false);
    std::array<char, kCopyBlockSize> block;
    const auto readBlock = [&] {
        const int32_t count = from.read(block.data(), kCopyBlockSize);
        if (count < 0) throwHere(exception::FileReadFailed());
        return static_cast<uint32_t>(count);
    };

    // A source that cannot be read at all must not cost the target its content.
    uint32_t count = readBlock();
    BinaryFile to(target, BinaryFile::kReadWrite | BinaryFile::kCreate | BinaryFile::kTruncate,
                  /*noThrow=*/false);
    for (; count > 0; count = readBlock()) {
        if (to.writeExact(block.data(), count) < 0) throwHere(exception::FileWriteFailed());
    }
    if (to.close() != 0) throwHere(exception::FileWriteFailed());
}

/// The target is replaced in one step, and only by a complete copy.
void moveAcrossFileSystems(const ANSIString& source, const ANSIString& target) {
    // Two mounts can show one and the same file.
    if (FileStatus(source, FileStatus::kNoFollow).isSameAs({target, FileStatus::kNoFollow})) return;

    const ANSIString copy = createUniqueFile({target.substring(0, target.rfind('/')), "/.move"});
    ScopeExit discardCopy([&] { unlink(copy.c_str()); });
    copyContent(source, copy);
    callOrThrow([&] { return std::rename(copy.c_str(), target.c_str()); });
    discardCopy.dismiss();
    unlinkFile(source);
}

/// Removes `name` from the directory `parent`. `path` is its full path, for the message.
void removeEmptyDirectory(int parent, const ANSIString& name, const ANSIString& path) {
    if (retryOnInterrupt([&] { return unlinkat(parent, name.c_str(), AT_REMOVEDIR); }) != 0) {
        throwHere(exception::AccessDenied(path));
    }
}

/// Works relative to open directories, so that no link can redirect it on the way down.
void removeTree(int parent, const ANSIString& name, const ANSIString& path) {
    if (!FileStatus(name, FileStatus::kNoFollow, parent).isDirectory()) {
        return unlinkFile(name, parent);
    }
    Directory directory(name, parent);
    for (const ANSIString& entry : directory.readNames()) {
        removeTree(directory.descriptor(), entry, joinPath(path, entry));
    }
    removeEmptyDirectory(parent, name, path);
}

/// `targetRoot` is passed over where it lies within the source, or the copy would never end.
void copyTree(const ANSIString& source, const ANSIString& target, const FileStatus& targetRoot) {
    const Vector<ANSIString> names = Directory(source).readNames();
    for (const ANSIString& name : names) {
        const ANSIString from = joinPath(source, name);
        const ANSIString to = joinPath(target, name);
        const FileStatus status(from, FileStatus::kNoFollow);
        if (!status.exists()) throwHere(PosixError());

        if (status.isFile()) {
            copyContent(from, to);
        } else if (status.isSymlink()) {
            const ANSIString linkTarget = readLink(from);
            if (FileStatus(to, FileStatus::kNoFollow).exists()) unlinkFile(to);
            makeLink(linkTarget, to);
        } else if (status.isDirectory() && !status.isSameAs(targetRoot)) {
            makeDirectory(to, std::nullopt);
            copyTree(from, to, targetRoot);
        }
    }
}

Vector<ANSIString> matchPattern(const String& pattern, int options) {
    glob_t found{};
    const ScopeExit release([&] { globfree(&found); });
    const int result = glob(ANSIString(pattern).c_str(), options, nullptr, &found);
    if (result == GLOB_NOMATCH) return {};
    if (result != 0) throwHere(PosixError(result == GLOB_NOSPACE ? ENOMEM : errno));

    Vector<ANSIString> matches;
    for (size_t i = 0; i < found.gl_pathc; ++i) {
        matches.push_back(withoutTrailingSeparators(found.gl_pathv[i]));
    }
    return matches;
}

/// Adds a match to `paths` as the FindFlags have it, or leaves it out.
void addMatch(Vector<String>& paths, const ANSIString& match, uint32_t flags) {
    const bool directoriesOnly = (flags & kFindDirectoriesOnly) != 0;
    if (directoriesOnly && !leadsToDirectory(match)) return;

    String path(match);
    if ((flags & kFindLinkTargets) != 0 && FileStatus(match, FileStatus::kNoFollow).isSymlink()) {
        path = joinPath(parentPath(path), String(readLink(match)));
    }
    if (directoriesOnly) ensureTrailingSeparator(path);
    paths.push_back(path);
}

}  // namespace

String getTempDirectory() {
    const char* const directory = std::getenv("TMPDIR");
    return String(directory != nullptr ? directory : "/tmp");
}

String getCurrentDirectory() {
    const MemoryPtr<char> directory(getcwd(nullptr, 0));
    if (directory == nullptr) throwHere(PosixError());
    return String(directory.get());
}

String setCurrentDirectory(const String& path) {
    const ANSIString narrow(path);
    String previous = getCurrentDirectory();
    callOrThrow([&] { return chdir(narrow.c_str()); });
    return previous;
}

String makeAbsolutePath(const String& path) {
    if (isAbsolutePath(path)) return path;
    return path.view() == L"." ? getCurrentDirectory() : joinPath(getCurrentDirectory(), path);
}

bool isDirectory(const String& path) {
    return isAbsolutePath(path) && leadsToDirectory(ANSIString(path));
}

bool isDirectory(const ANSIString& path) {
    return isAbsoluteNarrow(path) && leadsToDirectory(path);
}

bool isSymlink(const String& path) {
    return isAbsolutePath(path) && FileStatus(ANSIString(path), FileStatus::kNoFollow).isSymlink();
}

bool isFile(const String& path) {
    const ANSIString narrow = absoluteNarrow(path);
    const FileStatus status(narrow, FileStatus::kFollow);
    if (!status.exists() && errno != ENOENT) throwHere(PosixError());
    return status.isFile();
}

void createDirectory(const String& path) {
    makeDirectories(absoluteNarrow(path), std::nullopt);
}

void createDirectory(const String& path, mode_t mode) {
    makeDirectories(absoluteNarrow(path), mode);
}

void createDirectory(const ANSIString& path) {
    if (!isAbsoluteNarrow(path)) throwHere(exception::InvalidArgument());
    makeDirectories(path, std::nullopt);
}

void copyFile(const String& source, const String& target, bool overwrite) {
    const ANSIString from = absoluteNarrow(source);
    const ANSIString to = absoluteNarrow(target);
    if (!overwrite && isFile(target)) throwHere(exception::FileAlreadyExists());
    if (from.view() != to.view()) copyContent(from, to);
}

void moveFile(const String& source, const String& target) {
    const ANSIString from = absoluteNarrow(source);
    const ANSIString to = absoluteNarrow(target);
    if (from.view() == to.view()) return;
    if (retryOnInterrupt([&] { return std::rename(from.c_str(), to.c_str()); }) == 0) return;
    if (errno != EXDEV) throwHere(PosixError());
    moveAcrossFileSystems(from, to);
}

void deleteFile(const String& path, bool ignoreErrors) {
    if (!ignoreErrors) return unlinkFile(absoluteNarrow(path));
    if (!isAbsolutePath(path)) return;
    const ANSIString narrow(path);
    retryOnInterrupt([&] { return unlink(narrow.c_str()); });
}

void removeDirectory(const String& path) {
    if (!isDirectory(path)) throwHere(exception::NonexistentException());
    const ANSIString narrow(path);
    const ANSIString name = withoutTrailingSeparators(narrow);
    if (FileStatus(name, FileStatus::kNoFollow).isSymlink()) return unlinkFile(name);
    removeEmptyDirectory(AT_FDCWD, name, narrow);
}

void removeDirectoryTree(const String& path) {
    const ANSIString narrow = absoluteNarrow(path);
    requireDirectory(narrow);
    removeTree(AT_FDCWD, withoutTrailingSeparators(narrow), narrow);
}

void copyDirectory(const String& source, const String& target) {
    // With the separator, either of the two may itself be a link to a directory.
    const ANSIString from(absoluteNarrow(source), '/');
    const ANSIString to(absoluteNarrow(target), '/');
    requireDirectory(from);
    makeDirectories(to, std::nullopt);
    copyTree(from, to, FileStatus(to, FileStatus::kFollow));
}

void createSymlink(const String& target, const String& link) {
    makeLink(ANSIString(target), ANSIString(link));
}

String readSymlinkTarget(const String& link) {
    return String(readLink(ANSIString(link)));
}

String makeTempFileName(const String& directory, const String& prefix) {
    if (prefix.empty()) throwHere(exception::InvalidArgument());
    ANSIString start = absoluteNarrow(directory.empty() ? getTempDirectory() : directory);
    requireDirectory(start);
    if (!start.view().ends_with('/')) start += '/';

    // Not tempnam(), which lets TMPDIR overrule the caller's directory.
    const ANSIString path =
        createUniqueFile(start.append(ANSIString(prefix), 0, kTempPrefixLength));
    unlinkFile(path);
    return String(path);
}

Vector<String> findFiles(const String& pattern, uint32_t flags) {
    const auto matches = matchPattern(pattern, (flags & kFindHidden) != 0 ? GLOB_PERIOD : 0);
    Vector<String> paths;
    for (const ANSIString& match : matches) {
        const std::string_view name = match.view().substr(match.view().rfind('/') + 1);
        if (!isDotEntry(name)) addMatch(paths, match, flags);
    }
    if ((flags & kFindDotEntries) == 0 || matches.empty()) return paths;

    for (const wchar_t* name : {L".", L".."}) {
        for (const ANSIString& match : matchPattern(joinPath(parentPath(pattern), name), 0)) {
            addMatch(paths, match, flags);
        }
    }
    return paths;
}

}  // namespace ox::zud::osdep
