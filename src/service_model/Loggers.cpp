/*
 * Defines both channels, constant-initialized so they exist before dynamic initializers run.
 */
#include "service_model/Loggers.h"

namespace ws {

constinit ox::traceengine::TraceChannel sharedTraceLogger;
constinit ox::traceengine::TraceChannel runtimeTraceLogger;

}  // namespace ws
