/*
 * Replaces a handle's sections with those read from a stream. IniFile_ReadStream checks the byte
 * order mark, then parse passes each line from LineReader to Parser, which keeps track of the
 * current section. Pieces of long values are joined after the last line, and sorting follows,
 * because pieces are recognised by standing next to each other in file order. A failure at the
 * mark leaves the old content alone, while a later one leaves what had been read by then.
 */
#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

#include "ini/IniModel.h"

namespace ox::ini {
namespace {

constexpr size_t kChunkSize = 2084;

// The seek is absolute, so parsing starts at byte 3 or byte 0 of the file whatever the position
// was before. The stream must therefore be seekable. The seek also clears the end-of-file state
// that a file of under four bytes has already reached.
int32_t skipByteOrderMark(FILE* stream) {
    char bytes[4];
    const std::string_view start(bytes, std::fread(bytes, 1, sizeof bytes, stream));
    if (std::ferror(stream) != 0) return kReadError;
    if (startsWithWideMark(start)) return kUnsupportedEncoding;
    const long offset = start.starts_with(kUtf8Mark) ? long{kUtf8Mark.size()} : 0;
    return std::fseek(stream, offset, SEEK_SET) == 0 ? 0 : kCannotPosition;
}

/// Cuts a stream into lines of any length. Two different line ends in a row count as one.
class LineReader {
public:
    explicit LineReader(FILE* stream) : stream_(stream) {}

    /// False at the end of the input and after a read error.
    bool next(std::string& line) {
        line.clear();
        // In "a\r\nb" the '\r' ends the first line and the '\n' is dropped here, while "a\n\nb"
        // keeps its empty line. Waiting until the next call lets fill() fetch the second half of a
        // pair that is split between two chunks.
        if (lastEnd_ && fill() && isLineEnd(unread_.front()) && unread_.front() != *lastEnd_) {
            unread_.remove_prefix(1);
        }
        while (fill()) {
            const size_t length =
                std::find_if(unread_.begin(), unread_.end(), isLineEnd) - unread_.begin();
            line.append(unread_.data(), length);
            unread_.remove_prefix(length);
            // Text is left over only if a line end was found. Otherwise the line goes on in the
            // next chunk.
            if (!unread_.empty()) {
                lastEnd_ = unread_.front();
                unread_.remove_prefix(1);
                return true;
            }
        }
        // A last line without a line end still counts, but one cut short by a read error is
        // dropped.
        return !line.empty() && !failed();
    }

    bool failed() const { return std::ferror(stream_) != 0; }

private:
    bool fill() {
        if (unread_.empty() && !failed()) {
            unread_ = {chunk_, std::fread(chunk_, 1, sizeof chunk_, stream_)};
        }
        return !unread_.empty();
    }

    FILE* stream_;
    char chunk_[kChunkSize] = {};
    std::string_view unread_;  // the rest of chunk_
    std::optional<char> lastEnd_;
};

/// Replaces a handle's content with the lines it is given. Leaves it in file order.
class Parser {
public:
    explicit Parser(IniFile& ini) : ini_(ini) {
        // The new list keeps the old rule for letter case but starts unsorted, so sections are
        // appended in file order. lastSection would otherwise point into the list just destroyed.
        ini_.sections = IniList<IniSection>(ini_.sections.order());
        ini_.lastSection = nullptr;
        ini_.firstBadLine = kNoLine;
    }

    void parseLine(std::string_view text) {
        // Stops at the largest number, since signed overflow is undefined.
        if (line_ < std::numeric_limits<int32_t>::max()) ++line_;
        text = trim(text);
        if (text.starts_with(kCommentStart)) return;
        const bool usable = text.starts_with(kHeaderStart) ? parseHeader(text) : parseItem(text);
        if (!usable && ini_.firstBadLine == kNoLine) ini_.firstBadLine = line_;
    }

private:
    bool allows(ReadFlags flag) const { return (ini_.readFlags & flag) != 0; }

    bool parseHeader(std::string_view text) {
        const size_t end = text.find(kHeaderEnd);
        if (end == std::string_view::npos) return false;
        // "[ Main ] x" gives "Main", and what follows the first bracket is ignored. A refused
        // header leaves the current section in place, so the items after it still go there.
        const std::string_view name = trim(text.substr(1, end - 1));
        if (name.empty()) return false;
        enterSection(name);
        section_->line = line_;
        return true;
    }

    bool parseItem(std::string_view text) {
        const size_t separator = text.find_first_of(separators(ini_.readFlags));
        if (separator == std::string_view::npos) return false;
        const std::string_view key = trim(text.substr(0, separator));
        text.remove_prefix(separator);
        // Under relaxed syntax "a := b" is cut at the colon, and both characters are skipped.
        // Under strict syntax it is cut at '=', and the key is "a :".
        const std::string_view value = trim(text.substr(text.starts_with(":=") ? 2 : 1));
        if (key.empty() || (value.empty() && !allows(kAcceptEmptyValues))) return false;

        // Items before the first header get a section of their own only under relaxed syntax.
        // Otherwise they are dropped, though their lines do not count as bad.
        if (section_ == nullptr && allows(kRelaxedSyntax)) enterSection(kNullSection);
        if (section_ != nullptr) storeItem(key, value);
        return true;
    }

    void enterSection(std::string_view name) {
        // A repeated header either continues the section of that name or opens another one.
        section_ = ini_.overwriteDuplicates ? ini_.sections.find(name) : nullptr;
        if (section_ == nullptr) section_ = &ini_.sections.add(ini_.makeSection(name));
    }

    void storeItem(std::string_view key, std::string_view value) {
        const char quote = enclosingQuote(value, ini_.readFlags);
        // enclosingQuote() asks for two characters, so the length cannot wrap. A quoted empty
        // value gets this far because parseItem() measures it with its quotes.
        if (quote != 0) value = value.substr(1, value.size() - 2);
        IniItem& item = ini_.storeItem(*section_, key, value);
        item.line = line_;
        item.quote = quote;
    }

    IniFile& ini_;
    IniSection* section_ = nullptr;
    int32_t line_ = 0;
};

/// Makes the first piece of each run the whole item, and resets the others.
void joinLongValues(IniList<IniItem>::Entries& items) {
    for (auto next = items.begin(); next != items.end();) {
        IniItem& first = **next++;
        const auto piece = PieceKey::parse(first.name);
        if (!piece || !piece->startsRun()) continue;

        // "Key Line0001" and "Key Line0002" with "ab" and "cd" become "Key" with "abcd". Bases are
        // not compared: any piece key whose number is not 1 continues the run.
        const auto end = std::find_if_not(
            next, items.end(), [](const auto& item) { return continuesRun(item->name); });
        std::string value = first.value;
        std::for_each(next, end, [&](const auto& item) { value += item->value; });

        first.value = std::move(value);
        // Keeping the front of the name is enough, because keys were trimmed when stored and have
        // no leading white space.
        first.name.resize(trim(piece->base).size());
        for (; next != end; ++next) next->reset();
    }
}

int32_t parse(IniFile& ini, FILE* stream) {
    Parser parser(ini);
    LineReader reader(stream);
    for (std::string line; reader.next(line);) parser.parseLine(line);
    if (reader.failed()) return kReadError;
    for (const auto& section : ini.sections) section->items.rework(joinLongValues);
    return 0;
}

}  // namespace

int32_t IniFile_ReadFile(IniFile* ini, FILE* stream) noexcept {
    return stream != nullptr ? IniFile_ReadStream(ini, stream) : kNoSuchFile;
}

int32_t IniFile_ReadStream(IniFile* ini, FILE* stream) noexcept {
    if (const int32_t result = skipByteOrderMark(stream); result != 0) return result;
    const int32_t result = reportingOutOfMemory([&] { return parse(*ini, stream); });
    // Runs after a failure too, because parsing left the new lists in file order while the handle
    // is still marked as sorted.
    if (ini->sorted) IniFile_SortAll(ini);
    return result;
}

}  // namespace ox::ini
