#pragma once

#include "zud/String.h"

// Operations on the text of a path, in which "/" is the only separator. None of them looks at the
// file system; FileSystem.h has those that do.

namespace ox::zud::osdep {

bool isAbsolutePath(const String& path) noexcept;
bool isAbsolutePath(const wchar_t* path) noexcept;

/// `tail` alone when it is absolute or `head` is empty.
String joinPath(const String& head, const String& tail);
ANSIString joinPath(const ANSIString& head, const ANSIString& tail);

/// What follows the last "/", which is nothing for "/a/".
String fileName(const String& path);

/// The path without its file name and the separators before that: "a/b/" gives "a/b", "/x" gives
/// "/", and "x" nothing. The root is its own parent.
String parentPath(const String& path);

/// An empty path throws InvalidArgument, since it would become the root.
void ensureTrailingSeparator(String& path);

/// Resolves "." and "..". Empty for a relative path, for one that climbs above the root, and for
/// one with a "..." component.
String normalizePath(const String& path);

}  // namespace ox::zud::osdep
