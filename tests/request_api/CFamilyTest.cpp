#include <dlfcn.h>

#include <cstring>
#include <string>

#include <gmock/gmock.h>

#include "request_api/RequestFixture.h"
#include "support/Text.h"

namespace test {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::IsEmpty;

using CFamily = RequestFixture;

struct AuthItems {
    int32_t read(uint32_t id) {
        return GetAuthDetails_C_REST_OX_ROZU_(id, &first.bytes, &second.texts, &second.count,
                                              &third.texts, &third.count, &fourth.bytes,
                                              &fourth.size);
    }
    bool isEmpty() const {
        return first.bytes == nullptr && second.texts == nullptr && second.count == 0 &&
               third.texts == nullptr && third.count == 0 && fourth.bytes == nullptr &&
               fourth.size == 0;
    }

    Block first;
    BlockArray second, third;
    Block fourth;
};

TEST_F(CFamily, ABufferIsFilledWhollyOrNotAtAllAndLearnsTheSizeNeeded) {
    const struct {
        bool isText, hasBuffer;
        uint32_t capacity;
        int32_t code;
        const char* shown;
    } cases[] = {
        {true, true, 6, 0, "value~##/6"},       {true, true, 5, 67201, "########/6"},
        {true, true, 0, 67201, "########/6"},   {true, false, 8, 67201, "########/6"},
        {false, true, 5, 0, "value###/5"},      {false, true, 4, 67201, "########/5"},
        {false, false, 8, 67201, "########/5"},
    };
    inCService([&](uint32_t id) {
        for (const auto& c : cases) {
            Buffer buffer{.size = c.capacity};
            char* bytes = c.hasBuffer ? buffer.bytes : nullptr;
            EXPECT_EQ(c.isText ? ReadFormData_C_REST_OX_ROZU_(id, "n", bytes, &buffer.size)
                               : ReadFormDataBlob_C_REST_OX_ROZU_(id, "n", bytes, &buffer.size),
                      c.code);
            EXPECT_EQ(buffer.show(), c.shown);
        }

        Buffer buffer;
        EXPECT_EQ(ReadPostData_C_REST_OX_ROZU_(id, buffer.bytes, nullptr), 67201);
        handler.delivery = Delivery::IsNull;
        buffer.size = 0;
        EXPECT_EQ(ReadPostData_C_REST_OX_ROZU_(id, buffer.bytes, &buffer.size), 0);
        EXPECT_EQ(buffer.show(), "########/0");
    });
}

TEST_F(CFamily, ASecondAnnouncementDoesNotTakeTheSizeNeededForTheCapacity) {
    handler.onText = [](IStringCopier& copier, StatusChain& status) {
        copier.SetSize(7, status, false);
        copier.SetSize(6, status, false);
    };
    inCService([](uint32_t id) {
        Buffer buffer{.size = 2};
        EXPECT_EQ(ReadPostData_C_REST_OX_ROZU_(id, buffer.bytes, &buffer.size), 67201);
        EXPECT_EQ(buffer.show(), "########/7");
    });
}

TEST_F(CFamily, ASecondAnnouncementReplacesTheBlocksOfTheFirst) {
    handler.onText = [](IStringCopier& copier, StatusChain& status) {
        copier.SetSize(3, status, false);
        copier.SetSize(1, status, false);
        copier.CopyBytes("a", 0, 1, status);
    };
    handler.onStrings = [](IStringArrayCopier& copier, StatusChain& status) {
        for (const char* text : {"x", "y"}) {
            copier.SetCount(1, status, false);
            copier.AddString(text, 1, status);
        }
    };
    inCService([](uint32_t id) {
        AuthItems items;
        EXPECT_EQ(items.read(id), 0);
        EXPECT_EQ(items.first.show() + items.second.show() + items.fourth.show(), "ay;a");
    });
}

TEST_F(CFamily, ABlockWhosePiecesAWarningStoppedHoldsOnlyZeros) {
    constexpr uint32_t kSize = 64;
    const std::string secret(kSize, 's');
    handler.onText = [&](IStringCopier& copier, StatusChain& status) {
        copier.SetSize(kSize, status, false);
        copier.CopyBytes(secret.data(), 0, kSize, status);
        status.setCode(5);
        copier.SetSize(kSize, status, false);  // malloc would hand the same block out again
        copier.CopyBytes(secret.data(), 0, kSize, status);
    };
    inCService([&](uint32_t id) {
        Block key;
        EXPECT_EQ(GetEncryptKey_C_REST_OX_ROZU_(id, &key.bytes, &key.size), 5);
        EXPECT_EQ(key.show(), std::string(kSize, '\0'));
    });
}

TEST_F(CFamily, SomeOutputsAreCheckedBeforeTheLookupAndSomeAfter) {
    constexpr uint32_t kUnknown = 999;
    char held = 0;
    char* key = &held;
    char* noKey = nullptr;
    uint32_t length = 5;
    EXPECT_EQ(CheckSession_OX_ROZU_(kUnknown, nullptr), 67201);
    EXPECT_EQ(ReadAllFormDataWithMime_C_REST_OX_ROZU_(kUnknown, nullptr), 67201);
    EXPECT_EQ(IsLocalConnection_C_REST_OX_ROZU_(kUnknown, nullptr), -67041);
    EXPECT_EQ(GetWebServiceHandle_OX_ROZU_(kUnknown, nullptr), -67041);
    EXPECT_EQ(GetEncryptKey_C_REST_OX_ROZU_(kUnknown, nullptr, &length), -67041);
    EXPECT_EQ(GetEncryptKey_C_REST_OX_ROZU_(kUnknown, &noKey, nullptr), -67041);
    EXPECT_EQ(GetEncryptKey_C_REST_OX_ROZU_(kUnknown, &key, &length), -67041);
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(GetEncryptKey_C_REST_OX_ROZU_(kUnknown, &noKey, &length), -67301);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(ReadUploadedFilesList_C_REST_OX_ROZU_(kUnknown, nullptr), -67301);
    EXPECT_EQ(ReadAllFormData_C_REST_OX_ROZU_(kUnknown, nullptr), -67301);

    inCService([&](uint32_t id) {
        EXPECT_EQ(ReadUploadedFilesList_C_REST_OX_ROZU_(id, nullptr), 67201);
        EXPECT_EQ(ReadAllFormData_C_REST_OX_ROZU_(id, nullptr), 67201);
        EXPECT_THAT(handler.calls, ElementsAre("ReadAllFormData"));

        handler.before = [](StatusChain& status) { status.clear(); };
        EXPECT_EQ(ReadAllFormData_C_REST_OX_ROZU_(id, nullptr), 67201);
    });
}

TEST_F(CFamily, APairListGrowsWithEachCallAndCanBeEmptied) {
    handler.fields = {{"k", "v", ""}};
    inCService([](uint32_t id) {
        Pairs pairs;
        pairs.list.FreeKeyValuePairList();
        ReadAllFormData_C_REST_OX_ROZU_(id, &pairs.list);
        ReadAllRequestVariables_C_REST_OX_ROZU_(id, &pairs.list);
        EXPECT_EQ(pairs.show(), "k=v;k=v;");
        EXPECT_EQ(pairs.list.GetNext(nullptr), nullptr);

        pairs.list.FreeKeyValuePairList();
        EXPECT_EQ(pairs.list.GetFirst(), nullptr);
        ReadAllFormData_C_REST_OX_ROZU_(id, &pairs.list);
        EXPECT_EQ(pairs.show(), "k=v;");
    });
}

TEST_F(CFamily, ACharacterSplitBetweenPiecesIsConvertedWhole) {
    const ScopedLocale locale(kUtf8Locale);
    handler.fields = {{"gr\u00f6\u00dfe", "\u20ac", ""}, {"bad\xff", "\U0001F600", ""}};
    for (const Delivery delivery : {Delivery::Whole, Delivery::Bytewise}) {
        handler.delivery = delivery;
        inCService([](uint32_t id) {
            Pairs pairs;
            EXPECT_EQ(ReadAllFormData_C_REST_OX_ROZU_(id, &pairs.list), 0);
            EXPECT_EQ(pairs.show(), "gr\u00f6\u00dfe=\u20ac;bad?=\U0001F600;");
        });
    }
}

TEST_F(CFamily, OnlyAFieldSentWholeGetsTheDefaultMimeType) {
    handler.fields = {{"k", "a\0b"s, ""}};
    for (const Delivery delivery : {Delivery::Whole, Delivery::Bytewise}) {
        handler.delivery = delivery;
        inCService([&](uint32_t id) {
            MimeList entries;
            EXPECT_EQ(ReadAllFormDataWithMime_C_REST_OX_ROZU_(id, &entries.list), 0);
            EXPECT_EQ(entries.show(),
                      delivery == Delivery::Whole ? "k=a\0b:text/plain;"s : "k=a\0b:;"s);
        });
    }
}

TEST_F(CFamily, AfterAWarningTheFormDataIsHandedOutAndTheFilesAreNot) {
    handler.after = [](StatusChain& status) { status.setCode(5); };
    inCService([&](uint32_t id) {
        FileList files;
        EXPECT_EQ(ReadUploadedFilesList_C_REST_OX_ROZU_(id, &files.list), 5);
        EXPECT_EQ(files.show(), "null");

        // A whole entry is the one thing that a warning does not stop.
        handler.before = handler.after;
        MimeList entries;
        Pairs pairs;
        EXPECT_EQ(ReadAllFormDataWithMime_C_REST_OX_ROZU_(id, &entries.list), 5);
        EXPECT_EQ(entries.show(), "k1=v1:a/b;k2=:c/d;");
        EXPECT_EQ(ReadAllFormData_C_REST_OX_ROZU_(id, &pairs.list), 5);
        EXPECT_EQ(pairs.show(), "");
    });
}

TEST_F(CFamily, TheFormDataAccessorsRefuseNullAndNeedNoRuntime) {
    MimeList entries;
    inCService([&](uint32_t id) { ReadAllFormDataWithMime_C_REST_OX_ROZU_(id, &entries.list); });
    releaseRuntime();
    EXPECT_EQ(entries.show(), "k1=v1:a/b;k2=:c/d;");

    KeyValuePairWithMimeType* first = nullptr;
    ASSERT_EQ(KeyValueWithMimeGetFirst_C_REST_OX_ROZU_(entries.list, &first), 0);
    KeyValuePairWithMimeType* entry = first;
    const char* text = nullptr;
    void* value = nullptr;
    uint32_t size = 0;
    EXPECT_THAT((std::vector{
                    KeyValueWithMimeGetFirst_C_REST_OX_ROZU_(nullptr, &entry),
                    KeyValueWithMimeGetFirst_C_REST_OX_ROZU_(entries.list, nullptr),
                    KeyValueWithMimeGetNext_C_REST_OX_ROZU_(nullptr, first, &entry),
                    KeyValueWithMimeGetNext_C_REST_OX_ROZU_(entries.list, nullptr, &entry),
                    KeyValueWithMimeGetKey_C_REST_OX_ROZU_(nullptr, &text),
                    KeyValueWithMimeGetMimeType_C_REST_OX_ROZU_(nullptr, &text),
                    KeyValueWithMimeGetSize_C_REST_OX_ROZU_(nullptr, &size),
                    KeyValueWithMimeGetValue_C_REST_OX_ROZU_(nullptr, &value),
                }),
                testing::Each(67201));
    EXPECT_EQ(entry, first);
}

TEST(UploadedFiles, ReleasingANullListDoesNothing) {
    // By its symbol, since the call is one that C++ does not allow this test to write.
    void* release = dlsym(RTLD_DEFAULT, "_ZN17UploadedFilesList7ReleaseEv");
    ASSERT_NE(release, nullptr);
    reinterpret_cast<void (*)(UploadedFilesList*)>(release)(nullptr);
}

TEST_F(CFamily, AuthDetailsLeaveTheCallersOwnBlocksAlone) {
    inCService([&](uint32_t id) {
        AuthItems items;
        items.fourth.bytes = strdup("mine");
        EXPECT_EQ(items.read(id), -67161);
        EXPECT_EQ(items.fourth.show(), "mine");
        EXPECT_EQ(GetAuthDetailsForOXWebServer_C_REST_OX_ROZU_(id, nullptr, &items.fourth.bytes,
                                                               nullptr, nullptr),
                  -67161);
        EXPECT_EQ(items.fourth.show(), "mine");

        // Without a count or a length, the caller could not tell how much there is.
        EXPECT_EQ(GetAuthDetailsForOXWebServer_C_REST_OX_ROZU_(id, nullptr, nullptr,
                                                               &items.third.texts, nullptr),
                  -67161);
        EXPECT_EQ(GetAuthDetails_C_REST_OX_ROZU_(id, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                 &items.first.bytes, nullptr),
                  -67161);
        EXPECT_THAT(handler.calls, IsEmpty());
    });
}

TEST_F(CFamily, AReturnedValueIsKeptWhenTheHandlerAlsoFails) {
    handler.after = [](StatusChain& status) { status.setCode(-9); };
    inCService([&](uint32_t id) {
        uint32_t session = 0;
        int32_t result = 0;
        const struct {
            const char* function;
            int32_t code;
            int64_t value;
            int64_t answer;
        } cases[] = {
            {"CheckSession", CheckSession_OX_ROZU_(id, &session), session, 77},
            {"WriteSessionVariable", WriteSessionVariable_C_REST_OX_ROZU_(id, "n", "v", &result),
             result, -5},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.function);
            EXPECT_EQ(c.code, -9);
            EXPECT_EQ(c.value, c.answer);
        }
    });
}

TEST_F(CFamily, AuthDetailsAreUndoneAfterAnErrorButNotAfterAWarning) {
    inCService([&](uint32_t id) {
        AuthItems items;
        handler.after = [](StatusChain& status) { status.setCode(-5); };
        EXPECT_EQ(items.read(id), -5);
        EXPECT_TRUE(items.isEmpty());

        handler.after = [](StatusChain&) { throw 1; };
        EXPECT_EQ(items.read(id), -67300);
        EXPECT_TRUE(items.isEmpty());

        handler.after = [](StatusChain& status) { status.setCode(5); };
        EXPECT_EQ(items.read(id), 5);
        EXPECT_EQ(items.third.show(), "one;;three;");
    });
}

TEST_F(CFamily, SizesThatWouldWrapRoundFailAsExhaustedMemory) {
    inCService([&](uint32_t id) {
        AuthItems items;
        handler.onStrings = [](IStringArrayCopier& copier, StatusChain& status) {
            copier.SetCount(0x40000001, status, false);
        };
        EXPECT_EQ(items.read(id), -67004);

        // This makes the copier free its array before the function undoes the rest.
        handler.onStrings = [](IStringArrayCopier& copier, StatusChain& status) {
            copier.SetCount(3, status, false);
            copier.AddString("a", 1, status);
            copier.NewString(UINT32_MAX, status);
        };
        EXPECT_EQ(items.read(id), -67004);
        EXPECT_TRUE(items.isEmpty());

        Buffer buffer;
        handler.onText = [](IStringCopier& copier, StatusChain& status) {
            copier.SetSize(UINT32_MAX, status, false);
        };
        EXPECT_EQ(ReadPostData_C_REST_OX_ROZU_(id, buffer.bytes, &buffer.size), -67004);
        EXPECT_EQ(buffer.show(), "########/8");

        MimeList entries;
        handler.onEntries = [](IKeyValueMimeArrayCopier& copier, StatusChain& status) {
            copier.AddEntry("k", 1, "v", 1, "t", 1, status);
            copier.NewEntry(1, UINT32_MAX, 1, status);
        };
        EXPECT_EQ(ReadAllFormDataWithMime_C_REST_OX_ROZU_(id, &entries.list), -67004);
        EXPECT_EQ(entries.show(), "k=v:t;");
        EXPECT_THAT(
            trace.errors(),
            ElementsAre("KeyValuePairWithMimeList::insert | Allocation of KeyValuePair failed"));
    });
}

TEST_F(CFamily, APieceBeyondTheAnnouncedSizeIsDroppedAndReported) {
    const struct { uint32_t offset, count; } pieces[] = {{0, 3}, {2, 1}, {UINT32_MAX, 2}};
    inCService([&](uint32_t id) {
        for (const auto& piece : pieces) {
            handler.onText = [&](IStringCopier& copier, StatusChain& status) {
                copier.SetSize(2, status, false);
                copier.CopyBytes("abc", piece.offset, piece.count, status);
            };
            handler.onEntries = [&](IKeyValueMimeArrayCopier& copier, StatusChain& status) {
                copier.NewEntry(0, 2, 0, status);
                copier.CopyValue("abc", piece.offset, piece.count, status);
            };
            Buffer buffer;
            Block key;
            MimeList entries;
            EXPECT_EQ(ReadPostData_C_REST_OX_ROZU_(id, buffer.bytes, &buffer.size), -67041);
            EXPECT_EQ(buffer.show(), "##~#####/3");
            EXPECT_EQ(GetEncryptKey_C_REST_OX_ROZU_(id, &key.bytes, &key.size), -67041);
            EXPECT_EQ(ReadAllFormDataWithMime_C_REST_OX_ROZU_(id, &entries.list), -67041);
            EXPECT_EQ(entries.show(), "=\0\0:;"s);
        }
    });
}

TEST_F(CFamily, TheListsOfCServicesGrowPastWhatWasAnnounced) {
    inCService([&](uint32_t id) {
        handler.onPairs = [](IKeyValueArrayCopier& copier, StatusChain& status) {
            copier.SetCount(1, status, false);
            copier.NewPair(1, 1, status);
            copier.CopyKey("key", 0, 3, status);
            copier.CopyValue("value", 0, 5, status);
            copier.AddPair("k2", 2, "v2", 2, status);
        };
        Pairs pairs;
        EXPECT_EQ(ReadAllFormData_C_REST_OX_ROZU_(id, &pairs.list), 0);
        EXPECT_EQ(pairs.show(), "key=value;k2=v2;");

        handler.onEntries = [](IKeyValueMimeArrayCopier& copier, StatusChain& status) {
            copier.SetCount(0, status, false);
            copier.NewEntry(1, 2, 1, status);
            copier.CopyKey("key", 0, 3, status);
            copier.CopyValue("ab", 0, 2, status);
            copier.CopyMimeType("text/x", 0, 6, status);
        };
        MimeList entries;
        EXPECT_EQ(ReadAllFormDataWithMime_C_REST_OX_ROZU_(id, &entries.list), 0);
        EXPECT_EQ(entries.show(), "key=ab:text/x;");

        handler.onFiles = [](IUploadedFilesListCopier& copier, StatusChain& status) {
            copier.SetCount(0, status, false);
            copier.NewEntry(0, 0, 0, 4, status);
            copier.CopyField1(L"name", 0, 4, status);
            copier.AddEntry(L"a", 1, L"b", 1, L"c", 1, 5, status);
        };
        FileList files;
        EXPECT_EQ(ReadUploadedFilesList_C_REST_OX_ROZU_(id, &files.list), 0);
        EXPECT_EQ(files.show(), "2:name,,,4;a,b,c,5;");
    });
}

TEST_F(CFamily, WhatWasNotAnnouncedIsDroppedAndReported) {
    inCService([&](uint32_t id) {
        AuthItems items;
        const ScriptedHandler::Script<IStringArrayCopier> arrayScripts[] = {
            [](auto& copier, auto& status) { copier.AddString("a", 1, status); },
            [](auto& copier, auto& status) { copier.CopyBytes("a", 0, 1, status); },
            [](auto& copier, auto& status) {
                copier.SetCount(1, status, false);
                copier.AddString("a", 1, status);
                copier.AddString("b", 1, status);
            },
        };
        for (const auto& script : arrayScripts) {
            handler.onStrings = script;
            EXPECT_EQ(items.read(id), -67041);
        }

        Pairs pairs;
        ReadAllFormData_C_REST_OX_ROZU_(id, &pairs.list);
        handler.onPairs = [](auto& copier, auto& status) { copier.CopyValue("a", 0, 1, status); };
        EXPECT_EQ(ReadAllFormData_C_REST_OX_ROZU_(id, &pairs.list), -67041);
        EXPECT_EQ(pairs.show(), "k1=v1;k2=;");

        MimeList entries;
        handler.onEntries = [](auto& copier, auto& status) { copier.CopyKey("a", 0, 1, status); };
        EXPECT_EQ(ReadAllFormDataWithMime_C_REST_OX_ROZU_(id, &entries.list), -67041);

        FileList files;
        handler.onFiles = [](auto& copier, auto& status) { copier.NewEntry(0, 0, 0, 1, status); };
        EXPECT_EQ(ReadUploadedFilesList_C_REST_OX_ROZU_(id, &files.list), -67041);
    });
}

TEST_F(CFamily, AServiceLearnsItsHandleAndWhetherItIsStopping) {
    uint32_t service = 0;
    inCService([&](uint32_t id) { EXPECT_EQ(GetWebServiceHandle_OX_ROZU_(id, &service), 0); });
    ASSERT_EQ(service, kCService);

    bool stopping = true;
    EXPECT_EQ(GetServiceStatus_C_REST_OX_ROZU_(service, &stopping), 0);
    EXPECT_FALSE(stopping);
    shutDown(service);
    EXPECT_EQ(GetServiceStatus_C_REST_OX_ROZU_(service, &stopping), 0);
    EXPECT_TRUE(stopping);
    EXPECT_EQ(GetServiceStatus_C_REST_OX_ROZU_(999, &stopping), -67001);
    EXPECT_FALSE(stopping);

    releaseRuntime();
    EXPECT_EQ(GetServiceStatus_C_REST_OX_ROZU_(service, &stopping), -67001);
    EXPECT_EQ(GetServiceStatus_C_REST_OX_ROZU_(service, nullptr), 67201);
}

TEST_F(CFamily, AnAttributeIsReadIntoABuffer) {
    const struct {
        const char* name;
        uint32_t capacity;
        int32_t code;
        const char* shown;
    } cases[] = {
        {"GREETING", 6, 0, "hello~##/6"},
        {"Greeting", 5, 67201, "########/6"},
        {"Other", 8, -67303, "########/8"},
        {nullptr, 8, -67303, "########/8"},
    };
    inCService([&](uint32_t) {
        for (const auto& c : cases) {
            Buffer buffer{.size = c.capacity};
            EXPECT_EQ(
                GetServiceAttribute_C_REST_OX_ROZU_(kCService, c.name, buffer.bytes, &buffer.size),
                c.code);
            EXPECT_EQ(buffer.show(), c.shown);
        }
    });

    Buffer buffer;
    EXPECT_EQ(GetServiceAttribute_C_REST_OX_ROZU_(kCService, "Greeting", buffer.bytes, nullptr),
              67201);
    EXPECT_EQ(GetServiceAttribute_C_REST_OX_ROZU_(kCService, "Greeting", nullptr, &buffer.size),
              67201);
    EXPECT_EQ(buffer.show(), "########/6");
    releaseRuntime();
    EXPECT_EQ(GetServiceAttribute_C_REST_OX_ROZU_(kCService, "Greeting", nullptr, nullptr), -67001);
}

using Transform = int32_t(const char*, int32_t, char*);

/// Works on blocks of exactly the sizes promised, so that the sanitizers see any overrun.
std::string transformed(Transform* transform, size_t growth, std::string_view text) {
    const std::vector<char> input(text.begin(), text.end());
    std::vector<char> output(growth * text.size() + 1, '#');
    EXPECT_EQ(transform(input.data(), static_cast<int32_t>(input.size()), output.data()), 0);
    return output.data();
}

TEST(UrlEscaping, KeepsExactlyTheSafeBytesAndIsUndoneByUnescaping) {
    std::string kept;
    for (int byte = 1; byte < 256; ++byte) {
        const std::string text(1, static_cast<char>(byte));
        const std::string escaped = transformed(EscapeHTTPUrl_C_REST_OX_ROZU_, 3, text);
        if (escaped == text) kept += text;
        EXPECT_EQ(transformed(UnescapeHTTPUrl_C_REST_OX_ROZU_, 1, escaped),
                  text == "+" ? " " : text);
    }
    EXPECT_EQ(kept,
              "!$&'()*+,-./0123456789:=?@ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(transformed(EscapeHTTPUrl_C_REST_OX_ROZU_, 3, "a b\0\n\xe9~"s), "a%20b%00%0a%e9%7e");
}

TEST(UrlEscaping, UnescapingCopiesWhatIsNoEscape) {
    const std::pair<const char*, const char*> cases[] = {
        {"a%20b+c", "a b c"}, {"%4a%4A%2b", "JJ+"}, {"100%", "100%"},     {"%4", "%4"},
        {"%zz%4z", "%zz%4z"}, {"%%41", "%A"},       {"%-1%+1", "%-1% 1"}, {"%2541", "%41"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(transformed(UnescapeHTTPUrl_C_REST_OX_ROZU_, 1, text), expected);
    }
}

TEST(UrlEscaping, MissingArgumentsWriteNothingOrTheEmptyText) {
    for (Transform* transform : {EscapeHTTPUrl_C_REST_OX_ROZU_, UnescapeHTTPUrl_C_REST_OX_ROZU_}) {
        Buffer buffer;
        EXPECT_EQ(transform("a", 1, nullptr), 67201);
        EXPECT_EQ(transform("a", 0, buffer.bytes), 67201);
        EXPECT_EQ(transform("a", -1, buffer.bytes + 1), 0);
        EXPECT_EQ(buffer.show(), "#~######/8");
    }
    Buffer buffer;
    EXPECT_EQ(EscapeHTTPUrl_C_REST_OX_ROZU_(nullptr, 1, buffer.bytes), 67201);
    EXPECT_EQ(UnescapeHTTPUrl_C_REST_OX_ROZU_(nullptr, 1, buffer.bytes + 1), 0);
    EXPECT_EQ(buffer.show(), "#~######/8");
}

}  // namespace
}  // namespace test
