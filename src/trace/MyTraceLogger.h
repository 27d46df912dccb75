#pragma once

#include <cstdint>

namespace ox::traceengine {

class MyTraceLogger {
public:
    static constexpr uint32_t kTagCount = 256;

    MyTraceLogger(const char* name, bool loadV1);
    virtual ~MyTraceLogger();
};

}  // namespace ox::traceengine
