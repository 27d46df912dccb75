/*
 * Calls the request functions with handles that are null, malformed, too large or shared, and
 * checks both the returned code and what became of the outputs. Calls that need a live request run
 * inside inZel, which supplies its id. The scripted handler at the other end records the calls
 * that get through, and its hooks deliver texts, pairs and files or change the status. The codes
 * tell refusals apart: 67201 stands for an argument, -67301 for an unknown request and -67041 for
 * data beyond what was announced.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "engine/MemoryManager.h"
#include "request_api/RequestFixture.h"
#include "support/Text.h"

namespace test {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

using HostDataFamily = RequestFixture;

constexpr uint32_t kUnknownRequest = 999;

/// Calls `check` with each way in which a text input can be empty.
void forEachEmptyText(const std::function<void(HostStringHandle*)>& check) {
    // `check` sees five forms in a fixed order: a null pointer, a text without a handle, length 0,
    // length -1, and a handle whose block pointer is null. Tests that compare a list of results
    // depend on that order. The texts are locals, so `check` must not keep pointers to them.
    HostText none;
    HostText empty("");
    HostText negative("x");
    (*negative.handle)->length = -1;
    ox::zud::kz::HostString* noBlock = nullptr;
    HostStringHandle blockless = &noBlock;
    check(nullptr);
    for (auto* text : {&none.handle, &empty.handle, &negative.handle, &blockless}) check(text);
}

// No request is running here, so a lookup made first would give -67301. Getting 67201 from all
// eleven calls shows that the argument check comes first. GetServiceAttribute takes a service
// instead of a request id but follows the same rule.
TEST_F(HostDataFamily, AnEmptyInputIsRefusedBeforeTheLookup) {
    HostText text("text");
    HostText out;
    int32_t result = 9;
    const uint32_t id = kUnknownRequest;
    forEachEmptyText([&](HostStringHandle* empty) {
        EXPECT_THAT(
            (std::vector{
                WriteOutput_OX_ROZU_(id, empty),
                SetHTTPResponseMimeType_OX_ROZU_(id, empty),
                SetHTTPHeader_OX_ROZU_(id, empty),
                SetHTTPHeaderNameValue_OX_ROZU_(id, empty, &text.handle),
                SetHTTPHeaderNameValue_OX_ROZU_(id, &text.handle, empty),
                SetHTTPRedirect_OX_ROZU_(id, empty, 302),
                ReadRequestVariable_OX_ROZU_(id, empty, &out.handle),
                ReadSessionVariable_OX_ROZU_(id, empty, &out.handle),
                WriteSessionVariable_OX_ROZU_(id, empty, &text.handle, &out.handle, &result),
                DeleteSessionVariable_OX_ROZU_(id, empty),
                GetServiceAttribute_OX_ROZU_(&kVAVService, empty, &out.handle),
            }),
            Each(67201));
    });
    EXPECT_EQ(result, 9);
}

// The same empty input gives two codes: -67301 while the id is unknown, and 67201 once it belongs
// to a live request. Moving the argument check ahead of the lookup would change the first.
TEST_F(HostDataFamily, ThreeFunctionsRefuseAnEmptyInputOnlyAfterTheLookup) {
    HostText text("text");
    HostText out;
    const auto expectCode = [&](uint32_t id, int32_t code) {
        forEachEmptyText([&](HostStringHandle* empty) {
            EXPECT_THAT((std::vector{
                            ReadFormData_OX_ROZU_(id, empty, &out.handle),
                            ReadFormDataWithMimeType_OX_ROZU_(id, empty, &out.handle, &out.handle),
                            SetEspVar_OX_ROZU_(id, empty, &text.handle),
                            SetEspVar_OX_ROZU_(id, &text.handle, empty),
                        }),
                        Each(code));
        });
    };
    expectCode(kUnknownRequest, -67301);
    inZel([&](uint32_t id) {
        // Zeroed so that only queries made by the calls below count: the refusal has to come
        // before the handler is asked for its service.
        handler.serviceQueries = 0;
        expectCode(id, 67201);
        EXPECT_EQ(handler.serviceQueries, 0);
    });
    EXPECT_THAT(handler.calls, IsEmpty());
}

TEST_F(HostDataFamily, ASessionValueMayBeEmptyButNotMissingOrMalformed) {
    inZel([&](uint32_t id) {
        HostText name("n");
        HostText out;
        std::vector<int32_t> codes;
        forEachEmptyText([&](HostStringHandle* value) {
            codes.push_back(
                WriteSessionVariable_OX_ROZU_(id, &name.handle, value, &out.handle, nullptr));
        });
        // In the order of forEachEmptyText, the null pointer and the length of -1 are refused. The
        // other three pass and are recorded, but only the text of length 0 arrives as ''; the
        // missing handle and the missing block arrive as null.
        EXPECT_THAT(codes, ElementsAre(67201, 0, 0, 67201, 0));
        EXPECT_THAT(handler.calls, ElementsAre("WriteSessionVariable 'n' null/0 +",
                                               "WriteSessionVariable 'n' '' +",
                                               "WriteSessionVariable 'n' null/0 +"));
    });
}

// Each of the nine calls reaches the handler, yet the caller gets 67201 because a place for the
// result is missing. Where only one of several outputs is null, those that are present stay
// unwritten too, so the caller gets no half result.
TEST_F(HostDataFamily, ANullOutputStillReachesTheHandlerButKeepsAllOutputsAsTheyWere) {
    inZel([&](uint32_t id) {
        HostText text("old");
        HostTexts texts(1);
        ws::KeyValueArrays noValues{texts.handle, nullptr};
        const auto readIntoNull = [&] {
            return std::vector{
                ReadPostData_OX_ROZU_(id, nullptr),
                ReadAllFormData_OX_ROZU_(id, nullptr),
                ReadUploadedFilesList_OX_ROZU_(id, nullptr),
                GetEncryptKey_OX_ROZU_(id, nullptr),
                ReadAllFormData_OX_ROZU_(id, &noValues),
                ReadFormDataWithMimeType_OX_ROZU_(id, &text.handle, &text.handle, nullptr),
                ReadAllFormDataWithMime_OX_ROZU_(id, texts.handle, texts.handle, nullptr),
                GetAuthDetails_OX_ROZU_(id, text.handle, texts.handle, texts.handle, nullptr),
                GetAuthDetailsForOXWebServer_OX_ROZU_(id, text.handle, text.handle, nullptr),
            };
        };
        EXPECT_THAT(readIntoNull(), Each(67201));
        EXPECT_THAT(handler.calls, SizeIs(9));
        EXPECT_EQ(text.show() + "|" + texts.show(), "old|old;");

        // A handler that clears the status must not turn the refusal into a success.
        handler.before = [](StatusChain& status) { status.clear(); };
        EXPECT_THAT(readIntoNull(), Each(67201));
    });
}

TEST_F(HostDataFamily, AHandleGivenByValueWithoutABlockCountsAsANullOne) {
    inZel([&](uint32_t id) {
        ox::zud::kz::HostString* noText = nullptr;
        ws::StringHandleArray* noTexts = nullptr;
        ws::FileInfoClusterArray* noFiles = nullptr;
        // These handles are not null themselves; what they point to is. Code that tests only the
        // handle would go on to dereference a null block pointer.
        const HostStringHandle text = &noText;
        const ws::StringHandleArray::Handle texts = &noTexts;
        ws::KeyValueArrays pairs{texts, texts};
        HostText input("input");
        EXPECT_THAT((std::vector{
                        ReadAllFormData_OX_ROZU_(id, &pairs),
                        ReadAllFormDataWithMime_OX_ROZU_(id, texts, texts, texts),
                        ReadUploadedFilesList_OX_ROZU_(id, &noFiles),
                        GetEncryptKey_OX_ROZU_(id, text),
                        GetAuthDetails_OX_ROZU_(id, text, texts, texts, text),
                        GetAuthDetailsForOXWebServer_OX_ROZU_(id, text, text, texts),
                    }),
                    Each(67201));
        // Where a null output drops the result, this one does too.
        EXPECT_EQ(Encrypt_OX_ROZU_(id, input.handle, input.handle, text), 0);
        EXPECT_EQ(Decrypt_OX_ROZU_(id, input.handle, input.handle, text), 0);
        EXPECT_THAT(handler.calls, SizeIs(8));
        EXPECT_EQ(noText, nullptr);
        EXPECT_EQ(noTexts, nullptr);
        EXPECT_EQ(noFiles, nullptr);
    });
}

TEST_F(HostDataFamily, ATextOutputIsMadeThenResizedToFit) {
    inZel([&](uint32_t id) {
        HostText text;
        EXPECT_EQ(GetSessionIDCookie_OX_ROZU_(id, &text.handle), 0);
        EXPECT_EQ(text.show(), "cookie");
        const auto* made = text.handle;
        EXPECT_EQ(ReadPostData_OX_ROZU_(id, &text.handle), 0);
        EXPECT_EQ(text.show(), "body");
        EXPECT_EQ(text.handle, made);
        // The block shrinks with the text: 4 bytes for the length and 4 for "body", with no room
        // for a terminator.
        EXPECT_EQ(kzengine::memory::blockSize(made), 4u + 4u);
    });
}

TEST_F(HostDataFamily, AShrunkArrayReusesItsFirstHandlesAndDisposesOfTheRest) {
    inZel([&](uint32_t id) {
        HostTexts keys(5), values(5);
        HostFiles files(5);
        // Arrays of five shrink to the two elements that the handler delivers. These four handles
        // belong to elements that stay and receive a text, so they must come back unchanged. The
        // first file's field2 and the second file's field3 arrive as null and are not compared.
        const std::vector before{keys[0], keys[1], files[0].field1, files[1].field2};
        ws::KeyValueArrays output{keys.handle, values.handle};
        EXPECT_EQ(ReadAllRequestVariables_OX_ROZU_(id, &output), 0);
        EXPECT_EQ(ReadUploadedFilesList_OX_ROZU_(id, files.handle), 0);
        EXPECT_EQ(keys.show() + files.show(), "k1;k2;f1,null,f3,10;g1,g2,null,20;");
        EXPECT_EQ((std::vector{keys[0], keys[1], files[0].field1, files[1].field2}), before);
    });
}

TEST_F(HostDataFamily, FileTextsArriveInTheLocalesCharacterSet) {
    handler.files = {{L"\u00e4\U0001F600", L"b", L"c", 1}};
    handler.delivery = Delivery::Bytewise;
    inZel([](uint32_t id) {
        HostFiles files;
        ReadUploadedFilesList_OX_ROZU_(id, files.handle);
        EXPECT_EQ(files.show(), "??,b,c,1;");

        // The same two characters that became question marks above now arrive whole. The
        // conversion therefore has to follow the locale in force at each call, not one remembered
        // from the start.
        const ScopedLocale locale(kUtf8Locale);
        ReadUploadedFilesList_OX_ROZU_(id, files.handle);
        EXPECT_EQ(files.show(), "\u00e4\U0001F600,b,c,1;");
    });
}

TEST_F(HostDataFamily, ThePiecesOfAFilesTextsMayTakeTurns) {
    handler.onFiles = [](IUploadedFilesListCopier& copier, StatusChain& status) {
        copier.SetCount(1, status, false);
        // Announces field lengths of 2, 2 and 0 and a size of 7. Each piece carries its own
        // offset, so field1 is built from "a" at 0 and "b" at 1 although field2 is written in
        // between. The last piece is empty and starts at the announced end, 2, which is still
        // within bounds.
        copier.NewEntry(2, 2, 0, 7, status);
        copier.CopyField1(L"a", 0, 1, status);
        copier.CopyField2(L"x", 0, 1, status);
        copier.CopyField1(L"b", 1, 1, status);
        copier.CopyField2(L"y", 1, 1, status);
        copier.CopyField1(L"", 2, 0, status);
    };
    inZel([](uint32_t id) {
        HostFiles files(1);
        EXPECT_EQ(ReadUploadedFilesList_OX_ROZU_(id, files.handle), 0);
        EXPECT_EQ(files.show(), "ab,xy,null,7;");
    });
}

TEST_F(HostDataFamily, SizesThatWouldWrapRoundFailAsTheEnginesExhaustedMemory) {
    uint32_t size = 0;
    handler.onText = [&](auto& copier, auto& status) { copier.SetSize(size, status, false); };
    handler.onPairs = [&](auto& copier, auto& status) { copier.SetCount(size, status, false); };
    handler.onFiles = [&](auto& copier, auto& status) { copier.SetCount(size, status, false); };
    inZel([&](uint32_t id) {
        HostText text("old");
        HostTexts keys(1), values(1);
        HostFiles files(1);
        ws::KeyValueArrays output{keys.handle, values.handle};
        // In 32 bits, 0xFFFFFFFD plus 4 bytes for a length wraps to 1, which would pass for a tiny
        // block, and 0x7FFFFFFF plus 4 is 0x80000003, negative as a signed size. Both must fail
        // with 2 and leave the old contents in place.
        for (const uint32_t huge : {0x7FFFFFFFu, 0xFFFFFFFDu}) {
            size = huge;
            EXPECT_EQ(ReadPostData_OX_ROZU_(id, &text.handle), 2);
            EXPECT_EQ(ReadAllFormData_OX_ROZU_(id, &output), 2);
        }
        // At 16 bytes an entry, this count needs 2^32 bytes, which wraps to 0 in 32 bits.
        size = 0x10000000;
        EXPECT_EQ(ReadUploadedFilesList_OX_ROZU_(id, files.handle), 2);
        size = 0x80000000;  // negative for the engine
        EXPECT_EQ(ReadUploadedFilesList_OX_ROZU_(id, files.handle), 1);
        EXPECT_EQ(text.show() + "|" + keys.show() + "|" + files.show(), "old|old;|old,old,old,1;");
    });
}

TEST_F(HostDataFamily, WhatExceedsTheAnnouncementIsDroppedAndReported) {
    // Four ways to overrun: a pair without a count, a piece without a pair, a second pair after a
    // count of 1, and a one-byte key where NewPair announced lengths of 0 for the key and 1 for
    // the value.
    const ScriptedHandler::Script<IKeyValueArrayCopier> pairScripts[] = {
        [](auto& copier, auto& status) { copier.AddPair("k", 1, "v", 1, status); },
        [](auto& copier, auto& status) { copier.CopyKey("k", 0, 1, status); },
        [](auto& copier, auto& status) {
            copier.SetCount(1, status, false);
            copier.AddPair("k", 1, "v", 1, status);
            copier.AddPair("k", 1, "v", 1, status);
        },
        [](auto& copier, auto& status) {
            copier.SetCount(1, status, false);
            copier.NewPair(0, 1, status);
            copier.CopyKey("k", 0, 1, status);
        },
    };
    const ScriptedHandler::Script<IUploadedFilesListCopier> fileScripts[] = {
        [](auto& copier, auto& status) { copier.CopyField2(L"a", 0, 1, status); },
        [](auto& copier, auto& status) {
            copier.SetCount(0, status, false);
            copier.AddEntry(L"a", 1, L"b", 1, L"c", 1, 1, status);
        },
    };
    handler.onText = [](IStringCopier& copier, StatusChain& status) {
        copier.SetSize(2, status, false);
        copier.CopyBytes("abc", 0, 3, status);
    };
    inZel([&](uint32_t id) {
        HostText text;
        HostTexts keys(2), values(2);
        HostFiles files(1);
        ws::KeyValueArrays output{keys.handle, values.handle};
        EXPECT_EQ(ReadPostData_OX_ROZU_(id, &text.handle), -67041);
        for (const auto& script : pairScripts) {
            handler.onPairs = script;
            EXPECT_EQ(ReadAllFormData_OX_ROZU_(id, &output), -67041);
        }
        for (const auto& script : fileScripts) {
            handler.onFiles = script;
            EXPECT_EQ(ReadUploadedFilesList_OX_ROZU_(id, files.handle), -67041);
        }
    });
}

TEST_F(HostDataFamily, ACipherMayWorkInPlaceAndLeavesItsOutputAloneOnAnError) {
    inZel([&](uint32_t id) {
        HostText text("text");
        // One handle serves as both inputs and the output, so the inputs must no longer be needed
        // when the output is resized or overwritten.
        EXPECT_EQ(Encrypt_OX_ROZU_(id, text.handle, text.handle, text.handle), 0);
        EXPECT_EQ(text.show(), "encrypted");

        handler.after = [](StatusChain& status) { status.setCode(-5); };
        EXPECT_EQ(Decrypt_OX_ROZU_(id, text.handle, text.handle, text.handle), -5);
        EXPECT_EQ(text.show(), "encrypted");
    });
}

TEST_F(HostDataFamily, AZelReadsItsServicesStateAndAttributes) {
    HostText name("GREETING"), other("Other"), value;
    bool stopping = true;
    inZel([&](uint32_t) {
        HostText greeting;
        EXPECT_EQ(GetServiceStatus_OX_ROZU_(&kVAVService, &stopping), 0);
        EXPECT_FALSE(stopping);
        // The fixture stores this attribute as "Greeting", so finding it under "GREETING" shows
        // that case does not matter.
        EXPECT_EQ(GetServiceAttribute_OX_ROZU_(&kVAVService, &name.handle, &greeting.handle), 0);
        EXPECT_EQ(greeting.show(), "hello");
    });
    EXPECT_EQ(GetServiceAttribute_OX_ROZU_(&kVAVService, &other.handle, &value.handle), -67303);
    EXPECT_EQ(GetServiceAttribute_OX_ROZU_(&kVAVService, &name.handle, nullptr), 67201);
    // Armed right before the call, so that the first allocation made from here on is the one that
    // fails.
    kzengine::memory::failNthAllocation(1);
    EXPECT_EQ(GetServiceAttribute_OX_ROZU_(&kVAVService, &name.handle, &value.handle), -67162);
    // A service that was shut down still reports its state, while a released runtime gives -67001.
    shutDown(kVAVService);
    EXPECT_EQ(GetServiceStatus_OX_ROZU_(&kVAVService, &stopping), 0);
    EXPECT_TRUE(stopping);

    releaseRuntime();
    EXPECT_EQ(GetServiceStatus_OX_ROZU_(&kVAVService, &stopping), -67001);
    EXPECT_EQ(GetServiceAttribute_OX_ROZU_(&kVAVService, &name.handle, &value.handle), -67001);
    // Arguments are checked before the runtime: a null one gives 67201 even after the release.
    EXPECT_EQ(GetServiceStatus_OX_ROZU_(nullptr, &stopping), 67201);
    EXPECT_EQ(GetServiceStatus_OX_ROZU_(&kVAVService, nullptr), 67201);
    EXPECT_EQ(GetServiceAttribute_OX_ROZU_(nullptr, &name.handle, &value.handle), 67201);
}

}  // namespace
}  // namespace test
