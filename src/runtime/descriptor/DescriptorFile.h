#pragma once

#include <cstdint>
#include <new>
#include <set>
#include <vector>

#include "ini/IniFile.h"
#include "service_model/Foundation.h"
#include "service_model/StatusCodes.h"

namespace ws::runtime {

/// A WebService.ini that has been read, while a descriptor is built from it.
///
/// Counts and lists in the file say how many sections to read. This class keeps that work in
/// proportion to the size of the file, whatever they say.
class DescriptorFile {
public:
    /// `ini` must outlive this object.
    explicit DescriptorFile(ox::ini::IniFile& ini) : ini_(ini) {}

    ox::ini::IniFile* ini() { return &ini_; }

    /// Calls `read(name, status)` for the sections `prefix` + 1 to `prefix` + `count`, in order. Of
    /// those that the file lacks, only the first few are read, for their error lines.
    ///
    /// Each has a chain of its own, so that a fault drops it alone. Lack of memory throws
    /// std::bad_alloc instead: the paths of a sound route that was dropped would fall to a laxer
    /// one.
    template <class Reader>
    void readNumberedSections(const char* prefix, uint32_t count, Reader read) {
        for (const ANSIString& name : numberedSections(prefix, count)) {
            auto status = StatusChain::cleared();
            read(name, status);
            if (status.code() == codes::kOutOfMemory || status.code() == codes::kModelUnavailable) {
                throw std::bad_alloc();
            }
        }
    }

    /// Notes that a parameter is built from this section. False when sections have been used again
    /// too often: a few nested lists that repeat an entry describe more than any memory holds.
    bool admitParameter(const ANSIString& section);

private:
    std::vector<ANSIString> numberedSections(const char* prefix, uint32_t count);

    ox::ini::IniFile& ini_;
    std::set<int32_t> parameterSections_;  // by the line of their header
    uint32_t repeatedParameters_ = 0;
};

/// The keys of one section, which need not exist. The file and the name must outlive it.
class Section {
public:
    enum class Result { Found, Missing, Malformed };

    Section(DescriptorFile& file, const ANSIString& name) : file_(file), name_(name) {}
    Section(DescriptorFile&, ANSIString&&) = delete;

    DescriptorFile& file() const { return file_; }
    const ANSIString& name() const { return name_; }

    /// The name of the section that describes an entry of one of this section's lists.
    ANSIString childName(const ANSIString& entry) const { return ANSIString(name_, '_') + entry; }

    // These change `value` only when they find one. A blank number or flag is missing; an empty
    // text is found.
    Result read(const char* key, ANSIString& value) const;
    Result read(const char* key, String& value) const;
    Result read(const char* key, uint32_t& value) const;
    Result read(const char* key, int32_t& value) const;
    Result read(const char* key, bool& value) const;

    template <class T>
    bool found(const char* key, T& value) const {
        return read(key, value) == Result::Found;
    }

    template <class T>
    T get(const char* key, const T& otherwise = T()) const {
        T value = otherwise;
        read(key, value);
        return value;
    }

    // These log an error line under `where` and set kBadDescriptor. `kind` is the kind of section,
    // such as "terminal".
    void failMissing(const char* kind, const char* where, StatusChain& status) const;
    void failInvalid(const char* key, const char* kind, const char* where,
                     StatusChain& status) const;

private:
    DescriptorFile& file_;
    const ANSIString& name_;
};

enum class EmptyEntries { Skip, Keep };

/// The entries of a list that is separated by ":".
std::vector<ANSIString> splitList(const ANSIString& list, EmptyEntries empty = EmptyEntries::Skip);

}  // namespace ws::runtime
