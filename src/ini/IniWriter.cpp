#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <utility>

#include "ini/IniModel.h"

namespace ox::ini {
namespace {

/// What a piece's line needs besides key and value: " Line0001 = ".
constexpr int64_t kPieceOverhead = 12;

bool holdsAny(std::string_view text, std::string_view characters) {
    return text.find_first_of(characters) != std::string_view::npos;
}

/// At the very top of a file, a reader would take the start of such a key for a mark.
bool beginsLikeByteOrderMark(const IniSection& section) {
    const IniItem* first = section.items.at(1);
    return first != nullptr &&
           (first->name.starts_with(kUtf8Mark) || startsWithWideMark(first->name));
}

/// Turns a model into text that reads back as that model. The first failure ends the output.
class Emitter {
public:
    Emitter(const IniFile& ini, FILE* stream) : ini_(ini), stream_(stream) {}

    int32_t emit() {
        if (wants(kWriteByteOrderMark)) write(kUtf8Mark);
        const IniSection* previous = nullptr;
        for (const auto& section : ini_.sections) {
            emitSection(*section, previous);
            previous = section.get();
        }
        if (std::fflush(stream_) != 0) fail(kWriteError);
        return result_;
    }

private:
    bool wants(WriteFlags flag) const { return (ini_.writeFlags & flag) != 0; }
    bool reads(ReadFlags flag) const { return (ini_.readFlags & flag) != 0; }
    std::string_view separator() const { return wants(kSpacedSeparator) ? " = " : "="; }

    void emitSection(const IniSection& section, const IniSection* previous) {
        if (readsBackMerged(ini_.sections, section)) return fail(kCannotSplit);

        const bool madeInMemory = section.line == kNoLine;
        const bool followsFileSection = previous != nullptr && previous->line != kNoLine;
        if (wants(kBlankLineMode) && madeInMemory && followsFileSection) writeLine("");

        // Items without a header are read only under relaxed syntax, and anywhere but at the top
        // they would join the section before them. Only its items bring such a section back.
        const IniList<IniItem>& items = section.items;
        const bool headless = section.name == kNullSection && madeInMemory && previous == nullptr &&
                              items.count() > 0 && reads(kRelaxedSyntax) &&
                              !beginsLikeByteOrderMark(section);
        if (!headless) emitHeader(section.name);

        for (int32_t position = 1; position <= items.count(); ++position) emitItem(items, position);
        if (!wants(kBlankLineMode) || (madeInMemory && section.name != kNullSection)) {
            writeLine("");
        }
    }

    void emitHeader(const std::string& name) {
        if (name.empty() || name.find(kHeaderEnd) != std::string::npos) return fail(kCannotSplit);
        writeLine(kHeaderStart + name + kHeaderEnd);
    }

    void emitItem(const IniList<IniItem>& items, int32_t position) {
        const IniItem& item = *items.at(position);
        if (!isWritableKey(item.name) || readsBackMerged(items, item)) return fail(kCannotSplit);

        const int64_t keyAndQuotes = std::ssize(item.name) + (item.quote != 0 ? 2 : 0);
        const int64_t length = keyAndQuotes + std::ssize(separator()) + std::ssize(item.value);
        if (ini_.lineWidth == kNoLineLimit || length <= ini_.lineWidth) return writeItem(item);

        const int64_t room = ini_.lineWidth - kPieceOverhead - keyAndQuotes;
        if (room <= 0) return fail(kCannotSplit);
        const std::vector<IniItem> pieces = split(item, static_cast<size_t>(room));

        // Readers take lines of any length, so an overlong one beats a damaged value.
        const auto writable = [&](const IniItem& piece) { return quoteFor(piece).has_value(); };
        if (!joinsAgain(pieces, items, position) ||
            !std::all_of(pieces.begin(), pieces.end(), writable)) {
            return writeItem(item);
        }
        for (const IniItem& piece : pieces) writeItem(piece);
    }

    /// Joining pieces and renaming can repeat a name even where duplicates are overwritten.
    template <class Entry>
    bool readsBackMerged(const IniList<Entry>& list, const Entry& entry) const {
        return ini_.overwriteDuplicates && list.find(entry.name) != &entry;
    }

    bool isWritableKey(std::string_view key) const {
        return !key.starts_with(kCommentStart) && !key.starts_with(kHeaderStart) &&
               !holdsAny(key, separators(ini_.readFlags)) && !startsRun(key);
    }

    std::vector<IniItem> split(const IniItem& item, size_t room) const {
        std::vector<IniItem> pieces;
        PieceKey key{item.name, 1};
        for (std::string_view rest = item.value; !rest.empty(); ++key.number) {
            std::string_view text = rest.substr(0, room);
            const size_t lastBreak = text.rfind(ini_.breakCharacter);
            if (rest.size() > room && lastBreak != std::string_view::npos) {
                text = text.substr(0, lastBreak + 1);
            }
            pieces.push_back({key.toString(), std::string(text), kNoLine, item.quote});
            rest.remove_prefix(text.size());
        }
        return pieces;
    }

    /// Whether a reader sees these as pieces, and takes no other item for one of them.
    static bool joinsAgain(const std::vector<IniItem>& pieces, const IniList<IniItem>& items,
                           int32_t position) {
        const IniItem* next = items.at(position + 1);
        const auto keyIsTaken = [&](const IniItem& piece) { return items.find(piece.name); };
        return startsRun(pieces.front().name) && (next == nullptr || !continuesRun(next->name)) &&
               std::none_of(pieces.begin(), pieces.end(), keyIsTaken);
    }

    bool survivesUnquoted(std::string_view value) const {
        if (value.empty()) return reads(kAcceptEmptyValues);
        return trim(value).size() == value.size() && enclosingQuote(value, ini_.readFlags) == 0;
    }

    /// The item's own quote, or else none or one that the handle's reader takes off again, so that
    /// the value reads back as it is. Empty where that reader keeps all quotes and the value would
    /// not survive without them.
    std::optional<char> quoteFor(const IniItem& item) const {
        if (item.quote != 0 || survivesUnquoted(item.value)) return item.quote;
        if (reads(kStripDoubleQuotes)) return '"';
        if (reads(kStripSingleQuotes)) return '\'';
        return std::nullopt;
    }

    void writeItem(const IniItem& item) {
        const std::optional<char> quoted = quoteFor(item);
        if (!quoted) return fail(kCannotSplit);
        const char quote = *quoted;
        std::string line = item.name;
        line += separator();
        if (quote != 0) line += quote;
        line += item.value;
        if (quote != 0) line += quote;
        writeLine(line);
    }

    void writeLine(std::string_view line) {
        if (std::any_of(line.begin(), line.end(), isLineEnd)) return fail(kCannotSplit);
        write(line);
        write("\n");
    }

    void write(std::string_view text) {
        if (result_ == 0 && std::fwrite(text.data(), 1, text.size(), stream_) != text.size()) {
            fail(kWriteError);
        }
    }

    void fail(int32_t code) {
        if (result_ == 0) result_ = code;
    }

    const IniFile& ini_;
    FILE* stream_;
    int32_t result_ = 0;
};

int32_t emptyStream(FILE* stream) {
    // What is still buffered would otherwise land in the file after it has been cut.
    if (std::fflush(stream) != 0 || ftruncate(fileno(stream), 0) != 0) {
        return errno == EBADF || errno == EACCES ? kAccessDenied : kUnusableStream;
    }
    return std::fseek(stream, 0, SEEK_SET) == 0 ? 0 : kUnusableStream;
}

}  // namespace

int32_t IniFile_WriteStream(const IniFile* ini, FILE* stream, bool keep) noexcept {
    if (stream == nullptr) return kNoSuchFile;
    if ((ini->writeFlags & kSafeSave) != 0) return kUnusableStream;
    const int32_t result = keep ? 0 : emptyStream(stream);
    return result != 0 ? result : IniFile_WriteToStream(ini, stream);
}

int32_t IniFile_WriteToStream(const IniFile* ini, FILE* stream) noexcept {
    return reportingOutOfMemory([&] { return Emitter(*ini, stream).emit(); });
}

}  // namespace ox::ini
