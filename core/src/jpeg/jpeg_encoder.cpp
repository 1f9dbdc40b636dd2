#include "jpeg/jpeg_encoder.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <new>

namespace lumograph::jpeg {

// libjpeg reports a failure by calling error_exit, which must not return: it jumps back
// to the setjmp() of the call that failed. Every function that calls into libjpeg sets
// that point first and holds no object with a destructor across the call.
struct Encoder::State {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_destination_mgr destination{};
    std::jmp_buf failure{};
    std::vector<std::uint8_t> bytes;
    std::vector<JSAMPROW> rows;
    bool created = false;
    bool failed = false;
};

namespace {

Encoder::State* stateOf(j_common_ptr info) { return static_cast<Encoder::State*>(info->client_data); }

[[noreturn]] void errorExit(j_common_ptr info) { std::longjmp(stateOf(info)->failure, 1); }

void silent(j_common_ptr) {}

// The output grows in the state's vector: doubled whenever libjpeg fills it.
void initDestination(j_compress_ptr info) {
    Encoder::State* state = stateOf(reinterpret_cast<j_common_ptr>(info));
    info->dest->next_output_byte = state->bytes.data();
    info->dest->free_in_buffer = state->bytes.size();
}

bool grow(std::vector<std::uint8_t>& bytes) {
    try {
        bytes.resize(bytes.size() * 2);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

boolean emptyOutputBuffer(j_compress_ptr info) {
    Encoder::State* state = stateOf(reinterpret_cast<j_common_ptr>(info));
    // libjpeg calls this only when the whole buffer is used.
    const std::size_t used = state->bytes.size();
    if (!grow(state->bytes)) ERREXIT(info, JERR_OUT_OF_MEMORY);
    info->dest->next_output_byte = state->bytes.data() + used;
    info->dest->free_in_buffer = state->bytes.size() - used;
    return TRUE;
}

void termDestination(j_compress_ptr info) {
    Encoder::State* state = stateOf(reinterpret_cast<j_common_ptr>(info));
    state->bytes.resize(state->bytes.size() - info->dest->free_in_buffer);
}

// Sets the encoder up and writes the header. False when libjpeg failed.
bool begin(Encoder::State& s, int width, int height, int quality, bool optimise) {
    if (setjmp(s.failure) != 0) return false;
    jpeg_create_compress(&s.info);
    s.created = true;
    s.info.dest = &s.destination;
    s.info.image_width = static_cast<JDIMENSION>(width);
    s.info.image_height = static_cast<JDIMENSION>(height);
    s.info.input_components = 3;
    s.info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&s.info);
    s.info.optimize_coding = optimise ? TRUE : FALSE;
    jpeg_set_quality(&s.info, quality, TRUE);
    // Full chroma resolution at high qualities, where subsampling would show.
    const int chroma = quality >= 90 ? 1 : 2;
    s.info.comp_info[0].h_samp_factor = chroma;
    s.info.comp_info[0].v_samp_factor = chroma;
    for (int c = 1; c < s.info.num_components; ++c) {
        s.info.comp_info[c].h_samp_factor = 1;
        s.info.comp_info[c].v_samp_factor = 1;
    }
    s.info.write_JFIF_header = FALSE;
    jpeg_start_compress(&s.info, TRUE);
    return true;
}

// Kept out of write() so that nothing it changes lives across the setjmp() there.
[[gnu::noinline]] bool writeAll(Encoder::State& s, JSAMPARRAY rows, JDIMENSION count) {
    while (count > 0) {
        const JDIMENSION written = jpeg_write_scanlines(&s.info, rows, count);
        if (written == 0) return false;
        rows += written;
        count -= written;
    }
    return true;
}

bool write(Encoder::State& s, JSAMPARRAY rows, JDIMENSION count) {
    if (setjmp(s.failure) != 0) return false;
    return writeAll(s, rows, count);
}

bool end(Encoder::State& s) {
    if (setjmp(s.failure) != 0) return false;
    jpeg_finish_compress(&s.info);
    return true;
}

}  // namespace

bool optimisesCoding(int width, int height, double quality) {
    const double bytesPerPixel = std::lround(quality * 100) >= 90 ? 6.0 : 3.0;
    return static_cast<double>(width) * static_cast<double>(height) * bytesPerPixel <= 256.0 * 1024 * 1024;
}

Encoder::Encoder(std::unique_ptr<State> state) : state_(std::move(state)) {}

Encoder::~Encoder() {
    if (state_->created) jpeg_destroy_compress(&state_->info);
}

std::unique_ptr<Encoder> Encoder::start(int width, int height, double quality) {
    if (width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) return nullptr;
    auto state = std::make_unique<State>();
    // Kept by jpeg_create_compress(), so a failure while creating finds its way back.
    state->info.client_data = state.get();
    state->info.err = jpeg_std_error(&state->errors);
    state->errors.error_exit = &errorExit;
    state->errors.output_message = &silent;
    state->destination.init_destination = &initDestination;
    state->destination.empty_output_buffer = &emptyOutputBuffer;
    state->destination.term_destination = &termDestination;
    // A first guess at the size: about a byte per eight pixels, grown when too small.
    state->bytes.resize(std::max<std::size_t>(4096, static_cast<std::size_t>(width) * height / 8));
    const int q = std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100);
    std::unique_ptr<Encoder> encoder(new Encoder(std::move(state)));
    if (!begin(*encoder->state_, width, height, q, optimisesCoding(width, height, quality))) return nullptr;
    return encoder;
}

bool Encoder::addRows(const std::uint8_t* rows, std::ptrdiff_t stride, int count) {
    State& s = *state_;
    if (s.failed || count < 0) return false;
    if (static_cast<JDIMENSION>(count) > s.info.image_height - s.info.next_scanline) {
        s.failed = true;
        return false;
    }
    s.rows.resize(static_cast<std::size_t>(count));
    for (int r = 0; r < count; ++r) s.rows[static_cast<std::size_t>(r)] = const_cast<JSAMPROW>(rows + r * stride);
    if (!write(s, s.rows.data(), static_cast<JDIMENSION>(count))) s.failed = true;
    return !s.failed;
}

std::optional<std::vector<std::uint8_t>> Encoder::finish() {
    State& s = *state_;
    if (s.failed || s.info.next_scanline != s.info.image_height || !end(s)) {
        s.failed = true;
        return std::nullopt;
    }
    s.failed = true;  // finished: nothing more can be added
    return std::move(s.bytes);
}

}  // namespace lumograph::jpeg
