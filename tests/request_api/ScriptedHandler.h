#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/IRequestAPIHandler.h"
#include "zud/Memory.h"

namespace test {

using ws::StatusChain;
using ws::runtime::IKeyValueArrayCopier;
using ws::runtime::IKeyValueMimeArrayCopier;
using ws::runtime::IStringArrayCopier;
using ws::runtime::IStringCopier;
using ws::runtime::IUploadedFilesListCopier;

enum class Delivery { Whole, Bytewise, IsNull };

/// A request handler that writes down what it is asked and gives stock answers. A test changes how
/// they are delivered, or puts a script of its own in place of one.
class ScriptedHandler final : public ws::runtime::IRequestAPIHandler {
public:
    template <class Copier>
    using Script = std::function<void(Copier&, StatusChain&)>;

    struct Field {
        std::string key, value, mimeType;
    };
    struct File {
        std::wstring text1, text2, text3;
        uint32_t size;
    };

    uint32_t service = 0;
    Delivery delivery = Delivery::Whole;
    std::vector<std::string> strings = {"one", "", "three"};
    std::vector<Field> fields = {{"k1", "v1", "a/b"}, {"k2", "", "c/d"}};
    std::vector<File> files = {{L"f1", L"", L"f3", 10}, {L"g1", L"g2", L"", 20}};

    Script<IStringCopier> onText;
    Script<IStringArrayCopier> onStrings;
    Script<IKeyValueArrayCopier> onPairs;
    Script<IKeyValueMimeArrayCopier> onEntries;
    Script<IUploadedFilesListCopier> onFiles;

    /// Run at the start and at the end of every operation that has a status.
    std::function<void(StatusChain&)> before, after;

    /// Each operation with its arguments, as "Name argument ...". A text stands in quotes when it
    /// came with its length, and a copier as "+", or "-" when it was null.
    std::vector<std::string> calls;
    int serviceQueries = 0;

    uint32_t GetWebServiceHandle() override {
        ++serviceQueries;
        return service;
    }

    void FlushOutput(StatusChain& status) override { serve(__func__, {}, status); }
    void WriteOutput(const char* data, int32_t length, StatusChain& status) override {
        serve(__func__, {show(data, length)}, status);
    }
    uint32_t CheckSession(StatusChain& status) override {
        serve(__func__, {}, status);
        return 77;
    }
    void DestroySession(StatusChain& status) override { serve(__func__, {}, status); }
    void SetHTTPResponseCode(uint32_t code, StatusChain& status) override {
        serve(__func__, {std::to_string(code)}, status);
    }
    bool IsLocalConnection(StatusChain& status) override {
        serve(__func__, {}, status);
        return true;
    }
    void CreateSession(uint32_t value, IStringCopier* session, StatusChain& status) override {
        serve(__func__, {std::to_string(value), show(session)}, status,
              [&] { send(session, "session", status); });
    }
    void GetSessionIDCookie(IStringCopier& cookie, StatusChain& status) override {
        serve(__func__, {}, status, [&] { send(&cookie, "cookie", status); });
    }
    void ReadRequestVariable(const char* name, int32_t length, IStringCopier& value,
                             StatusChain& status) override {
        serve(__func__, {show(name, length)}, status, [&] { send(&value, "value", status); });
    }
    void ReadAllRequestVariables(IKeyValueArrayCopier& pairs, StatusChain& status) override {
        serve(__func__, {}, status, [&] { send(pairs, status); });
    }
    void ReadSessionVariable(const char* name, int32_t length, IStringCopier& value,
                             StatusChain& status) override {
        serve(__func__, {show(name, length)}, status, [&] { send(&value, "value", status); });
    }
    void ReadAllSessionVariables(IKeyValueArrayCopier& pairs, StatusChain& status) override {
        serve(__func__, {}, status, [&] { send(pairs, status); });
    }
    int32_t WriteSessionVariable(const char* name, int32_t nameLength, const char* value,
                                 int32_t valueLength, IStringCopier* out,
                                 StatusChain& status) override {
        serve(__func__, {show(name, nameLength), show(value, valueLength), show(out)}, status,
              [&] { send(out, "before", status); });
        return -5;
    }
    void ReadPostData(IStringCopier& data, StatusChain& status) override {
        serve(__func__, {}, status, [&] { send(&data, "body", status); });
    }
    void ReadFormData(const char* name, int32_t length, IStringCopier* value,
                      IStringCopier* mimeType, StatusChain& status) override {
        serve(__func__, {show(name, length), show(value), show(mimeType)}, status, [&] {
            send(value, "value", status);
            send(mimeType, "a/b", status);
        });
    }
    void ReadAllFormData(IKeyValueArrayCopier& pairs, StatusChain& status) override {
        serve(__func__, {}, status, [&] { send(pairs, status); });
    }
    void ReadAllFormDataWithMime(IKeyValueMimeArrayCopier& entries, StatusChain& status) override {
        serve(__func__, {}, status, [&] { send(entries, status); });
    }
    void ReadUploadedFilesList(IUploadedFilesListCopier& list, StatusChain& status) override {
        serve(__func__, {}, status, [&] { send(list, status); });
    }
    void SetHTTPHeader(const char* line, int32_t length, StatusChain& status) override {
        serve(__func__, {show(line, length)}, status);
    }
    void SetHTTPHeaderNameValue(const char* name, int32_t nameLength, const char* value,
                                int32_t valueLength, StatusChain& status) override {
        serve(__func__, {show(name, nameLength), show(value, valueLength)}, status);
    }
    void SetHTTPResponseMimeType(const char* type, int32_t length, StatusChain& status) override {
        serve(__func__, {show(type, length)}, status);
    }
    void SetHTTPRedirect(uint32_t value, const char* url, int32_t length,
                         StatusChain& status) override {
        serve(__func__, {std::to_string(value), show(url, length)}, status);
    }
    void DeleteSessionVariable(const char* name, int32_t length, StatusChain& status) override {
        serve(__func__, {show(name, length)}, status);
    }
    void SetEspVar(const char* name, int32_t nameLength, const char* value, int32_t valueLength,
                   StatusChain& status) override {
        serve(__func__, {show(name, nameLength), show(value, valueLength)}, status);
    }
    void RunEspScript(const char* script, int32_t length, StatusChain& status) override {
        serve(__func__, {show(script, length)}, status);
    }
    void GetAuthDetails(IStringCopier* first, IStringArrayCopier* second, IStringArrayCopier* third,
                        IStringCopier* fourth, StatusChain& status) override {
        serve(__func__, {show(first), show(second), show(third), show(fourth)}, status, [&] {
            send(first, "1st", status);
            send(second, {"2nd"}, status);
            send(third, strings, status);
            send(fourth, "4th", status);
        });
    }
    void GetAuthDetailsForOXWebServer(IStringCopier* first, IStringCopier* second,
                                      IStringArrayCopier* third, StatusChain& status) override {
        serve(__func__, {show(first), show(second), show(third)}, status, [&] {
            send(first, "1st", status);
            send(second, "2nd", status);
            send(third, strings, status);
        });
    }
    void GetEncryptKey(IStringCopier& key, StatusChain& status) override {
        serve(__func__, {}, status, [&] { send(&key, "key", status); });
    }
    void Encrypt(const void* input, int32_t inputLength, const void* key, int32_t keyLength,
                 void** output, int32_t* outputLength, StatusChain& status) override {
        serve(__func__, {show(input, inputLength), show(key, keyLength)}, status);
        if (status.isNotError()) handOut("encrypted", output, outputLength);
    }
    void Decrypt(const void* input, int32_t inputLength, const void* key, int32_t keyLength,
                 void** output, int32_t* outputLength, StatusChain& status) override {
        serve(__func__, {show(input, inputLength), show(key, keyLength)}, status);
        if (status.isNotError()) handOut("x", output, outputLength);
    }

private:
    static std::string show(const void* copier) { return copier != nullptr ? "+" : "-"; }
    static std::string show(const void* bytes, int32_t length) {
        const auto* text = static_cast<const char*>(bytes);
        if (text == nullptr) return "null/" + std::to_string(length);
        return length == kNulTerminated ? text : "'" + std::string(text, length) + "'";
    }

    static uint32_t sizeOf(const auto& items) { return static_cast<uint32_t>(items.size()); }

    static void handOut(std::string_view bytes, void** output, int32_t* length) {
        *output = std::memcpy(ox::zud::allocateMemory(bytes.size()), bytes.data(), bytes.size());
        *length = static_cast<int32_t>(bytes.size());
    }

    void serve(std::string call, const std::vector<std::string>& arguments, StatusChain& status,
               const std::function<void()>& answer = {}) {
        for (const std::string& argument : arguments) call += " " + argument;
        calls.push_back(call);
        if (before) before(status);
        if (answer) answer();
        if (after) after(status);
    }

    template <class Copier, class Copy, class Text>
    static void sendBytewise(Copier& copier, Copy copy, const Text& text, StatusChain& status) {
        for (uint32_t at = 0; at < text.size(); ++at) (copier.*copy)(&text[at], at, 1, status);
    }

    /// Announces a list, with a count that must be ignored when there is none. True when there is.
    bool announce(auto& copier, const auto& items, StatusChain& status) const {
        copier.SetCount(sizeOf(items), status, delivery == Delivery::IsNull);
        return delivery != Delivery::IsNull;
    }

    void send(IStringCopier* copier, std::string_view text, StatusChain& status) const {
        if (copier == nullptr) return;
        if (onText) return onText(*copier, status);
        copier->SetSize(sizeOf(text), status, delivery == Delivery::IsNull);
        if (delivery == Delivery::Whole) copier->CopyBytes(text.data(), 0, sizeOf(text), status);
        if (delivery == Delivery::Bytewise)
            sendBytewise(*copier, &IStringCopier::CopyBytes, text, status);
    }

    void send(IStringArrayCopier* copier, const std::vector<std::string>& texts,
              StatusChain& status) const {
        if (copier == nullptr) return;
        if (onStrings) return onStrings(*copier, status);
        if (!announce(*copier, texts, status)) return;
        for (const std::string& text : texts) {
            if (delivery == Delivery::Whole) {
                copier->AddString(text.data(), sizeOf(text), status);
                continue;
            }
            copier->NewString(sizeOf(text), status);
            sendBytewise(*copier, &IStringArrayCopier::CopyBytes, text, status);
        }
    }

    void send(IKeyValueArrayCopier& copier, StatusChain& status) const {
        if (onPairs) return onPairs(copier, status);
        if (!announce(copier, fields, status)) return;
        for (const auto& [key, value, type] : fields) {
            if (delivery == Delivery::Whole) {
                copier.AddPair(key.data(), sizeOf(key), value.data(), sizeOf(value), status);
                continue;
            }
            copier.NewPair(sizeOf(key), sizeOf(value), status);
            sendBytewise(copier, &IKeyValueArrayCopier::CopyKey, key, status);
            sendBytewise(copier, &IKeyValueArrayCopier::CopyValue, value, status);
        }
    }

    void send(IKeyValueMimeArrayCopier& copier, StatusChain& status) const {
        if (onEntries) return onEntries(copier, status);
        if (!announce(copier, fields, status)) return;
        for (const auto& [key, value, type] : fields) {
            if (delivery == Delivery::Whole) {
                copier.AddEntry(key.data(), sizeOf(key), value.data(), sizeOf(value), type.data(),
                                sizeOf(type), status);
                continue;
            }
            copier.NewEntry(sizeOf(key), sizeOf(value), sizeOf(type), status);
            sendBytewise(copier, &IKeyValueMimeArrayCopier::CopyKey, key, status);
            sendBytewise(copier, &IKeyValueMimeArrayCopier::CopyValue, value, status);
            sendBytewise(copier, &IKeyValueMimeArrayCopier::CopyMimeType, type, status);
        }
    }

    void send(IUploadedFilesListCopier& copier, StatusChain& status) const {
        if (onFiles) return onFiles(copier, status);
        if (!announce(copier, files, status)) return;
        for (const auto& [text1, text2, text3, size] : files) {
            if (delivery == Delivery::Whole) {
                copier.AddEntry(text1.data(), sizeOf(text1), text2.data(), sizeOf(text2),
                                text3.data(), sizeOf(text3), size, status);
                continue;
            }
            copier.NewEntry(sizeOf(text1), sizeOf(text2), sizeOf(text3), size, status);
            sendBytewise(copier, &IUploadedFilesListCopier::CopyField1, text1, status);
            sendBytewise(copier, &IUploadedFilesListCopier::CopyField2, text2, status);
            sendBytewise(copier, &IUploadedFilesListCopier::CopyField3, text3, status);
        }
    }
};

}  // namespace test
