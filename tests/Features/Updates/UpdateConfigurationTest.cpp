/*
 * Checks how values from the bundle information become an UpdateConfiguration, and whether
 * AppUpdater will start with the result. A helper builds a complete, usable map, and each case
 * changes one entry of it. The map passes through fromInfo and then into a real start, whose
 * factory counts its calls. Feed and key are judged apart from each other, while starting needs
 * both of them and the two safety settings.
 */
#include "Features/Updates/UpdateConfiguration.h"
#include "Features/Updates/AppUpdater.h"
#include "Features/Updates/BundleInformation.h"
#include "UpdatesTestSupport.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using namespace BundleInformation;

const QString configurationKey = QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="); // 32 bytes

// Lays the overrides over a usable map. An invalid QVariant removes its key, while any valid value
// replaces the entry. Empty text is valid, so "blank feed" keeps an empty entry and "no feed key"
// has none.
QVariantMap info(QVariantMap overrides) {
    QVariantMap map{{updateFeedKey, QStringLiteral("https://updates.example.org/feed.json")},
                    {updatePublicKeyKey, configurationKey},
                    {verifiesBeforeExtractionKey, true},
                    {sendsSystemProfileKey, false}};
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        if (it.value().isValid())
            map.insert(it.key(), it.value());
        else
            map.remove(it.key());
    }
    return map;
}

TEST(UpdateConfiguration, DecidesWhetherUpdatesMayStart) {
    struct Case {
        const char* name;
        QVariantMap overrides;
        // The first two are judged independently: a bad feed leaves a good key valid, and the
        // reverse. Usable also needs verification before extraction to be on and the system
        // profile to be off.
        bool hasFeed, hasValidKey, usable;
        bool logged; // the fault line: a feed but something else unsafe
    };
    // The key cases of 31 and 33 bytes stand on both sides of the required 32. The key outside
    // base64 keeps the full 44 characters, 40 good ones and 4 more, so its length cannot give it
    // away. Spaces and a line end around a good key are accepted. Verification given as the text
    // "true" is not a boolean and counts as missing.
    const Case cases[] = {
        {.name = "complete and safe",
         .overrides = {},
         .hasFeed = true,
         .hasValidKey = true,
         .usable = true,
         .logged = false},
        {.name = "plain http feed",
         .overrides = {{updateFeedKey, QStringLiteral("http://updates.example.org/f")}},
         .hasFeed = false,
         .hasValidKey = true,
         .usable = false,
         .logged = false},
        {.name = "https without host",
         .overrides = {{updateFeedKey, QStringLiteral("https:///appcast.xml")}},
         .hasFeed = false,
         .hasValidKey = true,
         .usable = false,
         .logged = false},
        {.name = "blank feed",
         .overrides = {{updateFeedKey, QStringLiteral("")}},
         .hasFeed = false,
         .hasValidKey = true,
         .usable = false,
         .logged = false},
        {.name = "no feed key",
         .overrides = {{updateFeedKey, QVariant()}},
         .hasFeed = false,
         .hasValidKey = true,
         .usable = false,
         .logged = false},
        {.name = "feed of another type",
         .overrides = {{updateFeedKey, 7}},
         .hasFeed = false,
         .hasValidKey = true,
         .usable = false,
         .logged = false},
        {.name = "key with a line end and spaces",
         .overrides = {{updatePublicKeyKey, "  " + configurationKey + "\n"}},
         .hasFeed = true,
         .hasValidKey = true,
         .usable = true,
         .logged = false},
        {.name = "key of 31 bytes",
         .overrides = {{updatePublicKeyKey, QString::fromLatin1(QByteArray(31, 'k').toBase64())}},
         .hasFeed = true,
         .hasValidKey = false,
         .usable = false,
         .logged = true},
        {.name = "key of 33 bytes",
         .overrides = {{updatePublicKeyKey, QString::fromLatin1(QByteArray(33, 'k').toBase64())}},
         .hasFeed = true,
         .hasValidKey = false,
         .usable = false,
         .logged = true},
        {.name = "key outside base64",
         .overrides = {{updatePublicKeyKey, configurationKey.left(40) + "!!!="}},
         .hasFeed = true,
         .hasValidKey = false,
         .usable = false,
         .logged = true},
        {.name = "no key",
         .overrides = {{updatePublicKeyKey, QVariant()}},
         .hasFeed = true,
         .hasValidKey = false,
         .usable = false,
         .logged = true},
        {.name = "system profile on",
         .overrides = {{sendsSystemProfileKey, true}},
         .hasFeed = true,
         .hasValidKey = true,
         .usable = false,
         .logged = true},
        {.name = "verification missing",
         .overrides = {{verifiesBeforeExtractionKey, QVariant()}},
         .hasFeed = true,
         .hasValidKey = true,
         .usable = false,
         .logged = true},
        {.name = "verification as text",
         .overrides = {{verifiesBeforeExtractionKey, QStringLiteral("true")}},
         .hasFeed = true,
         .hasValidKey = true,
         .usable = false,
         .logged = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto configuration = UpdateConfiguration::fromInfo(info(c.overrides));
        EXPECT_EQ(configuration.hasFeed(), c.hasFeed);
        EXPECT_EQ(configuration.hasValidKey(), c.hasValidKey);
        EXPECT_EQ(configuration.isUsable(), c.usable);

        // A refused start logs the fault line only with a usable feed; nothing is made.
        int made = 0;
        // Installed before start, which is where the fault line is written.
        test::LogCapture log;
        // The factory returns null even when it is called. A usable configuration thus gives one
        // call but still no running updater, which is why isRunning is expected to be false in
        // every case.
        AppUpdater updater(
            [&](const UpdateConfiguration&, UpdaterDelegate&) -> std::unique_ptr<UpdateComponent> {
                ++made;
                return nullptr;
            });
        updater.start(configuration);
        EXPECT_EQ(made, c.usable ? 1 : 0);
        EXPECT_FALSE(updater.isRunning());
        const QStringList expected =
            c.logged ? QStringList{"critical|kelvarin.updates|Updates are off: a feed but a missing or "
                                   "invalid key, or settings ADR 0024 forbids"}
                     : QStringList{};
        // The whole list is compared, so a case without a fault must log nothing at all, and one
        // with a fault must log exactly this line.
        EXPECT_EQ(log.taken(), expected);
    }
}

TEST(UpdateConfiguration, ReadsOnlyValuesOfTheirTypeAndComparesEveryField) {
    // Empty information reads as a default configuration instead of failing.
    EXPECT_EQ(UpdateConfiguration::fromInfo({}), UpdateConfiguration{});
    const auto base = UpdateConfiguration::fromInfo(info({}));
    EXPECT_EQ(base, UpdateConfiguration::fromInfo(info({})));
    // Setting any of these flags to true must make the configuration differ from the base, which
    // shows that the comparison takes each of them into account.
    for (const QString& key : {checksAutomaticallyKey, downloadsAutomaticallyKey, allowsAutomaticUpdatesKey,
                               sendsSystemProfileKey}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_NE(UpdateConfiguration::fromInfo(info({{key, true}})), base);
        // A number is not a boolean, so 1 reads the same as false and not as true.
        EXPECT_EQ(UpdateConfiguration::fromInfo(info({{key, 1}})),
                  UpdateConfiguration::fromInfo(info({{key, false}})));
    }
    // These hold the built-in feed to its length and ending, and the built-in key to the 32
    // decoded bytes a valid key needs.
    EXPECT_EQ(UpdateConfiguration::builtInFeed.size(), 40);
    EXPECT_TRUE(UpdateConfiguration::builtInFeed.endsWith("/appcast.xml"));
    EXPECT_EQ(QByteArray::fromBase64(UpdateConfiguration::builtInPublicKey.toLatin1()).size(), 32);
}

TEST(UpdateConfiguration, DefaultBuildHasNoFeed) {
    // A build that names a feed would rightly fail the checks below, so it is skipped instead.
    if (dictionary().contains(updateFeedKey))
        GTEST_SKIP() << "this build names an update feed";
    const auto configuration = UpdateConfiguration::load();
    EXPECT_FALSE(configuration.hasFeed());
    EXPECT_FALSE(configuration.isUsable());
    // Both version entries must be there as text even in a build without updates.
    EXPECT_TRUE(text(dictionary(), versionKey).has_value());
    EXPECT_TRUE(text(dictionary(), shortVersionKey).has_value());
}

} // namespace
} // namespace kelvarin
