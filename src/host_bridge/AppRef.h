#pragma once

#include <cstdint>

#include "host_bridge/OpenMode.h"
#include "host_bridge/RefnumRef.h"

namespace ws::bridge {

/// An application of the engine, or one of its contexts.
class AppRef final : public RefnumRef {
public:
    // These adopt a refnum, which stays the caller's to close.

    AppRef(Refnum refnum, const char* version, LoadMode loadMode, const char* file);

    /// In the engine of the host process.
    explicit AppRef(Refnum refnum);

    /// In the sibling's run-time. With `ownsRefnum` the reference does close it.
    AppRef(const KZRef& sibling, Refnum refnum, bool ownsRefnum = false);

    // These open the application on a machine, the first through the engine of the host process.

    AppRef(int32_t& statusOut, const char* machine, uint32_t port, int32_t timeout);
    AppRef(const char* version, int32_t& statusOut, const char* machine, uint32_t port,
           int32_t timeout, LoadMode loadMode, const char* file, Word a, Word b,
           const char* configPath);

    // These open a local context, the first in the engine of the host process.

    AppRef(int32_t& statusOut, OpenMode openMode, const char* name, const char* path,
           uint32_t flags);
    AppRef(const char* version, int32_t& statusOut, OpenMode openMode, const char* name,
           const char* path, uint32_t flags, LoadMode loadMode, const char* file, Word a, Word b,
           const char* configPath, bool latest);

    ~AppRef() override;

private:
    struct Context {
        OpenMode openMode = OpenMode::kNoContext;
        const char* name = nullptr;
        const char* path = nullptr;
        uint32_t flags = 0;
    };

    int32_t Open(const char* machine, uint32_t port, int32_t timeout, const Context& context,
                 Word a, Word b);
    int32_t enterContext(const Context& context);

    // Both close the refnum and put the context's in its place, 0 if they fail.
    int32_t OpenContextByName(const char* name);
    int32_t OpenContext(const char* name, const char* path, uint32_t flags);

    void replaceRefnum(Refnum refnum);

    bool ownsRefnum_ = true;
};

}  // namespace ws::bridge
