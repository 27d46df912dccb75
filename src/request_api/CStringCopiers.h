#pragma once

#include <cstdint>
#include <optional>

#include "runtime/ResultCopiers.h"
#include "zud/Noncopyable.h"

// The copiers that give texts to a C service. What they write belongs to the service.

namespace ws::request {

/// Whether a result gets a terminating NUL.
enum class Content : bool { Binary, Text };

/// Writes into the service's buffer. `*size` is its capacity, and becomes the room that the result
/// needs, also when that is more.
class CStringCopier final : public runtime::IStringCopier {
public:
    CStringCopier(char* buffer, uint32_t* size, Content content) noexcept;

    void SetSize(uint32_t size, StatusChain& status, bool isNull) override;
    void CopyBytes(const char* source, uint32_t offset, uint32_t count,
                   StatusChain& status) override;

private:
    char* buffer_;
    bool nulTerminate_;
    uint32_t* size_;
    uint32_t capacity_;
    uint32_t prepared_ = 0;
};

/// Stores a block from malloc in `*out`, and its size without the NUL in `*sizeOut`.
class DllAllocStringCopier final : public runtime::IStringCopier, private ox::zud::Noncopyable {
public:
    /// A text needs no `sizeOut`. A copier that reports its output as unusable must not be used.
    DllAllocStringCopier(char** out, uint32_t* sizeOut, Content content,
                         StatusChain& status) noexcept;

    void SetSize(uint32_t size, StatusChain& status, bool isNull) override;
    void CopyBytes(const char* source, uint32_t offset, uint32_t count,
                   StatusChain& status) override;

    bool hasOutput() const noexcept { return out_ != nullptr; }

    /// Frees the result and leaves the outputs empty.
    void discard() noexcept;

private:
    char** out_;
    uint32_t* sizeOut_;
    bool nulTerminate_;
    uint32_t prepared_ = 0;
};

/// Stores an array from malloc in `*out`, and in it NUL-terminated texts from malloc.
class DllAllocStringArrayCopier final : public runtime::IStringArrayCopier,
                                        private ox::zud::Noncopyable {
public:
    /// A copier that reports its output as unusable must not be used.
    DllAllocStringArrayCopier(char*** out, uint32_t* count, StatusChain& status) noexcept;

    void SetCount(uint32_t count, StatusChain& status, bool isNull) override;
    void NewString(uint32_t size, StatusChain& status) override;
    void CopyBytes(const char* source, uint32_t offset, uint32_t count,
                   StatusChain& status) override;
    void AddString(const char* source, uint32_t size, StatusChain& status) override;

    bool hasOutput() const noexcept { return out_ != nullptr; }

    /// Frees the result and leaves the outputs empty.
    void discard() noexcept;

private:
    char*** out_;
    uint32_t* count_;
    uint32_t filled_ = 0;
    std::optional<DllAllocStringCopier> element_;  // on the text announced last
};

}  // namespace ws::request
