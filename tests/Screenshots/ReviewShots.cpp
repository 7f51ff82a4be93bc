#include "Features/Review/ReviewStore.h"
#include "tests/Features/Review/ReviewTrayFixture.h"
#include "tests/Screenshots/ScreenshotCase.h"

namespace {

#define REVIEW_IMPORTS "import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.Review\n"

void fillStore(QObject*) {
    kelvarin::test::fixtureReviewStore();
}

void openFirstGroup(QObject* root) {
    auto& store = kelvarin::test::fixtureReviewStore();
    store.setDetailGroupIDText(store.groups().first().toMap().value("id").toString());
    (void)root;
}

KELVARIN_SCREENSHOT({.view = "Review",
                     .name = "tray-narrow",
                     .size = {440, 720},
                     .qml = REVIEW_IMPORTS
                     "Item { ReviewTray { store: ReviewStore; anchors.fill: parent; anchors.margins: 10 } }",
                     .prepare = fillStore});
KELVARIN_SCREENSHOT({.view = "Review",
                     .name = "tray-narrow-detail",
                     .size = {440, 720},
                     .qml = REVIEW_IMPORTS
                     "Item { ReviewTray { store: ReviewStore; anchors.fill: parent; anchors.margins: 10 } }",
                     .prepare = openFirstGroup});
KELVARIN_SCREENSHOT(
    {.view = "Review",
     .name = "tray-wide-detail",
     .size = {900, 720},
     .qml = REVIEW_IMPORTS
     "Item { ReviewTray { store: ReviewStore; anchors.fill: parent; anchors.margins: 10; isWide: true } }",
     .prepare = openFirstGroup});

KELVARIN_SCREENSHOT({.view = "Review",
                     .name = "marks-and-embers",
                     .size = {420, 260},
                     .qml = REVIEW_IMPORTS
                     "Column { x: 20; y: 20; spacing: 14\n"
                     " Row { spacing: 16; SafetyMark { safety: \"safe\"; side: 10 } SafetyMark { safety: "
                     "\"oneWay\"; side: 10 }"
                     " SafetyMark { safety: \"checkFirst\"; side: 10 } }\n"
                     " SafetyLabel { width: 380; safety: \"oneWay\"; title: \"One way\" }\n"
                     " EmberBar { width: 380; height: 10; burned: 0; isLit: true }\n"
                     " EmberBar { width: 380; height: 10; burned: 0.4; isLit: true }\n"
                     " EmberBar { width: 380; height: 10; burned: 0.3; isLit: false }\n"
                     " HoldToCleanButton { width: 380; oneWayCount: 1; totalCount: 3 }\n"
                     " HoldToCleanButton { width: 380; oneWayCount: 1; totalCount: 3; isEnabled: false } }"});

KELVARIN_SCREENSHOT(
    {.view = "Review",
     .name = "result-panel",
     .size = {440, 640},
     .qml = REVIEW_IMPORTS
     "Item { ReviewResultPanel { anchors.fill: parent; anchors.margins: 20\n"
     "  summary: ({ moved: 1, freed: 1, changed: 1, unknown: 1, freedBytes: 1.5e9 })\n"
     "  rows: [ { title: \"Browser caches\", outcome: \"moved\", bytes: 4.1e9, symbol: \"folder\" },\n"
     "          { title: \"Old container\", outcome: \"freed\", bytes: 1.5e9 },\n"
     "          { title: \"Downloads\", outcome: \"changed\", bytes: 2e6, reasonTitle: \"\" },\n"
     "          { title: \"Build folder\", outcome: \"unknown\", bytes: 9e6, reasonTitle: \"\" } ] } }"});
KELVARIN_SCREENSHOT({.view = "Review",
                     .name = "result-panel-history-error",
                     .size = {440, 640},
                     .qml = REVIEW_IMPORTS
                     "Item { ReviewResultPanel { anchors.fill: parent; anchors.margins: 20\n"
                     "  summary: ({ moved: 1, historyError: \"disk full\" })\n"
                     "  rows: [ { title: \"Browser caches\", outcome: \"moved\", bytes: 4.1e9 } ] } }"});

} // namespace
