/*
 * Checks the feed decoder by building JSON documents in memory, turning them into bytes and
 * passing them to UpdateFeedValidator::decode. The tests share one accepted item, goodItem, and
 * the refusal cases for an item change or remove one part of it, so a refusal can be put down to
 * that part. Accepted documents are checked by their decoded fields, refused ones mainly by the
 * failure that decode reports. The last tests cover picking the newest item and which addresses
 * may be fetched or opened in a browser.
 */
#include "updates/framework/update_feed.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace lumograph::updates {
namespace {

using nlohmann::json;
using Failure = UpdateFeedValidator::Failure;

// Returns a fresh item that decode accepts, so callers may edit it freely. The optional keys
// critical, informationOnly and fullReleaseNotesURL are left out. The signature is 88 base64
// characters, 86 letters and two padding signs: 22 groups of three bytes less two, so 64 bytes.
json goodItem() {
    return {{"version", "2.1.0"},
            {"displayVersion", "2.1"},
            {"releaseNotes", {{"format", "html"}, {"text", "<p>Faster export</p>"}}},
            {"releaseNotesURL", "https://example.org/notes/2.1"},
            {"downloadPage", "https://example.org/download"},
            {"download",
             {{"url", "https://example.org/lumograph-2.1.tar.gz"},
              {"length", 1234},
              {"signature", std::string(88, 'A').replace(86, 2, "==")}}}};
}

// The bytes are copied out of the dumped text, which is destroyed on return, so the result does
// not point into it.
QByteArray bytes(const json& document) {
    const std::string text = document.dump();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Gives the failure that decode wrote through its error pointer, or nullopt when the document was
// accepted. An accepted document therefore never equals an expected failure, and its row fails.
std::optional<Failure> failureOf(const json& document) {
    UpdateFeedValidator::Error error;
    if (UpdateFeedValidator::decode(bytes(document), &error)) return std::nullopt;
    return error.failure;
}

// A complete item decodes into every field, with the signature as raw bytes.
TEST(UpdateFeedTest, DecodesAGoodFeed) {
    const auto feed = UpdateFeedValidator::decode(bytes({{"schema", 1}, {"items", {goodItem()}}}));
    ASSERT_TRUE(feed.has_value());
    ASSERT_EQ(feed->items.size(), 1u);
    const UpdateItem& item = feed->items[0];
    EXPECT_EQ(item.version, "2.1.0");
    EXPECT_EQ(item.displayVersion, "2.1");
    // goodItem has no critical key, so this pins the default for a missing one.
    EXPECT_FALSE(item.isCritical);
    EXPECT_EQ(item.releaseNotesFormat, QString("html"));
    EXPECT_EQ(item.releaseNotesUrl, QUrl("https://example.org/notes/2.1"));
    EXPECT_EQ(item.downloadLength, 1234);
    EXPECT_EQ(item.signature.size(), 64);
}

// One bad field rejects the whole document, and each failure is told apart.
TEST(UpdateFeedTest, RejectsBadDocuments) {
    // Sets one key of an otherwise good item, adding it if goodItem lacks it, as with critical,
    // and wraps the item in a schema 1 feed.
    auto with = [](const char* key, json value) {
        json item = goodItem();
        item[key] = std::move(value);
        return json{{"schema", 1}, {"items", {item}}};
    };
    // Does the same inside the nested download object, whose other keys keep their good values.
    auto withDownload = [](const char* key, json value) {
        json item = goodItem();
        item["download"][key] = std::move(value);
        return json{{"schema", 1}, {"items", {item}}};
    };
    // The erased keys test absence rather than a wrong value. noDownload also lacks
    // informationOnly, so it still counts as an installable item, which must have a download.
    json unsignedItem = goodItem();
    unsignedItem["download"].erase("signature");
    json noDownload = goodItem();
    noDownload.erase("download");

    struct Row { const char* what; json document; Failure failure; };
    // A top level or schema of the wrong type is notJSON, schema 2 is schema, an empty list is
    // count, and a bad field in an item is invalid. Among the signatures, AAAA is proper base64
    // but decodes to three bytes instead of 64, while the 88 asterisks have the right length but
    // are outside the base64 alphabet.
    const Row rows[] = {
        {"schema 2", {{"schema", 2}, {"items", {goodItem()}}}, Failure::schema},
        {"schema as text", {{"schema", "1"}, {"items", {goodItem()}}}, Failure::notJSON},
        {"no items", {{"schema", 1}, {"items", json::array()}}, Failure::count},
        {"not an object", json::array({1, 2}), Failure::notJSON},
        {"version with a letter", with("version", "2.1b"), Failure::invalid},
        {"version as number", with("version", 2.1), Failure::invalid},
        {"empty display version", with("displayVersion", "  "), Failure::invalid},
        {"display version with a line break", with("displayVersion", "2.1\n"), Failure::invalid},
        {"critical as text", with("critical", "yes"), Failure::invalid},
        {"notes address over http", with("releaseNotesURL", "http://example.org/notes"), Failure::invalid},
        {"notes address to a file", with("fullReleaseNotesURL", "file:///etc/passwd"), Failure::invalid},
        {"notes address with a user", with("releaseNotesURL", "https://me@example.org/"), Failure::invalid},
        {"unknown notes format", with("releaseNotes", {{"format", "rtf"}, {"text", "x"}}), Failure::invalid},
        {"download page over http", with("downloadPage", "http://example.org/"), Failure::invalid},
        {"download over http elsewhere", withDownload("url", "http://example.org/a.tar"), Failure::invalid},
        {"zero length", withDownload("length", 0), Failure::invalid},
        {"negative length", withDownload("length", -5), Failure::invalid},
        {"signature too short", withDownload("signature", "AAAA"), Failure::invalid},
        {"signature not base64", withDownload("signature", std::string(88, '*')), Failure::invalid},
        {"unsigned download", {{"schema", 1}, {"items", {unsignedItem}}}, Failure::invalid},
        {"installable without download", {{"schema", 1}, {"items", {noDownload}}}, Failure::invalid},
    };
    for (const Row& row : rows) EXPECT_EQ(failureOf(row.document), row.failure) << row.what;
}

// The size cap holds before parsing: one byte over is refused even though it is valid JSON.
TEST(UpdateFeedTest, RefusesOversizedDocumentsUnparsed) {
    QByteArray document = bytes({{"schema", 1}, {"items", {goodItem()}}});
    // Spaces after the closing brace are legal JSON, so the padding brings the document to exactly
    // maxBytes without changing its meaning. That size is still accepted; the next space is one
    // too many.
    document.append(QByteArray(UpdateFeedValidator::maxBytes - document.size(), ' '));
    EXPECT_TRUE(UpdateFeedValidator::decode(document).has_value());
    document.append(' ');
    UpdateFeedValidator::Error error;
    EXPECT_FALSE(UpdateFeedValidator::decode(document, &error).has_value());
    EXPECT_EQ(error.failure, Failure::tooLarge);
    // dump writes this value as a quoted string, so decode gets valid JSON whose top level is not
    // an object. The line after it passes raw text that is cut off.
    EXPECT_EQ(failureOf(json("{")), Failure::notJSON);
    EXPECT_FALSE(UpdateFeedValidator::decode(QByteArray("{\"schema\":1,")).has_value());
}

// An information-only item needs no download, and the newest item is chosen by number.
TEST(UpdateFeedTest, InformationOnlyAndNewest) {
    json info = goodItem();
    info.erase("download");
    info["informationOnly"] = true;
    // 2.10 beats 2.9.9 because the second numbers compare as 10 and 9; as text, 2.9.9 would win.
    // The newer item is the information-only one, so newest must not skip items without a
    // download.
    info["version"] = "2.10";
    json older = goodItem();
    older["version"] = "2.9.9";
    const auto feed = UpdateFeedValidator::decode(bytes({{"schema", 1}, {"items", {older, info}}}));
    ASSERT_TRUE(feed.has_value());
    const auto newest = UpdateFeedValidator::newest(*feed);
    ASSERT_TRUE(newest.has_value());
    EXPECT_EQ(newest->version, "2.10");
    EXPECT_TRUE(newest->isInformationOnly);
    EXPECT_TRUE(newest->downloadUrl.isEmpty());
}

// Only this computer may be reached without TLS; browsers only get https.
TEST(UpdateFeedTest, FetchableAndBrowsableAddresses) {
    EXPECT_TRUE(UpdateFeedValidator::isFetchableUrl(QUrl("http://127.0.0.1:8080/feed.json")));
    EXPECT_TRUE(UpdateFeedValidator::isFetchableUrl(QUrl("http://[::1]/feed.json")));
    EXPECT_TRUE(UpdateFeedValidator::isFetchableUrl(QUrl("http://localhost/feed.json")));
    // This host only begins like the loopback address and is an ordinary name under example.org,
    // so matching by prefix would let it through. The next address is on a local network but still
    // belongs to another computer.
    EXPECT_FALSE(UpdateFeedValidator::isFetchableUrl(QUrl("http://127.0.0.1.example.org/feed.json")));
    EXPECT_FALSE(UpdateFeedValidator::isFetchableUrl(QUrl("http://192.168.1.4/feed.json")));
    EXPECT_FALSE(UpdateFeedValidator::isFetchableUrl(QUrl("ftp://example.org/feed.json")));
    // isFetchableUrl accepts this host over http, so the two checks cannot stand in for each
    // other.
    EXPECT_FALSE(UpdateFeedValidator::isBrowsableUrl(QUrl("http://127.0.0.1/")));
    EXPECT_FALSE(UpdateFeedValidator::isBrowsableUrl(QUrl("javascript:alert(1)")));
    EXPECT_TRUE(UpdateFeedValidator::isBrowsableUrl(QUrl("https://example.org/notes")));
}

}  // namespace
}  // namespace lumograph::updates
