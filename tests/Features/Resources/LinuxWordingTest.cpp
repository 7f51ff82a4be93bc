#include "Features/Resources/Texts.h"
#include "tests/QtSupport/QtTestApp.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <filesystem>

namespace kelvarin {
namespace {

// Texts of screens not built yet. A key here that the program comes to look up fails the test,
// so the list only shrinks.
const QSet<QString> notShownYet = {
    QStringLiteral("iCloud files"),
};

// Every view, model and rule table of the program, as one text; the wording table itself left out.
QString programSources() {
    const std::filesystem::path root = KELVARIN_SOURCE_DIR;
    QString all;
    for (const char* folder : {"Features", "Rules", "Cleanup", "StorageEngine", "Integrations", "KELVARIN",
                               "Visualization", "DesignSystem", "Updates", "CrashReports"}) {
        QDirIterator files(QString::fromStdString((root / folder).string()),
                           {"*.cpp", "*.h", "*.qml", "*.js"}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (path.endsWith(QLatin1String("Resources/Texts.cpp")))
                continue;
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                all += QString::fromUtf8(file.readAll());
        }
    }
    // A long text is written as adjacent literals over several lines: read it as the one text it is.
    static const QRegularExpression adjacent(QStringLiteral("\"\\s*\n\\s*\""));
    return all.replace(adjacent, QString());
}

QStringList placeholders(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("%@|%lld"));
    QStringList found;
    for (auto match = pattern.globalMatch(text); match.hasNext();)
        found << match.next().captured();
    return found;
}

TEST(LinuxWording, EveryKeyIsAProgramTextAndKeepsItsPlaceholders) {
    const QString sources = programSources();
    ASSERT_FALSE(sources.isEmpty());
    QSet<QString> keys;
    for (const Texts::LinuxWording& row : Texts::linuxWordings()) {
        const QString key = QString::fromUtf8(row.key);
        SCOPED_TRACE(key.toStdString());
        EXPECT_FALSE(keys.contains(key)) << "twice in the table";
        keys.insert(key);
        // Views write the "%@" of a key as Qt's "%1".
        const QString qtForm = QString(key).replace(QStringLiteral("%@"), QStringLiteral("%1"));
        const bool looked = sources.contains(u'"' + key + u'"') || sources.contains(u'"' + qtForm + u'"');
        EXPECT_EQ(looked, !notShownYet.contains(key))
            << (looked ? "now shown: leave the list" : "no such text");
        EXPECT_EQ(placeholders(QString::fromUtf8(row.wording)), placeholders(key));
        EXPECT_NE(QString::fromUtf8(row.wording), key);
    }
    for (const QString& key : notShownYet)
        EXPECT_TRUE(keys.contains(key)) << key.toStdString();
}

// Views and models look texts up under their own contexts; each gets the Linux wording, and a
// text outside the table keeps its own.
TEST(LinuxWording, EveryContextReadsTheLinuxWording) {
    test::testApplication();
    Texts::installLinuxWording();
    Texts::installLinuxWording(); // once per process, however often asked
    for (const Texts::LinuxWording& row : Texts::linuxWordings()) {
        SCOPED_TRACE(row.key);
        const QString wording = QString::fromUtf8(row.wording);
        EXPECT_EQ(Texts::text(row.key), wording);
        for (const char* context : {"OnboardingView", "GeneralPane", "Kelvarin", "SettingsModel"})
            EXPECT_EQ(QCoreApplication::translate(context, row.key), wording) << context;
    }
    EXPECT_EQ(Texts::text("Read-only"), "Read-only");
    EXPECT_EQ(QCoreApplication::translate("OnboardingView", "Nothing moves without Review"),
              "Nothing moves without Review");
    EXPECT_TRUE(Texts::linuxWording("Show in the city").isNull());
    // The "%@" rows answer the views' "%1" form in that form.
    EXPECT_EQ(QCoreApplication::translate("TrashOtherRow", "Show %1 in Finder"), "Show %1 in its folder");
    EXPECT_TRUE(Texts::linuxWording("Show %1 in %2 Finder").isNull());
}

} // namespace
} // namespace kelvarin
