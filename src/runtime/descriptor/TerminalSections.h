#pragma once

#include <memory>

#include "runtime/descriptor/DescriptorFile.h"
#include "service_model/TerminalParam.h"

namespace ws::runtime {

/// Builds a terminal and its parameter from their section, and from the sections of the parameter's
/// elements. Null exactly when `status` holds an error.
std::unique_ptr<shared::TerminalParam> parseTerminalSection(DescriptorFile& file,
                                                            const ANSIString& name,
                                                            StatusChain& status);

}  // namespace ws::runtime
