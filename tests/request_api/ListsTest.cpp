// What the lists do that no request function shows.

#include <cerrno>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "request_api/KeyValuePairList.h"
#include "request_api/KeyValuePairWithMimeList.h"
#include "request_api/UploadedFilesList.h"
#include "service_model/Loggers.h"
#include "support/TraceCapture.h"

namespace {

using namespace std::string_view_literals;
using ws::StatusChain;

TEST(Lists, TakeNulTerminatedTextsWithNullAsEmpty) {
    StatusChain status = StatusChain::cleared();
    KeyValuePairList pairs;
    // Narrow texts are stored as wide ones here, and null becomes an empty text both in insert and
    // in the constructor.
    pairs.insert("key", nullptr, status);
    pairs.append(new KeyValuePair(nullptr, "value"));
    EXPECT_EQ(pairs.GetFirst()->key.view(), L"key");
    EXPECT_EQ(pairs.GetFirst()->value.view(), L"");
    EXPECT_EQ(pairs.GetFirst()->next->value.view(), L"value");

    KeyValuePairWithMimeList entries;
    entries.insert("gone", "soon", status);
    // An emptied list must be usable again: the next insert becomes its first entry.
    entries.FreeKeyValuePairList();
    entries.insert("key", nullptr, status);
    // Only the stated one byte of "ab" is taken and a NUL follows it, so data() reads as "a".
    entries.append(new KeyValuePairWithMimeType("second", "ab", 1, "a/b"));
    EXPECT_EQ(entries.GetFirst()->key().view(), "key");
    EXPECT_EQ(entries.GetFirst()->mimeType().view(), "text/plain");
    EXPECT_EQ(entries.GetFirst()->size(), 0u);
    EXPECT_STREQ(entries.GetLast()->data(), "a");
    EXPECT_EQ(entries.GetLast()->mimeType().view(), "a/b");
    EXPECT_EQ(status.code(), 0);
}

TEST(Lists, TakeNothingAfterAnError) {
    StatusChain status = StatusChain::cleared();
    UploadedFilesList files;
    files.insert(L"a", L"b", L"c", 7, status);
    status.setCode(-5);
    // With an error pending, the insert adds no entry and leaves the code at -5.
    files.insert(8, status);
    EXPECT_EQ(status.code(), -5);
    ASSERT_EQ(files.count(), 1u);
    const UploadedFileEntry& file = *files.GetLast();
    EXPECT_EQ((file.field1 + file.field2 + file.field3).view(), L"abc");
    EXPECT_EQ(file.size, 7u);
}

TEST(Lists, ACloneOfAnEntryHasAValueOfItsOwn) {
    KeyValuePairWithMimeType successor(0);
    KeyValuePairWithMimeType entry(ws::ANSIString("key"), "a\0b", 3, ws::ANSIString("a/b"));
    entry.setNext(&successor);

    // A chain that has not been cleared counts as failed, so Clone returns null until clear() is
    // called.
    StatusChain status;
    EXPECT_EQ(entry.Clone(status), nullptr);
    status.clear();
    const std::unique_ptr<KeyValuePairWithMimeType> clone(entry.Clone(status));
    entry.data()[0] = 'x';
    // The view is one byte longer than the value, 4 for a size of 3, so it covers the NUL inside
    // the value and the one after it.
    EXPECT_EQ(std::string_view(clone->data(), clone->size() + 1), "a\0b\0"sv);
    EXPECT_EQ(clone->key().view(), "key");
    EXPECT_EQ(clone->mimeType().view(), "a/b");
    // Only the pointer is copied. The successor lives on the stack, so neither the entry nor its
    // clone may delete it.
    EXPECT_EQ(clone->next(), &successor);
}

TEST(Lists, ANodeThatCannotBeMadeSetsErrno) {
    StatusChain status = StatusChain::cleared();
    KeyValuePairWithMimeList entries;
    // Successful calls need not reset errno, so an older value could pass for the expected one.
    errno = 0;
    entries.insert(UINT32_MAX, status);
    EXPECT_EQ(errno, ENOMEM);
    EXPECT_EQ(status.code(), -67004);
    EXPECT_EQ(entries.GetFirst(), nullptr);
}

TEST(Lists, EachClassIsTracedUnderATagOfItsOwn) {
    const std::pair<int, std::string> classes[] = {
        {26, "KeyValuePair"},
        {28, "KeyValuePairList"},
        {30, "UploadedFilesList"},
        {105, "UploadedFileEntry"},
        {106, "KeyValuePairWithMimeType"},
        {108, "KeyValuePairWithMimeList"},
    };
    for (const auto& [enabled, unused] : classes) {
        test::TraceCapture trace;
        trace.enable("ridor", {enabled});
        ws::runtimeTraceLogger.reset(
            std::make_unique<ox::traceengine::MyTraceLogger>("ridor", false));
        StatusChain status = StatusChain::cleared();
        KeyValuePairList().insert("key", "value", status);
        KeyValuePairWithMimeList().insert(1, status);
        UploadedFilesList().insert(1, status);
        ws::runtimeTraceLogger.reset();

        // The leading space and the "::" keep the names apart, since "KeyValuePair" also begins
        // three of the others. Only the enabled class may show up, although each round uses all
        // three lists.
        for (const auto& [tag, name] : classes) {
            EXPECT_EQ(trace.contains(" " + name + "::"), tag == enabled) << name << " " << enabled;
        }
    }
}

}  // namespace
