// The package language rule and the lookup of its texts.
#include "sidelist/language/more_apps_strings.h"
#include "sidelist/language/sidelist_language.h"

#include <gtest/gtest.h>

#include <functional>

using namespace sidelist;
namespace L = sidelist::SidelistLanguage;

// Each row fixes one precedence of the rule. An app goes by its preferred localization and ignores
// the user's language list, so an app preferring en stays English for an es-MX user. Outside an
// app with no localization of its own, the user's list is scanned in order: fr-FR is passed over
// and es-ES wins before en-US is reached. When nothing matches, the result is en.
TEST(SidelistLanguage, Choose) {
    struct Case {
        const char* what;
        QStringList localizations, preferred, languages;
        bool isApp;
        QString expected;
    };
    const QString en = QStringLiteral("en"), es = QStringLiteral("es");
    const std::vector<Case> cases{
        {"app with en and Base", {"en", "Base"}, {"en"}, {"es-MX", "fr"}, true, en},
        {"app that declares es, Spanish user", {"en", "es", "Base"}, {"es-MX"}, {"es-MX"}, true, es},
        {"app preferring another language", {"en", "de"}, {"de"}, {"de"}, true, en},
        {"app without preferred localization", {"en"}, {}, {"es"}, true, en},
        {"outside an app, French then Spanish", {"Base"}, {}, {"fr-FR", "es-ES", "en-US"}, false, es},
        {"outside an app, nothing listed", {}, {}, {"fr", "es"}, false, es},
        {"outside an app, French and German", {}, {}, {"fr", "de"}, false, en},
        {"outside an app, nothing preferred", {}, {}, {}, false, en},
        {"not an app but localized", {"es"}, {"es"}, {"en"}, false, es},
    };
    for (const Case& c : cases) {
        // The row's description goes into the failure message, since every row fails on this same
        // line.
        EXPECT_EQ(L::choose(c.localizations, c.preferred, c.languages, c.isApp), c.expected) << c.what;
    }
}

// The code is what stands before the first hyphen or underscore; a name with neither comes back
// whole, with its case kept.
TEST(SidelistLanguage, LanguageCode) {
    EXPECT_EQ(L::languageCode(QStringLiteral("es-MX")), QStringLiteral("es"));
    EXPECT_EQ(L::languageCode(QStringLiteral("es_ES")), QStringLiteral("es"));
    EXPECT_EQ(L::languageCode(QStringLiteral("en")), QStringLiteral("en"));
    EXPECT_EQ(L::languageCode(QStringLiteral("Base")), QStringLiteral("Base"));
}

// Texts come from the language's table; a language without a folder falls back to the
// package folder, where a missing text shows as its English key.
TEST(SidelistLanguage, TextLookup) {
    EXPECT_EQ(MoreAppsStrings::title(QStringLiteral("es")), QStringLiteral("Más apps"));
    EXPECT_EQ(MoreAppsStrings::title(QStringLiteral("en")), QStringLiteral("More Apps"));
    // French has no folder, so the result is the package folder itself, and the next lookup has
    // only the English key to show.
    EXPECT_EQ(L::bundle(QStringLiteral("fr")), QStringLiteral(":/Sidelist_Sidelist.bundle"));
    EXPECT_EQ(MoreAppsStrings::opensInBrowser(QStringLiteral("X"), QStringLiteral("fr")),
              QStringLiteral("Opens X in your browser"));
    EXPECT_EQ(MoreAppsStrings::opensInBrowser(QStringLiteral("X"), QStringLiteral("es")),
              QStringLiteral("Abre X en tu navegador"));
}

// An inserted value holding "%@" is not itself filled in.
TEST(SidelistLanguage, PlaceholdersInValuesStay) {
    // Filling the placeholders one after another from the start of the text would put "site" into
    // the "%@" just inserted and give "Opens site on %@".
    EXPECT_EQ(L::text(QStringLiteral("Opens %@ on %@"), QStringLiteral("en"),
                      {QStringLiteral("%@"), QStringLiteral("site")}),
              QStringLiteral("Opens %@ on site"));
}

// The Spanish table has a text for every English key.
TEST(SidelistLanguage, SpanishTableIsComplete) {
    using Text = std::function<QString(const QString&)>;
    const QString x = QStringLiteral("X");
    // The list is kept by hand: a text added to MoreAppsStrings is checked only once it has a row
    // here.
    const std::vector<Text> texts{
        [](const QString& l) { return MoreAppsStrings::footer(true, l); },
        [](const QString& l) { return MoreAppsStrings::footer(false, l); },
        [&](const QString& l) { return MoreAppsStrings::opensInAppStore(x, l); },
        [&](const QString& l) { return MoreAppsStrings::opensOnMakerSite(x, l); },
        [&](const QString& l) { return MoreAppsStrings::opensInBrowser(x, l); },
        [](const QString& l) { return MoreAppsStrings::seeAllTitle(l); },
        [](const QString& l) { return MoreAppsStrings::title(l); },
        [](const QString& l) { return MoreAppsStrings::menuTitle(l); },
        [&](const QString& l) { return MoreAppsStrings::madeBy(x, l); },
    };
    for (const Text& text : texts) {
        // A missing Spanish text falls back to its English key and so equals the English one. A
        // translation spelled exactly like the English would fail here too.
        EXPECT_NE(text(QStringLiteral("es")), text(QStringLiteral("en"))) << text(QStringLiteral("en")).toStdString();
        // The inserted value is a plain X, so a "%@" left over means a placeholder was not filled.
        EXPECT_FALSE(text(QStringLiteral("en")).contains(QStringLiteral("%@")));
    }
}
