// What holds for all request functions that need a handler, checked against one table of them.

#include <pthread.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>

#include "engine/MemoryManager.h"
#include "request_api/RequestFixture.h"
#include "support/Allocations.h"

namespace test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

/// Arguments for any one function. The engine's outputs hold something, so that it has to go.
struct Arguments {
    uint32_t id = 0;

    uint32_t number = 9;
    int32_t result = 9;
    bool flag = false;
    Buffer buffer;
    Block block1, block2;
    BlockArray array1, array2;
    Pairs pairs;
    MimeList entries;
    FileList fileList;

    HostText name{"name"}, value{"text"};
    HostText out1{"old"}, out2{"old"};
    HostTexts keys{3}, values{1}, types{0};
    ws::KeyValueArrays keysAndValues{keys.handle, values.handle};
    HostFiles files{1};

    void** output() { return reinterpret_cast<void**>(&block1.bytes); }
    int32_t* outputLength() { return reinterpret_cast<int32_t*>(&block1.size); }
};

/// The outputs of a function, and how they show after a stock answer and after a missing one.
struct Outputs {
    std::string (*show)(Arguments&);
    std::string answered;
    std::string missing = answered;
};

struct Function {
    std::string name;
    int32_t (*call)(Arguments&);
    std::string handlerCall;
    Outputs outputs = {[](Arguments&) { return std::string(); }, ""};
};

#define CALL(function, ...) \
#function, [](Arguments & a) { return function(a.id __VA_OPT__(, ) __VA_ARGS__); }
#define SHOW(expression) [](Arguments& a) { return std::string(expression); }

Outputs inBuffer(const char* answered) {
    return {SHOW(a.buffer.show()), answered, "~#######/0"};
}

Outputs inHandle(const char* answered, const char* missing = "null") {
    return {SHOW(a.out1.show()), answered, missing};
}

const Outputs kInPairs{SHOW(a.pairs.show()), "k1=v1;k2=;", ""};
const Outputs kInTwoArrays{SHOW(a.keys.show() + "|" + a.values.show()), "k1;k2;|v1;null;", "|"};

// clang-format off
const std::vector<Function> kCFamily = {
    {CALL(WriteOutput_C_REST_OX_ROZU_, "abcdef", 3), "WriteOutput 'abc'"},
    {CALL(FlushOutput_OX_ROZU_), "FlushOutput"},
    {CALL(SetHTTPResponseCode_OX_ROZU_, 404), "SetHTTPResponseCode 404"},
    {CALL(SetHTTPResponseMimeType_C_REST_OX_ROZU_, "a/b"), "SetHTTPResponseMimeType a/b"},
    {CALL(SetHTTPHeader_C_REST_OX_ROZU_, "A:b"), "SetHTTPHeader A:b"},
    {CALL(SetHTTPHeaderNameValue_C_REST_OX_ROZU_, "A", nullptr),
     "SetHTTPHeaderNameValue A null/-1"},
    {CALL(SetHTTPRedirect_C_REST_OX_ROZU_, "/there", 4, 302), "SetHTTPRedirect 302 '/the'"},
    {CALL(SetEspVar_C_REST_OX_ROZU_, "name", "text"), "SetEspVar name text"},
    {CALL(RunEspScript_C_REST_OX_ROZU_, "script"), "RunEspScript script"},
    {CALL(IsLocalConnection_C_REST_OX_ROZU_, &a.flag), "IsLocalConnection",
     {SHOW(a.flag ? "local" : "remote"), "local"}},
    {CALL(ReadRequestVariable_C_REST_OX_ROZU_, "name", a.buffer.bytes, &a.buffer.size),
     "ReadRequestVariable name", inBuffer("value~##/6")},
    {CALL(ReadAllRequestVariables_C_REST_OX_ROZU_, &a.pairs.list),
     "ReadAllRequestVariables", kInPairs},
    {CALL(ReadPostData_C_REST_OX_ROZU_, a.buffer.bytes, &a.buffer.size),
     "ReadPostData", inBuffer("body~###/5")},
    {CALL(ReadFormData_C_REST_OX_ROZU_, "name", a.buffer.bytes, &a.buffer.size),
     "ReadFormData name + -", inBuffer("value~##/6")},
    {CALL(ReadFormDataBlob_C_REST_OX_ROZU_, "name", a.buffer.bytes, &a.buffer.size),
     "ReadFormData name + -", {SHOW(a.buffer.show()), "value###/5", "########/0"}},
    {CALL(GetFormDataMimeType_C_REST_OX_ROZU_, "name", a.buffer.bytes, &a.buffer.size),
     "ReadFormData name - +", inBuffer("a/b~####/4")},
    {CALL(ReadAllFormData_C_REST_OX_ROZU_, &a.pairs.list), "ReadAllFormData", kInPairs},
    {CALL(ReadAllFormDataWithMime_C_REST_OX_ROZU_, &a.entries.list),
     "ReadAllFormDataWithMime", {SHOW(a.entries.show()), "k1=v1:a/b;k2=:c/d;", ""}},
    {CALL(ReadUploadedFilesList_C_REST_OX_ROZU_, &a.fileList.list),
     "ReadUploadedFilesList", {SHOW(a.fileList.show()), "2:f1,,f3,10;g1,g2,,20;", "null"}},
    {CALL(CreateSession_C_REST_OX_ROZU_, 60, &a.buffer.size, a.buffer.bytes),
     "CreateSession 60 +", inBuffer("session~/8")},
    {CALL(CreateSession_C_REST_OX_ROZU_, 60, nullptr, nullptr), "CreateSession 60 -"},
    {CALL(CheckSession_OX_ROZU_, &a.number), "CheckSession",
     {SHOW(std::to_string(a.number)), "77"}},
    {CALL(DestroySession_OX_ROZU_), "DestroySession"},
    {CALL(GetSessionIDCookie_C_REST_OX_ROZU_, a.buffer.bytes, &a.buffer.size),
     "GetSessionIDCookie", inBuffer("cookie~#/7")},
    {CALL(ReadSessionVariable_C_REST_OX_ROZU_, "name", a.buffer.bytes, &a.buffer.size),
     "ReadSessionVariable name", inBuffer("value~##/6")},
    {CALL(ReadAllSessionVariables_C_REST_OX_ROZU_, &a.pairs.list),
     "ReadAllSessionVariables", kInPairs},
    {CALL(WriteSessionVariable_C_REST_OX_ROZU_, "name", "text", &a.result),
     "WriteSessionVariable name text -", {SHOW(std::to_string(a.result)), "-5"}},
    {CALL(WriteSessionVariable_C_REST_OX_ROZU_, "name", "text", nullptr),
     "WriteSessionVariable name text -"},
    {CALL(DeleteSessionVariable_C_REST_OX_ROZU_, "name"), "DeleteSessionVariable name"},
    {CALL(GetAuthDetails_C_REST_OX_ROZU_, &a.block1.bytes, &a.array1.texts, &a.array1.count,
          &a.array2.texts, &a.array2.count, &a.block2.bytes, &a.block2.size),
     "GetAuthDetails + + + +",
     {SHOW(a.block1.show() + "|" + a.array1.show() + "|" + a.array2.show() + "|" + a.block2.show()),
      "1st|2nd;|one;;three;|4th", "null|null|null|null"}},
    {CALL(GetAuthDetails_C_REST_OX_ROZU_, &a.block1.bytes, nullptr, nullptr, nullptr, nullptr,
          nullptr, nullptr),
     "GetAuthDetails + - - -", {SHOW(a.block1.show()), "1st", "null"}},
    {CALL(GetAuthDetailsForOXWebServer_C_REST_OX_ROZU_, &a.block1.bytes, &a.block2.bytes,
          &a.array1.texts, &a.array1.count),
     "GetAuthDetailsForOXWebServer + + +",
     {SHOW(a.block1.show() + "|" + a.block2.show() + "|" + a.array1.show()),
      "1st|2nd|one;;three;", "null|null|null"}},
    {CALL(GetEncryptKey_C_REST_OX_ROZU_, &a.block1.bytes, &a.block1.size), "GetEncryptKey",
     {SHOW(a.block1.show() + "/" + std::to_string(a.block1.size)), "key/3", "null/0"}},
    {CALL(Encrypt_C_REST_OX_ROZU_, "input", 2, "key", 3, a.output(), a.outputLength()),
     "Encrypt 'in' 'key'", {SHOW(a.block1.show()), "encrypted"}},
    {CALL(Decrypt_C_REST_OX_ROZU_, "input", 2, "key", 3, a.output(), a.outputLength()),
     "Decrypt 'in' 'key'", {SHOW(a.block1.show()), "x"}},
};

const std::vector<Function> kHostDataFamily = {
    {CALL(WriteOutput_OX_ROZU_, &a.value.handle), "WriteOutput 'text'"},
    {CALL(SetHTTPResponseMimeType_OX_ROZU_, &a.value.handle), "SetHTTPResponseMimeType 'text'"},
    {CALL(SetHTTPHeader_OX_ROZU_, &a.value.handle), "SetHTTPHeader 'text'"},
    {CALL(SetHTTPHeaderNameValue_OX_ROZU_, &a.name.handle, &a.value.handle),
     "SetHTTPHeaderNameValue 'name' 'text'"},
    {CALL(SetHTTPRedirect_OX_ROZU_, &a.value.handle, 302), "SetHTTPRedirect 302 'text'"},
    {CALL(SetEspVar_OX_ROZU_, &a.name.handle, &a.value.handle), "SetEspVar 'name' 'text'"},
    {CALL(RunEspScript_OX_ROZU_, &a.value.handle), "RunEspScript 'text'"},
    {CALL(RunEspScript_OX_ROZU_, nullptr), "RunEspScript null/0"},
    {CALL(ReadRequestVariable_OX_ROZU_, &a.name.handle, &a.out1.handle),
     "ReadRequestVariable 'name'", inHandle("value")},
    {CALL(ReadAllRequestVariables_OX_ROZU_, &a.keysAndValues),
     "ReadAllRequestVariables", kInTwoArrays},
    {CALL(ReadPostData_OX_ROZU_, &a.out1.handle), "ReadPostData", inHandle("body")},
    {CALL(ReadFormData_OX_ROZU_, &a.name.handle, &a.out1.handle),
     "ReadFormData 'name' + -", inHandle("value")},
    {CALL(ReadFormDataWithMimeType_OX_ROZU_, &a.name.handle, &a.out1.handle, &a.out2.handle),
     "ReadFormData 'name' + +",
     {SHOW(a.out1.show() + "|" + a.out2.show()), "value|a/b", "null|null"}},
    {CALL(ReadAllFormData_OX_ROZU_, &a.keysAndValues), "ReadAllFormData", kInTwoArrays},
    {CALL(ReadAllFormDataWithMime_OX_ROZU_, a.keys.handle, a.values.handle, a.types.handle),
     "ReadAllFormDataWithMime",
     {SHOW(a.keys.show() + "|" + a.values.show() + "|" + a.types.show()),
      "k1;k2;|v1;null;|a/b;c/d;", "||"}},
    {CALL(ReadUploadedFilesList_OX_ROZU_, a.files.handle),
     "ReadUploadedFilesList", {SHOW(a.files.show()), "f1,null,f3,10;g1,g2,null,20;", ""}},
    {CALL(CreateSession_OX_ROZU_, 60, &a.out1.handle), "CreateSession 60 +", inHandle("session")},
    {CALL(CreateSession_OX_ROZU_, 60, nullptr), "CreateSession 60 -"},
    {CALL(GetSessionIDCookie_OX_ROZU_, &a.out1.handle), "GetSessionIDCookie", inHandle("cookie")},
    {CALL(ReadSessionVariable_OX_ROZU_, &a.name.handle, &a.out1.handle),
     "ReadSessionVariable 'name'", inHandle("value")},
    {CALL(ReadAllSessionVariables_OX_ROZU_, &a.keysAndValues),
     "ReadAllSessionVariables", kInTwoArrays},
    {CALL(WriteSessionVariable_OX_ROZU_, &a.name.handle, &a.value.handle, &a.out1.handle,
          &a.result),
     "WriteSessionVariable 'name' 'text' +",
     {SHOW(a.out1.show() + "|" + std::to_string(a.result)), "before|-5", "null|-5"}},
    {CALL(DeleteSessionVariable_OX_ROZU_, &a.name.handle), "DeleteSessionVariable 'name'"},
    {CALL(GetAuthDetails_OX_ROZU_, a.out1.handle, a.keys.handle, a.values.handle, a.out2.handle),
     "GetAuthDetails + + + +",
     {SHOW(a.out1.show() + "|" + a.keys.show() + "|" + a.values.show() + "|" + a.out2.show()),
      "1st|2nd;|one;null;three;|4th", "|||"}},
    {CALL(GetAuthDetailsForOXWebServer_OX_ROZU_, a.out1.handle, a.out2.handle, a.keys.handle),
     "GetAuthDetailsForOXWebServer + + +",
     {SHOW(a.out1.show() + "|" + a.out2.show() + "|" + a.keys.show()),
      "1st|2nd|one;null;three;", "||"}},
    {CALL(GetEncryptKey_OX_ROZU_, a.out1.handle), "GetEncryptKey", inHandle("key", "")},
    {CALL(Encrypt_OX_ROZU_, a.value.handle, a.name.handle, a.out1.handle),
     "Encrypt 'text' 'name'", inHandle("encrypted", "encrypted")},
    {CALL(Decrypt_OX_ROZU_, a.value.handle, nullptr, a.out1.handle),
     "Decrypt 'text' null/0", inHandle("x", "x")},
    {CALL(Encrypt_OX_ROZU_, nullptr, nullptr, nullptr), "Encrypt null/0 null/0"},
};
// clang-format on

class EveryFunction : public RequestFixture {
protected:
    using Check = std::function<void(const Function&, Arguments&)>;

    void forEach(const std::vector<Function>& family, uint32_t requestId, const Check& check) {
        for (const Function& function : family) {
            SCOPED_TRACE(function.name);
            handler.calls.clear();
            Arguments arguments;
            arguments.id = requestId;
            check(function, arguments);
        }
    }

    /// Each family from a service of its own kind.
    void forEachInARequest(const Check& check) {
        inCService([&](uint32_t id) { forEach(kCFamily, id, check); });
        inZel([&](uint32_t id) { forEach(kHostDataFamily, id, check); });
    }

    void expectNoHandlerFor(uint32_t requestId) {
        const Check check = [&](const Function& function, Arguments& arguments) {
            // These two are reset before the lookup.
            arguments.number = arguments.result = 0;
            const std::string before = function.outputs.show(arguments);
            arguments.number = arguments.result = 9;

            EXPECT_EQ(function.call(arguments), -67301);
            EXPECT_EQ(function.outputs.show(arguments), before);
            EXPECT_THAT(handler.calls, IsEmpty());
        };
        forEach(kCFamily, requestId, check);
        forEach(kHostDataFamily, requestId, check);
    }
};

TEST_F(EveryFunction, CallsItsOperationAndGivesTheAnswerHoweverItIsDelivered) {
    for (const Delivery delivery : {Delivery::Whole, Delivery::Bytewise, Delivery::IsNull}) {
        SCOPED_TRACE(static_cast<int>(delivery));
        handler.delivery = delivery;
        forEachInARequest([&](const Function& function, Arguments& arguments) {
            const Outputs& outputs = function.outputs;
            EXPECT_EQ(function.call(arguments), 0);
            EXPECT_THAT(handler.calls, ElementsAre(function.handlerCall));
            EXPECT_EQ(outputs.show(arguments),
                      delivery == Delivery::IsNull ? outputs.missing : outputs.answered);
        });
    }
}

TEST_F(EveryFunction, ReturnsTheHandlersCodeUnchanged) {
    for (const int32_t code : {-12345, 12345}) {
        for (auto* moment : {&handler.before, &handler.after}) {
            *moment = [&](StatusChain& status) { status.setCode(code); };
            forEachInARequest([&](const Function& function, Arguments& arguments) {
                EXPECT_EQ(function.call(arguments), code);
            });
            *moment = nullptr;
        }
    }
}

TEST_F(EveryFunction, TurnsAnExceptionIntoACode) {
    const std::pair<void (*)(StatusChain&), int32_t> cases[] = {
        {[](StatusChain&) { throw std::bad_alloc(); }, -67004},
        {[](StatusChain&) { throw std::runtime_error("broken"); }, -67300},
        {[](StatusChain&) { throw 1; }, -67300},
    };
    for (const auto& [thrower, code] : cases) {
        handler.after = thrower;
        forEachInARequest([expected = code](const Function& function, Arguments& arguments) {
            EXPECT_EQ(function.call(arguments), expected);
        });
    }
}

TEST_F(EveryFunction, TouchesNothingWithoutARunningRequest) {
    uint32_t finished = 0;
    inCService([&](uint32_t id) {
        expectNoHandlerFor(id + 1);
        finished = id;
    });
    expectNoHandlerFor(finished);
    releaseRuntime();
    expectNoHandlerFor(finished);
}

TEST_F(EveryFunction, GivesTheEnginesCodeAndLosesNoHandleWhereverTheEngineFails) {
    size_t failures = 0;
    const Check failEachAllocation = [&](const Function& function, Arguments& first) {
        for (size_t n = 1;; ++n, ++failures) {
            Arguments arguments;
            arguments.id = first.id;
            kzengine::memory::failNthAllocation(n);
            const int32_t code = function.call(arguments);
            const bool failed = !kzengine::memory::failurePending();
            kzengine::memory::failNthAllocation(0);
            ASSERT_EQ(code, failed ? 2 : 0) << "allocation " << n;
            if (!failed) return;
        }
    };
    for (const Delivery delivery : {Delivery::Whole, Delivery::Bytewise}) {
        handler.delivery = delivery;
        inZel([&](uint32_t id) { forEach(kHostDataFamily, id, failEachAllocation); });
    }
    EXPECT_GT(failures, 2 * kHostDataFamily.size());
}

TEST_F(EveryFunction, ReportsEachFailedAllocationAndLeavesOutputsThatCanBeFreed) {
    void (*fail)(size_t) = nullptr;
    const Check failEachAllocation = [&](const Function& function, Arguments& first) {
        size_t n = 0;
        bool failed = true;
        const auto call = [&] {
            Arguments arguments;
            arguments.id = first.id;
            fail(n);
            const int32_t code = function.call(arguments);
            failed = !allocationFailurePending();
            fail(0);
            handler.calls.clear();
            if (code == 0) {
                EXPECT_EQ(function.outputs.show(arguments), function.outputs.answered);
            } else {
                EXPECT_TRUE(failed && (code == -67004 || code == kzengine::kMemoryFull)) << code;
            }
        };
        while (failed && !HasFailure()) {
            SCOPED_TRACE(++n);
            EXPECT_FALSE(leaks(call));
        }
    };
    for (const auto failure : {failNthAllocation, failAllocationsFrom}) {
        for (const Delivery delivery : {Delivery::Whole, Delivery::Bytewise}) {
            fail = failure;
            handler.delivery = delivery;
            forEachInARequest(failEachAllocation);
        }
    }
    EXPECT_THAT(trace.errors(),
                testing::IsSupersetOf(
                    {"KeyValuePairList::insert | Allocation of KeyValuePair failed",
                     "UploadedFilesList::insert | Allocation of UploadedFileEntry failed"}));
}

TEST_F(EveryFunction, OfZelsCallsTheHandlerButWritesNothingInAServiceWithoutAnEngine) {
    inCService([&](uint32_t id) {
        forEach(kHostDataFamily, id, [&](const Function& function, Arguments& arguments) {
            if (function.outputs.answered == function.outputs.missing) return;  // has no copier
            arguments.result = -5;
            const std::string before = function.outputs.show(arguments);
            EXPECT_EQ(function.call(arguments), -67159);
            EXPECT_THAT(handler.calls, ElementsAre(function.handlerCall));
            EXPECT_EQ(function.outputs.show(arguments), before);
        });
    });
}

TEST_F(EveryFunction, IsTracedUnderItsFamilysTags) {
    const auto expectTrace = [&](const std::string& prefix, const std::vector<Function>& family) {
        forEach(family, 1, [&](const Function& function, Arguments& arguments) {
            std::string where = prefix + function.name;
            if (function.name == "ReadAllFormDataWithMime_OX_ROZU_")
                where = prefix + "ReadAllFormData_OX_ROZU_";
            if (function.name == "SetEspVar_OX_ROZU_") where = prefix + "SetEspVars_OX_ROZU_";
            trace.clear();
            function.call(arguments);
            for (const char* line : {"In", "RequestHandler not found.\n", "Out"}) {
                EXPECT_THAT(trace.text(), testing::HasSubstr(" " + where + " | " + line));
            }
        });
    };
    restartWithTags({23, 24});
    expectTrace("RequestAPI::", kCFamily);
    uint32_t service = 0;
    GetWebServiceHandle_OX_ROZU_(1, &service);
    EXPECT_TRUE(trace.contains(" RequestAPI::GetWebServiceHandle_impl | In"));

    restartWithTags({12, 13});
    expectTrace("KZRequestAPI::", kHostDataFamily);
}

TEST_F(EveryFunction, LetsItsThreadBeCancelledInsideTheHandler) {
    handler.after = [](StatusChain&) { pthread_exit(PTHREAD_CANCELED); };
    inCService([](uint32_t id) {
        const auto flush = [](void* requestId) -> void* {
            FlushOutput_OX_ROZU_(*static_cast<uint32_t*>(requestId));
            return nullptr;
        };
        pthread_t thread;
        void* result = nullptr;
        ASSERT_EQ(pthread_create(&thread, nullptr, flush, &id), 0);
        pthread_join(thread, &result);
        EXPECT_EQ(result, PTHREAD_CANCELED);
    });
}

/// On both architectures a pointer to a virtual function begins with its offset in the table.
template <class... Member>
std::vector<size_t> slotsOf(Member... members) {
    const auto slotOf = [](auto member) {
        size_t offset = 0;
        std::memcpy(&offset, &member, sizeof offset);
        return offset / sizeof(void*);
    };
    return {slotOf(members)...};
}

TEST(WebServerInterfaces, KeepTheirSlots) {
    using H = ws::runtime::IRequestAPIHandler;
    using A = IStringArrayCopier;
    using P = IKeyValueArrayCopier;
    using M = IKeyValueMimeArrayCopier;
    using U = IUploadedFilesListCopier;
    const std::vector<size_t> interfaces[] = {
        slotsOf(&H::FlushOutput, &H::WriteOutput, &H::CheckSession, &H::DestroySession,
                &H::SetHTTPResponseCode, &H::IsLocalConnection, &H::GetWebServiceHandle,
                &H::Reserved, &H::CreateSession, &H::GetSessionIDCookie, &H::ReadRequestVariable,
                &H::ReadAllRequestVariables, &H::ReadSessionVariable, &H::ReadAllSessionVariables,
                &H::WriteSessionVariable, &H::ReadPostData, &H::ReadFormData, &H::ReadAllFormData,
                &H::ReadAllFormDataWithMime, &H::ReadUploadedFilesList, &H::SetHTTPHeader,
                &H::SetHTTPHeaderNameValue, &H::SetHTTPResponseMimeType, &H::SetHTTPRedirect,
                &H::DeleteSessionVariable, &H::SetEspVar, &H::RunEspScript, &H::GetAuthDetails,
                &H::GetAuthDetailsForOXWebServer, &H::GetEncryptKey, &H::Encrypt, &H::Decrypt),
        slotsOf(&IStringCopier::SetSize, &IStringCopier::CopyBytes),
        slotsOf(&A::SetCount, &A::NewString, &A::CopyBytes, &A::AddString),
        slotsOf(&P::SetCount, &P::NewPair, &P::CopyKey, &P::CopyValue, &P::AddPair),
        slotsOf(&M::SetCount, &M::NewEntry, &M::CopyKey, &M::CopyValue, &M::CopyMimeType,
                &M::AddEntry),
        slotsOf(&U::SetCount, &U::NewEntry, &U::CopyField1, &U::CopyField2, &U::CopyField3,
                &U::AddEntry),
    };
    for (const auto& slots : interfaces) {
        for (size_t index = 0; index < slots.size(); ++index) EXPECT_EQ(slots[index], index + 2);
    }
}

}  // namespace
}  // namespace test
