#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/ZEL.h"
#include "runtime/WSRuntime.h"
#include "runtime/descriptor/WebServiceInfo.h"
#include "service_model/VAVInfo.h"
#include "support/RequestHandler.h"
#include "support/TempDirectory.h"
#include "support/TestService.h"

namespace test {

using Configuration = ws::runtime::WebServicesConfigurationType;

/// Its connector number is its position in the list.
struct Terminal {
    std::string name;
    std::string type;  // as a descriptor names it
    bool isOutput = false;
    std::string instantiationVAV = {};
};

struct VAV {
    std::string name;
    std::string mode = "WS";
    std::vector<Terminal> terminals = {};
    /// With a body, the stand-in engine gets a ZEL of this name and these terminals, which may be
    /// String, Bool, I32, U32 or Class. Without one, that is up to the test.
    std::function<void(kzengine::Call&)> body = nullptr;
    std::string route = {};  // for GET; when empty, "/" and the name
    std::string keys = {};   // more lines for its section, which override the usual ones
};

struct Service {
    std::string name;  // of a C service, one that TestService.h lists
    uint32_t handle;
    std::string type = "Y_REST";
    std::vector<VAV> vavs = {};
    /// Any but the two for development needs KZRT_PATH, and makes the last release take 7 seconds.
    Configuration configuration = Configuration::Development;
    std::map<std::string, std::string> attributes = {};
    bool isProtected = false;
    std::string keys = {};  // more lines for its section, which override the usual ones
};

/// With the one web method "Method".
inline Service cService(std::string name, uint32_t handle) {
    return {.name = std::move(name), .handle = handle, .type = "C_REST", .vavs = {{"Method"}}};
}

struct Response {
    /// The code of a request that led to no web method.
    static constexpr int32_t kNoMatch = 404;

    int32_t code = 0;
    std::unique_ptr<ws::shared::VAVInfo> vav;  // null when the request did not match

    /// The value of a terminal as text.
    std::string text(const std::string& terminal) const;
};

/// Plays the web server: starts the runtime, deploys services and sends them requests. A process
/// has one at a time, which any number of threads may use.
class Host {
public:
    Host();
    ~Host();

    ws::runtime::ServiceManager& manager() const { return *manager_; }

    /// Releases the runtime ahead of time.
    void release();
    /// Starts it again after that, and gives the code. One that fails needs its release too.
    int32_t restart();

    /// Writes a directory for the service, and gives the path of the descriptor in it.
    std::filesystem::path deploy(const Service& service);

    /// Deploys the service and reads its descriptor, which lives as long as the host. Throws if
    /// that fails.
    ws::runtime::WebServiceInfo& describe(const Service& service);

    // These give the code that the manager left in the status.
    int32_t load(ws::runtime::WebServiceInfo& descriptor);
    int32_t load(const Service& service) { return load(describe(service)); }
    /// `call(&ServiceManager::PauseRequestWebService, 7)`
    int32_t call(void (ws::runtime::ServiceManager::*operation)(unsigned long, ws::StatusChain&),
                 uint32_t handle);

    /// Loads and starts the service, or throws.
    ws::runtime::WebServiceInfo& start(const Service& service);

    /// Matches a GET request against the service last loaded under the handle, without running it.
    Response match(uint32_t handle, const std::string& url);
    /// Runs what has been matched, under a new request id.
    int32_t run(ws::runtime::IRequestAPIHandler& handler, ws::shared::VAVInfo& vav);

    /// Both of the above, in the service that the handler names.
    Response request(ws::runtime::IRequestAPIHandler& handler, const std::string& url);
    Response request(uint32_t handle, const std::string& url);

    /// What every entry of a C service does. Change it only while none can be called.
    std::function<void(const ServiceCall&)> onServiceCall;

private:
    TempDirectory directory_;
    ws::runtime::ServiceManager* manager_ = nullptr;
    bool needsRelease_ = false;
    std::atomic<uint32_t> lastRequestId_ = 0;
    std::atomic<uint32_t> lastDirectory_ = 0;

    std::mutex mutex_;  // guards the two below
    std::vector<std::unique_ptr<ws::runtime::WebServiceInfo>> descriptors_;
    std::map<uint32_t, ws::runtime::WebServiceInfo*> loaded_;
};

}  // namespace test
