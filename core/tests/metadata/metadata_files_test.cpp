// Reading and writing real image files, checked against exiftool: exiftool writes tags that
// our reader must find, and reads what our writer wrote.
#include "lumograph/metadata/photo_metadata.h"

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "lumograph/geometry/pixel_size.h"
#include "support/test_images.h"

namespace lumograph {
namespace {

using namespace lumograph::testing;

// Gives the expected capture time through the same date function the reader's results are compared
// with; the fraction is added in seconds.
DateTime at(int year, int month, int day, int hour, int minute, int second, double fraction = 0) {
    return DateTime{PhotoMetadata::date(year, month, day, hour, minute, second).value().seconds + fraction};
}

GPSPoint point(double latitude, double longitude, std::optional<double> altitude = std::nullopt) {
    return GPSPoint{latitude, longitude, altitude};
}

PixelSize sizeOf(const PhotoMeta& meta) { return {meta.pixelWidth, meta.pixelHeight}; }

// The option -overwrite_original stops exiftool from leaving a backup copy next to the image,
// which would upset the tests that count the files in a directory. The doubled -q silences
// warnings as well as the usual messages.
bool exiftoolWrite(const std::filesystem::path& file, std::vector<std::string> tags) {
    std::vector<std::string> arguments{"exiftool", "-q", "-q", "-overwrite_original"};
    arguments.insert(arguments.end(), tags.begin(), tags.end());
    arguments.push_back(file.string());
    return runProgram(arguments).has_value();
}

// The ASSERT leaves just this helper and not the calling test. Whether an altitude exists is
// compared before its value, so an unexpected altitude fails even when none was asked for.
void expectNear(const std::optional<GPSPoint>& actual, const GPSPoint& expected, double tolerance) {
    ASSERT_TRUE(actual.has_value());
    EXPECT_NEAR(actual->latitude, expected.latitude, tolerance);
    EXPECT_NEAR(actual->longitude, expected.longitude, tolerance);
    EXPECT_EQ(actual->altitude.has_value(), expected.altitude.has_value());
    if (actual->altitude && expected.altitude) {
        EXPECT_NEAR(*actual->altitude, *expected.altitude, 1e-9);
    }
}

// Catches a format whose EXIF we miss or misread, cross-checked against what exiftool wrote.
TEST(MetadataFiles, ReadsWhatExiftoolWrote) {
    TemporaryDirectory directory;
    // HEIC comes from a fixture, the other formats from the encoder; after that all of them go
    // through the same tagging and checks.
    for (const std::string suffix : {".jpg", ".png", ".tif", ".webp", ".heic"}) {
        SCOPED_TRACE(suffix);
        std::optional<Bytes> image = suffix == ".heic" ? heicFixture() : encodedImage(suffix, 40, 30);
        ASSERT_TRUE(image.has_value());
        const std::filesystem::path file = directory / ("tagged" + suffix);
        writeFile(file, *image);
        // The tags are picked so that each needs some conversion. Subseconds 25 mean 0.25 s, S
        // makes the latitude negative, and altitude reference 1 means below sea level, so 12.5
        // becomes -12.5. The model already begins with the make, so the camera name must not
        // repeat "Canon", not even with the trailing space. A # after a tag name makes exiftool
        // take the raw number. Orientation 6 is a quarter turn, which swaps 40 x 30 to 30 x 40.
        ASSERT_TRUE(exiftoolWrite(file, {"-DateTimeOriginal=2024:03:15 14:05:09", "-SubSecTimeOriginal=25",
                                         "-OffsetTimeOriginal=+02:00", "-Make=Canon ", "-Model=Canon EOS R5",
                                         "-GPSLatitude=33.856784", "-GPSLatitudeRef=S", "-GPSLongitude=151.215297",
                                         "-GPSLongitudeRef=E", "-GPSAltitude=12.5", "-GPSAltitudeRef#=1",
                                         "-Orientation#=6"}));

        // Reading from a path and reading from bytes have to give the same result.
        for (const std::optional<PhotoMeta>& meta : {PhotoMetadata::read(file), PhotoMetadata::read(readFile(file))}) {
            ASSERT_TRUE(meta.has_value());
            EXPECT_EQ(meta->captured, at(2024, 3, 15, 14, 5, 9, 0.25));
            EXPECT_EQ(meta->offset, "+02:00");
            EXPECT_EQ(meta->camera, "Canon EOS R5");
            expectNear(meta->gps, point(-33.856784, 151.215297, -12.5), 1e-7);
            // HEIC images come upright from libheif, which ignores the EXIF orientation, and
            // are drawn as they come; the other formats turn by it.
            if (suffix == ".heic") {
                EXPECT_EQ(sizeOf(*meta), (PixelSize{40, 30}));
            } else {
                EXPECT_EQ(sizeOf(*meta), (PixelSize{30, 40}));
            }
        }
    }
}

// Catches unconverted or imprecise numbers in the property map (rationals, GPS degrees, references).
TEST(MetadataFiles, PropertiesHaveConvertedNumbers) {
    TemporaryDirectory directory;
    const std::filesystem::path file = directory / "shape.jpg";
    writeFile(file, encodedImage(".jpg", 64, 48).value());
    // Sets no original date, so that the last check can show which date is used instead.
    ASSERT_TRUE(exiftoolWrite(file, {"-Make=Canon ", "-GPSLatitude=48.8583701", "-GPSLatitudeRef=N",
                                     "-GPSLongitude=2.2944813", "-GPSLongitudeRef=E", "-GPSAltitude=35.25",
                                     "-GPSAltitudeRef#=0", "-ModifyDate=2021:06:01 08:00:00"}));
    std::optional<ImageProperties> properties = PhotoMetadata::readProperties(file);
    ASSERT_TRUE(properties.has_value());
    // A property value holds one of several types, and equality compares the type as well as the
    // number. An integer width that came back as a double would fail.
    EXPECT_EQ(properties->image.at("PixelWidth"), PropertyValue(std::int64_t{64}));
    EXPECT_EQ(properties->image.at("PixelHeight"), PropertyValue(std::int64_t{48}));
    // The property map keeps the text as it is in the file, trailing space included; tidying is
    // left to the step that makes the camera name.
    EXPECT_EQ(properties->tiff.at("Make"), PropertyValue(std::string("Canon ")));
    EXPECT_EQ(properties->tiff.at("DateTime"), PropertyValue(std::string("2021:06:01 08:00:00")));
    EXPECT_EQ(properties->gps.at("LatitudeRef"), PropertyValue(std::string("N")));
    EXPECT_EQ(properties->gps.at("AltitudeRef"), PropertyValue(std::int64_t{0}));
    // Degrees, minutes and seconds are already joined into one number here. The hemisphere stays
    // in its own property, and std::get throws if the value is not a double.
    EXPECT_NEAR(std::get<double>(properties->gps.at("Latitude")), 48.8583701, 1e-9);
    EXPECT_NEAR(std::get<double>(properties->gps.at("Longitude")), 2.2944813, 1e-9);
    EXPECT_EQ(properties->gps.at("Altitude"), PropertyValue(35.25));
    // With no original date in the file, the modification date serves as the capture date.
    EXPECT_EQ(PhotoMetadata::read(file)->captured, at(2021, 6, 1, 8, 0, 0));
}

// Catches an n/0 altitude, a year above 9999, a numeric date and Latin-1 text leaking through from a file.
TEST(MetadataFiles, OddValuesFromFiles) {
    TemporaryDirectory directory;
    const std::filesystem::path file = directory / "odd.jpg";
    writeFile(file, encodedImage(".jpg", 32, 32).value());
    {
        // Exiv2 is used directly because these values have to go in with types and contents that a
        // normal writer would not produce. The enclosing block closes the image before the file is
        // read again.
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(file.string());
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        // One rational instead of the usual three for degrees, minutes and seconds, and no
        // hemisphere reference. The position is still read, as positive 10 and 20 degrees.
        exif["Exif.GPSInfo.GPSLatitude"] = Exiv2::URational(10, 1);
        exif["Exif.GPSInfo.GPSLongitude"] = Exiv2::URational(20, 1);
        // A zero denominator has no value as a number, so the altitude must be dropped while the
        // rest of the position stays.
        exif["Exif.GPSInfo.GPSAltitude"] = Exiv2::URational(1, 0);
        // The date tag normally holds text; here it gets a 16-bit number instead.
        Exiv2::UShortValue number;
        number.value_.push_back(2024);
        exif.add(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"), &number);
        // Five digits for the year break the fixed layout of EXIF dates. With the original date
        // unusable as well, no capture time is left.
        exif["Exif.Photo.DateTimeDigitized"] = std::string("10000:01:02 03:04:05");
        // E9 is é in Latin-1 but is not valid UTF-8 at the end of a text. The reader has to turn
        // it into U+00E9, and the make alone becomes the camera name because there is no model.
        exif["Exif.Image.Make"] = std::string("Caf\xE9");
        image->writeMetadata();
    }
    std::optional<PhotoMeta> meta = PhotoMetadata::read(file);
    ASSERT_TRUE(meta.has_value());
    EXPECT_EQ(meta->gps, (point(10, 20)));
    EXPECT_EQ(meta->captured, std::nullopt);
    EXPECT_EQ(meta->camera, "Caf\u00E9");
}

// Catches writer output that exiftool reads differently, finds invalid, or that carries extra values of ours.
TEST(MetadataFiles, ExiftoolReadsWhatWeWrote) {
    TemporaryDirectory directory;
    const std::filesystem::path file = directory / "written.jpg";
    writeFile(file, encodedImage(".jpg", 48, 32).value());
    // The altitude here and the fraction of 0.75 s below are given on purpose: the checks further
    // down expect neither to reach the file.
    const GPSPoint position{-33.8567844, 151.2152967, 10};
    ASSERT_TRUE(PhotoMetadata::write(file, PhotoMetadata::imageProperties(at(2026, 10, 14, 9, 5, 30, 0.75), "-03:30",
                                                                          position, "Lumograph Camera")));
    nlohmann::json tags = exiftoolTags(file);
    ASSERT_TRUE(tags.is_object());
    nlohmann::json validation = exiftoolTags(file, {"-validate", "-warning"});
    // With -n the verdict is the count of errors, warnings and minor warnings.
    EXPECT_EQ(validation.value("ExifTool:Validate", ""), "0 0 0") << validation.dump();
    EXPECT_EQ(tags.value("ExifIFD:DateTimeOriginal", ""), "2026:10:14 09:05:30");
    // exiftool calls the digitized date CreateDate, so one capture time fills two tags.
    EXPECT_EQ(tags.value("ExifIFD:CreateDate", ""), "2026:10:14 09:05:30");
    EXPECT_EQ(tags.value("ExifIFD:OffsetTimeOriginal", ""), "-03:30");
    EXPECT_EQ(tags.value("IFD0:Model", ""), "Lumograph Camera");
    EXPECT_EQ(tags.value("GPS:GPSLatitudeRef", ""), "S");
    EXPECT_EQ(tags.value("GPS:GPSLongitudeRef", ""), "E");
    // The number in the file has no sign. The southern latitude of -33.8567844 is stored as its
    // positive size plus the reference S.
    EXPECT_NEAR(tags.value("GPS:GPSLatitude", 0.0), 33.8567844, 1e-9);
    EXPECT_NEAR(tags.value("GPS:GPSLongitude", 0.0), 151.2152967, 1e-9);
    // The camera name goes into the model whole; no make is split off from it.
    EXPECT_FALSE(tags.contains("IFD0:Make"));
    EXPECT_FALSE(tags.contains("GPS:GPSAltitude"));
    EXPECT_FALSE(tags.contains("ExifIFD:SubSecTimeOriginal"));

    std::optional<PhotoMeta> meta = PhotoMetadata::read(file);
    ASSERT_TRUE(meta.has_value());
    // Expected without the 0.75 s that went in, since no subsecond tag is written.
    EXPECT_EQ(meta->captured, at(2026, 10, 14, 9, 5, 30));
    EXPECT_EQ(meta->offset, "-03:30");
    EXPECT_EQ(meta->camera, "Lumograph Camera");
    EXPECT_EQ(sizeOf(*meta), (PixelSize{48, 32}));
    // The expected point has no altitude, so this also confirms that the 10 metres were left out.
    expectNear(meta->gps, point(position.latitude, position.longitude), 1e-7);
}

// Catches GPS rationals too coarse for 1e-7 degrees, or seconds rounding up to 60, at the range ends.
TEST(MetadataFiles, PositionsRoundTripFinely) {
    const Bytes jpeg = encodedImage(".jpg", 16, 16).value();
    // The values sit where rounding does harm. 179.9999999 degrees is 179° 59' 59.99964", which
    // would become 60 seconds if rounded to hundredths. Hundredths would also be too coarse in
    // general, since 0.01" is about 2.8e-6 degrees and the tolerance is 1e-7. The poles and the
    // date line test the largest degrees.
    const GPSPoint positions[] = {
        point(90, 180),           point(-90, -180),          point(0.0000001, -179.9999999),
        point(48.8583701, 2.2944813), point(12.99999999, 1e-9), point(-45.0166666667, 60),
        point(33.856784, -151.215297),
    };
    for (const GPSPoint& position : positions) {
        SCOPED_TRACE(position.displayString());
        std::optional<Bytes> written = PhotoMetadata::withProperties(
            jpeg, PhotoMetadata::imageProperties(std::nullopt, std::nullopt, position, std::nullopt));
        ASSERT_TRUE(written.has_value());
        expectNear(PhotoMetadata::read(*written)->gps, position, 1e-7);
    }
}

// Catches a writer that drops other metadata, permissions or a symbolic link, or leaves its temporary file.
TEST(MetadataFiles, WritingKeepsOtherMetadata) {
    TemporaryDirectory directory;
    const std::filesystem::path file = directory / "kept.jpg";
    writeFile(file, encodedImage(".jpg", 16, 16).value());
    // The artist and the orientation are tags that the write below does not mention, so they show
    // whether it merges with the file's metadata or replaces it.
    ASSERT_TRUE(exiftoolWrite(file, {"-Make=Fujifilm", "-Model=Old", "-Artist=Someone", "-Orientation#=8"}));
    // A mode that new files do not usually get, so a replacement file that did not copy it would
    // be noticed.
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(PhotoMetadata::write(file, PhotoMetadata::imageProperties(std::nullopt, std::nullopt, std::nullopt,
                                                                          "FUJIFILM X100V")));
    nlohmann::json tags = exiftoolTags(file);
    EXPECT_EQ(tags.value("IFD0:Model", ""), "FUJIFILM X100V");
    EXPECT_EQ(tags.value("IFD0:Make", ""), "Fujifilm");
    EXPECT_EQ(tags.value("IFD0:Artist", ""), "Someone");
    EXPECT_EQ(tags.value("IFD0:Orientation", 0), 8);
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.path()), {}), 1);  // no temporary left
    std::optional<PhotoMeta> meta = PhotoMetadata::read(file);
    // The make is spelled "Fujifilm" and the model begins with "FUJIFILM"; the difference in case
    // must not lead to the name appearing twice.
    EXPECT_EQ(meta->camera, "FUJIFILM X100V");
    // The image is square, so the turn from orientation 8 cannot change its size.
    EXPECT_EQ(sizeOf(*meta), (PixelSize{16, 16}));

    // Through a link, the linked file changes and the link stays a link.
    const std::filesystem::path link = directory / "link.jpg";
    std::filesystem::create_symlink(file, link);
    ASSERT_TRUE(PhotoMetadata::write(link, PhotoMetadata::imageProperties(std::nullopt, std::nullopt, std::nullopt,
                                                                          "FUJIFILM X-T5")));
    // Renaming a finished temporary file onto the link's own path would replace the link with a
    // regular file and leave the original with its old model.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(PhotoMetadata::read(file)->camera, "FUJIFILM X-T5");
}

// Catches a tag whose reading and writing disagree, in an image or an EXIF block.
TEST(MetadataFiles, EveryKnownPropertyRoundTrips) {
    // Values are chosen to come back exactly. "042" has a leading zero that a number would lose,
    // the two offsets differ so that mixing up their tags shows, and the coordinates are whole
    // minutes: 33.5 is 33° 30' and 151.25 is 151° 15'.
    ImageProperties properties;
    properties.exif = {{"DateTimeOriginal", std::string("2024:03:15 14:05:09")},
                       {"DateTimeDigitized", std::string("2024:03:15 14:05:10")},
                       {"SubsecTimeOriginal", std::string("042")},
                       {"OffsetTimeOriginal", std::string("+05:30")},
                       {"OffsetTime", std::string("+05:45")}};
    properties.tiff = {{"DateTime", std::string("2024:03:16 08:00:00")},
                       {"Make", std::string("Canon")},
                       {"Model", std::string("Canon EOS R5 «é»")}};
    properties.gps = {{"Latitude", 33.5},   {"LatitudeRef", std::string("S")},  {"Longitude", 151.25},
                      {"Altitude", 12.5},   {"AltitudeRef", std::int64_t{1}},   {"LongitudeRef", std::string("W")}};
    // The same properties take two ways into an image: as a separate EXIF block that the encoder
    // embeds in a PNG, and as a direct change to finished JPEG bytes.
    const std::optional<Bytes> block = PhotoMetadata::exifBlock(properties);
    ASSERT_TRUE(block.has_value());
    const std::optional<Bytes> written = PhotoMetadata::withProperties(encodedImage(".jpg", 8, 8).value(), properties);
    ASSERT_TRUE(written.has_value());
    for (const Bytes& image : {*written, encodedImage(".png", 8, 8, *block).value()}) {
        std::optional<ImageProperties> read = PhotoMetadata::readProperties(image);
        ASSERT_TRUE(read.has_value());
        // Comparing whole maps catches a property that was added as well as one that was lost or
        // changed.
        EXPECT_EQ(read->exif, properties.exif);
        EXPECT_EQ(read->tiff, properties.tiff);
        EXPECT_EQ(read->gps, properties.gps);
    }
}

// Catches a failed write that changes, creates or litters files.
TEST(MetadataFiles, FailedWritesLeaveFilesAlone) {
    TemporaryDirectory directory;
    const std::filesystem::path text = directory / "notes.jpg";
    // Plain text under a .jpg name: the content decides whether the file can be written, not its
    // extension.
    const Bytes content{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    writeFile(text, content);
    const ImageProperties properties = PhotoMetadata::imageProperties(std::nullopt, "+01:00", std::nullopt, "X");
    EXPECT_FALSE(PhotoMetadata::write(text, properties));
    EXPECT_EQ(readFile(text), content);
    EXPECT_FALSE(PhotoMetadata::write(directory / "missing.jpg", properties));
    // Writing changes files that exist and must not create one.
    EXPECT_FALSE(std::filesystem::exists(directory / "missing.jpg"));
    // Just notes.jpg may be left, so a failed attempt has to remove any temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.path()), {}), 1);
}

// Catches an EXIF block libvips cannot embed or that loses values on the way into JPEG, AVIF and HEIC.
TEST(MetadataFiles, ExifBlockEmbeddedByLibvips) {
    // With nothing to store there is no block at all, rather than an empty one.
    EXPECT_EQ(PhotoMetadata::exifBlock(ImageProperties{}), std::nullopt);
    const ImageProperties properties =
        PhotoMetadata::imageProperties(at(2025, 7, 4, 18, 30, 0), "+09:00", point(35.6585805, 139.7454329), "Sony A7");
    std::optional<Bytes> block = PhotoMetadata::exifBlock(properties);
    ASSERT_TRUE(block.has_value());
    TemporaryDirectory directory;
    for (const std::string suffix : {".jpg", ".avif", ".heic"}) {
        SCOPED_TRACE(suffix);
        // HEIC is skipped where encoding it is not allowed; JPEG and AVIF are tested regardless.
        if (suffix == ".heic" && !heicEncodingAllowed()) continue;
        std::optional<Bytes> image = encodedImage(suffix, 40, 20, *block);
        ASSERT_TRUE(image.has_value()) << "libvips cannot save " << suffix;
        std::optional<PhotoMeta> meta = PhotoMetadata::read(*image);
        ASSERT_TRUE(meta.has_value());
        EXPECT_EQ(meta->captured, at(2025, 7, 4, 18, 30, 0));
        EXPECT_EQ(meta->offset, "+09:00");
        EXPECT_EQ(meta->camera, "Sony A7");
        // The block carries no orientation, so the size is the encoded one, not swapped.
        EXPECT_EQ(sizeOf(*meta), (PixelSize{40, 20}));
        expectNear(meta->gps, point(35.6585805, 139.7454329), 1e-7);

        // exiftool checks the same image independently, in case our reader and writer share a
        // mistake.
        const std::filesystem::path file = directory / ("embedded" + suffix);
        writeFile(file, *image);
        nlohmann::json tags = exiftoolTags(file);
        EXPECT_EQ(tags.value("ExifIFD:DateTimeOriginal", ""), "2025:07:04 18:30:00");
        EXPECT_EQ(tags.value("ExifIFD:OffsetTimeOriginal", ""), "+09:00");
        EXPECT_EQ(tags.value("IFD0:Model", ""), "Sony A7");
        EXPECT_NEAR(tags.value("GPS:GPSLatitude", 0.0), 35.6585805, 1e-9);
    }
}

// Catches names read as load options or URLs, and a FIFO that would block the reader.
TEST(MetadataFiles, PathsAreTakenAsTheyAre) {
    TemporaryDirectory directory;
    const Bytes jpeg = encodedImage(".jpg", 20, 10).value();
    // libvips takes square brackets at the end of a file name as load options, so
    // "photo[shrink=2]" could be opened as a different file or at half its size. A lone "-" often
    // means standard input, and "http:" looks like the start of a URL. The width of 20 shows that
    // the real file was read at full size.
    for (const std::string name : {"photo[shrink=2]", "photo.jpg[0]", "-", "http:"}) {
        SCOPED_TRACE(name);
        writeFile(directory / name, jpeg);
        std::optional<PhotoMeta> meta = PhotoMetadata::read(directory / name);
        ASSERT_TRUE(meta.has_value());
        EXPECT_EQ(meta->pixelWidth, 20);
    }
    EXPECT_EQ(PhotoMetadata::read(directory.path()), std::nullopt);
    EXPECT_EQ(PhotoMetadata::read(directory / "missing.jpg"), std::nullopt);
    // Opening a FIFO for reading normally waits until a writer opens it. No writer ever comes
    // here, so a plain open would hang the whole test run.
    const std::filesystem::path fifo = directory / "fifo.jpg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(PhotoMetadata::read(fifo), std::nullopt);  // returns at once instead of waiting for a writer
}

// Catches crashes or sanitizer reports on truncated and damaged files, and metadata made from no image.
TEST(MetadataFiles, CorruptAndTruncatedImages) {
    EXPECT_EQ(PhotoMetadata::read(Bytes{}), std::nullopt);
    EXPECT_EQ(PhotoMetadata::read(Bytes(4096, 0)), std::nullopt);
    Bytes noise(4096);
    std::uint32_t state = 12345;
    // Makes the same noise on each run, so a failure can be repeated. The multiplication wraps at
    // 32 bits, and the top byte is used because the low bits of such a generator repeat after a
    // short cycle.
    for (std::uint8_t& byte : noise) byte = static_cast<std::uint8_t>((state = state * 1664525 + 1013904223) >> 24);
    EXPECT_EQ(PhotoMetadata::read(noise), std::nullopt);

    TemporaryDirectory directory;
    const ImageProperties properties = PhotoMetadata::imageProperties(
        at(2024, 3, 15, 14, 5, 9), "+02:00", point(-33.856784, 151.215297), "Canon EOS R5");
    for (const std::string suffix : {".jpg", ".png", ".tif", ".webp", ".heic"}) {
        SCOPED_TRACE(suffix);
        std::optional<Bytes> plain = suffix == ".heic" ? heicFixture() : encodedImage(suffix, 24, 16);
        ASSERT_TRUE(plain.has_value());
        const std::filesystem::path file = directory / ("whole" + suffix);
        writeFile(file, *plain);
        ASSERT_TRUE(exiftoolWrite(file, {"-DateTimeOriginal=2024:03:15 14:05:09", "-Model=Canon EOS R5",
                                         "-GPSLatitude=33.85", "-GPSLatitudeRef=S", "-GPSLongitude=151.2"}));
        const Bytes whole = readFile(file);
        // Makes sure the undamaged file is readable; otherwise the loops below would run on data
        // that is rejected straight away.
        ASSERT_TRUE(PhotoMetadata::read(whole).has_value());

        // Cut where the file's signature is incomplete: no image.
        for (std::size_t length : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}}) {
            EXPECT_EQ(PhotoMetadata::read(Bytes(whole.begin(), whole.begin() + static_cast<long>(length))),
                      std::nullopt);
        }
        // The step grows with the length: 1 up to 63 bytes, 11 at 640. The headers are cut at
        // nearly each byte, while large files still need few reads.
        for (std::size_t length = 0; length < whole.size(); length += 1 + length / 64) {
            Bytes prefix(whole.begin(), whole.begin() + static_cast<long>(length));
            std::optional<PhotoMeta> meta = PhotoMetadata::read(prefix);
            // Either outcome is allowed, since a cut image may still have a readable header. What
            // counts is that the read returns and that any size it reports is not negative.
            if (meta) {
                EXPECT_GE(meta->pixelWidth, 0);
            }
        }
        // Damage is kept to the first 1200 bytes and to every third position, which limits the
        // running time.
        for (std::size_t position = 0; position < std::min<std::size_t>(whole.size(), 1200); position += 3) {
            Bytes damaged = whole;
            // Flipping all the bits guarantees that the byte changes. The one after it becomes FF,
            // so a length or offset stored there can turn very large; the check keeps the last
            // position inside the file.
            damaged[position] ^= 0xFF;
            if (position + 1 < damaged.size()) damaged[position + 1] = 0xFF;
            std::optional<PhotoMeta> meta = PhotoMetadata::read(damaged);
            if (meta) {
                EXPECT_GE(meta->pixelWidth, 0);
            }
        }
        // A file cut short in its EXIF block, read from disk.
        const std::filesystem::path cut = directory / ("cut" + suffix);
        writeFile(cut, Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 3)));
        (void)PhotoMetadata::read(cut);
    }
}

// Catches shared state between concurrent readers (library start-up, XMP parsing, formatters).
TEST(MetadataFiles, ReadsFromManyThreads) {
    TemporaryDirectory directory;
    const std::filesystem::path tiff = directory / "shared.tif";
    writeFile(tiff, encodedImage(".tif", 30, 20).value());
    // The XMP title is there to make the threads parse XMP as well as EXIF.
    ASSERT_TRUE(exiftoolWrite(tiff, {"-DateTimeOriginal=2023:01:02 03:04:05", "-XMP-dc:Title=threads"}));
    const Bytes jpeg = PhotoMetadata::withProperties(encodedImage(".jpg", 20, 30).value(),
                                                     PhotoMetadata::imageProperties(at(2023, 1, 2, 3, 4, 5),
                                                                                    std::nullopt, std::nullopt, "Cam"))
                           .value();
    std::vector<std::thread> threads;
    // The threads count successes instead of asserting, and the total is checked once they have
    // finished.
    std::atomic<int> good{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                std::optional<PhotoMeta> fromFile = PhotoMetadata::read(tiff);
                std::optional<PhotoMeta> fromBytes = PhotoMetadata::read(jpeg);
                // The second changes with each round, so text mixed up between threads that are
                // out of step would not match the expected one.
                ImageProperties written = PhotoMetadata::imageProperties(at(2023, 1, 2, 3, 4, i), std::nullopt,
                                                                         std::nullopt, std::nullopt);
                if (fromFile && fromFile->captured == at(2023, 1, 2, 3, 4, 5) && fromBytes &&
                    fromBytes->camera == "Cam" &&
                    written.exif.at("DateTimeOriginal") == PropertyValue(fmt::format("2023:01:02 03:04:{:02}", i))) {
                    ++good;
                }
            }
        });
    }
    // All threads must be joined before the count is read and before the locals they use by
    // reference go away; destroying a thread that is still joinable ends the program. Four threads
    // with 20 rounds each make 80.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(good.load(), 80);
}

}  // namespace
}  // namespace lumograph
