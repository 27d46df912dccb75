#pragma once

#include <cstdint>

#include "zud/Layout.h"
#include "zud/kz/HostStringHandle.h"
#include "zud/kz/KZErrorException.h"

namespace ws {

/// One uploaded file as a ZEL gets it. What the three texts hold is the web server's choice; they
/// are in the character set of the current locale.
struct FileInfoCluster {
    ox::zud::kz::HostStringHandle field1;
    ox::zud::kz::HostStringHandle field2;
    ox::zud::kz::HostStringHandle field3;
    int32_t size;
};

static_assert(sizeof(FileInfoCluster) == 4 * ox::zud::kWord);
ZUD_ASSERT_OFFSET(FileInfoCluster, size, 3 * ox::zud::kWord);

/// The block of the engine's array of uploaded files. A null handle is an empty array.
struct FileInfoClusterArray {
    using Handle = FileInfoClusterArray**;

    static int32_t size(Handle array) noexcept { return array != nullptr ? (*array)->count : 0; }

    /// Good until the array is next resized. Throws KZErrorException for an index out of bounds.
    static FileInfoCluster& at(Handle array, int32_t index) {
        if (index < 0 || index >= size(array)) {
            ox::zud::kz::ThrowKZErrorMessage("Array index out of bounds.");
        }
        FileInfoCluster* records = (*array)->elements;
        return records[index];
    }

    int32_t count;
    FileInfoCluster elements[1];
};

ZUD_ASSERT_OFFSET(FileInfoClusterArray, elements, ox::zud::kWord);

}  // namespace ws
