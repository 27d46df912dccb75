#include "service_model/Unzipper.h"

#include <algorithm>
#include <string_view>

#include <minizip/unzip.h>

#include "service_model/Loggers.h"
#include "service_model/StatusCodes.h"
#include "service_model/TryCreate.h"
#include "zud/FilePtr.h"
#include "zud/osdep/FileSystem.h"
#include "zud/osdep/OSException.h"
#include "zud/osdep/Path.h"

namespace ws::shared {
namespace {

namespace exception = ox::zud::exception;
namespace osdep = ox::zud::osdep;

constexpr size_t kMaxNameLength = 512;
constexpr int kStored = 0;  // the method of an entry that is not compressed
constexpr std::string_view kSeparators = "/\\";

/// Where all lines about one entry come from.
constexpr char kEntryWhere[] = "Unzipper::do_extract_currentfile";

struct ArchiveCloser {
    void operator()(unzFile archive) const { unzClose(archive); }
};

/// Returns whether a minizip call went well, and reports it otherwise.
bool check(int result, const char* call, const char* where, StatusChain& status) {
    if (result >= UNZ_OK) return true;
    TRACE_ERROR(sharedTraceLogger, where, "error %d with zipfile in %s", result, call);
    status.setCode(codes::kArchiveError);
    return false;
}

bool isSeparator(char c) {
    return kSeparators.find(c) != std::string_view::npos;
}

bool leavesDestination(std::string_view name) {
    if (!name.empty() && isSeparator(name.front())) return true;
    for (size_t start = 0; start < name.size();) {
        const size_t end = std::min(name.find_first_of(kSeparators, start), name.size());
        if (name.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

template <class Text>
void replaceBackslashes(Text& path) {
    const FunctionTraceGuard trace(tags::kUnzipperCalls, "Unzipper::fixDelimiters");
    using Char = typename Text::value_type;
    std::replace(path.begin(), path.end(), Char{'\\'}, Char{'/'});
}

}  // namespace

struct Unzipper::Archive {
    unzFile get() const { return handle.get(); }

    std::unique_ptr<void, ArchiveCloser> handle;
};

/// The entry at which an archive stands. Its operations return minizip's codes.
struct Unzipper::Entry {
    /// A name that would be cut, by the buffer or by a NUL of its own, is an error.
    int read(unzFile archive) {
        const int result = unzGetCurrentFileInfo(archive, &info, name.data(), kMaxNameLength,
                                                 nullptr, 0, nullptr, 0);
        if (result != UNZ_OK) return result;
        return nameView().size() == info.size_filename ? UNZ_OK : UNZ_BADZIPFILE;
    }

    /// For some methods that it cannot decode, minizip would hand out the compressed bytes.
    int open(unzFile archive) const {
        const bool known =
            info.compression_method == kStored || info.compression_method == Z_DEFLATED;
        return known ? unzOpenCurrentFile(archive) : UNZ_BADZIPFILE;
    }

    std::string_view nameView() const { return name.data(); }
    bool isDirectory() const { return nameView().empty() || isSeparator(nameView().back()); }

    int32_t index;
    int32_t count;
    unz_file_info info{};
    std::array<char, kMaxNameLength + 1> name{};
};

Unzipper::Unzipper(const ANSIString& archivePath, const ANSIString& destination,
                   StatusChain& status, ProgressCallback callback)
    : destination_(destination),
      narrowDestination_(destination),
      archivePath_(archivePath),
      narrowArchivePath_(archivePath),
      callback_(callback) {
    prepare(status);
}

Unzipper::Unzipper(const String& archivePath, const String& destination, StatusChain& status,
                   ProgressCallback callback)
    : destination_(destination),
      narrowDestination_(destination),
      archivePath_(archivePath),
      narrowArchivePath_(archivePath),
      callback_(callback) {
    prepare(status);
}

void Unzipper::prepare(StatusChain& status) {
    const FunctionTraceGuard trace(tags::kUnzipperCalls, "Unzipper::Unzipper");
    if (status.isError()) return;

    osdep::ensureTrailingSeparator(destination_);
    narrowDestination_ = ANSIString(destination_);
    archive_ = tryCreate<Archive>();
    if (archive_ == nullptr) return status.setCode(codes::kModelUnavailable);
    TRACE_MESSAGE(tags::kUnzipperProgress, trace.where(), "file='%s', destDir='%s'",
                  narrowArchivePath_.c_str(), narrowDestination_.c_str());
}

Unzipper::~Unzipper() {
    const FunctionTraceGuard trace(tags::kUnzipperCalls, "Unzipper::~Unzipper");
    archive_.reset();
}

void Unzipper::extract(StatusChain& status) {
    const FunctionTraceGuard trace(tags::kUnzipperCalls, "Unzipper::extract");
    if (status.isError()) return;
    if (archive_ == nullptr) return status.setCode(codes::kModelUnavailable);

    TRACE_MESSAGE(tags::kUnzipperProgress, trace.where(), "Unzip Starting");
    const bool opened = openArchive();
    TRACE_MESSAGE(tags::kUnzipper, trace.where(), "Unzip Starting of '%s' to '%s'",
                  narrowArchivePath_.c_str(), narrowDestination_.c_str());
    if (!opened) {
        TRACE_ERROR(sharedTraceLogger, trace.where(), "Cannot open '%s' or '%s.zip'",
                    narrowArchivePath_.c_str(), narrowArchivePath_.c_str());
        status.setCode(codes::kArchiveError);
    } else if (createDestinationDirectory(narrowDestination_, status); status.isError()) {
        TRACE_ERROR(sharedTraceLogger, trace.where(), "Error creating the directory '%s', aborting",
                    narrowDestination_.c_str());
    } else {
        do_extract(status);
    }
    TRACE_MESSAGE(tags::kUnzipperProgress, trace.where(), "Unzip Complete");
    TRACE_MESSAGE(tags::kUnzipper, trace.where(), "Unzip Complete");
}

bool Unzipper::openArchive() {
    archive_->handle.reset(unzOpen(narrowArchivePath_.c_str()));
    if (archive_->handle == nullptr) {
        ANSIString withExtension(narrowArchivePath_, ".zip");
        archive_->handle.reset(unzOpen(withExtension.c_str()));
        if (archive_->handle != nullptr) narrowArchivePath_.swap(withExtension);
    }
    return archive_->handle != nullptr;
}

void Unzipper::do_extract(StatusChain& status) {
    const FunctionTraceGuard trace(tags::kUnzipperCalls, "Unzipper::do_extract");
    if (status.isError()) return;

    unz_global_info info{};
    if (!check(unzGetGlobalInfo(archive_->get(), &info), "unzGetGlobalInfo", trace.where(),
               status)) {
        return;
    }
    const auto count = static_cast<int32_t>(std::min<uLong>(info.number_entry, INT32_MAX));
    for (int32_t done = 0; done < count && status.isNotError(); ++done) {
        if (done > 0) {
            check(unzGoToNextFile(archive_->get()), "unzGoToNextFile", trace.where(), status);
        }
        if (status.isNotError()) do_extract_currentfile(done + 1, count, status);
    }
}

void Unzipper::do_extract_currentfile(int32_t index, int32_t count, StatusChain& status) {
    const FunctionTraceGuard trace(tags::kUnzipperCalls, kEntryWhere);
    if (status.isError()) return;

    Entry entry{index, count};
    if (!check(entry.read(archive_->get()), "unzGetCurrentFileInfo", kEntryWhere, status)) return;
    TRACE_MESSAGE(tags::kUnzipperProgress, kEntryWhere, "Start (%d/%d)  %s", index, count,
                  entry.name.data());

    if (leavesDestination(entry.nameView())) return;
    if (entry.isDirectory()) {
        extractDirectory(entry, status);
    } else {
        extractFile(entry, status);
    }
}

void Unzipper::extractDirectory(const Entry& entry, StatusChain& status) {
    try {
        ANSIString name(entry.nameView());
        fixDelimiters(name);
        const ANSIString path = osdep::joinPath(narrowDestination_, name);
        if (!osdep::isDirectory(path)) createDestinationDirectory(path, status);
    } catch (const osdep::OSException& error) {
        TRACE_ERROR(sharedTraceLogger, kEntryWhere, "%s", error.what());
        status.setCode(codes::kArchiveError);
    } catch (const std::exception&) {
        TRACE_ERROR(sharedTraceLogger, kEntryWhere,
                    "createDestinationDirectory: Exception is not explicitly handled");
        status.setCode(codes::kCannotCreateDirectory);
    }
}

void Unzipper::extractFile(const Entry& entry, StatusChain& status) {
    // A backslash in the destination is part of its name, not a separator.
    ANSIString name(entry.nameView());
    fixDelimiters(name);
    const ANSIString path = narrowDestination_ + name;
    if (!check(entry.open(archive_->get()), "unzOpenCurrentFile", kEntryWhere, status)) return;

    createDestinationDirectory(path, status);
    ox::zud::FilePtr file(std::fopen(path.c_str(), "wbe"));
    if (file == nullptr) {
        TRACE_ERROR(sharedTraceLogger, kEntryWhere, "error opening %s", path.c_str());
        status.setCode(codes::kArchiveAccessDenied);
    } else {
        const bool copied = copyEntry(entry, file.get(), status);
        const bool written = std::fclose(file.release()) == 0 && copied;
        if (!written) {
            TRACE_ERROR(sharedTraceLogger, kEntryWhere, "error in writing extracted file");
            status.setCode(codes::kArchiveError);
        }
        if (callback_ != nullptr) callback_(entry.index, entry.count, entry.name.data());
        TRACE_MESSAGE(tags::kUnzipperProgress, kEntryWhere, "End   (%d/%d)  %s", entry.index,
                      entry.count, entry.name.data());
        if (!written) return;
    }
    check(unzCloseCurrentFile(archive_->get()), "unzCloseCurrentFile", kEntryWhere, status);
}

/// Reports a failure to read itself, and returns false for a failure to write.
bool Unzipper::copyEntry(const Entry& entry, std::FILE* file, StatusChain& status) {
    const auto room = static_cast<unsigned>(buffer_.size());
    uLong total = 0;
    int result = 0;
    while ((result = unzReadCurrentFile(archive_->get(), buffer_.data(), room)) > 0) {
        if (std::fwrite(buffer_.data(), result, 1, file) != 1) return false;
        total += result;
    }
    // minizip takes data that ends early for complete, and then skips its checksum too.
    if (result == 0 && total != entry.info.uncompressed_size) result = UNZ_BADZIPFILE;
    check(result, "unzReadCurrentFile", kEntryWhere, status);
    return true;
}

void Unzipper::createDestinationDirectory(const ANSIString& path, StatusChain& status) {
    const FunctionTraceGuard trace(tags::kUnzipperCalls, "Unzipper::createDestinationDirectory");
    const auto fail = [&](const char* reason, int32_t code) {
        TRACE_ERROR(sharedTraceLogger, trace.where(), "CreateDir %s: %s", path.c_str(), reason);
        status.setCode(code);
    };
    try {
        osdep::createDirectory(path);
    } catch (const exception::InvalidArgument&) {
        fail("Exception InvalidArgument caught", codes::kArchiveError);
    } catch (const exception::AccessDenied&) {
        fail("Exception AccessDenied caught", codes::kArchiveAccessDenied);
    } catch (const exception::ObjectAlreadyExists&) {
        TRACE_MESSAGE(tags::kUnzipper, trace.where(), "CreateDir %s: Directory already exists",
                      path.c_str());
    } catch (const std::exception&) {
        fail("Exception is not explicitly handled", codes::kCannotCreateDirectory);
    }
}

void Unzipper::fixDelimiters(String& path) {
    replaceBackslashes(path);
}

void Unzipper::fixDelimiters(ANSIString& path) {
    replaceBackslashes(path);
}

}  // namespace ws::shared
