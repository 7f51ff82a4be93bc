#include "Features/Resources/FileTexts.h"
#include "Features/Review/ReviewReveal.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/HomeThroughALink.h"
#include "tests/Support/TempTree.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace kelvarin {
namespace {

// Records what the file manager is asked and answers when the test says so.
struct RecordingDesktop final : RevealDesktop {
    std::vector<QStringList> shown;
    std::vector<QString> opened;
    std::function<void(bool)> answer;
    bool folderOpens = true;
    void showItems(const QStringList& uris, std::function<void(bool)> done) override {
        shown.push_back(uris);
        answer = std::move(done);
    }
    bool openFolder(const QString& uri) override {
        opened.push_back(uri);
        return folderOpens;
    }
};

// Reveals and waits until the file manager is asked: the paths are checked on a thread of their own.
void revealed(ReviewReveal& reveal, const RecordingDesktop& seen, const std::vector<std::string>& paths) {
    const std::size_t before = seen.shown.size();
    reveal.reveal(paths);
    test::runUntil([&] { return seen.shown.size() > before; });
}

TEST(Reveal, ChecksEachPathAndNeverPassesThroughALink) {
    test::TempTree tree;
    const std::string file = tree.file("real/report.pdf", 10).string();
    const std::string odd = tree.file("real/caf\xC3.txt", 10).string();
    tree.symlink(tree.path("real").string(), "alias");
    tree.symlink("report.pdf", "real/latest");
    struct Case {
        std::string path;
        std::optional<RevealRefusal> refusal;
    };
    const Case cases[] = {
        {file, std::nullopt},
        {odd, std::nullopt},                               // exact bytes, not UTF-8
        {tree.path("real").string(), std::nullopt},        // a folder
        {tree.path("real/latest").string(), std::nullopt}, // a link the caller named is shown, not followed
        {tree.path("alias/report.pdf").string(), RevealRefusal::throughLink},
        {tree.path("real/gone.txt").string(), RevealRefusal::missing},
        {tree.path("nowhere/gone.txt").string(), RevealRefusal::missing},
        {"real/report.pdf", RevealRefusal::notAbsolute},
        {std::string("/tmp\0/x", 7), RevealRefusal::notAbsolute},
        {"/", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ReviewReveal::check(c.path), c.refusal);
    }
}

TEST(Reveal, HandsExactURIsToTheFileManagerAndOpensTheFolderWhenItDoesNotAnswer) {
    test::testApplication();
    test::TempTree tree;
    const std::string odd = tree.file("docs/caf\xC3 1.txt", 10).string();
    const std::string plain = tree.file("docs/plain.txt", 10).string();
    auto desktop = std::make_unique<RecordingDesktop>();
    RecordingDesktop& seen = *desktop;
    ReviewReveal reveal(std::move(desktop));

    revealed(reveal, seen, {tree.path("docs/missing").string(), odd, plain});
    ASSERT_EQ(seen.shown.size(), 1u);
    ASSERT_EQ(seen.shown.front().size(), 2);
    // Every byte survives: the bad one and the space are percent-encoded.
    EXPECT_TRUE(seen.shown.front()[0].endsWith("/docs/caf%C3%201.txt"));
    EXPECT_EQ(QByteArray::fromPercentEncoding(seen.shown.front()[0].mid(7).toLatin1()).toStdString(), odd);
    seen.answer(true);
    EXPECT_TRUE(seen.opened.empty());

    revealed(reveal, seen, {plain});
    seen.answer(false);
    ASSERT_EQ(seen.opened.size(), 1u);
    EXPECT_EQ(seen.opened.front(), ReviewReveal::fileURI(tree.path("docs").string()));

    // Nothing opens the folder either: the person is told where the item is, until a reveal works.
    QSignalSpy told(&reveal, &ReviewReveal::failureChanged);
    seen.folderOpens = false;
    revealed(reveal, seen, {plain});
    seen.answer(false);
    EXPECT_EQ(reveal.failure(),
              QStringLiteral("No file manager could show it. It is in %1").arg(tree.path("docs").c_str()));
    EXPECT_EQ(told.count(), 1);
    seen.folderOpens = true;
    revealed(reveal, seen, {plain});
    seen.answer(false);
    EXPECT_TRUE(reveal.failure().isEmpty());

    // The views name paths by their keys: a key shows its exact file; display text, which may
    // stand for other bytes, is refused.
    seen.shown.clear();
    reveal.show({pathKey(odd)});
    test::runUntil([&] { return !seen.shown.empty(); });
    ASSERT_EQ(seen.shown.front().size(), 1);
    EXPECT_EQ(seen.shown.front()[0], ReviewReveal::fileURI(odd));
    seen.answer(true);
    seen.shown.clear();
    reveal.show(
        {QString::fromUtf8(odd.data(), static_cast<qsizetype>(odd.size())), QString::fromStdString(plain)});
    EXPECT_TRUE(seen.shown.empty());
    reveal.reveal({});
    reveal.reveal({tree.path("docs/missing").string()});
    QTest::qWait(50);
    EXPECT_TRUE(seen.shown.empty());
}

// A home reached through a link: the file manager gets the item where it lies (a reveal never runs
// through a link), and the person is told the folder as $HOME spells it, as every other screen does.
TEST(Reveal, TellsAFolderOfALinkedHomeAsHomeNamesIt) {
    test::testApplication();
    test::HomeThroughALink home;
    home.tree.file("var/homes/u/docs/plain.txt", 10);
    const std::string outside =
        std::filesystem::canonical(home.tree.file("var/other/plain.txt", 10)).string();
    auto desktop = std::make_unique<RecordingDesktop>();
    RecordingDesktop& seen = *desktop;
    seen.folderOpens = false;
    ReviewReveal reveal(std::move(desktop));
    struct Case {
        std::string path;
        std::string told;
    };
    const Case cases[] = {
        {home.real + "/docs/plain.txt", home.named + "/docs"},
        {home.real + "/docs", home.named},
        {outside, std::string(parentOf(outside))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        revealed(reveal, seen, {c.path});
        EXPECT_EQ(seen.shown.back(), QStringList{ReviewReveal::fileURI(c.path)});
        seen.answer(false);
        EXPECT_EQ(reveal.failure().toStdString(), "No file manager could show it. It is in " + c.told);
    }
}

// Reveals asked one after another while the first is being checked: only the last is shown, so
// the file manager never ends on an item asked for earlier.
TEST(Reveal, OfRevealsAskedTogetherTheLastIsShown) {
    test::testApplication();
    test::TempTree tree;
    const std::string first = tree.file("docs/first.txt", 10).string();
    const std::string last = tree.file("docs/last.txt", 10).string();
    auto desktop = std::make_unique<RecordingDesktop>();
    RecordingDesktop& seen = *desktop;
    ReviewReveal reveal(std::move(desktop));
    reveal.reveal({first});
    revealed(reveal, seen, {last});
    QTest::qWait(50);
    ASSERT_EQ(seen.shown.size(), 1u);
    EXPECT_EQ(seen.shown.front(), QStringList{ReviewReveal::fileURI(last)});
}

// The window's notice says where the item is while the reveal failed, and goes on a click.
TEST(Reveal, TheNoticeShowsWhereTheItemIsUntilClicked) {
    test::testApplication();
    test::TempTree tree;
    const std::string plain = tree.file("docs/plain.txt", 10).string();
    auto desktop = std::make_unique<RecordingDesktop>();
    RecordingDesktop& seen = *desktop;
    seen.folderOpens = false;
    ReviewReveal reveal(std::move(desktop));
    auto loaded = test::loadQmlText(R"(
import QtQuick
import Kelvarin.Review
Item {
    id: host
    width: 800; height: 400
    required property ReviewReveal service
    RevealNotice { objectName: "notice"; reveal: host.service; anchors.centerIn: parent }
})",
                                    {{"service", QVariant::fromValue(&reveal)}});
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    auto* notice = qobject_cast<QQuickItem*>(test::findNamed(loaded.object.get(), "notice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisible());
    revealed(reveal, seen, {plain});
    seen.answer(false);
    loaded.settle();
    ASSERT_TRUE(notice->isVisible());
    EXPECT_TRUE(test::findNamed(notice, "revealNoticeText")
                    ->property("text")
                    .toString()
                    .endsWith(QString::fromStdString(tree.path("docs").string())));
    const QPointF centre = notice->mapToScene(QPointF(notice->width() / 2, notice->height() / 2));
    QTest::mouseClick(loaded.window.get(), Qt::LeftButton, {}, centre.toPoint());
    loaded.settle();
    EXPECT_FALSE(notice->isVisible());
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

} // namespace
} // namespace kelvarin
