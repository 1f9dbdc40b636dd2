#include "vips/watched_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace lumograph::vips {
namespace {

// What a watched source reads from, and who hears of its reads.
struct Watch {
    std::stop_token stop;
    bool cuts = true;  // whether the stop ends the reads
    bool memory = false;
    std::span<const std::uint8_t> bytes;  // a memory source's
    std::int64_t position = 0;            // a memory source's read position
    std::int64_t size = 0;                // the bytes in all, for the shares

    std::mutex mutex;
    ReadsWatch::Told told;
    std::int64_t readSinceTold = 0;
    std::uint64_t watches = 0;  // the watches begun, the newest of which is `told`

    void haveRead(std::int64_t count) {
        std::lock_guard lock(mutex);
        if (!told || size <= 0) return;
        readSinceTold += count;
        told(std::min(1.0, static_cast<double>(readSinceTold) / static_cast<double>(size)));
    }
};

// A subclass of libvips' own source: a source on a descriptor keeps every behaviour of the
// base class but for the reads, which pass through here; a memory source serves its reads
// and seeks itself rather than handing libvips the bytes, which libvips would then copy
// from without calling read().
struct LumographWatchedSource {
    VipsSource parent_instance;
    Watch* watch;
};

struct LumographWatchedSourceClass {
    VipsSourceClass parent_class;
};

// Registered under a name of our own: GType names are global to the process.
G_DEFINE_TYPE(LumographWatchedSource, lumograph_watched_source, VIPS_TYPE_SOURCE)

Watch& watchOf(VipsSource* source) { return *reinterpret_cast<LumographWatchedSource*>(source)->watch; }

bool isWatched(VipsSource* source) {
    return source != nullptr && G_TYPE_CHECK_INSTANCE_TYPE(source, lumograph_watched_source_get_type());
}

gint64 watchedRead(VipsSource* source, void* data, size_t length) {
    Watch& watch = watchOf(source);
    // The end of the data: every decoder stops reading there.
    if (watch.cuts && watch.stop.stop_requested()) return 0;
    gint64 count = 0;
    if (watch.memory) {
        const std::int64_t left = std::max<std::int64_t>(watch.size - watch.position, 0);
        count = std::min<std::int64_t>(left, static_cast<std::int64_t>(length));
        if (count > 0) std::memcpy(data, watch.bytes.data() + watch.position, static_cast<std::size_t>(count));
        watch.position += count;
    } else {
        count = VIPS_SOURCE_CLASS(lumograph_watched_source_parent_class)->read(source, data, length);
    }
    if (count > 0) watch.haveRead(count);
    return count;
}

gint64 watchedSeek(VipsSource* source, gint64 offset, int whence) {
    Watch& watch = watchOf(source);
    if (!watch.memory) return VIPS_SOURCE_CLASS(lumograph_watched_source_parent_class)->seek(source, offset, whence);
    std::int64_t position = offset;
    if (whence == SEEK_CUR) position += watch.position;
    else if (whence == SEEK_END) position += watch.size;
    else if (whence != SEEK_SET) position = -1;
    if (position < 0) {
        errno = EINVAL;
        return -1;
    }
    watch.position = position;
    return position;
}

void watchedFinalize(GObject* object) {
    delete reinterpret_cast<LumographWatchedSource*>(object)->watch;
    G_OBJECT_CLASS(lumograph_watched_source_parent_class)->finalize(object);
}

void lumograph_watched_source_class_init(LumographWatchedSourceClass* type) {
    G_OBJECT_CLASS(type)->finalize = watchedFinalize;
    VIPS_SOURCE_CLASS(type)->read = watchedRead;
    VIPS_SOURCE_CLASS(type)->seek = watchedSeek;
}

void lumograph_watched_source_init(LumographWatchedSource* source) { source->watch = new Watch; }

SourcePtr built(LumographWatchedSource* made) {
    SourcePtr source(VIPS_SOURCE(made));
    if (vips_object_build(VIPS_OBJECT(made)) != 0) {
        vips_error_clear();
        return nullptr;
    }
    return source;
}

// Whether a stop may end the reads of a file that starts with `start`. libheif aborts the
// process when a read fails after it checked the file's size: a HEIF file (HEIC, AVIF; an
// ISO media file, its first box "ftyp") is read to its end.
bool stopMayCut(std::span<const std::uint8_t> start) {
    return start.size() < 8 || std::memcmp(start.data() + 4, "ftyp", 4) != 0;
}

}  // namespace

SourcePtr watchedFileSource(const std::filesystem::path& file, std::stop_token stop) {
    if (!vipsStarted()) return nullptr;
    // Only a regular file is read: opening a FIFO must not wait for a writer.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) return nullptr;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return nullptr;
    }
    // By its descriptor (which libvips duplicates), not its name: when no loader reads the
    // source, libvips tries its file loaders on a source's file name, and those read the
    // file themselves, past the stop.
    auto* made = static_cast<LumographWatchedSource*>(
        g_object_new(lumograph_watched_source_get_type(), "descriptor", descriptor, nullptr));
    std::uint8_t start[8] = {};
    const ssize_t read = ::pread(descriptor, start, sizeof start, 0);
    made->watch->stop = std::move(stop);
    made->watch->cuts = stopMayCut(std::span(start, static_cast<std::size_t>(std::max<ssize_t>(read, 0))));
    made->watch->size = static_cast<std::int64_t>(status.st_size);
    SourcePtr source = built(made);
    ::close(descriptor);
    return source;
}

SourcePtr watchedMemorySource(std::span<const std::uint8_t> bytes, std::stop_token stop) {
    if (bytes.empty() || !vipsStarted()) return nullptr;
    auto* made = static_cast<LumographWatchedSource*>(g_object_new(lumograph_watched_source_get_type(), nullptr));
    made->watch->stop = std::move(stop);
    made->watch->cuts = stopMayCut(bytes.first(std::min<std::size_t>(bytes.size(), 8)));
    made->watch->memory = true;
    made->watch->bytes = bytes;
    made->watch->size = static_cast<std::int64_t>(bytes.size());
    return built(made);
}

ReadsWatch::ReadsWatch(VipsSource* source, Told read) : source_(isWatched(source) ? source : nullptr) {
    if (source_ == nullptr) return;
    Watch& watch = watchOf(source_);
    std::lock_guard lock(watch.mutex);
    watch.told = std::move(read);
    watch.readSinceTold = 0;
    number_ = ++watch.watches;
}

ReadsWatch::~ReadsWatch() {
    if (source_ == nullptr) return;
    Watch& watch = watchOf(source_);
    std::lock_guard lock(watch.mutex);
    // A newer watch keeps telling.
    if (watch.watches == number_) watch.told = nullptr;
}

}  // namespace lumograph::vips
