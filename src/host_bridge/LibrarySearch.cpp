/*
 * Looks for a shared library in a fixed order of places and opens the first readable match.
 * findLibrary() sets the order, and its early returns end the search at the first hit. Lists of
 * directories go through SearchPathList(), which tries each entry with searchDirectory(). The
 * caller's buffer carries the result: every attempt writes its candidate there, and after a hit
 * openLibrary() reads it.
 */
#include "host_bridge/LibrarySearch.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string_view>

namespace ws::bridge {
namespace {

constexpr char kLoaderPathVariable[] = "LD_LIBRARY_PATH";
constexpr char kSystemDirectories[] = "/usr/local/lib:/usr/lib:/lib";

/// Returns false, leaving the empty text, when the pieces do not fit.
bool concatenate(std::span<char> buffer, std::initializer_list<std::string_view> pieces) {
    if (buffer.empty()) return false;
    size_t length = 0;
    for (const std::string_view piece : pieces) {
        // Equality is refused too, to keep room for the terminating zero. In a buffer of 8,
        // "/lib", "/" and "ab" fit with 7 characters, while "abc" does not.
        if (piece.size() >= buffer.size() - length) {
            buffer[0] = '\0';
            return false;
        }
        length += piece.copy(&buffer[length], piece.size());
    }
    buffer[length] = '\0';
    return true;
}

bool searchDirectory(std::string_view directory, std::span<char> path, const char* fileName,
                     int accessMode) {
    char current[kLongPathSize];
    // A relative directory is put below the working directory, so "." in /work becomes "/work/./"
    // and the file name.
    const bool belowCurrent =
        !directory.starts_with('/') && getcwd(current, sizeof current) != nullptr;
    const bool fits = belowCurrent ? concatenate(path, {current, "/", directory, "/", fileName})
                                   : concatenate(path, {directory, "/", fileName});
    return fits && access(path.data(), accessMode) == 0;
}

bool searchBesideProgram(const char* programName, const char* subdirectory, std::span<char> path,
                         const char* fileName) {
    char program[kLongPathSize];
    if (!SearchPathList(std::getenv("PATH"), program, programName, X_OK)) return false;
    const std::string_view programPath = program;
    // A slash is sure to be found, as searchDirectory() puts one before the file name. For
    // /usr/bin/prog this leaves /usr/bin.
    const std::string_view directory = programPath.substr(0, programPath.rfind('/'));

    char below[kLongPathSize];
    // The subdirectory is preferred; if its path is too long or lacks the file, the program's own
    // directory is still tried.
    if (subdirectory != nullptr && concatenate(below, {directory, "/", subdirectory}) &&
        searchDirectory(below, path, fileName, R_OK)) {
        return true;
    }
    return searchDirectory(directory, path, fileName, R_OK);
}

bool searchProductDirectories(const char* product, std::span<char> path, const char* fileName) {
    char list[kLongPathSize];
    // For a product "abc" the list is "/usr/local/abc:/opt/abc".
    return concatenate(list, {"/usr/local/", product, ":/opt/", product}) &&
           SearchPathList(list, path, fileName, R_OK);
}

bool findLibrary(std::span<char> path, const char* fileName, const SearchPlaces& places,
                 const char* programName) {
    // An unset variable needs no check of its own, since SearchPathList() takes a null list as
    // empty.
    const auto isIn = [&](const char* list) { return SearchPathList(list, path, fileName, R_OK); };

    if (places.environmentVariable != nullptr && isIn(std::getenv(places.environmentVariable)))
        return true;
    if (programName != nullptr &&
        searchBesideProgram(programName, places.subdirectory, path, fileName))
        return true;
    if (isIn(std::getenv(kLoaderPathVariable)) || isIn(kSystemDirectories) || isIn("."))
        return true;
    return places.productDirectory != nullptr &&
           searchProductDirectories(places.productDirectory, path, fileName);
}

}  // namespace

bool FindAndLoadLibrary(void** handle, std::span<char> path, const char* fileName,
                        const SearchPlaces& places, const char* programName, bool quiet) {
    // Returns before `path` is touched, so the buffer keeps its old content here.
    if (fileName == nullptr || handle == nullptr) return false;
    *handle = nullptr;

    if (findLibrary(path, fileName, places, programName)) {
        *handle = openLibrary(path.data());
    } else if (!quiet) {
        std::fprintf(stderr,
                     "Can't find library %s\n"
                     "Make sure this library is installed in your %s\n"
                     "search path, or in /usr/lib\n",
                     fileName, kLoaderPathVariable);
    }
    return *handle != nullptr;
}

bool SearchPathList(const char* list, std::span<char> path, const char* fileName, int accessMode) {
    std::string_view rest = list != nullptr ? list : "";
    // The flag, not the remaining text, ends the loop, so empty entries count: "a::b" yields "a",
    // "" and "b", and "a:" yields "a" and "". An empty list yields nothing.
    for (bool more = !rest.empty(); more;) {
        const size_t colon = rest.find(':');
        if (searchDirectory(rest.substr(0, colon), path, fileName, accessMode)) return true;
        more = colon != std::string_view::npos;
        if (more) rest.remove_prefix(colon + 1);
    }
    // The last candidate tried may still be in the buffer and must not pass for a result.
    if (!path.empty()) path[0] = '\0';
    return false;
}

void* openLibrary(const char* path) {
    // RTLD_NOW resolves all undefined symbols at once, so a missing one fails here and not at a
    // later call.
    void* library = dlopen(path, RTLD_NOW | RTLD_GLOBAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        // dlerror() may return null, which %s must not be given.
        std::fprintf(stderr, "Can't load library %s\n%s\n", path, reason != nullptr ? reason : "");
    }
    return library;
}

void* lookupSymbol(void* library, const char* name, bool quiet) {
    void* symbol = dlsym(library, name);
    if (symbol == nullptr && !quiet) {
        std::fprintf(stderr, "Can't find symbol %s in library\n", name);
        std::perror("dlsym");
    }
    return symbol;
}

}  // namespace ws::bridge
