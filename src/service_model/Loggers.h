/*
 * Declares two trace channels and binds each tag to one of them by address and number. Code passes
 * a tag to a FunctionTraceGuard at the top of a function, or uses a channel directly for messages.
 * A tag stores the channel's address and not its logger, so the tags can be compile-time constants
 * although the loggers come and go at run time.
 */
#pragma once

#include "trace/Trace.h"

// The library's two loggers and their tags. Users switch tags on by these ids, so they are fixed.
// A tag whose name ends in Calls has the "In" and "Out" lines of a class; the others have messages.

namespace ws {

using ox::traceengine::FunctionTraceGuard;

/// "dovivu", for the service model. Has a logger from InitWSShared to ReleaseWSShared.
extern constinit ox::traceengine::TraceChannel sharedTraceLogger;

/// "ridor", for all else. Has a logger from InitWSRuntime to ReleaseWSRuntime.
extern constinit ox::traceengine::TraceChannel runtimeTraceLogger;

namespace tags {

using ox::traceengine::Tag;

// Ids need to be unique only within one channel: 2 here and 2 under runtimeTraceLogger are
// different tags. The numbers have gaps, so a new tag needs an unused id and must not renumber its
// neighbours.
inline constexpr Tag kVAVInfoCalls{&sharedTraceLogger, 2};
inline constexpr Tag kTerminalParamCalls{&sharedTraceLogger, 4};
inline constexpr Tag kScalarCalls{&sharedTraceLogger, 6};
inline constexpr Tag kClusterCalls{&sharedTraceLogger, 8};
inline constexpr Tag kStringCalls{&sharedTraceLogger, 10};
inline constexpr Tag kArrayCalls{&sharedTraceLogger, 12};
inline constexpr Tag kParameterCalls{&sharedTraceLogger, 16};
// Separate from kUnzipper, so progress lines can be switched on or off without the other messages.
inline constexpr Tag kUnzipperProgress{&sharedTraceLogger, 17};
inline constexpr Tag kUnzipper{&sharedTraceLogger, 18};
inline constexpr Tag kUnzipperCalls{&sharedTraceLogger, 19};
inline constexpr Tag kTemplateElementCalls{&sharedTraceLogger, 21};
inline constexpr Tag kTemplateParser{&sharedTraceLogger, 22};
inline constexpr Tag kTemplateParserCalls{&sharedTraceLogger, 23};
inline constexpr Tag kDefaultsParser{&sharedTraceLogger, 24};
inline constexpr Tag kDefaultsParserCalls{&sharedTraceLogger, 25};
inline constexpr Tag kURLParser{&sharedTraceLogger, 34};
inline constexpr Tag kURLParserCalls{&sharedTraceLogger, 35};
inline constexpr Tag kEscapeCalls{&sharedTraceLogger, 37};
inline constexpr Tag kTimestampCalls{&sharedTraceLogger, 39};
// Shared by the waveform base class and both derived classes. Creating an analog waveform
// therefore writes the base constructor's pair of lines first and then the derived one's;
// destruction writes them the other way round.
inline constexpr Tag kWaveformCalls{&sharedTraceLogger, 41};
inline constexpr Tag kClassCalls{&sharedTraceLogger, 43};

// From here on the tags belong to the runtime channel, and their numbering starts again at 1.
inline constexpr Tag kApplicationServer{&runtimeTraceLogger, 1};
inline constexpr Tag kApplicationServerCalls{&runtimeTraceLogger, 2};
inline constexpr Tag kApplication{&runtimeTraceLogger, 3};
inline constexpr Tag kApplicationCalls{&runtimeTraceLogger, 4};
inline constexpr Tag kInstanceManager{&runtimeTraceLogger, 5};
inline constexpr Tag kInstanceManagerCalls{&runtimeTraceLogger, 6};
inline constexpr Tag kInstance{&runtimeTraceLogger, 7};
// The Calls id is not always the message id plus one: kInstance is 7 and this is 9, just as
// kServiceManager is 14 and its Calls tag 16.
inline constexpr Tag kInstanceCalls{&runtimeTraceLogger, 9};
inline constexpr Tag kWebService{&runtimeTraceLogger, 10};
inline constexpr Tag kWebServiceCalls{&runtimeTraceLogger, 11};
inline constexpr Tag kKZRequestAPI{&runtimeTraceLogger, 12};
inline constexpr Tag kKZRequestAPICalls{&runtimeTraceLogger, 13};
inline constexpr Tag kServiceManager{&runtimeTraceLogger, 14};
inline constexpr Tag kServiceManagerCalls{&runtimeTraceLogger, 16};
inline constexpr Tag kAuxiliaryThread{&runtimeTraceLogger, 17};
inline constexpr Tag kAuxiliaryThreadCalls{&runtimeTraceLogger, 18};
inline constexpr Tag kAuxiliaryInstanceCalls{&runtimeTraceLogger, 20};
inline constexpr Tag kDllContainer{&runtimeTraceLogger, 21};
inline constexpr Tag kDllContainerCalls{&runtimeTraceLogger, 22};
// Distinct from kKZRequestAPI, which has ids 12 and 13.
inline constexpr Tag kRequestAPI{&runtimeTraceLogger, 23};
inline constexpr Tag kRequestAPICalls{&runtimeTraceLogger, 24};
inline constexpr Tag kKeyValuePairCalls{&runtimeTraceLogger, 26};
inline constexpr Tag kKeyValuePairListCalls{&runtimeTraceLogger, 28};
inline constexpr Tag kUploadedFilesListCalls{&runtimeTraceLogger, 30};
inline constexpr Tag kKZUtils{&runtimeTraceLogger, 33};
inline constexpr Tag kKZUtilsCalls{&runtimeTraceLogger, 34};
inline constexpr Tag kWebServiceInfoCalls{&runtimeTraceLogger, 36};
// The ids jump from 36 to 101 here, and they still share the channel with the lower ones.
inline constexpr Tag kURLRouterCalls{&runtimeTraceLogger, 101};
inline constexpr Tag kRoutingTemplateCalls{&runtimeTraceLogger, 103};
inline constexpr Tag kUploadedFileEntryCalls{&runtimeTraceLogger, 105};
inline constexpr Tag kKeyValuePairWithMimeTypeCalls{&runtimeTraceLogger, 106};
inline constexpr Tag kKeyValuePairWithMimeListCalls{&runtimeTraceLogger, 108};

}  // namespace tags
}  // namespace ws
