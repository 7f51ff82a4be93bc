#include "Features/Explorer/ExplorerSection.h"
#include "Features/HUD/FileIconProvider.h"

#include "tests/Features/Explorer/ExplorerModelFixture.h"
#include "tests/QtSupport/HeldPictures.h"
#include "tests/QtSupport/QtTestApp.h"

#include <QDeadlineTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

// The card's picture in a shown window of an engine whose "fileicon" provider is the test's.
struct HostedPicture {
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQuickItem> item;

    HostedPicture(test::HeldPictures* pictures, const QVariantMap& card, bool readsDisk) {
        engine = std::make_unique<QQmlEngine>();
        test::prepareEngine(*engine);
        engine->addImageProvider(QLatin1String(FileIconProvider::providerName), pictures);
        QQmlComponent component(engine.get());
        component.setData("import Kelvarin.Explorer\nExplorerThumbnail { width: 268; height: 150 }",
                          QUrl(QStringLiteral("qrc:/inline.qml")));
        QObject* object = component.beginCreate(engine->rootContext());
        component.setInitialProperties(object, {{"card", card}, {"readsDisk", readsDisk}});
        component.completeCreate();
        item.reset(qobject_cast<QQuickItem*>(object));
        window = std::make_unique<QQuickWindow>();
        window->resize(300, 200);
        item->setParentItem(window->contentItem());
        window->show();
        QCoreApplication::processEvents();
    }
    ~HostedPicture() {
        item.reset();
        window.reset();
    }

    bool showsPicture() const { return item->property("showsPicture").toBool(); }
    bool showsSymbol() const {
        return test::findNamed(item.get(), QStringLiteral("thumbnailSymbol"))->property("visible").toBool();
    }
    QString symbol() const {
        return test::findNamed(item.get(), QStringLiteral("thumbnailSymbol"))->property("name").toString();
    }
    // The width of the picture shown in front: the file's own, else the icon, else the held one.
    int shownWidth() const {
        for (QQuickItem* image :
             test::itemsWhere(item.get(), [](QQuickItem* i) { return i->inherits("QQuickImage"); }))
            if (image->isVisible() && image->parentItem()->isVisible())
                return int(image->implicitWidth());
        return 0;
    }
};

using test::eventually;
using test::runFor;

QString hexOf(const std::string& path) {
    return QString::fromLatin1(QByteArray(path.data(), qsizetype(path.size())).toHex());
}

struct ExplorerThumbnailTest : test::ExplorerModelFixture {
    std::unique_ptr<ExplorerModel> model;
    ExplorerSection section;

    void SetUp() override {
        ExplorerModelFixture::SetUp();
        scan();
        model = makeModel();
        section.setModel(model.get());
        settle(*model);
        show(*model, home);
    }
    QVariantMap cardOf(NodeID node) {
        model->reveal(node);
        settle(*model);
        return section.card();
    }
};

// What each item asks of the picture provider and what stands on the panel until and after it
// answers: a file's own picture over its icon, an icon alone for a folder, nothing asked for small
// files or without reading the disk.
TEST_F(ExplorerThumbnailTest, AsksOnlyWhatTheItemMayShowAndFallsBackToTheSymbol) {
    const std::string song = home + "/Music/song.mp3";
    const std::string music = home + "/Music";
    const NodeID small = [&] {
        for (const NodeID child : model->tree()->tree.children(*node(*model, home + "/small")))
            if (model->tree()->tree.flags(child).contains(NodeFlags::aggregate))
                return child;
        return NodeID::none();
    }();
    ASSERT_NE(small, NodeID::none());
    struct Case {
        const char* name;
        NodeID node;
        bool readsDisk;
        std::vector<QString> asked;
        QString symbol;
    };
    const Case cases[] = {
        {"a file",
         *node(*model, song),
         true,
         {"file/" + hexOf(song), "thumb/" + hexOf(song) + "/480"},
         "doc"},
        {"a file without reading the disk", *node(*model, song), false, {}, "doc"},
        {"a folder", *node(*model, music), true, {"file/" + hexOf(music)}, "folder.fill"},
        {"small files", small, true, {}, "doc.on.doc"},
    };
    for (const Case& c : cases) {
        QVariantMap card;
        {
            // The small files show as a group until their folder's listing lands.
            std::lock_guard hold(*listingGate);
            model->reveal(c.node);
            card = section.card();
        }
        settle(*model);
        ASSERT_TRUE(card["isPresent"].toBool()) << c.name;
        auto* pictures = new test::HeldPictures;
        HostedPicture hosted(pictures, card, c.readsDisk);
        // The provider is asked from Qt's reading thread, whenever that runs.
        EXPECT_TRUE(eventually([&] { return pictures->asked().size() >= c.asked.size(); })) << c.name;
        runFor(100);
        std::vector<QString> asked = pictures->asked();
        std::ranges::sort(asked);
        EXPECT_EQ(asked, c.asked) << c.name;
        EXPECT_TRUE(hosted.showsSymbol()) << c.name;
        EXPECT_EQ(hosted.symbol(), c.symbol) << c.name;
        for (std::size_t i = 0; i < pictures->asked().size(); ++i)
            pictures->answer(i, 30 + int(i));
        if (!c.asked.empty()) {
            ASSERT_TRUE(eventually([&] { return hosted.showsPicture(); })) << c.name;
            EXPECT_FALSE(hosted.showsSymbol()) << c.name;
        }
    }
}

// A file whose picture cannot be made shows its icon; focusing another file keeps the first
// picture until the second one is in.
TEST_F(ExplorerThumbnailTest, KeepsTheOldPictureUntilTheNewOneAndFallsBackToTheIcon) {
    const std::string song = home + "/Music/song.mp3";
    const std::string report = home + "/Documents/report.pdf";
    auto* pictures = new test::HeldPictures;
    HostedPicture hosted(pictures, cardOf(*node(*model, song)), true);
    ASSERT_TRUE(eventually([&] { return pictures->asked().size() == 2; }));
    const auto indexOf = [&](const QString& id) {
        const auto asked = pictures->asked();
        return std::size_t(std::ranges::find(asked, id) - asked.begin());
    };
    // The picture fails: the icon stands in.
    pictures->answer(indexOf("file/" + hexOf(song)), 20);
    pictures->fail(indexOf("thumb/" + hexOf(song) + "/480"));
    ASSERT_TRUE(eventually([&] { return hosted.showsPicture(); }));
    runFor(50);
    EXPECT_EQ(hosted.shownWidth(), 20);

    // Another file: the icon stays while its picture loads, then its own picture shows.
    hosted.item->setProperty("card", cardOf(*node(*model, report)));
    ASSERT_TRUE(eventually([&] { return pictures->asked().size() == 4; }));
    runFor(50);
    EXPECT_TRUE(hosted.showsPicture());
    EXPECT_EQ(hosted.shownWidth(), 20);
    pictures->answer(indexOf("thumb/" + hexOf(report) + "/480"), 40);
    ASSERT_TRUE(eventually([&] { return hosted.shownWidth() == 40; }));
    EXPECT_FALSE(hosted.showsSymbol());
    pictures->refuseTheRest();
    runFor(50);
}

} // namespace
} // namespace kelvarin
