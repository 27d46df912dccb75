/*
 * Starts a host with one C service and one VAV service and lets a test run a lambda inside a
 * request to either. request() stores the lambda in code_ and sends "/Method"; the service then
 * calls code_ with the id of the live request. The handler scripts the other end of that request.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>

#include "request_api/Arguments.h"
#include "request_api/ScriptedHandler.h"
#include "support/EngineTest.h"
#include "support/Host.h"
#include "support/TraceCapture.h"

namespace test {

inline constexpr uint32_t kCService = 3;
inline constexpr uint32_t kVAVService = 4;

/// A runtime with a service of each kind, in whose requests a test can run its own code. Both have
/// the attribute "Greeting". A handle that is lost or freed twice fails the test.
class RequestFixture : public EngineTest {
protected:
    using ServiceCode = std::function<void(uint32_t requestId)>;

    RequestFixture() { start(); }

    void inCService(const ServiceCode& code) { request(kCService, code); }
    void inZel(const ServiceCode& code) { request(kVAVService, code); }

    void shutDown(uint32_t service) {
        EXPECT_EQ(host_->call(&ws::runtime::ServiceManager::ShutdownWebService, service), 0);
    }
    void releaseRuntime() { host_->release(); }
    // The old runtime is released first, and the tags are enabled before the new one starts.
    void restartWithTags(std::initializer_list<int> tags) {
        releaseRuntime();
        trace.enable("ridor", tags);
        start();
    }

    TraceCapture trace;
    ScriptedHandler handler;

private:
    void start() {
        host_.emplace();
        host_->onServiceCall = [this](const ServiceCall& call) {
            if (call.entry == "Run") code_(call.requestId);
        };
        const VAV method{
            .name = "Method",
            .terminals = {{"httpRequestID", "U32"}},
            .body = [this](kzengine::Call& call) { code_(call["httpRequestID"].get<uint32_t>()); },
        };
        for (Service service : {cService("Alpha", kCService),
                                Service{.name = "Zels", .handle = kVAVService, .vavs = {method}}}) {
            service.attributes = {{"Greeting", "hello"}};
            host_->start(service);
        }
    }

    void request(uint32_t service, const ServiceCode& code) {
        bool ran = false;
        // This lambda refers to locals, so it must not run after request() returns. `ran` catches
        // a request that never reached the service.
        code_ = [&](uint32_t requestId) {
            code(requestId);
            ran = true;
        };
        handler.service = service;
        EXPECT_EQ(host_->request(handler, "/Method").code, 0);
        EXPECT_TRUE(ran);
    }

    ServiceCode code_;
    // Declared last and so destroyed first, while the code, handler and trace declared above it
    // still exist.
    std::optional<Host> host_;
};

}  // namespace test
