#include "request_api/CStringCopiers.h"

#include <cstdlib>
#include <utility>

#include "request_api/ResultStorage.h"
#include "service_model/StatusCodes.h"

namespace ws::request {
namespace {

uint64_t roomFor(uint32_t size, bool nulTerminate) {
    return uint64_t{size} + (nulTerminate ? 1 : 0);
}

/// An output for a block must hold none yet, and the service must be able to tell the block's size.
template <class Block>
void checkBlockOutput(Block* const* out, bool sizeIsKnown, StatusChain& status) {
    if (status.isError()) return;
    if (out == nullptr) {
        reportUnusableOutput(status);
    } else if (*out != nullptr || !sizeIsKnown) {
        status.setCode(codes::kOutputNotNull);
    }
}

}  // namespace

CStringCopier::CStringCopier(char* buffer, uint32_t* size, Content content) noexcept
    : buffer_(buffer),
      nulTerminate_(content == Content::Text),
      size_(size),
      capacity_(buffer != nullptr && size != nullptr ? *size : 0) {}

void CStringCopier::SetSize(uint32_t size, StatusChain& status, bool isNull) {
    if (status.isError()) return;
    if (size_ == nullptr) return reportUnusableOutput(status);
    prepared_ = 0;
    if (isNull) {
        if (nulTerminate_ && capacity_ != 0) buffer_[0] = '\0';
        *size_ = 0;
        return;
    }

    const uint64_t needed = roomFor(size, nulTerminate_);
    if (needed > UINT32_MAX) return status.setCode(codes::kOutOfMemory);
    *size_ = static_cast<uint32_t>(needed);
    if (buffer_ == nullptr || needed > capacity_) return reportUnusableOutput(status);
    if (nulTerminate_) buffer_[size] = '\0';
    prepared_ = size;
}

void CStringCopier::CopyBytes(const char* source, uint32_t offset, uint32_t count,
                              StatusChain& status) {
    copyPiece(buffer_, prepared_, source, offset, count, status);
}

DllAllocStringCopier::DllAllocStringCopier(char** out, uint32_t* sizeOut, Content content,
                                           StatusChain& status) noexcept
    : out_(out), sizeOut_(sizeOut), nulTerminate_(content == Content::Text) {
    checkBlockOutput(out, nulTerminate_ || sizeOut != nullptr, status);
}

void DllAllocStringCopier::SetSize(uint32_t size, StatusChain& status, bool isNull) {
    if (status.isError()) return;
    discard();
    if (isNull) return;
    *out_ = static_cast<char*>(allocateZeroed(roomFor(size, nulTerminate_)));
    if (*out_ == nullptr) return status.setCode(codes::kOutOfMemory);
    if (sizeOut_ != nullptr) *sizeOut_ = size;
    prepared_ = size;
}

void DllAllocStringCopier::CopyBytes(const char* source, uint32_t offset, uint32_t count,
                                     StatusChain& status) {
    copyPiece(*out_, prepared_, source, offset, count, status);
}

void DllAllocStringCopier::discard() noexcept {
    std::free(std::exchange(*out_, nullptr));
    if (sizeOut_ != nullptr) *sizeOut_ = 0;
    prepared_ = 0;
}

DllAllocStringArrayCopier::DllAllocStringArrayCopier(char*** out, uint32_t* count,
                                                     StatusChain& status) noexcept
    : out_(out), count_(count) {
    checkBlockOutput(out, count != nullptr, status);
}

void DllAllocStringArrayCopier::SetCount(uint32_t count, StatusChain& status, bool isNull) {
    if (status.isError()) return;
    discard();
    if (isNull) return;
    *out_ = static_cast<char**>(allocateZeroed(uint64_t{count} * sizeof(char*)));
    if (*out_ == nullptr) return status.setCode(codes::kOutOfMemory);
    *count_ = count;
}

void DllAllocStringArrayCopier::NewString(uint32_t size, StatusChain& status) {
    if (isStopped(status)) return;
    if (*out_ == nullptr || filled_ >= *count_) return reportDropped(status);
    element_.emplace(&(*out_)[filled_++], nullptr, Content::Text, status);
    element_->SetSize(size, status, false);
    if (status.isError()) discard();
}

void DllAllocStringArrayCopier::CopyBytes(const char* source, uint32_t offset, uint32_t count,
                                          StatusChain& status) {
    if (acceptsPiece(element_.has_value(), source, count, status)) {
        element_->CopyBytes(source, offset, count, status);
    }
}

void DllAllocStringArrayCopier::AddString(const char* source, uint32_t size, StatusChain& status) {
    NewString(size, status);
    CopyBytes(source, 0, size, status);
}

void DllAllocStringArrayCopier::discard() noexcept {
    element_.reset();
    while (filled_ != 0) std::free((*out_)[--filled_]);
    std::free(std::exchange(*out_, nullptr));
    *count_ = 0;
}

}  // namespace ws::request
