#pragma once

#include <QString>

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace lumograph::app {

// What the application has begun and not yet seen through, kept in the storage folder so
// that the next launch can tidy up after a crash without guessing: the photo copies an
// import is writing or a removal is deleting that no saved report names, and the partial
// files of the exports being written (which a crash leaves beside the destination), each
// noted by its full name before it is made. An entry is added before the
// work writes anything and dropped once the work is safe (the saved report names the copy,
// the export has ended). A launch removes only what its journal lists.
//
// Stored as "journal.json" in the storage folder: {"copies": [photo identifiers],
// "partials": [absolute paths of partial files]}. A journal that cannot be read or does not
// decode stands for nothing at all: it never causes a removal.
//
// A plain value; the model keeps one on the main thread.
struct StorageJournal {
    // The identifiers of the copies (their file name without the extension), in the
    // 36-character upper-case form.
    std::set<std::string> copies;
    // The partial files of exports being written, as absolute UTF-8 paths.
    std::set<std::string> partials;

    bool empty() const { return copies.empty() && partials.empty(); }

    static std::string encode(const StorageJournal& journal);
    // None when the bytes are not a whole journal of well-formed entries.
    static std::optional<StorageJournal> decode(std::string_view bytes);

    friend bool operator==(const StorageJournal&, const StorageJournal&) = default;
};

}  // namespace lumograph::app
