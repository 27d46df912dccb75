/*
 * Puts descriptor files together from pieces of text, loads them into a WebServiceInfo inside an
 * initialized runtime, and records what the service asks of its permission manager. A test joins
 * one of the two beginnings with the sections from route() and terminal(), passes the text to
 * load(), and then works on `service`. Error lines of the latest load and of what follows it
 * gather in `trace`.
 */
#pragma once

#include <pthread.h>

#include <memory>
#include <string>

#include <gmock/gmock.h>

#include "runtime/WSRuntime.h"
#include "runtime/descriptor/WebServiceInfo.h"
#include "service_model/StatusCodes.h"
#include "service_model/VAVInfo.h"
#include "support/Cancellation.h"
#include "support/TempDirectory.h"
#include "support/Text.h"
#include "support/TraceCapture.h"

namespace ws::runtime {

using Config = WebServicesConfigurationType;

// Beginnings of descriptors, which end inside the section "Service".
inline const std::string kCService =
    "[Service]\nServiceName=Shop\nServiceType=C_REST\nServiceDllPath=libshop.so\n";
inline const std::string kVAVService =
    "[Service]\nServiceName=Shop\nServiceType=Y_REST\nRizadVersion=17.0\nTargetPlatform=Linux\n"
    "Bitness=32\n";

inline std::string text(const String& wide) {
    return ANSIString(wide).c_str();
}

// A space goes in front of a name once there is text before it, so a and b give "a b".
inline std::string joined(const Vector<ANSIString>& names) {
    std::string result;
    for (const ANSIString& name : names) result.append(result.empty() ? "" : " ") += name.view();
    return result;
}

/// The keys of a routing-template section; later keys override these.
inline std::string route(uint32_t number, const std::string& pattern, const std::string& more = "",
                         const std::string& type = "Static") {
    return "[RoutingTemplate_" + std::to_string(number) + "]\nTemplate=" + pattern +
           "\nType=" + type + "\nHttpMethod=GET\n" + more + "\n";
}

// The section is named after the VAV's section and the terminal, as in [V_id]. `more` comes last,
// so IoStatus=output there replaces the input given here.
inline std::string terminal(const std::string& vav, const std::string& name,
                            const std::string& type, const std::string& more = "") {
    return "[" + vav + "_" + name + "]\nName=" + name +
           "\nConnPaneNum=1\nIoStatus=input\nKZTypeString=" + type + "\n" + more + "\n";
}

/// Accepts every group but "strangers", and records its calls.
struct RecordingPermissionManager : IPermissionManager {
    // The joined text is compared, so only a list of exactly that one group is refused; "staff
    // strangers" passes.
    bool CheckGroups(const Vector<ANSIString>& groups) override {
        calls.push_back("check " + joined(groups));
        return joined(groups) != "strangers";
    }
    void PreparePermissions(Vector<ANSIString>& permissions, const Vector<ANSIString>& names,
                            const ANSIString& adminsOnly, const ANSIString& initial,
                            StatusChain& status) override {
        calls.push_back("prepare " + joined(names) + "|" + adminsOnly.c_str() + "|" +
                        initial.c_str());
        // An int is no std::exception, so a handler for that type does not stop it.
        if (prepareThrows) throw 0;
        if (prepareIsCancelled) {
            // With the default deferred cancellation this only files the request. It takes effect
            // at pthread_testcancel(), and nothing after that runs.
            pthread_cancel(pthread_self());
            test::forgetStackMarks();
            pthread_testcancel();
        }
        // The names are handed over even when a code follows, so a caller can meet both a result
        // and an error.
        permissions = names;
        if (prepareCode != 0) status.setCode(prepareCode);
    }
    void ApplyPermissions(const char* path, const Vector<ANSIString>& permissions,
                          StatusChain& status) override {
        calls.push_back("apply " + joined(permissions));
        appliedPath = path;
        // Unlike prepareCode, a code of 0 is written too.
        status.setCode(applyCode);
    }

    std::vector<std::string> calls;
    std::string appliedPath;
    bool prepareThrows = false;
    bool prepareIsCancelled = false;  // the web server cancels its own thread in there
    int32_t prepareCode = 0;
    int32_t applyCode = 0;
};

/// A running runtime, whose error lines are collected, and one descriptor at a time.
class DescriptorFixture : public testing::Test {
protected:
    static constexpr unsigned long kHandle = 7;

    DescriptorFixture() { InitWSRuntime(status); }
    // This body runs before the members are destroyed, so the last descriptor still exists when
    // the runtime is released.
    ~DescriptorFixture() override { ReleaseWSRuntime(); }

    /// Returns the code of the load, and leaves `status` cleared.
    int32_t loadFile(const char* path, Config config = Config{1}) {
        trace.clear();
        auto result = StatusChain::cleared();
        service = std::make_unique<WebServiceInfo>("/srv/shop", path, kHandle, L"", config, false,
                                                   manager, result, false);
        status.clear();
        return result.code();
    }
    int32_t load(const std::string& descriptor, Config config = Config{1}) {
        return loadFile(directory.write("WebService.ini", descriptor).c_str(), config);
    }

    // Takes ownership of the raw pointer that FindVAV returns; the result is empty if that is
    // null.
    std::unique_ptr<shared::VAVInfo> findVAV(const wchar_t* name) {
        status.clear();
        return std::unique_ptr<shared::VAVInfo>(service->FindVAV(name, status));
    }

    test::TraceCapture trace;
    test::TempDirectory directory;
    StatusChain status = StatusChain::cleared();
    RecordingPermissionManager permissions;
    // Read at each load, so a test that wants another manager must set it before it calls load().
    IPermissionManager* manager = &permissions;
    // Declared last and therefore destroyed first, ahead of the permission manager whose address
    // it was given.
    std::unique_ptr<WebServiceInfo> service;
};

}  // namespace ws::runtime
