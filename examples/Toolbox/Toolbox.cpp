// A C service. WebService.ini gives each web method its terminals and its routes.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "service.h"

namespace {

using ws::String;
using ws::shared::IZELInfo;

constexpr uint32_t kUnprocessable = 422;

bool write(uint32_t request, const std::string& text) {
    return WriteOutput_C_REST_OX_ROZU_(request, text.c_str(), -1) == 0;
}

// These four answer through their output terminals, which the web server renders.

void add(IZELInfo& method, uint32_t request) {
    int32_t a = 0;
    int32_t b = 0;
    method.GetInputValue(L"a", &a);
    method.GetInputValue(L"b", &b);
    int32_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        SetHTTPResponseCode_OX_ROZU_(request, kUnprocessable);
        return;
    }
    method.SetOutputValue(L"sum", &sum);
}

void echo(IZELInfo& method, uint32_t /*request*/) {
    String text;
    method.GetInputValue(L"input", &text);
    method.SetOutputValue(L"text", &text);
}

void countVisits(IZELInfo& method, uint32_t request) {
    CreateSession_C_REST_OX_ROZU_(request, 0, nullptr, nullptr);
    char earlier[16] = "";
    uint32_t size = sizeof earlier;
    ReadSessionVariable_C_REST_OX_ROZU_(request, "visits", earlier, &size);

    const auto visits = static_cast<uint32_t>(std::strtoul(earlier, nullptr, 10) + 1);
    WriteSessionVariable_C_REST_OX_ROZU_(request, "visits", std::to_string(visits).c_str(),
                                         nullptr);
    method.SetOutputValue(L"visits", &visits);
}

/// The web server has checked the API key by now.
void tellSecret(IZELInfo& method, uint32_t /*request*/) {
    const String secret = L"The cake is in the fridge.";
    method.SetOutputValue(L"secret", &secret);
}

// These two write their answer themselves.

void describeUpload(IZELInfo& /*method*/, uint32_t request) {
    char title[256] = "";
    uint32_t size = sizeof title;
    UploadedFilesList* files = nullptr;
    if (ReadFormData_C_REST_OX_ROZU_(request, "title", title, &size) != 0 ||
        ReadUploadedFilesList_C_REST_OX_ROZU_(request, &files) != 0 || files == nullptr) {
        SetHTTPResponseCode_OX_ROZU_(request, kUnprocessable);
        return;
    }
    const auto release = [](UploadedFilesList* list) { list->Release(); };
    const std::unique_ptr<UploadedFilesList, decltype(release)> owner(files, release);

    write(request, std::string("title: ") + title + '\n');
    for (auto* file = files->GetFirst(); file != nullptr; file = files->GetNext(file)) {
        // In wshost, field2 is the client's name for the file and field3 the path of a copy.
        const std::string name = ws::ANSIString(file->field2).c_str();
        write(request, name + ": " + std::to_string(file->size) + " bytes\n");
    }
}

void countDown(IZELInfo& method, uint32_t request) {
    uint8_t from = 0;
    method.GetInputValue(L"from", &from);
    for (int n = std::min<int>(from, 20); n > 0; --n) {
        if (!write(request, std::to_string(n) + '\n') || FlushOutput_OX_ROZU_(request) != 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    write(request, "Lift-off!\n");
}

constexpr struct {
    std::wstring_view name;
    void (*run)(IZELInfo&, uint32_t);
} kMethods[] = {
    {L"Add", add},
    {L"Echo", echo},
    {L"EchoXML", echo},
    {L"Visits", countVisits},
    {L"Secret", tellSecret},
    {L"Upload", describeUpload},
    {L"Countdown", countDown},
};

}  // namespace

WSRUNTIME_ENTRY void ToolboxRun(IZELInfo* method, uint32_t request) {
    for (const auto& [name, run] : kMethods) {
        if (method->GetName().view() == name) return run(*method, request);
    }
}

WSRUNTIME_ENTRY void ToolboxInit() {}
WSRUNTIME_ENTRY void ToolboxPause() {}
WSRUNTIME_ENTRY void ToolboxResume() {}
WSRUNTIME_ENTRY void ToolboxFinalize() {}
