#include "vips/watched_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace lumograph::vips {
namespace {

// What a watched source reads from, and who hears of its reads.
struct Watch {
    std::stop_token stop;
    bool cuts = true;                     // whether the stop ends the reads
    int descriptor = -1;                  // a file source's, owned; -1 when it reads `bytes`
    std::span<const std::uint8_t> bytes;  // a memory source's, or `held`
    std::vector<std::uint8_t> held;       // a HEIF file's content, read when the source was made
    std::int64_t position = 0;            // the read position
    std::int64_t size = 0;                // the bytes in all, the length libvips is told

    std::mutex mutex;
    ReadsWatch::Told told;
    std::int64_t readSinceTold = 0;
    std::uint64_t watches = 0;  // the watches begun, the newest of which is `told`

    ~Watch() {
        if (descriptor >= 0) ::close(descriptor);
    }

    void haveRead(std::int64_t count) {
        std::lock_guard lock(mutex);
        if (!told || size <= 0) return;
        readSinceTold += count;
        told(std::min(1.0, static_cast<double>(readSinceTold) / static_cast<double>(size)));
    }
};

// A subclass of libvips' own source that serves its reads and seeks itself, from memory or
// from a descriptor of its own. libvips is given neither a file name nor a descriptor: it
// would try its file loaders on a name when no loader reads the source, and those read the
// file themselves, past the stop; and it would map a descriptor, where a file that shrinks
// afterwards raises SIGBUS. So it takes the source for a seekable one of `size` bytes that
// cannot be mapped, and a loader that needs the whole file in memory has libvips read it
// through here.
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
    // Never past `size`, the length libvips was told: reading a source whole, libvips asks
    // for at least 4096 bytes whatever room its buffer has left.
    const std::int64_t left = std::max<std::int64_t>(watch.size - watch.position, 0);
    const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(length)));
    gint64 count = 0;
    if (watch.descriptor < 0) {
        if (wanted > 0) std::memcpy(data, watch.bytes.data() + watch.position, wanted);
        count = static_cast<gint64>(wanted);
    } else {
        ssize_t got = -1;
        do {
            got = ::pread(watch.descriptor, data, wanted, watch.position);
        } while (got < 0 && errno == EINTR);
        // A file that fails or lost bytes since it was opened ends there, as a file cut
        // short. Never -1: libvips' JPEG reader takes the count as unsigned, so a failed
        // read would pass for an enormous one.
        count = std::max<ssize_t>(got, 0);
    }
    watch.position += count;
    if (count > 0) watch.haveRead(count);
    return count;
}

gint64 watchedSeek(VipsSource* source, gint64 offset, int whence) {
    Watch& watch = watchOf(source);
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

SourcePtr built(SourcePtr source) {
    if (vips_object_build(VIPS_OBJECT(source.get())) != 0) {
        vips_error_clear();
        return nullptr;
    }
    return source;
}

// Whether bytes that start with `start` are a HEIF file (HEIC, AVIF; an ISO media file,
// its first box "ftyp"). libheif aborts the process when a read fails after it checked
// the file's size, so a HEIF file's reads must never fail: a stop does not end them, and
// a file is read whole when its source is made.
bool isHeif(std::span<const std::uint8_t> start) {
    return start.size() >= 8 && std::memcmp(start.data() + 4, "ftyp", 4) == 0;
}

// The largest HEIF file held in memory, well beyond what a camera writes for one photo: a
// larger file in that container (a video, a long sequence) is refused rather than held.
constexpr std::int64_t largestHeldFile = std::int64_t{256} << 20;

// Up to `size` bytes from the start of the file; fewer when it has lost some since.
std::vector<std::uint8_t> readUpTo(int descriptor, std::int64_t size) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t got = ::pread(descriptor, bytes.data() + have, bytes.size() - have, static_cast<off_t>(have));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        have += static_cast<std::size_t>(got);
    }
    bytes.resize(have);
    return bytes;
}

}  // namespace

SourcePtr watchedFileSource(const std::filesystem::path& file, std::stop_token stop) {
    if (!vipsStarted()) return nullptr;
    // Only a regular file is read: opening a FIFO must not wait for a writer.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) return nullptr;
    auto* made = static_cast<LumographWatchedSource*>(g_object_new(lumograph_watched_source_get_type(), nullptr));
    SourcePtr source(VIPS_SOURCE(made));
    Watch& watch = *made->watch;
    watch.descriptor = descriptor;
    struct stat status {};
    // An empty file is none: libvips asserts on a source of no bytes that it cannot map
    // (it takes it for a pipe once reading it whole gave no bytes).
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) return nullptr;
    watch.size = static_cast<std::int64_t>(status.st_size);
    std::uint8_t start[8] = {};
    const ssize_t read = ::pread(descriptor, start, sizeof start, 0);
    if (isHeif(std::span(start, static_cast<std::size_t>(std::max<ssize_t>(read, 0))))) {
        if (watch.size > largestHeldFile) return nullptr;
        watch.held = readUpTo(descriptor, watch.size);
        if (watch.held.empty()) return nullptr;
        watch.bytes = watch.held;
        watch.size = static_cast<std::int64_t>(watch.held.size());
        watch.cuts = false;
        ::close(std::exchange(watch.descriptor, -1));
    }
    watch.stop = std::move(stop);
    return built(std::move(source));
}

SourcePtr watchedMemorySource(std::span<const std::uint8_t> bytes, std::stop_token stop) {
    if (bytes.empty() || !vipsStarted()) return nullptr;
    auto* made = static_cast<LumographWatchedSource*>(g_object_new(lumograph_watched_source_get_type(), nullptr));
    SourcePtr source(VIPS_SOURCE(made));
    made->watch->stop = std::move(stop);
    made->watch->cuts = !isHeif(bytes.first(std::min<std::size_t>(bytes.size(), 8)));
    made->watch->bytes = bytes;
    made->watch->size = static_cast<std::int64_t>(bytes.size());
    return built(std::move(source));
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
