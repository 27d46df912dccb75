// Fails the n-th allocation or engine call, for every n, in each stage of the runtime's life. The
// allocations are all those of the process, the C library's and the stand-ins' among them.

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "faults/Workload.h"
#include "support/Allocations.h"
#include "zud/osdep/HostLookup.h"
#include "zud/osdep/HostNames.h"
#include "zud/osdep/OSException.h"

namespace test {
namespace {

using kzengine::Type;
using ws::runtime::WebServiceInfo;

constexpr uint32_t kHandle = 1;
constexpr int32_t kThrewBadAlloc = 507;

struct Fault {
    const char* name;
    void (*arm)(size_t n);
    bool (*isPending)();
    /// Whether the fault, which has struck, may have left an output as it was and given no code.
    bool (*mayGoUnreported)() = [] { return false; };
};

/// That is how a run treats an engine which cannot say what a terminal or a path holds.
bool failedToDescribeAnOutput() {
    const kzengine::Site sites[] = {entries::kGetTerminalType, entries::kGetUnderlyingType,
                                    entries::kPathToLStr};
    return std::any_of(std::begin(sites), std::end(sites),
                       [](const auto& site) { return site.entry == kzengine::failedEntry(); });
}

const Fault kOneAllocation{"OneAllocation", failNthAllocation, allocationFailurePending};
const Fault kAllAllocations{"AllAllocations", failAllocationsFrom, allocationFailurePending};
const Fault kEngineCall{"EngineCall", [](size_t n) { kzengine::failNthCall(n); },
                        kzengine::failurePending, failedToDescribeAnOutput};

/// A service in its directory, whose descriptor can be read any number of times.
class Deployment {
public:
    Deployment(Host& host, const Service& service)
        : file_(host.deploy(service)), directory_(file_.parent_path()), service_(service) {}

    int32_t read() {
        StatusChain status = StatusChain::cleared();
        descriptor_.reset();
        descriptor_ = std::make_unique<WebServiceInfo>(directory_.c_str(), file_.c_str(), handle(),
                                                       ws::String(), service_.configuration, false,
                                                       nullptr, status, false);
        return status.code();
    }

    WebServiceInfo& descriptor() const { return *descriptor_; }
    void dropDescriptor() { descriptor_.reset(); }
    uint32_t handle() const { return service_.handle; }
    bool hasAuxiliaryVAV() const { return !descriptor_->auxiliaryVAVs().empty(); }

private:
    std::filesystem::path file_;
    std::filesystem::path directory_;
    Service service_;
    std::unique_ptr<WebServiceInfo> descriptor_;
};

class Sweep : public WorkloadTest, public testing::WithParamInterface<Fault> {
protected:
    /// Runs `round` without a fault, and then with one at each place that its underFault reaches.
    /// A round must give back all it takes.
    void sweep(const std::function<void()>& round) {
        n_ = 0;
        round();
        const std::string leftovers = engineLeftovers();
        do {
            SCOPED_TRACE("n = " + std::to_string(++n_));
            EXPECT_FALSE(leaks([&] {
                round();
                // It takes memory and calls of the engine to give an object back, so it can fail.
                if (struck_) kzengine::dropLentObjects();
            }));
            EXPECT_EQ(engineLeftovers(), leftovers);
        } while (struck_ && !HasFailure());
        EXPECT_GT(n_, 1) << "the fault never struck";
    }

    /// Gives the code of the action, which must be 0 if the fault did not strike.
    template <class Action>
    int32_t underFault(Action action) {
        int32_t code = kThrewBadAlloc;
        std::exception_ptr other;
        GetParam().arm(n_);
        armed_ = n_ != 0;
        try {
            code = action();
        } catch (const std::bad_alloc&) {
        } catch (...) {
            other = std::current_exception();
        }
        struck_ = hasStruck();
        armed_ = false;
        GetParam().arm(0);

        if (other) {
            EXPECT_NO_THROW(std::rethrow_exception(other));
        }
        EXPECT_TRUE(struck_ || code == 0) << code;
        return code;
    }

    /// The runtime's locks are recursive, so it takes another thread to find one that is still
    /// held.
    void onAnotherThread(const std::function<void()>& action) const {
        auto done = inBackground(action);
        if (done.wait_for(kPatience) == std::future_status::ready) return done.get();
        std::fprintf(stderr, "A lock or a count is stuck after n = %zu\n", n_);
        std::abort();
    }

    /// Starts or resumes the service and lets its auxiliary VAV begin, unless the fault strikes
    /// first. That puts the steps of the two threads in the same order in every round.
    int32_t start(const Deployment& service, decltype(kStart) operation = kStart) {
        const int before = auxiliaryRuns_;
        if (const int32_t code = host_.call(operation, service.handle())) return code;
        const bool settled = eventually(
            [&] { return !service.hasAuxiliaryVAV() || auxiliaryRuns_ > before || hasStruck(); });
        return settled ? 0 : codes::kNoAuxiliaryThread;
    }

    void load(Deployment& service) {
        ASSERT_EQ(service.read(), 0);
        ASSERT_EQ(host_.load(service.descriptor()), 0);
    }

    void expectAnswer(uint32_t handle) {
        EXPECT_EQ(ask(handle, "again").content, rightAnswer(handle, "again"));
    }

    void expectItToServe(const Deployment& service) {
        ASSERT_EQ(start(service), 0);
        expectAnswer(service.handle());
        // This waits for every run that is counted and every request that was admitted.
        EXPECT_EQ(host_.call(kDelete, service.handle()), 0);
    }

    void expectAFreshRuntimeToServe(Deployment& service) {
        onAnotherThread([&] {
            ASSERT_EQ(host_.restart(), 0);
            load(service);
            expectItToServe(service);
            host_.release();
        });
        service.dropDescriptor();
    }

    /// Leaves a service that the fault has struck loaded, so that it can show that it still works.
    int32_t goThroughAllStates(const Deployment& service) {
        for (const auto operation : {kStart, kPause, kShutdown, kResume, kHardStop}) {
            const bool starts = operation == kStart || operation == kResume;
            const int32_t code =
                starts ? start(service, operation) : host_.call(operation, service.handle());
            if (code != 0) return code;
        }
        return hasStruck() ? 0 : host_.call(kDelete, service.handle());
    }

    /// From the load to the deletion.
    void sweepLife(Kind kind) {
        Deployment service(host_, workload(kind, kHandle));
        sweep([&] {
            ASSERT_EQ(service.read(), 0);
            underFault([&] {
                const int32_t code = host_.load(service.descriptor());
                return code != 0 ? code : goThroughAllStates(service);
            });
            onAnotherThread([&] {
                if (host_.call(kShutdown, kHandle) == codes::kUnknownService) load(service);
                expectItToServe(service);
            });
            service.dropDescriptor();
            if (kind != Kind::kPrivateContext) return;
            // So that every round has to find and open the engine.
            host_.release();
            ASSERT_EQ(host_.restart(), 0);
        });
    }

    /// A request that succeeds in spite of the fault must give the usual content.
    void sweepRequest(const std::string& url) {
        const Reply usual = fetch(kHandle, url, "variable");
        sweep([&] {
            Reply reply;
            if (underFault([&] { return (reply = fetch(kHandle, url, "variable")).code; }) == 0 &&
                !(struck_ && GetParam().mayGoUnreported())) {
                EXPECT_EQ(reply.content, usual.content);
            }
            onAnotherThread(
                [&] { EXPECT_EQ(fetch(kHandle, url, "variable").content, usual.content); });
        });
        onAnotherThread([&] { EXPECT_EQ(host_.call(kDelete, kHandle), 0); });
    }

    size_t n_ = 0;

private:
    bool hasStruck() const { return armed_ && !GetParam().isPending(); }

    bool armed_ = false;
    bool struck_ = false;
};

/// For the stages in which the engine has no part.
class MemorySweep : public Sweep {};

TEST_P(MemorySweep, StartUp) {
    Deployment service(host_, workload(Kind::kC, kHandle));
    trace_.enable("ridor", {255});
    host_.release();
    sweep([&] {
        underFault([&] { return host_.restart(); });
        host_.release();
        expectAFreshRuntimeToServe(service);
    });
}

/// What a descriptor holds, as far as a missing key or section would change it.
std::wstring summaryOf(WebServiceInfo& descriptor) {
    StatusChain status = StatusChain::cleared();
    ws::String text;
    descriptor.GetRoutingTemplateData(text, status);
    for (const auto* vavs : {&descriptor.webMethodVAVs(), &descriptor.auxiliaryVAVs()}) {
        for (const auto& [name, vav] : *vavs) {
            text.append(name);
            for (const auto* terminal : vav->terminals()) text.append(terminal->name());
        }
    }
    ws::ANSIString owner;
    descriptor.getServiceAttribute("Owner", owner, status);
    return text.append(owner).c_str();
}

/// A VAV with outputs of the types that have parts.
VAV report(const std::string& format) {
    kzengine::define(
        {.name = "Report",
         .terminals = {{"rows", 0,
                        Type::array(Type::cluster({Type::string(), Type::of<double>()}), 2)},
                       {"time", 1, Type::of<kzengine::Timestamp>()}},
         .body = [](Call& call) {
             call["rows"].resize({2, 1});
             call["rows"][0][0].set("<first>");
             call["rows"][1][1].set(0.25);
             call["time"].set(kzengine::Timestamp{0, 3'000'000'000});
         }});
    return {.name = "Report", .keys = "TerminalOutputType=" + format + R"(
TerminalList=rows:time
[VAVDefinition_1_rows]
Name=rows
ConnPaneNum=0
IoStatus=output
KZTypeString=Array
NumDims=2
ElementList=row
[VAVDefinition_1_rows_row]
KZTypeString=Cluster
ElementList=label:value
[VAVDefinition_1_rows_row_label]
Name=label
KZTypeString=String
[VAVDefinition_1_rows_row_value]
Name=value
KZTypeString=DBL
[VAVDefinition_1_time]
Name=time
ConnPaneNum=1
IoStatus=output
KZTypeString=Timestamp)"};
}

/// A VAV with the outputs that the engine has to convert or unwrap.
VAV recording() {
    kzengine::define({.name = "Recording",
                      .terminals = {{"file", 0, Type::path()},
                                    {"signal", 1, Type::analogWaveform(Type::of<double>())}},
                      .body = [](Call& call) {
                          call["file"].set("/a/file");
                          call["signal"][2].setElements<double>({1, 2});
                      }});
    return {.name = "Recording",
            .terminals = {{"file", "Path", true},
                          {"signal", "AnalogWaveform\nYArrayTypeString=DBL", true}}};
}

TEST_P(MemorySweep, ReadingADescriptor) {
    Service withParts{.name = "S", .handle = kHandle, .vavs = {report("XML"), recording()}};
    withParts.vavs.push_back({"Poll", "AUX", {kObjectInput}});
    for (const Service& service : {workload(Kind::kC, kHandle), withParts}) {
        Deployment deployment(host_, service);
        ASSERT_EQ(deployment.read(), 0);
        const std::wstring usual = summaryOf(deployment.descriptor());
        sweep([&] {
            if (underFault([&] { return deployment.read(); }) == 0) {
                EXPECT_EQ(summaryOf(deployment.descriptor()), usual);
            }
            deployment.dropDescriptor();
        });
    }
}

TEST_P(MemorySweep, AccessRulesNeverOpenWithoutACode) {
    Service service = workload(Kind::kC, kHandle);
    service.vavs[0].route += "\nRequireAPIKey=True\nLocalAccessOnly=True";
    WebServiceInfo& descriptor = host_.start(service);
    sweep([&] {
        constexpr auto kGet = ws::runtime::HTTPMethod::GET;
        char url[] = "/answer/word";
        bool restricted = false;
        const int32_t code = underFault([&] {
            StatusChain status = StatusChain::cleared();
            restricted = descriptor.DoesURLNeedApiKey(url, kGet, status) &&
                         descriptor.AllowLocalAccessOnly(url, kGet, status);
            return status.code();
        });
        EXPECT_TRUE(restricted || code < 0 || code == kThrewBadAlloc);
    });
}

TEST_P(MemorySweep, RequestToACService) {
    host_.start(workload(Kind::kC, kHandle));
    expectAnswer(kHandle);
    sweepRequest("/answer/word");
}

TEST_P(MemorySweep, LifeOfACService) {
    sweepLife(Kind::kC);
}

TEST_P(Sweep, LifeInTheDevelopmentContext) {
    sweepLife(Kind::kDevelopmentContext);
}

TEST_P(Sweep, LifeInAPrivateContext) {
    sweepLife(Kind::kPrivateContext);
    EXPECT_GE(skippedWaits(), n_);
}

// The first one learns the host's identity, which the other sweeps get over with in their first
// round.
TEST_P(MemorySweep, FirstPrivateContextOfTheProcess) {
    // The resolver of glibc 2.36 crashes, or keeps a lock, if memory runs out while it sets itself
    // up.
    try {
        const ox::zud::osdep::HostLookup lookup(ox::zud::osdep::getLocalHostName(), 0);
    } catch (const ox::zud::osdep::NotResolvedException&) {
    }
    // Lets the host make its own note of the handle.
    host_.start(workload(Kind::kC, kHandle));
    ASSERT_EQ(host_.call(kDelete, kHandle), 0);

    Deployment service(host_, workload(Kind::kPrivateContext, kHandle));
    do {
        ++n_;
        ASSERT_EQ(service.read(), 0);
    } while (underFault([&] { return host_.load(service.descriptor()); }) != 0 && !HasFailure());
    onAnotherThread([&] { expectItToServe(service); });
}

TEST_P(Sweep, RequestToAVAVService) {
    Service service = workload(Kind::kDevelopmentContext, kHandle);
    std::erase_if(service.vavs, [](const VAV& vav) { return vav.mode == "AUX"; });
    host_.start(service);
    expectAnswer(kHandle);
    sweepRequest("/answer/word");
}

TEST_P(Sweep, OutputsWithPartsInEachFormat) {
    for (const char* format : {"JSON", "XML", "HTML", "PlainText"}) {
        SCOPED_TRACE(format);
        host_.start({.name = "S", .handle = kHandle, .vavs = {report(format)}});
        sweepRequest("/Report");
    }
    host_.start({.name = "S", .handle = kHandle, .vavs = {recording()}});
    sweepRequest("/Recording");
}

TEST_P(Sweep, Release) {
    std::vector<Deployment> services;
    uint32_t handle = 0;
    for (const Kind kind : kKinds) services.emplace_back(host_, workload(kind, ++handle));
    host_.release();
    sweep([&] {
        ASSERT_EQ(host_.restart(), 0);
        for (Deployment& service : services) {
            load(service);
            ASSERT_EQ(start(service), 0);
        }
        const auto release = [&] {
            host_.release();
            return 0;
        };
        EXPECT_EQ(underFault(release), 0);
        for (Deployment& service : services) service.dropDescriptor();
        expectAFreshRuntimeToServe(services.back());
    });
}

const auto kName = [](const auto& test) { return std::string(test.param.name); };
INSTANTIATE_TEST_SUITE_P(Failing, MemorySweep, testing::Values(kOneAllocation, kAllAllocations),
                         kName);
INSTANTIATE_TEST_SUITE_P(Failing, Sweep,
                         testing::Values(kOneAllocation, kAllAllocations, kEngineCall), kName);

}  // namespace
}  // namespace test
