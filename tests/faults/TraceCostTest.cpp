// Tracing that is off must cost a request nothing.

#include <optional>
#include <ostream>

#include "request_api/KZRequestAPI.h"
#include "runtime/RuntimeTest.h"
#include "support/Allocations.h"

namespace test {

void PrintTo(const Cost& cost, std::ostream* out) {
    *out << cost.allocations << " allocations, " << cost.bytes << " bytes, " << cost.conversions
         << " conversions";
}

namespace {

enum class Tracing { kNoEngine, kNoTag, kAllTags };

/// What the steps of one request cost.
struct Costs {
    Cost match;
    Cost run;
    Cost requestFunctions;  // a part of the run
    Cost render;
};

class TraceCost : public EngineTest, public testing::WithParamInterface<const char*> {
protected:
    /// `padding` makes the names of the VAV and its input longer, which a run has no use for but to
    /// trace them.
    Costs measure(Tracing tracing, const std::string& padding = "") {
        std::optional<TraceCapture> capture;
        if (tracing != Tracing::kNoEngine) capture.emplace();
        if (tracing == Tracing::kAllTags) {
            for (const char* logger : {"ridor", "dovivu"}) capture->enableAll(logger);
        }
        Host host;
        host.onServiceCall = [this](const ServiceCall& call) {
            if (call.entry == "Run") callRequestFunctions(call.requestId);
        };
        host.start(service(padding));
        request(host);  // for what is made on first use
        request(host);
        if (capture) {
            EXPECT_EQ(capture->text().empty(), tracing == Tracing::kNoTag);
        }
        return costs_;
    }

    bool isCService() const { return std::string_view(GetParam()) == "C_REST"; }

private:
    Service service(const std::string& padding) {
        using kzengine::Type;
        kzengine::define(
            {.name = "Code",
             .terminals = {{"in", 0, Type::of<int32_t>()},
                           {"out", 1, Type::of<int32_t>()},
                           {"id", 2, Type::of<uint32_t>()}},
             .body = [this](Call& call) { callRequestFunctions(call["id"].get<uint32_t>()); }});
        const VAV method{
            .name = "Method" + padding,
            .terminals = {{"in" + padding, "I32"}, {"out", "I32", true}, {"httpRequestID", "U32"}},
            .route = "/method/:in" + padding,
            .keys = "Path=Code.vav"};
        return {.name = "Alpha", .handle = kHandle, .type = GetParam(), .vavs = {method}};
    }

    /// None of these has a text to convert or a result to allocate.
    void callRequestFunctions(uint32_t request) {
        bool stopping = false;
        int32_t codes = 0;
        costs_.requestFunctions = costOf([&] {
            codes |= SetHTTPResponseCode_OX_ROZU_(request, 200);
            codes |= SetHTTPHeaderNameValue_C_REST_OX_ROZU_(request, "Name", "value");
            codes |= WriteOutput_C_REST_OX_ROZU_(request, "text", -1);
            codes |= GetServiceStatus_OX_ROZU_(&kHandle, &stopping);
        });
        EXPECT_EQ(codes, 0);
    }

    void request(Host& host) {
        RequestHandler handler(kHandle);
        Response response;
        ws::String document;
        StatusChain status = StatusChain::cleared();
        costs_.requestFunctions.allocations = SIZE_MAX;  // unless they are called
        costs_.match = costOf([&] { response = host.match(kHandle, "/method/7"); });
        ASSERT_NE(response.vav, nullptr);
        costs_.run = costOf([&] { response.code = host.run(handler, *response.vav); });
        costs_.render = costOf([&] { response.vav->GetTerminalModeOutput(document, status); });
        EXPECT_EQ(response.code, 0);
        EXPECT_EQ(status.code(), 0);
    }

    static constexpr uint32_t kHandle = 1;

    Costs costs_;
};

TEST_P(TraceCost, IsNothingWhileTracingIsOff) {
    const Costs off = measure(Tracing::kNoEngine);
    EXPECT_EQ(off.requestFunctions, Cost{});
    EXPECT_EQ(off.match.conversions + off.run.conversions + off.render.conversions, 0);
    // All that a C service's run needs of its own is an entry in the table of requests.
    EXPECT_TRUE(!isCService() || off.run.allocations <= 1);

    const Costs noTag = measure(Tracing::kNoTag);
    for (const auto step : {&Costs::match, &Costs::run, &Costs::requestFunctions, &Costs::render}) {
        EXPECT_EQ(noTag.*step, off.*step);
    }
    const std::string padding(100, 'x');
    EXPECT_EQ(measure(Tracing::kNoEngine, padding).run, off.run);
    EXPECT_EQ(measure(Tracing::kNoTag, padding).run, off.run);

    // The counters do see what trace lines cost.
    const Costs on = measure(Tracing::kAllTags);
    EXPECT_GT(on.requestFunctions.allocations, 0);
    EXPECT_TRUE(isCService() || on.run.conversions > off.run.conversions);
}

INSTANTIATE_TEST_SUITE_P(Service, TraceCost, testing::Values("C_REST", "Y_REST"),
                         [](const auto& test) { return std::string(test.param); });

}  // namespace
}  // namespace test
