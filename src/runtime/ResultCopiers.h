#pragma once

#include <cstdint>

#include "service_model/Foundation.h"

// How a request handler gives a result to a service. A request function builds a copier around the
// service's output, and the handler pushes the result into it:
//
//  1. It announces the result with SetSize or SetCount. `isNull` says that there is none, and the
//     size or count is then ignored.
//  2. It sends each element of a list either whole (Add...), or by announcing its sizes (New...)
//     and sending the pieces of its parts (Copy...). The pieces of a single text follow SetSize.
//  3. The pieces of a part begin at offset 0, follow one another without a gap, and cover exactly
//     the announced size. They may be cut anywhere, also inside a multi-byte character.
//  4. It sends no more elements than it announced.
//
// Every operation takes the status that the handler was given. A copier records its failure there
// and accepts nothing after an error, so a handler may send everything and test the status once. A
// warning stops nearly every operation too: set one only after the result has been sent.
//
// A copier never writes outside the storage it prepared. Those that prepare it from the
// announcement drop what goes beyond, with codes::kInvalidArgument: a piece past the announced
// size, an element past the announced count. They are the copiers of ZELs, which check both (but
// not the sizes of an uploaded file's texts), and, for C services, those of a text, a block from
// malloc and an array of texts, and the values of ReadAllFormDataWithMime. The other lists of C
// services grow as the pieces come and ignore counts and sizes: those of ReadAllRequestVariables,
// ReadAllSessionVariables, ReadAllFormData and ReadUploadedFilesList, and the keys and MIME types
// of ReadAllFormDataWithMime. Every copier drops, with kInvalidArgument, a piece for an element
// that was not announced.
//
// A copier throws only when a string of its own cannot be allocated, and the handler should let
// that pass.
//
// A copier lives until the handler's operation returns. The order of the virtual functions is part
// of the binary interface.

namespace ws::runtime {

/// Takes one run of bytes; a text is in the character set of the current locale.
class WSRUNTIME_API IStringCopier {
public:
    virtual ~IStringCopier() = default;

    virtual void SetSize(uint32_t size, StatusChain& status, bool isNull) = 0;
    virtual void CopyBytes(const char* source, uint32_t offset, uint32_t count,
                           StatusChain& status) = 0;
};

/// Takes a list of texts.
class WSRUNTIME_API IStringArrayCopier {
public:
    virtual ~IStringArrayCopier() = default;

    virtual void SetCount(uint32_t count, StatusChain& status, bool isNull) = 0;
    virtual void NewString(uint32_t size, StatusChain& status) = 0;
    virtual void CopyBytes(const char* source, uint32_t offset, uint32_t count,
                           StatusChain& status) = 0;
    virtual void AddString(const char* source, uint32_t size, StatusChain& status) = 0;
};

/// Takes a list of keys with their values.
class WSRUNTIME_API IKeyValueArrayCopier {
public:
    virtual ~IKeyValueArrayCopier() = default;

    virtual void SetCount(uint32_t count, StatusChain& status, bool isNull) = 0;
    virtual void NewPair(uint32_t keySize, uint32_t valueSize, StatusChain& status) = 0;
    virtual void CopyKey(const char* source, uint32_t offset, uint32_t count,
                         StatusChain& status) = 0;
    virtual void CopyValue(const char* source, uint32_t offset, uint32_t count,
                           StatusChain& status) = 0;
    virtual void AddPair(const char* key, uint32_t keySize, const char* value, uint32_t valueSize,
                         StatusChain& status) = 0;
};

/// Takes a list of keys with their values and the values' MIME types.
class WSRUNTIME_API IKeyValueMimeArrayCopier {
public:
    virtual ~IKeyValueMimeArrayCopier() = default;

    virtual void SetCount(uint32_t count, StatusChain& status, bool isNull) = 0;
    virtual void NewEntry(uint32_t keySize, uint32_t valueSize, uint32_t mimeTypeSize,
                          StatusChain& status) = 0;
    virtual void CopyKey(const char* source, uint32_t offset, uint32_t count,
                         StatusChain& status) = 0;
    virtual void CopyValue(const char* source, uint32_t offset, uint32_t count,
                           StatusChain& status) = 0;
    virtual void CopyMimeType(const char* source, uint32_t offset, uint32_t count,
                              StatusChain& status) = 0;
    virtual void AddEntry(const char* key, uint32_t keySize, const char* value, uint32_t valueSize,
                          const char* mimeType, uint32_t mimeTypeSize, StatusChain& status) = 0;
};

/// Takes a list of uploaded files, each with three wide texts and a size. What the texts mean is
/// between the web server and its services. Their sizes, offsets and counts are in characters.
class WSRUNTIME_API IUploadedFilesListCopier {
public:
    virtual ~IUploadedFilesListCopier() = default;

    virtual void SetCount(uint32_t count, StatusChain& status, bool isNull) = 0;
    virtual void NewEntry(uint32_t size1, uint32_t size2, uint32_t size3, uint32_t fileSize,
                          StatusChain& status) = 0;
    virtual void CopyField1(const wchar_t* source, uint32_t offset, uint32_t count,
                            StatusChain& status) = 0;
    virtual void CopyField2(const wchar_t* source, uint32_t offset, uint32_t count,
                            StatusChain& status) = 0;
    virtual void CopyField3(const wchar_t* source, uint32_t offset, uint32_t count,
                            StatusChain& status) = 0;
    virtual void AddEntry(const wchar_t* text1, uint32_t length1, const wchar_t* text2,
                          uint32_t length2, const wchar_t* text3, uint32_t length3,
                          uint32_t fileSize, StatusChain& status) = 0;
};

}  // namespace ws::runtime
