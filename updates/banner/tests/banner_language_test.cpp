// The bar's language choice and its compiled-in English and Spanish texts.
#include "updates/banner/banner_language.h"

#include <gtest/gtest.h>

namespace lumograph {
namespace {

namespace BL = BannerLanguage;

// Inside a bundle the preferred localization decides and the user's languages are ignored: "es-MX"
// gives "es", while "de" or an empty list gives "en" even for a user who prefers Spanish. Outside
// a bundle the first preferred language that is English or Spanish wins, so "fr-FR", "es-ES",
// "en-US" gives "es", and a list with neither gives "en".
TEST(BannerLanguage, ChooseTable) {
    struct Row {
        const char* what;
        QStringList localizations, preferredLocalizations, preferredLanguages;
        bool isAppBundle;
        const char* want;
    };
    const Row rows[] = {
        {"bundle with en and Base only", {"en", "Base"}, {"en"}, {"es-MX", "fr"}, true, "en"},
        {"bundle with es, user prefers Spanish (Mexico)", {"en", "es", "Base"}, {"es-MX"},
         {"es-MX"}, true, "es"},
        {"preferred localization neither", {"en", "de"}, {"de"}, {"es"}, true, "en"},
        {"no preferred localization", {"en", "es"}, {}, {"es"}, true, "en"},
        {"outside a bundle: French, Spanish, English", {"Base"}, {}, {"fr-FR", "es-ES", "en-US"},
         false, "es"},
        {"outside a bundle, nothing declared", {}, {}, {"fr", "es"}, false, "es"},
        {"outside a bundle: French and German only", {"Base"}, {}, {"fr", "de"}, false, "en"},
        {"outside a bundle, no languages", {}, {}, {}, false, "en"},
        {"a bundle with only Base still uses the bundle rule", {"Base"}, {"es"}, {"fr"}, true, "es"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(BL::chooseLanguage(r.localizations, r.preferredLocalizations,
                                     r.preferredLanguages, r.isAppBundle)
                      .toStdString(),
                  r.want)
            << r.what;
}

// A hyphen and an underscore both end the code. A name with neither comes back whole, with its
// capitals kept, as "Base" shows.
TEST(BannerLanguage, LanguageCodes) {
    EXPECT_EQ(BL::languageCode(QStringLiteral("es-MX")), QStringLiteral("es"));
    EXPECT_EQ(BL::languageCode(QStringLiteral("en_GB")), QStringLiteral("en"));
    EXPECT_EQ(BL::languageCode(QStringLiteral("es")), QStringLiteral("es"));
    EXPECT_EQ(BL::languageCode(QStringLiteral("Base")), QStringLiteral("Base"));
}

// Spanish comes from its folder with the values put in; a language without a folder reads
// the package folder, where every key is its own English text.
TEST(BannerLanguage, TextsPerFolder) {
    // The returned path is what textIn reads from, and the values fill the %@ marks in order.
    const QString es = BL::localizedBundle(QStringLiteral("es"));
    EXPECT_TRUE(es.endsWith(QStringLiteral("es.lproj")));
    EXPECT_EQ(BL::textIn(es, QStringLiteral("%@ %@ is available"),
                         {QStringLiteral("Lumograph"), QStringLiteral("2.1")}),
              QStringLiteral("Lumograph 2.1 está disponible"));
    EXPECT_EQ(BL::textIn(es, QStringLiteral("Later")), QStringLiteral("Más tarde"));

    const QString de = BL::localizedBundle(QStringLiteral("de"));
    EXPECT_FALSE(de.endsWith(QStringLiteral(".lproj")));
    EXPECT_EQ(BL::textIn(de, QStringLiteral("Version %@"), {QStringLiteral("2")}),
              QStringLiteral("Version 2"));

    // A %@ inside a value must stay as it is. Filling the marks one after another from the start
    // of the text would put "1" into the first value and give "A 1 B %@".
    const QString en = BL::localizedBundle(QStringLiteral("en"));
    EXPECT_EQ(BL::textIn(en, QStringLiteral("What’s New in %@ %@"),
                         {QStringLiteral("A %@ B"), QStringLiteral("1")}),
              QStringLiteral("What’s New in A %@ B 1"));
}

// Both tables have the same keys, each its own English text in English.
TEST(BannerLanguage, TablesAgree) {
    const QString en = BL::localizedBundle(QStringLiteral("en"));
    const QString es = BL::localizedBundle(QStringLiteral("es"));
    // The keys are listed by hand, so a new text is covered only once it is added here. A key
    // whose Spanish text equals the English one cannot be listed, because the second check needs
    // them to differ.
    for (const char* key : {"Update available", "What’s New", "Skip This Version", "Later",
                            "Install", "Restart to Update", "Hides this until the next check.",
                            "Open Release Notes", "Close"}) {
        // Read as UTF-8 because the curly apostrophe in "What’s New" takes three bytes, which
        // Latin-1 would turn into three characters.
        const QString k = QString::fromUtf8(key);
        EXPECT_EQ(BL::textIn(en, k), k);
        EXPECT_NE(BL::textIn(es, k), k) << key;
    }
}

}  // namespace
}  // namespace lumograph
