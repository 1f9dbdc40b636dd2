#include "menuwright/menuwright_language.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace menuwright;

struct ChooseCase {
    const char* what;
    QStringList localizations;
    QStringList preferredLocalizations;
    QStringList preferredLanguages;
    bool isAppBundle;
    QString expected;
};

// The rule over the cases that decide it: the application's localization wins inside an
// application, the user's languages only outside one without localizations of its own.
TEST(MenuwrightLanguage, ChooseTable) {
    const std::vector<ChooseCase> cases{
        {"app with en and Base, Spanish user", {"en", "Base"}, {"en"}, {"es-MX", "es"}, true, "en"},
        {"app that declares es, Mexican user", {"en", "es", "Base"}, {"es-MX"}, {"es-MX"}, true, "es"},
        {"app preferring neither", {"en", "fr", "Base"}, {"fr"}, {"fr-FR"}, true, "en"},
        {"outside an app, Base only: French, Spanish, English",
         {"Base"}, {"Base"}, {"fr-FR", "es-ES", "en-US"}, false, "es"},
        {"outside an app, French and German only", {"Base"}, {"Base"}, {"fr", "de-DE"}, false, "en"},
        {"outside an app, no localizations at all", {}, {}, {"es_ES"}, false, "es"},
        {"outside an app with a real localization", {"en"}, {"en"}, {"es-ES"}, false, "en"},
        {"app with no preferred localization", {"Base"}, {}, {"es"}, true, "en"},
        {"outside an app, no preferred languages", {}, {}, {}, false, "en"},
        {"this system: en only, installed, Spanish user", {"en"}, {"en"}, {"es-ES", "es"}, true, "en"},
    };
    for (const ChooseCase& c : cases) {
        EXPECT_EQ(MenuwrightLanguage::choose(c.localizations, c.preferredLocalizations,
                                             c.preferredLanguages, c.isAppBundle),
                  c.expected)
            << c.what;
    }
}

TEST(MenuwrightLanguage, LanguageCodeOfIdentifiers) {
    const std::vector<std::pair<QString, QString>> cases{
        {"es-MX", "es"}, {"es_ES", "es"}, {"en", "en"}, {"zh-Hans-CN", "zh"},
        {"pt-BR", "pt"}, {"Base", "Base"}, {"", ""},
    };
    for (const auto& [identifier, code] : cases)
        EXPECT_EQ(MenuwrightLanguage::languageCode(identifier), code) << identifier.toStdString();
}

// The application ships in English only, so the process language is English whatever
// the desktop's language, and it stays the same on every call.
TEST(MenuwrightLanguage, ResolveIsEnglishOnThisSystem) {
    EXPECT_EQ(MenuwrightLanguage::resolve(), "en");
    EXPECT_EQ(MenuwrightLanguage::resolve(), MenuwrightLanguage::resolve());
}

TEST(MenuwrightLanguage, SupportedIsEnglishThenSpanish) {
    EXPECT_EQ(MenuwrightLanguage::supported(), (QStringList{"en", "es"}));
}

TEST(MenuwrightLanguage, CompiledInTables) {
    EXPECT_EQ(MenuwrightLanguage::bundle("es"), ":/Corvane_Menuwright.bundle/es.lproj");
    EXPECT_EQ(MenuwrightLanguage::text("Close Window", "es"), "Cerrar ventana");
    EXPECT_EQ(MenuwrightLanguage::text("Close Window", "en"), "Close Window");
}

// A language without a folder reads the resource folder itself, which has no table:
// the English key is shown instead of nothing.
TEST(MenuwrightLanguage, MissingLanguageFolderGivesTheKey) {
    EXPECT_EQ(MenuwrightLanguage::bundle("fr"), ":/Corvane_Menuwright.bundle");
    EXPECT_EQ(MenuwrightLanguage::text("Close Window", "fr"), "Close Window");
}

// Without the resource folder at all the program keeps going in English rather than
// stopping.
TEST(MenuwrightLanguage, MissingBundleFallsBackToEnglish) {
    const QString root = ":/No_Such.bundle";
    EXPECT_EQ(MenuwrightLanguage::bundle("es", root), root);
    EXPECT_EQ(MenuwrightLanguage::text("Close Window", "es", root), "Close Window");
    EXPECT_EQ(MenuwrightLanguage::text("%1 Help", "es", root).arg("Lumograph"), "Lumograph Help");
}

// A Spanish table that lacks an entry, or cannot be read, shows the English key.
TEST(MenuwrightLanguage, MissingEntryOrBrokenTableGivesTheKey) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath("es.lproj"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("fr.lproj"));
    auto write = [&](const QString& path, const QByteArray& bytes) {
        QFile file(dir.filePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write("es.lproj/Localizable.json", R"({"Close Window": "Cerrar ventana", "Odd": 3})");
    write("fr.lproj/Localizable.json", "{ not json");
    EXPECT_EQ(MenuwrightLanguage::text("Close Window", "es", dir.path()), "Cerrar ventana");
    EXPECT_EQ(MenuwrightLanguage::text("%1 Help", "es", dir.path()), "%1 Help");
    EXPECT_EQ(MenuwrightLanguage::text("Odd", "es", dir.path()), "Odd");
    EXPECT_EQ(MenuwrightLanguage::text("Close Window", "fr", dir.path()), "Close Window");
}

}  // namespace
