#pragma once

#include <memory>
#include <string>
#include <system_error>

#include "base/replacement_file.h"
#include "cairo/cairo_handles.h"
#include "lumograph/geometry/size.h"

namespace lumograph::cairo {

// A PDF written page by page through cairo into a file. Every page has the same media
// box. One thread at a time.
class PdfDocument {
public:
    struct Info {
        std::string title;
        std::string author;
        std::string creator;
    };

    // None when cairo cannot start the document.
    static std::unique_ptr<PdfDocument> create(ReplacementFile& file, Size pageSize, const Info& info);
    ~PdfDocument();

    // The context of the current page, in PDF points with cairo's y-down axis.
    cairo_t* context() const { return context_.get(); }
    // Ends the current page; the next drawing goes on a new one.
    void endPage();
    // Whether writing to the file has failed: nothing more reaches it, and finish() will
    // report the failure.
    bool failed() const { return static_cast<bool>(writeError_); }
    // The system's reason writing to the file failed; empty while it has not.
    std::error_code writeError() const { return writeError_; }
    // Writes the rest of the document. False when cairo or the file reported an error.
    bool finish();

private:
    PdfDocument() = default;
    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length);

    ReplacementFile* file_ = nullptr;
    std::error_code writeError_;
    SurfacePtr surface_;
    ContextPtr context_;
};

}  // namespace lumograph::cairo
