#include "Features/Shell/OnboardingModel.h"
#include "tests/QtSupport/DefaultsFile.h"
#include "tests/QtSupport/QtTestApp.h"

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
    FullDiskAccess access() {
        return FullDiskAccess{.canRead = [this] {
            ++asked;
            return reads;
        }};
    }
};

struct Onboarding : ::testing::Test {
    void SetUp() override { test::testApplication(); }
    void make(const std::string& json = {}) {
        file = std::make_unique<test::DefaultsFile>(json);
        model = std::make_unique<OnboardingModel>(*file->defaults, probe.access(), [this] { ++opened; });
    }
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
        probe = Probe{.reads = c.reads};
        make(c.json);
        const QByteArray before = file->contents();
        EXPECT_EQ(model->step(), c.step);
        EXPECT_EQ(model->access(), c.access);
        EXPECT_EQ(probe.asked, c.asked);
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
    EXPECT_EQ(file->defaults->value(OnboardingModel::completedKey), QVariant(true));
    EXPECT_FALSE(file->defaults->contains(OnboardingModel::stepKey));
    // A relaunch skips onboarding.
    OnboardingModel again(*file->defaults, probe.access(), {});
    EXPECT_EQ(again.step(), Step::done);
}

TEST_F(Onboarding, AccessStepWaitsRechecksAndContinues) {
    make();
    model->start();
    EXPECT_EQ(model->step(), Step::unlock);
    EXPECT_EQ(UserDefaults::string(*file->defaults, OnboardingModel::stepKey), "unlock");

    QSignalSpy accessChanges(model.get(), &OnboardingModel::accessChanged);
    model->requestAccess();
    model->requestAccess();
    EXPECT_EQ(model->access(), Access::waiting);
    EXPECT_EQ(accessChanges.count(), 1);
    EXPECT_EQ(opened, 2);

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
    probe.reads = true;
    model->recheckAccess();
    EXPECT_EQ(probe.asked, 0);
    EXPECT_EQ(model->access(), Access::locked);
    probe.reads = false;
    model->start();
    model->finish();
    EXPECT_EQ(model->step(), Step::done);
    EXPECT_EQ(model->access(), Access::locked);
}

TEST_F(Onboarding, AssigningTheCurrentStepRewritesButDoesNotNotify) {
    make(R"({"onboarding.step": "done"})");
    QSignalSpy steps(model.get(), &OnboardingModel::stepChanged);
    EXPECT_FALSE(file->defaults->contains(OnboardingModel::completedKey));
    model->setStep(Step::done);
    EXPECT_EQ(steps.count(), 0);
    EXPECT_EQ(file->defaults->value(OnboardingModel::completedKey), QVariant(true));
    EXPECT_FALSE(file->defaults->contains(OnboardingModel::stepKey));

    make();
    QSignalSpy bootSteps(model.get(), &OnboardingModel::stepChanged);
    model->setStepText("boot");
    EXPECT_EQ(bootSteps.count(), 0);
    EXPECT_EQ(UserDefaults::string(*file->defaults, OnboardingModel::stepKey), "boot");
}

} // namespace
} // namespace kelvarin
