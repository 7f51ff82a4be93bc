/*
 * Carries the first-run flow from step to step and remembers it across launches. The constructor
 * restores the stored step without signalling; after that every step change goes through setStep,
 * which signals and then saves, while access lives in memory and changes through setAccess. The
 * enum name tables give the one spelling used both in the settings and towards QML.
 */
#include "Features/Shell/OnboardingModel.h"

#include "Features/Resources/UserDefaults.h"
#include "Features/Shell/Sections.h"

namespace kelvarin {
namespace {

QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

} // namespace

OnboardingModel::OnboardingModel(QSettings& defaults, FullDiskAccess fullDiskAccess,
                                 std::function<void()> openSettings, QObject* parent)
    : QObject(parent), defaults_(defaults), fullDiskAccess_(std::move(fullDiskAccess)),
      openSettings_(std::move(openSettings)) {
    const QVariant completed = defaults_.value(completedKey);
    if (completed.typeId() == QMetaType::Bool && completed.toBool()) {
        step_ = Step::done;
    } else {
        const auto stored = UserDefaults::string(defaults_, stepKey);
        // A missing or unknown stored name falls back to boot, so the flow starts again instead of
        // failing.
        step_ = stored ? parse<Step>(stored->toStdString()).value_or(Step::boot) : Step::boot;
    }
    // Assigned directly, not through setAccess: no receiver can be connected during construction.
    if (step_ == Step::unlock && fullDiskAccess_.canRead())
        access_ = Access::granted;
}

void OnboardingModel::setStep(Step step) {
    if (step != step_) {
        step_ = step;
        Q_EMIT stepChanged();
    }
    saveStep();
}

void OnboardingModel::saveStep() {
    if (step_ == Step::done) {
        defaults_.setValue(completedKey, true);
        defaults_.remove(stepKey);
    } else {
        defaults_.setValue(stepKey, text(name(step_)));
    }
    defaults_.sync();
}

void OnboardingModel::setAccess(Access access) {
    if (access == access_)
        return;
    access_ = access;
    Q_EMIT accessChanged();
}

void OnboardingModel::recheckAccess() {
    if (step_ != Step::unlock || access_ == Access::granted)
        return;
    if (fullDiskAccess_.canRead())
        setAccess(Access::granted);
}

void OnboardingModel::requestAccess() {
    // Set even when access was granted, which lets recheckAccess probe again, as it returns early
    // on granted.
    setAccess(Access::waiting);
    if (openSettings_)
        openSettings_();
}

void OnboardingModel::start() {
    setStep(fullDiskAccess_.canRead() ? Step::done : Step::unlock);
}

void OnboardingModel::finish() {
    setStep(Step::done);
}

QString OnboardingModel::stepText() const {
    return text(name(step_));
}

void OnboardingModel::setStepText(const QString& step) {
    // Text that names no step is ignored: the step stays, and nothing is signalled or saved.
    if (const auto parsed = parse<Step>(step.toStdString()))
        setStep(*parsed);
}

QString OnboardingModel::accessText() const {
    return text(name(access_));
}

void openFullDiskAccessSettings() {}

} // namespace kelvarin
