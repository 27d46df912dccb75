#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>

// An INI file in memory: sections of key-value items behind an opaque handle. Nothing here throws
// or logs. A handle is used by one thread at a time; handles share no state.
//
// Texts are NUL-terminated bytes, and a null name or value stands for the empty text. By default
// names compare ignoring letter case and surrounding white space. Indexes and line numbers start
// at 1. Finding a name takes logarithmic time, whatever the file holds.

namespace ox::ini {

struct IniFile;

// Failures. Each function says what its other results mean.
inline constexpr int32_t kCannotPosition = -1;
inline constexpr int32_t kCannotSplit = -2;
inline constexpr int32_t kUnsupportedEncoding = -3;
inline constexpr int32_t kEmptyPath = -4;
inline constexpr int32_t kUnusableStream = -5;
inline constexpr int32_t kEmptyName = -6;
inline constexpr int32_t kOutOfMemory = -12;
inline constexpr int32_t kAccessDenied = -13;
inline constexpr int32_t kNoSuchFile = -22;
inline constexpr int32_t kWriteError = -28;
inline constexpr int32_t kCannotOpenForReading = -5001;
inline constexpr int32_t kReadError = -5002;
inline constexpr int32_t kNoTemporaryFile = -5003;
inline constexpr int32_t kCannotOpenForWriting = -5004;
inline constexpr int32_t kInvalidInt = -5021;
inline constexpr int32_t kInvalidUInt = -5022;
inline constexpr int32_t kInvalidDouble = -5023;
inline constexpr int32_t kInvalidBoolean = -5024;

/// The line number of what is absent or was made in memory.
inline constexpr int32_t kNoLine = -1;

enum ReadFlags : uint32_t {
    kAcceptEmptyValues = 1,
    kStripDoubleQuotes = 2,
    kStripSingleQuotes = 4,
    /// ":" and ":=" separate as "=" does, and items before the first header go into kNullSection.
    kRelaxedSyntax = 8,
    kDefaultReadFlags = kStripDoubleQuotes,
};

enum WriteFlags : uint32_t {
    kWriteByteOrderMark = 1,
    /// Write a temporary file and rename it over the target.
    kSafeSave = 2,
    /// Give that file a unique name instead of one derived from the target's.
    kUniqueTemporaryName = 4,
    kSpacedSeparator = 8,
    /// Set only the sections made in memory apart with empty lines.
    kBlankLineMode = 16,
    kSyncToDisk = 32,
    kDefaultWriteFlags = kSafeSave | kUniqueTemporaryName | kSpacedSeparator | kSyncToDisk,
};

inline constexpr int32_t kDefaultLineWidth = 80;
inline constexpr int32_t kNoLineLimit = -1;

/// The section of the items that stand before the first header.
inline constexpr char kNullSection[] = "(null)";

// Life cycle and options

/// A sorted handle keeps its sections and items in name order, any other in file order. Returns
/// null when memory runs out.
IniFile* IniFile_Create(bool sorted) noexcept;
void IniFile_Dispose(IniFile* ini) noexcept;

struct IniFileDisposer {
    void operator()(IniFile* ini) const noexcept { IniFile_Dispose(ini); }
};
using IniFilePtr = std::unique_ptr<IniFile, IniFileDisposer>;

/// On by default: a repeated header continues its section, and a repeated key replaces its value.
/// When off, both are kept and a lookup finds the first. Returns the previous flag.
int32_t IniFile_SetOverwriteDuplicates(IniFile* ini, bool overwrite) noexcept;

/// Returns the previous flag.
int32_t IniFile_SetCaseSensitive(IniFile* ini, bool caseSensitive) noexcept;

/// Returns 1.
int32_t IniFile_SetReadFlags(IniFile* ini, uint32_t flags) noexcept;

/// A value too long for a line is cut after a break character where it has one; 0 means none.
/// Returns 1, or kInvalidInt with nothing changed when the break character is not ASCII.
int32_t IniFile_SetWriteOptions(IniFile* ini, int32_t lineWidth, unsigned char breakCharacter,
                                uint32_t flags) noexcept;

/// The line of the item that a getter last found.
int32_t IniFile_GetLastItemLine(const IniFile* ini) noexcept;

/// The first line that the last read had no use for, blank lines included.
int32_t IniFile_GetFirstBadLine(const IniFile* ini) noexcept;

// Reading. Returns 0 or a failure; bad lines are none. A read that gets past the byte-order mark
// replaces the whole content, and one that fails after that keeps what it has read.

int32_t IniFile_Read(IniFile* ini, const char* path) noexcept;
/// IniFile_ReadStream for a stream that may be null.
int32_t IniFile_ReadFile(IniFile* ini, FILE* stream) noexcept;
int32_t IniFile_ReadStream(IniFile* ini, FILE* stream) noexcept;

// Getters. They return 1 when the item exists, 0 when it does not, or a failure. The raw ones give
// the stored value, the others decode its backslash escapes. A pointer is null without a value.

/// The pointer is valid until the item changes.
int32_t IniFile_GetRawString(IniFile* ini, const char* section, const char* key,
                             const char** value) noexcept;
/// The pointer is valid until the next decoding getter is called on this handle.
int32_t IniFile_GetString(IniFile* ini, const char* section, const char* key,
                          const char** value) noexcept;

// These cut the value to fit, and leave the buffer empty without one.
int32_t IniFile_GetRawStringIntoBuffer(IniFile* ini, const char* section, const char* key,
                                       char* buffer, uint32_t size) noexcept;
int32_t IniFile_GetStringIntoBuffer(IniFile* ini, const char* section, const char* key,
                                    char* buffer, uint32_t size) noexcept;

// The caller releases the copy with free().
int32_t IniFile_GetRawStringCopy(IniFile* ini, const char* section, const char* key,
                                 char** copy) noexcept;
int32_t IniFile_GetStringCopy(IniFile* ini, const char* section, const char* key,
                              char** copy) noexcept;

// For these a blank value counts as missing. They store only a valid value, except that
// IniFile_GetDouble stores whatever strtod made of the text. Every double that IniFile_PutDouble
// writes reads back: a text too small for a normal double reads as the nearest value there is,
// and one above the largest double by no more than the rounding of its last digit as the largest
// double of its sign.
int32_t IniFile_GetBoolean(IniFile* ini, const char* section, const char* key,
                           bool* value) noexcept;
int32_t IniFile_GetInt(IniFile* ini, const char* section, const char* key, int32_t* value) noexcept;
int32_t IniFile_GetUInt(IniFile* ini, const char* section, const char* key,
                        uint32_t* value) noexcept;
int32_t IniFile_GetDouble(IniFile* ini, const char* section, const char* key,
                          double* value) noexcept;

// Structure. What is not a count or a line is 1 for "exists" and 0 otherwise. Pointers are valid
// until their section or item changes.

int32_t IniFile_SectionExists(IniFile* ini, const char* section) noexcept;
int32_t IniFile_ItemExists(IniFile* ini, const char* section, const char* key) noexcept;
int32_t IniFile_GetSectionLine(IniFile* ini, const char* section) noexcept;
int32_t IniFile_GetItemLine(IniFile* ini, const char* section, const char* key) noexcept;
int32_t IniFile_GetSectionCount(const IniFile* ini) noexcept;
int32_t IniFile_GetItemCount(IniFile* ini, const char* section) noexcept;

/// Takes constant time. Until another section is asked for, the name stands for this very section,
/// even where duplicates are kept.
int32_t IniFile_GetSectionName(IniFile* ini, int32_t index, const char** name) noexcept;
int32_t IniFile_GetKeyName(IniFile* ini, const char* section, int32_t index,
                           const char** key) noexcept;
/// Gives the raw value.
int32_t IniFile_GetValueByIndex(IniFile* ini, const char* section, int32_t index,
                                const char** value) noexcept;

// What has been sorted stays sorted as names are added.
void IniFile_SortSections(IniFile* ini) noexcept;
void IniFile_SortItems(IniFile* ini, const char* section) noexcept;
void IniFile_SortAll(IniFile* ini) noexcept;

// These return 1 when done and 0 when there is no such section or item. Renaming can fail.
int32_t IniFile_RenameSection(IniFile* ini, const char* section, const char* newName) noexcept;
int32_t IniFile_RemoveSection(IniFile* ini, const char* section) noexcept;
int32_t IniFile_RemoveItem(IniFile* ini, const char* section, const char* key) noexcept;

// Setters. They make the section if need be, and return 1, kEmptyName or kOutOfMemory. White space
// around a value is lost.

/// `quote` is the character that encloses the value in the file, or 0.
int32_t IniFile_PutRawString(IniFile* ini, const char* section, const char* key, const char* value,
                             char quote) noexcept;
int32_t IniFile_PutString(IniFile* ini, const char* section, const char* key, const char* value,
                          bool quoted, bool escaped) noexcept;
int32_t IniFile_PutQuotedRawString(IniFile* ini, const char* section, const char* key,
                                   const char* value) noexcept;
int32_t IniFile_PutQuotedString(IniFile* ini, const char* section, const char* key,
                                const char* value) noexcept;
int32_t IniFile_PutBoolean(IniFile* ini, const char* section, const char* key, bool value) noexcept;
int32_t IniFile_PutDouble(IniFile* ini, const char* section, const char* key,
                          double value) noexcept;
int32_t IniFile_PutUInt(IniFile* ini, const char* section, const char* key,
                        uint32_t value) noexcept;

// Writing. Returns 0 or a failure. An item's own quote is written as it was given. A value
// without one that would otherwise read back changed under the handle's read flags is put in
// quotes that those flags take off, double ones where they can; a long value whose pieces no such
// quotes could keep stays on one line. A model that no text can stand for gives kCannotSplit, as a
// key that leaves its value no room does: a line end anywhere, a value that the read flags cannot
// keep, a "]" in a section name, a key that holds a separator or would pass for a comment, a
// header or the first piece of a long value, or a repeated name where duplicates are overwritten.
// Items of kNullSection are written without a header only where they come first and relaxed
// syntax reads them.

/// Removes its output when it fails. With kSafeSave the target is then untouched.
int32_t IniFile_Write(IniFile* ini, const char* path) noexcept;
/// Empties the stream first unless `keep` is set. Refuses a handle that has kSafeSave.
int32_t IniFile_WriteStream(const IniFile* ini, FILE* stream, bool keep) noexcept;
int32_t IniFile_WriteToStream(const IniFile* ini, FILE* stream) noexcept;

// Files

/// 1 or 0.
int32_t IniFile_FileExists(const char* path) noexcept;
/// 0 with the modification time, kEmptyPath or kNoSuchFile.
int32_t IniFile_GetFileTime(const char* path, time_t* time) noexcept;
/// 1 when the file last read or written now has another modification time, else 0. A path of more
/// than 255 characters is not remembered.
int32_t IniFile_HasFileChanged(const IniFile* ini) noexcept;
/// 0, or -1 with errno.
int32_t IniFile_RemoveFile(const char* path) noexcept;

}  // namespace ox::ini
