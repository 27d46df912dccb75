#pragma once

#include "zud/String.h"

namespace ox::zud::osdep {

/// Where the platform's shared components are installed. OXSHAREDDIR decides when it is set, and
/// otherwise /etc/dudavu/share/share.dir; anything but an absolute path gives
/// /usr/local/dudavu/share. Found out afresh at every call.
String getSharedDirectory();

/// The same with another pointer file.
String getSharedDirectory(const String& pointerFile);

}  // namespace ox::zud::osdep
