#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "request_api/KZRequestAPI.h"
#include "request_api/RequestAPI.h"
#include "zud/Noncopyable.h"
#include "zud/kz/HostMemory.h"

// Arguments of the request functions that free themselves as a service must, and show() what they
// hold. A null pointer or handle shows as "null".

namespace test {

using ox::zud::Noncopyable;
using ws::HostStringHandle;

inline std::string showText(const char* text) {
    return text != nullptr ? text : "null";
}

inline std::string showText(const ws::String& text) {
    return ws::ANSIString(text).c_str();
}

inline std::string showText(HostStringHandle handle) {
    return std::string(handle != nullptr ? viewOfHandle(handle) : "null");
}

/// Eight bytes of '#', which show with '~' for a NUL, and their size.
struct Buffer {
    std::string show() const {
        std::string shown(bytes, sizeof bytes);
        for (char& c : shown) c = c == '\0' ? '~' : c;
        return shown + "/" + std::to_string(size);
    }

    char bytes[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
    uint32_t size = sizeof bytes;
};

struct Block : Noncopyable {
    ~Block() { std::free(bytes); }
    std::string show() const { return size != 0 ? std::string(bytes, size) : showText(bytes); }

    char* bytes = nullptr;
    uint32_t size = 0;
};

struct BlockArray : Noncopyable {
    ~BlockArray() {
        for (uint32_t index = 0; index < count; ++index) std::free(texts[index]);
        std::free(texts);
    }
    std::string show() const {
        std::string shown;
        for (uint32_t index = 0; index < count; ++index) shown += showText(texts[index]) + ";";
        return texts != nullptr ? shown : "null";
    }

    char** texts = nullptr;
    uint32_t count = 0;
};

struct Pairs {
    std::string show() {
        std::string shown;
        for (KeyValuePair* pair = list.GetFirst(); pair != nullptr; pair = list.GetNext(pair)) {
            shown += showText(pair->key) + "=" + showText(pair->value) + ";";
        }
        return shown;
    }

    KeyValuePairList list;
};

struct MimeList : Noncopyable {
    ~MimeList() { EXPECT_EQ(FreeKeyValuePairWithMimeList_C_REST_OX_ROZU_(list), 0); }
    std::string show() const {
        if (list == nullptr) return "null";
        std::string shown;
        KeyValuePairWithMimeType* entry = nullptr;
        EXPECT_EQ(KeyValueWithMimeGetFirst_C_REST_OX_ROZU_(list, &entry), 0);
        while (entry != nullptr) {
            shown += show(entry);
            if (KeyValueWithMimeGetNext_C_REST_OX_ROZU_(list, entry, &entry) != 0) return "broken";
        }
        return shown;
    }

    KeyValuePairWithMimeList* list = nullptr;

private:
    static std::string show(KeyValuePairWithMimeType* entry) {
        const char* key = nullptr;
        const char* mimeType = nullptr;
        void* value = nullptr;
        uint32_t size = 0;
        EXPECT_EQ(KeyValueWithMimeGetKey_C_REST_OX_ROZU_(entry, &key), 0);
        EXPECT_EQ(KeyValueWithMimeGetMimeType_C_REST_OX_ROZU_(entry, &mimeType), 0);
        EXPECT_EQ(KeyValueWithMimeGetValue_C_REST_OX_ROZU_(entry, &value), 0);
        EXPECT_EQ(KeyValueWithMimeGetSize_C_REST_OX_ROZU_(entry, &size), 0);
        const auto* bytes = static_cast<const char*>(value);
        EXPECT_EQ(bytes[size], '\0');
        return showText(key) + "=" + std::string(bytes, size) + ":" + mimeType + ";";
    }
};

struct FileList : Noncopyable {
    ~FileList() {
        if (list != nullptr) list->Release();
    }
    std::string show() const {
        if (list == nullptr) return "null";
        std::string shown = std::to_string(list->count()) + ":";
        for (auto* file = list->GetFirst(); file != nullptr; file = list->GetNext(file)) {
            shown += showText(file->field1) + "," + showText(file->field2) + "," +
                     showText(file->field3) + "," + std::to_string(file->size) + ";";
        }
        return shown;
    }

    UploadedFilesList* list = nullptr;
};

inline HostStringHandle newHostText(std::string_view text) {
    HostStringHandle handle = nullptr;
    StringToHandle(text.data(), static_cast<uint32_t>(text.size()), &handle);
    return handle;
}

struct HostText : Noncopyable {
    HostText() = default;
    explicit HostText(std::string_view text) : handle(newHostText(text)) {}
    ~HostText() { DSDisposeHandle(handle); }
    std::string show() const { return showText(handle); }

    HostStringHandle handle = nullptr;
};

/// An array of `count` strings "old".
struct HostTexts : Noncopyable {
    using Array = ws::StringHandleArray;

    explicit HostTexts(int32_t count = 0) {
        Array::resize(count, &handle);
        for (int32_t index = 0; index < count; ++index) StringToHandle("old", 3, &(*this)[index]);
    }
    ~HostTexts() {
        for (int32_t index = 0; index < Array::size(handle); ++index)
            DSDisposeHandle((*this)[index]);
        DSDisposeHandle(handle);
    }
    HostStringHandle& operator[](int32_t index) const { return Array::at(handle, index); }
    std::string show() const {
        std::string shown;
        for (int32_t index = 0; index < Array::size(handle); ++index) {
            shown += showText((*this)[index]) + ";";
        }
        return shown;
    }

    Array::Handle handle = nullptr;
};

/// An array of `count` records whose texts are all "old".
struct HostFiles : Noncopyable {
    using Array = ws::FileInfoClusterArray;

    explicit HostFiles(int32_t count = 0) {
        const size_t size = offsetof(Array, elements) + count * sizeof(ws::FileInfoCluster);
        handle = reinterpret_cast<Array::Handle>(DSNewHClr(static_cast<uint32_t>(size)));
        (*handle)->count = count;
        for (int32_t index = 0; index < count; ++index) {
            (*this)[index] = {newHostText("old"), newHostText("old"), newHostText("old"), 1};
        }
    }
    ~HostFiles() {
        for (int32_t index = 0; index < Array::size(handle); ++index) {
            const ws::FileInfoCluster file = (*this)[index];
            for (auto* text : {file.field1, file.field2, file.field3}) DSDisposeHandle(text);
        }
        DSDisposeHandle(handle);
    }
    ws::FileInfoCluster& operator[](int32_t index) const { return Array::at(handle, index); }
    std::string show() const {
        std::string shown;
        for (int32_t index = 0; index < Array::size(handle); ++index) {
            const ws::FileInfoCluster& file = (*this)[index];
            shown += showText(file.field1) + "," + showText(file.field2) + "," +
                     showText(file.field3) + "," + std::to_string(file.size) + ";";
        }
        return shown;
    }

    Array::Handle handle;
};

}  // namespace test
