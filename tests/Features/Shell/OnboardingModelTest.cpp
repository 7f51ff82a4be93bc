/*
 * Checks the first-run flow twice: the model's steps and stored keys, then the layout of its view.
 * The fixture builds a model over a defaults file, with a probe that the test answers and a
 * counter in place of opening the system's settings. From boot, start leads to done if the probe
 * reads and otherwise to unlock, where access can go from locked through waiting to granted;
 * finish ends in done either way. The view test uses a stand-alone QML model instead, so it can
 * show a state directly.
 */
#include "Features/Shell/OnboardingModel.h"
#include "tests/QtSupport/DefaultsFile.h"
#include "tests/QtSupport/QtTestApp.h"

#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using Step = OnboardingModel::Step;
using Access = OnboardingModel::Access;

// A probe whose answer the test sets, counting how often it is asked.
struct Probe {
    bool reads = false;
    int asked = 0;
    // The callback keeps this Probe's address, not a copy. Changing `reads`, or assigning a whole
    // new Probe to the same variable, therefore changes what an existing model sees, and the Probe
    // has to outlive that model.
    FullDiskAccess access() {
        return FullDiskAccess{.canRead = [this] {
            ++asked;
            return reads;
        }};
    }
};

struct Onboarding : ::testing::Test {
    void SetUp() override { test::testApplication(); }
    // The defaults file comes first because the model is built on its defaults. Each call starts
    // over with a new file and a new model, while `probe` and `opened` keep their values.
    void make(const std::string& json = {}) {
        file = std::make_unique<test::DefaultsFile>(json);
        model = std::make_unique<OnboardingModel>(*file->defaults, probe.access(), [this] { ++opened; });
    }
    // These members stand before the model, so they are destroyed after it: its callbacks reach
    // into `probe` and `opened`, and it uses the defaults of `file`.
    Probe probe;
    int opened = 0;
    std::unique_ptr<test::DefaultsFile> file;
    std::unique_ptr<OnboardingModel> model;
};

TEST_F(Onboarding, StoredKeysGiveStepAndAccessAndNothingIsWritten) {
    struct Case {
        const char* json;
        bool reads;
        Step step;
        Access access;
        int asked;
    };
    // Only the exact text "unlock" or "done" restores a step; "Unlock" and the number 2 fall back
    // to boot. A completed flag of true outranks a stored step, but the text "yes" does not count
    // as true, so that case stays at unlock. The probe is asked once when the model begins at
    // unlock and not at all at boot or done, which is why access stays locked there even with
    // `reads` true.
    const Case cases[] = {
        {.json = "", .reads = true, .step = Step::boot, .access = Access::locked, .asked = 0},
        {.json = R"({"onboarding.step": "boot"})",
         .reads = true,
         .step = Step::boot,
         .access = Access::locked,
         .asked = 0},
        {.json = R"({"onboarding.step": "Unlock"})",
         .reads = true,
         .step = Step::boot,
         .access = Access::locked,
         .asked = 0},
        {.json = R"({"onboarding.step": 2})",
         .reads = true,
         .step = Step::boot,
         .access = Access::locked,
         .asked = 0},
        {.json = R"({"onboarding.step": "unlock"})",
         .reads = false,
         .step = Step::unlock,
         .access = Access::locked,
         .asked = 1},
        {.json = R"({"onboarding.step": "unlock"})",
         .reads = true,
         .step = Step::unlock,
         .access = Access::granted,
         .asked = 1},
        {.json = R"({"onboarding.step": "done"})",
         .reads = true,
         .step = Step::done,
         .access = Access::locked,
         .asked = 0},
        {.json = R"({"onboarding.completed": true, "onboarding.step": "unlock"})",
         .reads = true,
         .step = Step::done,
         .access = Access::locked,
         .asked = 0},
        {.json = R"({"onboarding.completed": "yes", "onboarding.step": "unlock"})",
         .reads = false,
         .step = Step::unlock,
         .access = Access::locked,
         .asked = 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // Also puts the count back to 0, and must come before the model is made, because the
        // constructor may already ask the probe.
        probe = Probe{.reads = c.reads};
        make(c.json);
        const QByteArray before = file->contents();
        EXPECT_EQ(model->step(), c.step);
        EXPECT_EQ(model->access(), c.access);
        EXPECT_EQ(probe.asked, c.asked);
        // Writes out anything still pending, so that a change held only in memory would show in
        // the comparison.
        file->defaults->sync();
        EXPECT_EQ(file->contents(), before);
    }
}

TEST_F(Onboarding, StartGoesStraightToDoneWhenTheProbeReads) {
    probe.reads = true;
    make();
    model->start();
    EXPECT_EQ(model->step(), Step::done);
    EXPECT_TRUE(model->isDone());
    // Being done is stored as the completed flag alone; the step key is removed rather than set to
    // "done".
    EXPECT_EQ(file->defaults->value(OnboardingModel::completedKey), QVariant(true));
    EXPECT_FALSE(file->defaults->contains(OnboardingModel::stepKey));
    // A relaunch skips onboarding.
    OnboardingModel again(*file->defaults, probe.access(), {});
    EXPECT_EQ(again.step(), Step::done);
}

TEST_F(Onboarding, AccessStepWaitsRechecksAndContinues) {
    make();
    model->start();
    // The probe does not read yet, so start stops here and stores the step, from which a later
    // launch resumes.
    EXPECT_EQ(model->step(), Step::unlock);
    EXPECT_EQ(UserDefaults::string(*file->defaults, OnboardingModel::stepKey), "unlock");

    QSignalSpy accessChanges(model.get(), &OnboardingModel::accessChanged);
    // Each request calls the opener again, giving 2, but only the first one changes access from
    // locked to waiting, so the signal comes once.
    model->requestAccess();
    model->requestAccess();
    EXPECT_EQ(model->access(), Access::waiting);
    EXPECT_EQ(accessChanges.count(), 1);
    EXPECT_EQ(opened, 2);

    // A failed recheck leaves access at waiting and does not take it back to locked.
    model->recheckAccess();
    EXPECT_EQ(model->access(), Access::waiting);
    probe.reads = true;
    model->recheckAccess();
    EXPECT_EQ(model->access(), Access::granted);
    const int asked = probe.asked;
    model->recheckAccess();
    EXPECT_EQ(probe.asked, asked); // granted is final: the probe is not asked again

    model->finish();
    EXPECT_EQ(model->step(), Step::done);
    EXPECT_FALSE(file->defaults->contains(OnboardingModel::stepKey));
}

TEST_F(Onboarding, SkipEndsWithoutAccessAndRecheckAtBootDoesNothing) {
    make();
    // The probe would answer yes, so the count of 0 shows that a recheck at boot does not ask at
    // all.
    probe.reads = true;
    model->recheckAccess();
    EXPECT_EQ(probe.asked, 0);
    EXPECT_EQ(model->access(), Access::locked);
    // Back to false so that start stops at unlock; with true it would go straight to done and
    // finish would have nothing to skip.
    probe.reads = false;
    model->start();
    model->finish();
    EXPECT_EQ(model->step(), Step::done);
    EXPECT_EQ(model->access(), Access::locked);
}

TEST_F(Onboarding, AssigningTheCurrentStepRewritesButDoesNotNotify) {
    // A stored "done" is honoured on reading but leaves the completed flag missing. Assigning the
    // same step again puts the keys into their usual form without a signal.
    make(R"({"onboarding.step": "done"})");
    QSignalSpy steps(model.get(), &OnboardingModel::stepChanged);
    EXPECT_FALSE(file->defaults->contains(OnboardingModel::completedKey));
    model->setStep(Step::done);
    EXPECT_EQ(steps.count(), 0);
    EXPECT_EQ(file->defaults->value(OnboardingModel::completedKey), QVariant(true));
    EXPECT_FALSE(file->defaults->contains(OnboardingModel::stepKey));

    make();
    // A new spy is needed because the first one watched the model that make has just replaced.
    QSignalSpy bootSteps(model.get(), &OnboardingModel::stepChanged);
    model->setStepText("boot");
    EXPECT_EQ(bootSteps.count(), 0);
    EXPECT_EQ(UserDefaults::string(*file->defaults, OnboardingModel::stepKey), "boot");
}

// The first-run screen in the smallest window and larger ones: the city's area, which holds all its
// art, ends above every button and indicator of the action row, so no block is drawn over them.
TEST(OnboardingView, TheCityEndsAboveTheActionsFromTheSmallestWindowUp) {
    test::testApplication();
    struct Case {
        int width;
        int height;
        const char* step;
        const char* access;
    };
    // Linux never shows the access step (its access probe answers granted), yet the city stays clear
    // of that step's taller rows as well.
    const Case cases[] = {
        {1280, 800, "boot", "locked"},    {1440, 900, "boot", "locked"},    {1920, 1200, "boot", "locked"},
        {1280, 800, "unlock", "waiting"}, {1280, 800, "unlock", "granted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.step + " " +
                     c.access);
        // The model is a plain QtObject with fixed step and access and empty functions, so the
        // view can be put into any case of the table without a probe or stored keys.
        auto loaded =
            test::loadQmlText(QByteArray("import QtQuick\nimport Kelvarin.Shell\n"
                                         "OnboardingView { model: QtObject { property string step: \"") +
                                  c.step + "\"; property string access: \"" + c.access +
                                  "\"\n function start() {} function finish() {} function requestAccess() "
                                  "{} }\n capacity: null }\n",
                              {{"width", c.width}, {"height", c.height}});
        ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
        loaded.settle();
        auto* view = qobject_cast<QQuickItem*>(loaded.object.get());
        auto* city = qobject_cast<QQuickItem*>(test::findNamed(view, "onboardingCity"));
        ASSERT_TRUE(city);
        // The city and the controls may have different parents, so both are mapped into the view's
        // coordinates before comparing. Since y grows downwards, a city ending at 500 is clear of
        // a button starting at 520.
        const double cityBottom = city->mapRectToItem(view, city->boundingRect()).bottom();
        int shown = 0;
        for (const char* control :
             {"startButton", "continueButton", "unlockButton", "waitingForAccess", "skipButton"}) {
            auto* item = qobject_cast<QQuickItem*>(test::findNamed(view, control));
            // Each step shows only some of these controls; the absent or hidden ones have no say
            // in the layout.
            if (!item || !item->isVisible())
                continue;
            ++shown;
            EXPECT_LE(cityBottom, item->mapRectToItem(view, item->boundingRect()).top()) << control;
        }
        // Without this, a case in which no control was found would pass with nothing compared.
        EXPECT_GE(shown, 1);
    }
}

} // namespace
} // namespace kelvarin
