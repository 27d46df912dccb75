// A C service that shows its client what the request functions give. The path after the route names
// the action; the query has the arguments.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "service.h"

namespace {

// The request that this thread is serving. ProbeRun sets it before anything reads it, and the
// helpers pass it on. As each thread has its own, requests served at once do not mix.
thread_local uint32_t request;

// Passes the length, so a body with a NUL in it, such as a\0b, is written whole.
void print(const std::string& text) {
    WriteOutput_C_REST_OX_ROZU_(request, text.data(), static_cast<int32_t>(text.size()));
}

// The space keeps statuses apart that are printed one after another, as in "0 0 ", and the bodies
// that the tests expect include it.
void print(int64_t number) {
    print(std::to_string(number) + ' ');
}

// Goes through c_str(), so the result ends at the first NUL.
std::string narrow(const ws::String& text) {
    return ws::ANSIString(text).c_str();
}

/// Asks for the size, and then for the text.
template <class Read, class... Name>
std::string text(Read read, Name... name) {
    // The size includes the closing NUL: "abc" gives 4, and so a string of 3, whose own terminator
    // takes the NUL of the second read. A size of 1 is an empty value, unlike 0, which must be
    // caught first because size - 1 would wrap round.
    uint32_t size = 0;
    read(request, name..., nullptr, &size);
    if (size == 0) return "(none)";
    std::string result(size - 1, '\0');
    read(request, name..., result.data(), &size);
    return result;
}

std::string field(const char* name) {
    return text(ReadFormData_C_REST_OX_ROZU_, name);
}

// An absent field reads as "(none)", which atoi turns into 0. A redirect without a code thus
// passes 0, and the test expects 302 for it.
uint32_t number(const char* name) {
    return static_cast<uint32_t>(std::atoi(field(name).c_str()));
}

// Takes the function that fills the list, so that variables, form fields and session variables
// share one loop. Pairs appear in the list's order, as in "a=1;b=2;".
void printPairs(int32_t (*read)(uint32_t, KeyValuePairList*)) {
    KeyValuePairList pairs;
    read(request, &pairs);
    for (auto* pair = pairs.GetFirst(); pair != nullptr; pair = pair->next) {
        print(narrow(pair->key) + '=' + narrow(pair->value) + ';');
    }
}

void printMimeTypes() {
    KeyValuePairWithMimeList* list = nullptr;
    KeyValuePairWithMimeType* entry = nullptr;
    ReadAllFormDataWithMime_C_REST_OX_ROZU_(request, &list);
    KeyValueWithMimeGetFirst_C_REST_OX_ROZU_(list, &entry);
    for (; entry != nullptr; KeyValueWithMimeGetNext_C_REST_OX_ROZU_(list, entry, &entry)) {
        const char* type = nullptr;
        KeyValueWithMimeGetMimeType_C_REST_OX_ROZU_(entry, &type);
        print(std::string(type) + ';');
    }
    // The loop walks entries of this list, so it is freed only afterwards. The line below asks for
    // the type of one field by its name, and prints it without a semicolon.
    FreeKeyValuePairWithMimeList_C_REST_OX_ROZU_(list);
    print(text(GetFormDataMimeType_C_REST_OX_ROZU_, "file"));
}

// Prints the field, the client's file name, the size and the content of each upload. The content
// is read from the path in field3, which shows that the file is there while the request runs.
void printUploads() {
    UploadedFilesList* files = nullptr;
    ReadUploadedFilesList_C_REST_OX_ROZU_(request, &files);
    for (auto* file = files->GetFirst(); file != nullptr; file = file->next) {
        std::ostringstream line;
        line << narrow(file->field1) << ' ' << narrow(file->field2) << ' ' << file->size << ' '
             << std::ifstream(narrow(file->field3)).rdbuf() << ';';
        print(line.str());
    }
    files->Release();
}

// Prints the status of seven calls; the test expects the same one from each.
void printUnsupported() {
    char* item = nullptr;
    void* block = nullptr;
    uint32_t size = 0;
    int32_t length = 0;
    print(SetEspVar_C_REST_OX_ROZU_(request, "a", "b"));
    print(RunEspScript_C_REST_OX_ROZU_(request, "a"));
    print(GetAuthDetails_C_REST_OX_ROZU_(request, &item, {}, {}, {}, {}, {}, {}));
    print(GetAuthDetailsForOXWebServer_C_REST_OX_ROZU_(request, &item, {}, {}, {}));
    print(GetEncryptKey_C_REST_OX_ROZU_(request, &item, &size));
    print(Encrypt_C_REST_OX_ROZU_(request, "a", 1, "k", 1, &block, &length));
    print(Decrypt_C_REST_OX_ROZU_(request, "a", 1, "k", 1, &block, &length));
}

// Prints 1 or 0 for whether there is a session and then its variables, as in "1 a=1;b=2;". Without
// a session the test expects "0 " alone.
void printSession() {
    uint32_t exists = 0;
    CheckSession_OX_ROZU_(request, &exists);
    print(exists);
    printPairs(ReadAllSessionVariables_C_REST_OX_ROZU_);
}

// The flush lets the client see "waiting " while the request still runs. The response code comes
// after it on purpose: the head has been sent, so the call must fail. Then the status of the
// service is polled every 5 ms; if that fails, the function returns without "stopped", which the
// test would notice.
void streamUntilStopped() {
    print("waiting ");
    FlushOutput_OX_ROZU_(request);
    print(SetHTTPResponseCode_OX_ROZU_(request, 201));
    uint32_t service = 0;
    GetWebServiceHandle_OX_ROZU_(request, &service);
    for (bool stopping = false; !stopping;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (GetServiceStatus_C_REST_OX_ROZU_(service, &stopping) != 0) return;
    }
    print("stopped");
}

// Without flush=1 nothing has left yet when this throws, so the host can still drop the text and
// the header and answer 500. With it the head is gone, and the client can only be given a body
// that is cut short.
void failMidway() {
    print("half");
    SetHTTPHeader_C_REST_OX_ROZU_(request, "X-Probe: half");
    if (number("flush") != 0) FlushOutput_OX_ROZU_(request);
    throw std::runtime_error("probe");
}

// Tries both ways to set a header with the same name and value. When both succeed, the header is
// sent twice.
void setHeader() {
    const std::string name = field("name");
    const std::string value = field("value");
    print(SetHTTPHeaderNameValue_C_REST_OX_ROZU_(request, name.c_str(), value.c_str()));
    print(SetHTTPHeader_C_REST_OX_ROZU_(request, (name + ": " + value).c_str()));
}

void remember() {
    const std::string value = field("value");
    print(WriteSessionVariable_C_REST_OX_ROZU_(request, field("name").c_str(), value.c_str(), {}));
}

const std::map<std::string, void (*)()> kActions = {
    {"hello", [] { print("hello"); }},
    {"variable", [] { print(text(ReadRequestVariable_C_REST_OX_ROZU_, field("name").c_str())); }},
    {"variables", [] { printPairs(ReadAllRequestVariables_C_REST_OX_ROZU_); }},
    {"body", [] { print(text(ReadPostData_C_REST_OX_ROZU_)); }},
    {"form", [] { printPairs(ReadAllFormData_C_REST_OX_ROZU_); }},
    {"types", printMimeTypes},
    {"uploads", printUploads},
    {"unsupported", printUnsupported},
    {"header", setHeader},
    {"type", [] { print(SetHTTPResponseMimeType_C_REST_OX_ROZU_(request, field("is").c_str())); }},
    {"status", [] { print(SetHTTPResponseCode_OX_ROZU_(request, number("code"))); }},
    {"redirect",
     [] {
         print(SetHTTPRedirect_C_REST_OX_ROZU_(request, field("to").c_str(), -1, number("code")));
     }},
    {"message", [] { print("HTTP/1.1 202 Accepted\r\nX-Own: yes\r\n\r\nmine"); }},
    {"session", printSession},
    {"open", [] { CreateSession_C_REST_OX_ROZU_(request, number("seconds"), nullptr, nullptr); }},
    {"id", [] { print(text(GetSessionIDCookie_C_REST_OX_ROZU_)); }},
    {"remember", remember},
    {"forget", [] { DeleteSessionVariable_C_REST_OX_ROZU_(request, field("name").c_str()); }},
    {"close", [] { DestroySession_OX_ROZU_(request); }},
    {"wait", streamUntilStopped},
    {"throw", failMidway},
};

}  // namespace

WSRUNTIME_ENTRY void ProbeRun(ws::shared::IZELInfo* method, uint32_t requestId) {
    ws::String action;
    method->GetInputValue(L"action", &action);
    // Comes before the first field(), which reads it.
    request = requestId;
    // These two give their result through the terminal "out", which the host turns into text or a
    // page. The other methods write the body themselves through an action.
    if (method->GetName() == L"Text" || method->GetName() == L"Page") {
        // "append" is the hexadecimal value of one more character, which need not be valid.
        if (const std::string code = field("append"); code != "(none)") {
            action.append(1, static_cast<wchar_t>(std::stoul(code, nullptr, 16)));
        }
        return method->SetOutputValue(L"out", &action);
    }
    // at() throws for a name that is not in the map, so a misspelt action fails instead of giving
    // an empty answer.
    kActions.at(narrow(action))();
}

WSRUNTIME_ENTRY void ProbeInit() {
    if (std::getenv("PROBE_FAILS_TO_START") != nullptr) throw std::runtime_error("probe");
    // A slow start, which ends once the test has opened this FIFO and closed it again.
    if (const char* gate = std::getenv("PROBE_STARTS_AFTER")) {
        // With the largest count, ignore() has no limit and returns only at the end of the file,
        // which a FIFO reaches when its last writer closes it.
        std::ifstream(gate).ignore(std::numeric_limits<std::streamsize>::max());
    }
}

WSRUNTIME_ENTRY void ProbePause() {}
WSRUNTIME_ENTRY void ProbeResume() {}

WSRUNTIME_ENTRY void ProbeFinalize() {
    // Shows the test of an early stop that the service was finalized. It is tied to the variable
    // so that the output of other tests stays the same.
    if (std::getenv("PROBE_STARTS_AFTER") != nullptr) std::puts("Probe finalized");
}
