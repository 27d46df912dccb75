#pragma once

#include <utility>
#include <vector>

#include "service_model/Foundation.h"

namespace ws::shared {

/// Names with their values, in the order they were written.
using DefaultValueList = std::vector<std::pair<String, String>>;

/// Reads the default input values of a routing template, such as `:id="5", :format="json"`.
class DefaultStringParser {
public:
    DefaultStringParser();
    virtual ~DefaultStringParser();

    /// Appends the pairs of `text` to the caller's list. A value is all that stands between its
    /// quotes: a backslash protects the next character, and both are kept. A text that is no such
    /// list gives kSyntaxError, and leaves the pairs that came before the fault.
    void parse(DefaultValueList* pairs, const String& text, StatusChain& status);

private:
    struct SetKeyFunctor;
    struct SetValueFunctor;
    struct PushKeyValuePairFunctor;

    String key_;
    String value_;
    DefaultValueList* pairs_ = nullptr;
};

}  // namespace ws::shared
