#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "runtime/descriptor/WebServiceInfo.h"

// What must hold between a descriptor and a response, whatever the descriptor and the URL.

namespace fuzz {

/// A started service, or null for a descriptor that is refused.
std::unique_ptr<ws::runtime::WebServiceInfo> loadService(std::string_view descriptor);

/// Asks what a web server asks about a request. Returns the VAV to run, its inputs filled, or null.
///
/// The answers agree with each other, and a path with a ".." element is never static content.
std::unique_ptr<ws::shared::VAVInfo> checkMatching(ws::runtime::WebServiceInfo& service,
                                                   std::string url, ws::runtime::HTTPMethod method);

/// The rendered document parses, and gives back the names and texts of the outputs.
void checkDocument(const ws::shared::VAVInfo& vav);

/// The text is well-formed XML, but for control characters, which XML has no form for.
void checkXML(const ox::zud::String& text);

}  // namespace fuzz
