#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct mg_connection;

namespace wshost {

/// Turns "%xx" into its byte, and in a form also "+" into a blank.
std::string urlDecode(std::string_view text, bool isForm);

/// The fields of one request's query and form, in their order. Adding throws HttpError when they
/// are malformed or too many.
class Form {
public:
    struct Field {
        std::string name;
        std::string value;
        /// Of an upload: what the client calls it, without directories. Never use it as a path.
        std::string fileName = {};
        /// Of an upload, after storeUploads: a temporary file that holds the value.
        std::string storedPath = {};

        bool isUpload() const { return !fileName.empty(); }
        /// By the file name's extension, since CivetWeb keeps the headers of a part to itself.
        std::string_view mimeType() const;
    };

    static constexpr size_t kMaxFields = 256;

    Form() = default;
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
    /// Removes the stored uploads.
    ~Form();

    void addUrlEncoded(std::string_view text);
    /// Reads a multipart body from the connection. False if it holds more than `maxBytes`.
    [[nodiscard]] bool addMultipart(mg_connection* connection, size_t maxBytes);

    const std::vector<Field>& fields() const { return fields_; }
    /// The first of this name, or null.
    const Field* find(std::string_view name) const;

    [[nodiscard]] bool storeUploads();

private:
    void add(Field field);

    std::vector<Field> fields_;
};

}  // namespace wshost
