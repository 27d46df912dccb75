// A VAV service. The real engine would load its ZELs from files; for the stand-in engine they are
// the functions of this module.

#include <chrono>
#include <cmath>
#include <mutex>
#include <numbers>
#include <vector>

#include "engine/ZEL.h"
#include "request_api/KZRequestAPI.h"

namespace {

using kzengine::Call;
using kzengine::Type;
using kzengine::Variable;
using Clock = std::chrono::system_clock;

constexpr std::chrono::milliseconds kInterval(100);
constexpr size_t kWindow = 10;
constexpr int64_t kSecondsFrom1904To1970 = 2'082'844'800;

/// The latest samples, which the auxiliary ZEL writes and requests read.
struct {
    std::mutex mutex;
    Clock::time_point start;  // of the first
    std::vector<double> samples;
} history;

kzengine::Timestamp toTimestamp(Clock::time_point time) {
    const auto whole = std::chrono::floor<std::chrono::seconds>(time);
    const std::chrono::duration<double> fraction = time - whole;
    return {static_cast<uint64_t>(std::ldexp(fraction.count(), 64)),
            whole.time_since_epoch().count() + kSecondsFrom1904To1970};
}

void scale(Call& call) {
    call["product"].set(call["value"].get<double>() * call["factor"].get<double>());
}

/// Runs from the start of the service until the runtime sets its Stop input.
void sample(Call& call) {
    for (unsigned n = 0; !call.isTrue("Stop") && !call.isAborted(); ++n) {
        {
            const std::lock_guard lock(history.mutex);
            auto& samples = history.samples;
            if (samples.size() == kWindow) samples.erase(samples.begin());
            history.start = Clock::now() - kInterval * samples.size();
            samples.push_back(std::round(100 * std::sin(n * std::numbers::pi / kWindow)) / 100);
        }
        call.waitForAbort(kInterval);
    }
}

void readWaveform(Call& call) {
    enum Field { kStart, kStep, kSamples };
    const std::lock_guard lock(history.mutex);
    call["signal"][kStart].set(toTimestamp(history.start));
    call["signal"][kStep].set(std::chrono::duration<double>(kInterval).count());
    call["signal"][kSamples].setElements(history.samples);
}

/// The request functions of ZELs take the engine's strings.
void greet(Call& call) {
    const auto request = call["httpRequestID"].get<uint32_t>();
    const Type string = Type::string();
    const Variable field(string);
    const Variable text(string);
    const auto handleOf = [](const Variable& value) { return &value.raw<ws::HostStringHandle>(); };

    field.set("name");
    if (const int32_t code = ReadFormData_OX_ROZU_(request, handleOf(field), handleOf(text))) {
        return call.fail(code);
    }
    text.set("Hello, " + (text.text().empty() ? "stranger" : text.text()) + "!\n");
    WriteOutput_OX_ROZU_(request, handleOf(text));
}

}  // namespace

void ListZELs(std::vector<kzengine::ZEL>& zels) {
    const Type number = Type::of<double>();
    zels = {
        {"Scale", 1, {{"value", 0, number}, {"factor", 1, number}, {"product", 2, number}}, scale},
        {"Sampler", 2, {{"Stop", 0, Type::of<bool>()}}, sample},
        {"Waveform", 3, {{"signal", 0, Type::analogWaveform(number)}}, readWaveform},
        {"Greet", 4, {{"httpRequestID", 0, Type::of<uint32_t>()}}, greet},
    };
}
