#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "ini/IniModel.h"
#include "zud/FilePtr.h"
#include "zud/ScopeExit.h"
#include "zud/osdep/RegularFile.h"

namespace ox::ini {
namespace {

using zud::FilePtr;

constexpr char kTemporaryExtension[] = "TMP";
constexpr mode_t kNewFileMode = 0644;

/// The result for a stream that has just failed to open.
int32_t openFailure(int32_t usualCode) {
    return errno == ENOMEM ? kOutOfMemory : usualCode;
}

time_t modificationTime(FILE* stream) {
    struct stat status {};
    return fstat(fileno(stream), &status) == 0 ? status.st_mtime : 0;
}

/// Spares a device or a pipe that was given as the target.
void removeOutput(const char* path) {
    struct stat status {};
    if (stat(path, &status) == 0 && S_ISREG(status.st_mode)) std::remove(path);
}

bool syncToDisk(FILE* stream) {
    return fsync(fileno(stream)) == 0 || errno == EINVAL;  // not every file can be synced
}

/// Only a privileged process can give a file away, so this is done as far as it is allowed.
void copyOwnerAndMode(const char* original, FILE* stream) {
    struct stat status {};
    if (stat(original, &status) != 0) return;
    [[maybe_unused]] const int ignored = fchown(fileno(stream), status.st_uid, status.st_gid);
    fchmod(fileno(stream), status.st_mode & ALLPERMS);
}

/// Writes the model and closes the stream.
int32_t writeAndClose(const IniFile& ini, FilePtr stream) {
    const int32_t result = IniFile_WriteToStream(&ini, stream.get());
    if (result != 0) return result;
    if ((ini.writeFlags & kSyncToDisk) != 0 && !syncToDisk(stream.get())) return kWriteError;
    return std::fclose(stream.release()) == 0 ? 0 : kWriteError;
}

int32_t checkWritable(const char* path) {
    const bool exists = IniFile_FileExists(path) != 0;
    if (!FilePtr(std::fopen(path, exists ? "r+be" : "wbe"))) return openFailure(kAccessDenied);
    if (!exists) std::remove(path);
    return 0;
}

/// Creates an empty file beside the target. Returns its path, or an empty text.
std::string createUniqueTemporary(std::string_view target) {
    std::string path(target.substr(0, target.rfind('/') + 1));
    path.append("ini$$.").append(kTemporaryExtension).append("XXXXXX");
    const int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return {};
    fchmod(fd, kNewFileMode);
    close(fd);
    return path;
}

/// Never the target's own path. A name in the working directory keeps its extension.
std::string derivedTemporary(std::string_view target) {
    const size_t dot = target.find_last_of("./");
    const bool replaceExtension = dot != std::string_view::npos && target[dot] == '.' &&
                                  target.find('/') < dot &&
                                  target.substr(dot + 1) != kTemporaryExtension;
    if (replaceExtension) target = target.substr(0, dot);
    return std::string(target).append(".").append(kTemporaryExtension);
}

int32_t saveSafely(const IniFile& ini, const char* target) {
    if (const int32_t result = checkWritable(target); result != 0) return result;
    const bool unique = (ini.writeFlags & kUniqueTemporaryName) != 0;
    const std::string temporary = unique ? createUniqueTemporary(target) : derivedTemporary(target);
    if (temporary.empty()) return kNoTemporaryFile;

    zud::ScopeExit discard([&] { removeOutput(temporary.c_str()); });
    FilePtr stream(std::fopen(temporary.c_str(), "wbe"));
    if (!stream) {
        if (!unique) discard.dismiss();  // whatever has that name is not ours
        return openFailure(kCannotOpenForWriting);
    }
    copyOwnerAndMode(target, stream.get());
    if (const int32_t result = writeAndClose(ini, std::move(stream)); result != 0) return result;
    if (std::rename(temporary.c_str(), target) != 0) return kAccessDenied;
    discard.dismiss();
    return 0;
}

int32_t saveInPlace(const IniFile& ini, const char* target) {
    FilePtr stream(std::fopen(target, "wbe"));
    if (!stream) return openFailure(kCannotOpenForWriting);
    const int32_t result = writeAndClose(ini, std::move(stream));
    if (result != 0) removeOutput(target);
    return result;
}

}  // namespace

int32_t IniFile_Read(IniFile* ini, const char* path) noexcept {
    if (path == nullptr) return kNoSuchFile;
    const FilePtr stream = zud::osdep::openRegularFileStream(path);
    if (!stream) {
        const int32_t failure = openFailure(kCannotOpenForReading);
        return IniFile_FileExists(path) != 0 ? failure : kNoSuchFile;
    }
    const time_t time = modificationTime(stream.get());
    const int32_t result = IniFile_ReadStream(ini, stream.get());
    if (result == 0) ini->rememberFile(path, time);
    return result;
}

int32_t IniFile_Write(IniFile* ini, const char* path) noexcept {
    if (textOf(path).empty()) return kNoSuchFile;
    const auto save = (ini->writeFlags & kSafeSave) != 0 ? saveSafely : saveInPlace;
    const int32_t result = reportingOutOfMemory([&] { return save(*ini, path); });
    if (result != 0) return result;
    time_t time = 0;
    IniFile_GetFileTime(path, &time);
    ini->rememberFile(path, time);
    return 0;
}

int32_t IniFile_FileExists(const char* path) noexcept {
    time_t time = 0;
    return IniFile_GetFileTime(path, &time) == 0;
}

int32_t IniFile_GetFileTime(const char* path, time_t* time) noexcept {
    if (path == nullptr || *path == '\0') return kEmptyPath;
    struct stat status {};
    if (stat(path, &status) != 0) return kNoSuchFile;
    *time = status.st_mtime;
    return 0;
}

int32_t IniFile_HasFileChanged(const IniFile* ini) noexcept {
    time_t time = 0;
    return IniFile_GetFileTime(ini->path, &time) == 0 && time != ini->fileTime;
}

int32_t IniFile_RemoveFile(const char* path) noexcept {
    return std::remove(path != nullptr ? path : "");
}

}  // namespace ox::ini
