/*
 * Builds services that answer in C or through the engine, sends them requests, and works out the
 * text of a right answer. Each request goes through one handler object, which supplies the
 * variable, collects what the service writes and keeps the code it sets. Both ways of answering
 * make the same text, so one expected answer serves for all services. The sleep function at the
 * end shares an atomic counter with the fixture.
 */
#include "faults/Workload.h"

#include <cerrno>
#include <ctime>
#include <utility>

#include "request_api/KZRequestAPI.h"

namespace test {
namespace {

using kzengine::Type;
using kzengine::Variable;

constexpr time_t kEngineWindDownSeconds = 7;
constexpr char kDefaultValue[] = "42";

std::atomic<int> skippedWindDowns = 0;

struct Exchange : RequestHandler {
    Exchange(uint32_t handle, std::string value, std::chrono::milliseconds lingering)
        : RequestHandler(handle), variable(std::move(value)), delay(lingering) {}

    // The wait is spent here, so whoever asks for the handle lingers; the default delay of zero
    // adds none.
    uint32_t GetWebServiceHandle() override {
        std::this_thread::sleep_for(delay);
        return RequestHandler::GetWebServiceHandle();
    }
    void ReadRequestVariable(const char*, int32_t, IStringCopier& value,
                             StatusChain& status) override {
        const auto size = static_cast<uint32_t>(variable.size());
        value.SetSize(size, status, false);
        value.CopyBytes(variable.data(), 0, size, status);
    }
    // Pieces add up in the order of the calls. With an explicit length, null bytes inside the data
    // are kept.
    void WriteOutput(const char* data, int32_t length, StatusChain&) override {
        written +=
            length == kNulTerminated ? std::string_view(data) : std::string_view(data, length);
    }
    void SetHTTPResponseCode(uint32_t value, StatusChain&) override {
        code = static_cast<int32_t>(value);
    }

    std::string variable;
    std::chrono::milliseconds delay;
    std::string written;
    // Zero means that the service set no code. Any other value, even 200, makes fetch return the
    // code without content.
    int32_t code = 0;
};

// Widens char by char without decoding, which is right for ASCII only.
std::wstring widen(const std::string& ascii) {
    return {ascii.begin(), ascii.end()};
}

std::string ownerOf(uint32_t handle) {
    return "owner" + std::to_string(handle);
}

void answerInC(ws::shared::IZELInfo& method, uint32_t request) {
    char variable[32];
    char owner[32];
    uint32_t variableSize = sizeof variable;
    uint32_t ownerSize = sizeof owner;
    uint32_t service = 0;
    bool stopping = false;
    // The chain stops at the first call that fails; the request then gets code 500 and the answer
    // stays unset.
    if (GetWebServiceHandle_OX_ROZU_(request, &service) != 0 ||
        GetServiceStatus_C_REST_OX_ROZU_(service, &stopping) != 0 ||
        GetServiceAttribute_C_REST_OX_ROZU_(service, "Owner", owner, &ownerSize) != 0 ||
        ReadRequestVariable_C_REST_OX_ROZU_(request, "name", variable, &variableSize) != 0 ||
        WriteOutput_C_REST_OX_ROZU_(request, variable, -1) != 0) {
        SetHTTPResponseCode_OX_ROZU_(request, Reply::kServiceFailed);
        return;
    }

    ws::String word;
    int32_t number = 0;
    method.GetInputValue(L"word", &word);
    method.GetInputValue(L"number", &number);
    // For handle 1 and the word "again" this gives "again 42 owner1 made".
    word.append(widen(' ' + std::to_string(number) + ' ' + owner + " made").c_str());
    method.SetOutputValue(L"answer", &word);
}

void answerInZEL(Call& call) {
    static const Type kString = Type::string();
    // Points at the handle inside the variable, so what a request function stores there can be
    // read back with text().
    const auto handleOf = [](const Variable& text) { return &text.raw<ws::HostStringHandle>(); };
    const auto request = call["httpRequestID"].get<uint32_t>();
    const auto service = call["OX_wsHandle"].get<uint32_t>();
    const Variable name(kString);
    const Variable variable(kString);
    const Variable owner(kString);
    bool stopping = false;
    name.set("Owner");
    if (GetServiceStatus_OX_ROZU_(&service, &stopping) != 0 ||
        GetServiceAttribute_OX_ROZU_(&service, handleOf(name), handleOf(owner)) != 0 ||
        ReadRequestVariable_OX_ROZU_(request, handleOf(name), handleOf(variable)) != 0 ||
        WriteOutput_OX_ROZU_(request, handleOf(variable)) != 0) {
        SetHTTPResponseCode_OX_ROZU_(request, Reply::kServiceFailed);
        return;
    }

    // The last word comes from the object here, not from a literal as in C, so the answer is right
    // only if the object input arrived.
    call["answer"].set(call["word"].text() + ' ' + std::to_string(call["number"].get<int32_t>()) +
                       ' ' + owner.text() + ' ' + call["object"].text());
}

/// Until it is stopped through its input, or aborted.
void pollStatus(Call& call) {
    const auto service = call["OX_wsHandle"].get<uint32_t>();
    bool stopping = false;
    while (!call.isTrue("Stop") && !call.waitForAbort(std::chrono::milliseconds(1))) {
        // The result is not looked at, so a failing call does not end the loop.
        GetServiceStatus_OX_ROZU_(&service, &stopping);
    }
}

}  // namespace

WorkloadTest::WorkloadTest() {
    host_.onServiceCall = [](const ServiceCall& call) {
        if (call.entry == "Run") answerInC(*call.vav, call.requestId);
    };
}

Service WorkloadTest::workload(Kind kind, uint32_t handle) {
    // The line break starts a second key. The URL holds no number, so "/answer/again" gives word
    // "again" and number 42.
    VAV answer{
        .name = "Answer",
        .terminals = {{"word", "String"}, {"number", "I32"}, {"answer", "String", true}},
        .route = std::string("/answer/:word\nDefaultString=:number=\"") + kDefaultValue + '"'};
    Service service{.name = "Service" + std::to_string(handle),
                    .handle = handle,
                    .attributes = {{"Owner", ownerOf(handle)}}};
    if (kind == Kind::kC) {
        // Handles 1 and 3 share the name Beta; their owners still differ.
        service.name = handle % 2 == 0 ? "Alpha" : "Beta";
        service.type = "C_REST";
        service.vavs = {answer};
        return service;
    }

    const Terminal serviceHandle{"OX_wsHandle", "U32"};
    answer.terminals.insert(answer.terminals.end(),
                            {kObjectInput, serviceHandle, {"httpRequestID", "U32"}});
    answer.body = answerInZEL;
    // The body keeps a pointer to the fixture, which must outlive every run.
    const VAV poll{
        "Poll", "AUX", {kObjectInput, serviceHandle, {"Stop", "Bool"}}, [this](Call& call) {
            // Counted before the polling starts, so that a waiting thread sees the run while it is
            // still going on.
            if (call["object"].text() == "made") ++auxiliaryRuns_;
            pollStatus(call);
        }};
    service.vavs = {answer, poll, objectMaker()};
    if (kind == Kind::kPrivateContext) service.configuration = Configuration::Debuggable;
    return service;
}

std::wstring WorkloadTest::rightAnswer(uint32_t handle, const std::string& word) {
    // The word comes first as the written request variable, then inside the JSON:
    // again{"answer":"again 42 owner1 made"}. Nothing is escaped, so the word must need no
    // escaping.
    return widen(word + R"({"answer":")" + word + ' ' + kDefaultValue + ' ' + ownerOf(handle) +
                 R"( made"})");
}

Reply WorkloadTest::fetch(uint32_t handle, const std::string& url, const std::string& variable,
                          std::chrono::milliseconds delay) {
    Exchange exchange(handle, variable, delay);
    const Response response = host_.request(exchange, url);
    if (response.code != 0) return {response.code};
    if (exchange.code != 0) return {exchange.code};

    ws::String document;
    StatusChain status = StatusChain::cleared();
    response.vav->GetTerminalModeOutput(document, status);
    return {status.code(), widen(exchange.written) + document.c_str()};
}

int WorkloadTest::skippedWaits() {
    return skippedWindDowns;
}

}  // namespace test

// Takes the place of the C library's for libwsruntime.so, whose sleeps are all relative.
extern "C" __attribute__((visibility("default"))) int clock_nanosleep(clockid_t, int,
                                                                      const timespec* length,
                                                                      timespec* left) {
    // Only whole seconds are compared. nanosleep reports failure through errno, whereas this
    // function must return the error number itself.
    if (length->tv_sec != test::kEngineWindDownSeconds) return nanosleep(length, left) ? errno : 0;
    ++test::skippedWindDowns;
    return 0;
}
