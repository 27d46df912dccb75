/*
 * Reads typed values and numbered sections from an ini file, and limits how much work the file can
 * ask for. The typed reads pass their library code through toResult, which sorts it into found,
 * missing or malformed and turns lack of memory into an exception. Section lists are built from
 * the names that the file really holds, plus a bounded number of absent ones. The count of reused
 * parameter sections lasts as long as the DescriptorFile, so its limit applies to the whole
 * descriptor and not to one list.
 */
#include "runtime/descriptor/DescriptorFile.h"

#include <strings.h>

#include <charconv>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "service_model/Loggers.h"
#include "service_model/StatusCodes.h"
#include "zud/Tokenizer.h"

namespace ws::runtime {
namespace {

using namespace ox::ini;

constexpr uint32_t kMostMissingSections = 100;
constexpr uint32_t kMostRepeatedParameters = 10000;

// The prefix matches in any letter case, and the rest must be a whole decimal number that fits 32
// bits. With the prefix "ServiceAttribute_", "serviceattribute_7" gives 7, while
// "ServiceAttribute_7x", "ServiceAttribute_" and "ServiceAttribute_4294967296" give nothing.
std::optional<uint32_t> numberAfter(const char* prefix, const char* name) {
    const size_t length = std::strlen(prefix);
    if (strncasecmp(name, prefix, length) != 0) return std::nullopt;
    const char* last = name + std::strlen(name);
    uint32_t number = 0;
    const auto [end, error] = std::from_chars(name + length, last, number);
    if (error != std::errc() || end != last) return std::nullopt;
    return number;
}

Section::Result toResult(int32_t code) {
    // Tested before the sign of the code, so that lack of memory is never taken for a fault in the
    // file.
    if (code == kOutOfMemory) throw std::bad_alloc();
    if (code < 0) return Section::Result::Malformed;
    return code == 0 ? Section::Result::Missing : Section::Result::Found;
}

template <class Text>
Section::Result readText(IniFile* ini, const ANSIString& section, const char* key, Text& value) {
    const char* text = nullptr;
    const Section::Result result = toResult(IniFile_GetString(ini, section.c_str(), key, &text));
    // The new text is built in full before the swap, so `value` keeps its old content if building
    // it throws.
    if (result == Section::Result::Found) Text(text).swap(value);
    return result;
}

}  // namespace

std::vector<ANSIString> DescriptorFile::numberedSections(const char* prefix, uint32_t count) {
    std::set<uint32_t> numbers;
    const char* name = nullptr;
    // Section indexes start at 1, and the first result that is not positive ends the walk.
    for (int32_t index = 1; IniFile_GetSectionName(&ini_, index, &name) > 0; ++index) {
        // Zero stands for a name that does not fit; the range test drops it, as numbering starts
        // at 1.
        const uint32_t number = numberAfter(prefix, name).value_or(0);
        if (number >= 1 && number <= count) numbers.insert(number);
    }
    // Adds absent numbers from the bottom up, so that reading them logs what is missing. With
    // sections 1 and 3 in the file and a count of 4000000000, it adds 2 and 4 to 102, which makes
    // 100 absent ones, and stops with 102 names instead of four billion.
    for (uint32_t number = 1, missing = 0; number <= count && missing < kMostMissingSections;
         ++number) {
        if (numbers.insert(number).second) ++missing;
    }

    std::vector<ANSIString> names;
    names.reserve(numbers.size());
    // The set yields the numbers in ascending order, so 10 follows 9 whatever the order in the
    // file.
    for (const uint32_t number : numbers) {
        names.emplace_back(prefix).append(std::to_string(number));
    }
    return names;
}

bool DescriptorFile::admitParameter(const ANSIString& section) {
    // The first use of a section is free. Each later use draws on one shared allowance: the
    // 10000th repeat is still admitted and the 10001st is refused.
    if (parameterSections_.insert(IniFile_GetSectionLine(&ini_, section.c_str())).second) {
        return true;
    }
    return ++repeatedParameters_ <= kMostRepeatedParameters;
}

Section::Result Section::read(const char* key, ANSIString& value) const {
    return readText(file_.ini(), name_, key, value);
}

Section::Result Section::read(const char* key, String& value) const {
    return readText(file_.ini(), name_, key, value);
}

Section::Result Section::read(const char* key, uint32_t& value) const {
    return toResult(IniFile_GetUInt(file_.ini(), name_.c_str(), key, &value));
}

Section::Result Section::read(const char* key, int32_t& value) const {
    return toResult(IniFile_GetInt(file_.ini(), name_.c_str(), key, &value));
}

Section::Result Section::read(const char* key, bool& value) const {
    return toResult(IniFile_GetBoolean(file_.ini(), name_.c_str(), key, &value));
}

void Section::failMissing(const char* kind, const char* where, StatusChain& status) const {
    TRACE_ERROR(runtimeTraceLogger, where,
                "Error [1] parsing WebService.ini. Missing required value in %s section [%s]?",
                kind, name_.c_str());
    status.setCode(codes::kBadDescriptor);
}

void Section::failInvalid(const char* key, const char* kind, const char* where,
                          StatusChain& status) const {
    TRACE_ERROR(runtimeTraceLogger, where,
                "Error parsing WebService.ini. Invalid %s value in %s section [%s]", key, kind,
                name_.c_str());
    status.setCode(codes::kBadDescriptor);
}

std::vector<ANSIString> splitList(const ANSIString& list, EmptyEntries empty) {
    std::vector<ANSIString> entries;
    ox::zud::Tokenizer<ANSIString> tokenizer(list, ":", empty == EmptyEntries::Keep);
    while (tokenizer.hasMoreTokens()) entries.push_back(tokenizer.nextToken());
    return entries;
}

}  // namespace ws::runtime
