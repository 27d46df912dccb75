/*
 * Sends a guard's entry and exit lines to its tag's channel, unless where_ is null.
 */
#include "trace/Trace.h"

namespace ox::traceengine {

void FunctionTraceGuard::writeIn() const noexcept {
    if (where_ != nullptr) tag_->channel->log(tag_->id, where_, "In");
}

void FunctionTraceGuard::writeOut() const noexcept {
    if (where_ != nullptr) tag_->channel->log(tag_->id, where_, "Out");
}

}  // namespace ox::traceengine
