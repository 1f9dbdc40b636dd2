#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The file types the import knows by name: which file name extensions and image type
// identifiers are pictures, which is a PDF, and the extension each type prefers. The
// table lists the usual picture formats, also some that libvips here cannot decode (camera
// raw files, Photoshop documents): those pass the image test and then fail the import like
// any unreadable picture. Nothing is opened to decide: a file's extension alone names its
// type, and bytes are recognised by their first bytes only.
//
// Threading: a fixed table; every function may be called from any thread at once.
namespace lumograph::ImageTypes {

// One type of the table.
struct FileType {
    std::string_view identifier;          // for example "public.jpeg"
    std::string_view preferredExtension;  // lower case, without the dot: "jpg"
    bool image = false;                   // a picture format
    bool pdf = false;                     // the PDF document format

    friend bool operator==(const FileType&, const FileType&) = default;
};

// The type of a file name extension (without the dot; any letter case), or none.
std::optional<FileType> forExtension(std::string_view extension);

// The type with this identifier, or none.
std::optional<FileType> forIdentifier(std::string_view identifier);

// The extension of a file name (UTF-8): what follows its last "." as it stands; empty when
// there is none, when the name ends in "." or when its only "." starts it (".jpg").
std::string_view extension(std::string_view fileName);

// The image test: the name's extension names a picture type that is not PDF.
bool isImageFileName(std::string_view fileName);

// Every extension of a picture type (not PDF), lower case, in table order: for the name
// filters of file dialogs.
std::vector<std::string_view> imageExtensions();

// The type of encoded picture bytes, recognised by their signature (JPEG, PNG, GIF, TIFF,
// BMP, WebP, HEIC, HEIF, AVIF, JPEG 2000), also PDF; none for anything else.
std::optional<FileType> ofBytes(std::span<const std::uint8_t> bytes);

}  // namespace lumograph::ImageTypes
