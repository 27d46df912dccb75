#pragma once

#include <cstddef>
#include <string_view>

#include "host_bridge/CInterfaceFunctionTable.h"
#include "host_bridge/LoadMode.h"
#include "zud/Noncopyable.h"

namespace ws::bridge {

/// One run-time: an engine library and the engine instance opened in it, both of which it owns.
/// Once in the registry it does not change until it is closed.
struct RuntimeLib : private ox::zud::Noncopyable {
    static constexpr size_t kMaxVersionLength = 11;

    /// Keeps no more of the version than kMaxVersionLength characters.
    RuntimeLib(LoadMode mode, std::string_view versionText);
    ~RuntimeLib() { close(); }

    void close();

    char version[kMaxVersionLength + 1] = {};  ///< empty for LoadMode::kByFile
    LoadMode loadMode;
    void* dlHandle = nullptr;
    EngineInstance engineInstance = 0;
    bool loaded = false;
    const CInterfaceFunctionTable* table = nullptr;
};
ZUD_ASSERT_OFFSET(RuntimeLib, version, 0);

/// Loads the record's library and opens an engine instance. A failure leaves nothing loaded. The
/// file and the configuration path may be null.
bool OpenRuntime(RuntimeLib& runtime, const char* file, const char* configPath, bool latest);

}  // namespace ws::bridge
