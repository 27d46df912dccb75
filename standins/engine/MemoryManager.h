#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

/// Marks what the stand-in engine offers to host programs and to modules of ZELs.
#define KZENGINE_API __attribute__((visibility("default")))

// The host's memory manager and error texts: DSNewHClr, DSSetHSzClr, DSDisposeHandle,
// NumericArrayResize and GGetOneErrorCode. A host program links the target kzhost, which makes it
// export them. This header is what tests see of it besides. Everything is thread-safe.
//
// A block moves whenever it is resized, so that a pointer kept across a resize is a dangling one.

namespace kzengine {

/// The stand-in's error codes. GGetOneErrorCode has a text for these and for no others. Those of
/// its refusals differ from every code that the runtime gives itself, so that a test can tell who
/// answered.
enum Error : int32_t {
    kMemoryFull = 2,       // "Memory is full."
    kNotFound = 7,         // "Not found."
    kBadRefnum = 9001,     // "The refnum is invalid."
    kAborted = 9002,       // "The VAV was aborted."
    kWrongState = 9003,    // "The VAV is not in a state for this."
    kBadArgument = 9004,   // "An argument is invalid."
    kNotSupported = 9005,  // "Not supported."
    kGenericError = 9006,  // "Something went wrong."
};

/// The text of one of the codes above; empty for any other.
inline std::string_view errorText(int32_t code) {
    switch (code) {
        case kMemoryFull: return "Memory is full.";
        case kNotFound: return "Not found.";
        case kBadRefnum: return "The refnum is invalid.";
        case kAborted: return "The VAV was aborted.";
        case kWrongState: return "The VAV is not in a state for this.";
        case kBadArgument: return "An argument is invalid.";
        case kNotSupported: return "Not supported.";
        case kGenericError: return "Something went wrong.";
        default: return {};
    }
}

namespace memory {

KZENGINE_API size_t liveHandles();

/// How often a handle that was not live, such as one freed before, was resized or freed.
KZENGINE_API size_t badHandleUses();

/// The size of a live handle's block; 0 for anything else.
KZENGINE_API size_t blockSize(const void* handle);

/// Makes the n-th allocation from now fail, 1 being the next and 0 none. DSNewHClr, DSSetHSzClr and
/// NumericArrayResize count as one each; they give null or kMemoryFull and change nothing.
KZENGINE_API void failNthAllocation(size_t n);

/// Whether the allocation chosen above is still to come.
KZENGINE_API bool failurePending();

/// Makes the n-th DSDisposeHandle of a handle from now give kGenericError and leave it live.
KZENGINE_API void failNthDisposal(size_t n);

/// Calls the failures off and forgets the bad uses.
KZENGINE_API void reset();

}  // namespace memory
}  // namespace kzengine
