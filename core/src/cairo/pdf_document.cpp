/*
 * Streams a PDF from cairo into a ReplacementFile chunk by chunk, keeping the first write error in
 * the document rather than in cairo. cairo holds the document's address as callback closure, so
 * the object stays on the heap and must outlive its surface. After create(), pages are drawn
 * through context() and closed with endPage(); finish() comes last, as it releases both handles.
 */
#include "cairo/pdf_document.h"

#include <cairo-pdf.h>

namespace lumograph::cairo {

cairo_status_t PdfDocument::write(void* closure, const unsigned char* data, unsigned int length) {
    // After a failed write the rest is dropped, but cairo is told all went well: its
    // error paths leak, and the document is discarded anyway.
    auto* document = static_cast<PdfDocument*>(closure);
    if (!document->writeError_) document->writeError_ = document->file_->append(data, length);
    return CAIRO_STATUS_SUCCESS;
}

std::unique_ptr<PdfDocument> PdfDocument::create(ReplacementFile& file, Size pageSize, const Info& info) {
    std::unique_ptr<PdfDocument> document(new PdfDocument());
    document->file_ = &file;
    document->surface_.reset(
        cairo_pdf_surface_create_for_stream(&PdfDocument::write, document.get(), pageSize.width, pageSize.height));
    if (cairo_surface_status(document->surface_.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    cairo_pdf_surface_set_metadata(document->surface_.get(), CAIRO_PDF_METADATA_TITLE, info.title.c_str());
    cairo_pdf_surface_set_metadata(document->surface_.get(), CAIRO_PDF_METADATA_AUTHOR, info.author.c_str());
    cairo_pdf_surface_set_metadata(document->surface_.get(), CAIRO_PDF_METADATA_CREATOR, info.creator.c_str());
    document->context_.reset(cairo_create(document->surface_.get()));
    if (cairo_status(document->context_.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    return document;
}

PdfDocument::~PdfDocument() {
    context_.reset();
    // A document given up before finish() writes nothing more.
    if (surface_ && !writeError_) writeError_ = std::make_error_code(std::errc::operation_canceled);
    // Destroying an unfinished surface makes cairo emit the rest of the PDF through write(), which
    // drops it because of the error set above.
    surface_.reset();
}

void PdfDocument::endPage() { cairo_show_page(context_.get()); }

bool PdfDocument::finish() {
    // Read before the context goes, since drawing errors stay in it; `written` is read after
    // finishing, which flushes the last bytes.
    const bool drawn = cairo_status(context_.get()) == CAIRO_STATUS_SUCCESS;
    context_.reset();
    cairo_surface_finish(surface_.get());
    const bool written = cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS && !writeError_;
    surface_.reset();
    return drawn && written;
}

}  // namespace lumograph::cairo
