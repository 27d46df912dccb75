#include "host_bridge/RuntimeRegistry.h"

#include <algorithm>
#include <list>
#include <new>
#include <optional>
#include <string_view>

#include "zud/osdep/Mutex.h"

namespace ws::bridge {
namespace {

using ox::zud::osdep::Mutex;
using ox::zud::osdep::ScopedLock;

struct Request {
    LoadMode mode;
    std::string_view version;  // empty for LoadMode::kByFile
    const char* file;
    const char* configPath;
    bool latest;
};

struct Node {
    explicit Node(const Request& request) : runtime(request.mode, request.version) {}

    RuntimeLib runtime;
    KZCIntFunctions functions{static_cast<const CInterfaceFunctionTable*>(nullptr)};
    int32_t refCount = 0;
};

/// A list of one opened run-time, which can join the registry without another allocation, or an
/// empty one.
std::list<Node> CreateRuntimeEntry(const Request& request) {
    if (request.version.size() > RuntimeLib::kMaxVersionLength) return {};
    try {
        std::list<Node> entry;
        Node& node = entry.emplace_back(request);
        if (!OpenRuntime(node.runtime, request.file, request.configPath, request.latest)) return {};
        node.functions = KZCIntFunctions(node.runtime.table);
        return entry;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

class RuntimeRegistry {
public:
    ~RuntimeRegistry() {
        while (!nodes_.empty()) nodes_.pop_front();
    }

    const Node* acquire(const Request& request) {
        const Node* node = retain(request);
        return node != nullptr ? node : createAndRegister(request);
    }

    void release(const KZCIntFunctions* functions) {
        const ScopedLock lock(mutex_);
        const auto node = nodeOf(functions);
        if (node != nodes_.end() && --node->refCount == 0) nodes_.erase(node);
    }

    const RuntimeLib* find(const KZCIntFunctions* functions) {
        const ScopedLock lock(mutex_);
        const auto node = nodeOf(functions);
        return node != nodes_.end() ? &node->runtime : nullptr;
    }

private:
    const Node* retain(const Request& request) {
        const ScopedLock lock(mutex_);
        for (Node& node : nodes_) {
            if (node.runtime.loadMode == request.mode && node.runtime.version == request.version) {
                ++node.refCount;
                return &node;
            }
        }
        return nullptr;
    }

    // Loading is slow, so it happens outside the lock. Of two threads that load the same run-time,
    // the one that registers second discards its own.
    const Node* createAndRegister(const Request& request) {
        std::list<Node> entry = CreateRuntimeEntry(request);

        const ScopedLock lock(mutex_);
        if (const Node* registered = retain(request)) return registered;
        nodes_.splice(nodes_.end(), entry);
        return retain(request);
    }

    std::list<Node>::iterator nodeOf(const KZCIntFunctions* functions) {
        return std::find_if(nodes_.begin(), nodes_.end(),
                            [&](const Node& node) { return &node.functions == functions; });
    }

    Mutex mutex_;
    std::list<Node> nodes_;  // guarded by mutex_, as is each refCount
};

RuntimeRegistry registry;

/// Whether the text begins like "0f2": a minor number, a stage and a build.
bool beginsWithBuild(std::string_view text) {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    return text.size() >= 3 && isDigit(text[0]) &&
           std::string_view("dabf").find(text[1]) != std::string_view::npos && isDigit(text[2]);
}

std::optional<std::string_view> shortenVersion(std::string_view version) {
    const size_t dot = version.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const size_t length =
        beginsWithBuild(version.substr(dot + 1)) ? dot + 2 : version.find('.', dot + 1);
    if (length > RuntimeLib::kMaxVersionLength) return std::nullopt;
    return version.substr(0, length);
}

}  // namespace

const KZCIntFunctions* GetCIntFunctions(const char* version, LoadMode mode, const char* file,
                                        const char* configPath, void** dlHandle, bool latest) {
    if (dlHandle != nullptr) *dlHandle = nullptr;
    const bool byFile = mode == LoadMode::kByFile;
    if (version == nullptr && !byFile) return nullptr;

    const auto acquire = [&](std::string_view text) {
        return registry.acquire({mode, byFile ? "" : text, file, configPath, latest});
    };
    const std::string_view given = version != nullptr ? version : "";
    const Node* node = acquire(given);
    if (node == nullptr) {
        if (const auto shortened = shortenVersion(given)) node = acquire(*shortened);
    }
    if (node == nullptr) return nullptr;

    if (dlHandle != nullptr) *dlHandle = node->runtime.dlHandle;
    return &node->functions;
}

void ReleaseCIntFunctions(const KZCIntFunctions* functions) {
    if (functions != nullptr) registry.release(functions);
}

const RuntimeLib* FindRuntimeLib(const KZCIntFunctions* functions) {
    return functions != nullptr ? registry.find(functions) : nullptr;
}

}  // namespace ws::bridge
