/*
 * Collects form fields from URL-encoded text or a multipart body, and can move uploads into
 * temporary files that live as long as the form. Both parsers put their fields in through add,
 * which limits their number. CivetWeb reads multipart bodies through C callbacks, so
 * MultipartReading carries the byte budget and any exception across them until addMultipart can
 * report the outcome.
 */
#include "web_server/Form.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <utility>

#include <civetweb.h>

#include "web_server/Errors.h"
#include "web_server/Text.h"

namespace wshost {
namespace {

std::string withoutDirectories(const char* fileName) {
    const std::string_view name = fileName != nullptr ? fileName : "";
    // Without a separator, npos + 1 wraps to 0 and the whole name is kept.
    return std::string(name.substr(name.find_last_of("/\\") + 1));
}

/// Returns the path of a new file that only this user can read, or nothing.
std::string storeTemporarily(std::string_view content) {
    std::error_code error;
    std::string path = std::filesystem::temp_directory_path(error) / "wshost-upload-XXXXXX";
    const int file = error ? -1 : mkostemp(path.data(), O_CLOEXEC);
    if (file < 0) return {};
    // A short write counts as a failure, and the partial file is removed below.
    const bool whole = std::cmp_equal(write(file, content.data(), content.size()), content.size());
    // Calling close first closes the descriptor even when the write fell short.
    if (close(file) == 0 && whole) return path;
    unlink(path.c_str());
    return {};
}

/// What CivetWeb's callbacks share while it reads a multipart body.
struct MultipartReading {
    Form& form;
    size_t bytesLeft;
    bool fits = true;
    std::exception_ptr failure = nullptr;

    /// Runs a step that takes in `size` bytes, and keeps its exception from unwinding CivetWeb.
    /// False ends the reading.
    template <class Step>
    bool take(size_t size, Step step) noexcept {
        // Once false, this stays false. With 10 bytes allowed, a piece of 6 leaves 4, and a
        // following piece of 5 ends the reading.
        fits = fits && size <= bytesLeft;
        if (!fits || failure) return false;
        bytesLeft -= size;
        try {
            step();
        } catch (...) {
            failure = std::current_exception();
        }
        return !failure;
    }
};

}  // namespace

std::string urlDecode(std::string_view text, bool isForm) {
    // The extra byte is for the terminating NUL. As a form, "%41+b" decodes to "A b", and the
    // string shrinks from 6 to the 3 characters reported.
    std::string decoded(text.size() + 1, '\0');
    decoded.resize(mg_url_decode(text.data(), static_cast<int>(text.size()), decoded.data(),
                                 static_cast<int>(decoded.size()), isForm ? 1 : 0));
    return decoded;
}

std::string_view Form::Field::mimeType() const {
    return isUpload() ? mg_get_builtin_mime_type(fileName.c_str()) : "text/plain";
}

Form::~Form() {
    for (const Field& field : fields_) {
        // Whoever uses a stored file must keep the form alive or take the file over first.
        if (!field.storedPath.empty()) unlink(field.storedPath.c_str());
    }
}

void Form::add(Field field) {
    if (fields_.size() == kMaxFields) throw HttpError(http::kTooLarge, "Too many form fields.");
    fields_.push_back(std::move(field));
}

void Form::addUrlEncoded(std::string_view text) {
    while (!text.empty()) {
        // Splitting comes before decoding, so an encoded %26 or %3D stays inside its name or
        // value.
        std::string_view value = takeUntil(text, '&');
        const std::string_view name = takeUntil(value, '=');
        if (!name.empty()) add({urlDecode(name, true), urlDecode(value, true)});
    }
}

bool Form::addMultipart(mg_connection* connection, size_t maxBytes) {
    MultipartReading state{*this, maxBytes};
    mg_form_data_handler callbacks{};
    callbacks.user_data = &state;
    callbacks.field_found = [](const char* name, const char* file, char*, size_t, void* data) {
        auto& reading = *static_cast<MultipartReading*>(data);
        // Takes 0 bytes, so a field's head costs no budget, but an earlier failure still aborts
        // here.
        const auto step = [&] { reading.form.add({name, {}, withoutDirectories(file)}); };
        return int{reading.take(0, step) ? MG_FORM_FIELD_STORAGE_GET : MG_FORM_FIELD_STORAGE_ABORT};
    };
    callbacks.field_get = [](const char*, const char* piece, size_t size, void* data) {
        auto& reading = *static_cast<MultipartReading*>(data);
        // For a part that has a head and nothing else, CivetWeb's size has wrapped below zero.
        if (size > size_t{PTRDIFF_MAX}) size = 0;
        // A value can arrive in several pieces; each goes to the field that field_found added
        // last.
        const auto step = [&] { reading.form.fields_.back().value.append(piece, size); };
        return int{reading.take(size, step) ? MG_FORM_FIELD_HANDLE_GET
                                            : MG_FORM_FIELD_HANDLE_ABORT};
    };

    const int result = mg_handle_form_request(connection, &callbacks);
    // The order matters: aborting from a callback may also give a negative result, so the stored
    // exception and the exceeded limit are told apart from a malformed body first. Exceeding the
    // limit returns false instead of throwing.
    if (state.failure) std::rethrow_exception(state.failure);
    if (state.fits && result < 0) throw HttpError(http::kBadRequest, "The form is malformed.");
    return state.fits;
}

const Form::Field* Form::find(std::string_view name) const {
    // With duplicate names, the field added first wins.
    const auto found = std::find_if(fields_.begin(), fields_.end(),
                                    [name](const Field& field) { return field.name == name; });
    return found != fields_.end() ? &*found : nullptr;
}

bool Form::storeUploads() {
    for (Field& field : fields_) {
        if (!field.isUpload() || !field.storedPath.empty()) continue;
        field.storedPath = storeTemporarily(field.value);
        // Files stored before the failure keep their paths, so the destructor removes them and a
        // repeated call skips them.
        if (field.storedPath.empty()) return false;
    }
    return true;
}

}  // namespace wshost
