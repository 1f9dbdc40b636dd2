#pragma once

#include <cstddef>
#include <filesystem>

#include "stored_image.h"

// The photo thumbnails kept on disk, so that a launch finds them instead of decoding every
// photo copy again, and so that the model holds them by reference only: their pictures are
// read from their files when they are drawn. Each copy in Report/Originals has at most one,
// in Report/Thumbnails, named after the copy's file name with ".thumb" added: a
// CompactPicture, written under a temporary name and then renamed over the destination. A
// photo copy never changes, so its kept thumbnail holds as long as the copy exists; it goes
// with its copy.
//
// Threads: every function may run on any thread at once; none keeps state.
namespace lumograph::app::KeptThumbnails {

// The folder of kept thumbnails beside the folder of copies.
std::filesystem::path folderBeside(const std::filesystem::path& originals);

// Where the kept thumbnail of a copy lives.
std::filesystem::path fileFor(const std::filesystem::path& folder, const std::filesystem::path& copy);

// The kept thumbnail of the copy, read and held packed; null when it is missing, unreadable
// or damaged, or claims to be larger than a thumbnail is. Every reading of a kept
// thumbnail's picture comes through here.
ImageRef read(const std::filesystem::path& folder, const std::filesystem::path& copy);

// The kept thumbnail of the copy by reference (StoredImage::keptFor), known from the first
// bytes of its file and its length without reading its picture; null when it is missing,
// those do not hold or claim a picture larger than a thumbnail. Damage further in shows
// when it is read.
ImageRef find(const std::filesystem::path& folder, const std::filesystem::path& copy);

// The picture of a thumbnail held by reference, packed: read from its kept file, or made
// again from its copy and kept again when that file does not read (gone or damaged since).
// Null when neither works (the copy is gone too, or holds no picture).
ImageRef fetch(const std::filesystem::path& copy);

// Keeps the packed thumbnail for the copy; false when it could not be written whole (the
// destination then keeps what it held). Decoded images are not kept.
bool write(const std::filesystem::path& folder, const std::filesystem::path& copy, const StoredImage& image);

// The copy's 400-pixel thumbnail made from the copy, packed and kept, by reference; null
// when the copy holds no picture. A thumbnail that cannot be kept is returned held packed.
ImageRef make(const std::filesystem::path& folder, const std::filesystem::path& copy);

// Removes the kept thumbnail of a copy; failures are ignored.
void remove(const std::filesystem::path& folder, const std::filesystem::path& copy);

// Removes the kept thumbnails in `folder` whose copy is not in `originals` (left by copies
// removed while the application was not running), and the partial files of writes cut
// short: regular files of those names only, never anything else, and nothing when either
// folder is a link or not a folder. Call it while no thumbnail is being written. Returns
// how many went.
std::size_t sweep(const std::filesystem::path& folder, const std::filesystem::path& originals);

}  // namespace lumograph::app::KeptThumbnails
