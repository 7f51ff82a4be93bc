#pragma once

#include "FileSystemPrimitives/EnumText.h"

#include "Features/Settings/FullDiskAccess.h"

#include <QObject>
#include <QSettings>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace kelvarin {

// The first-run flow: the step reached (kept in the defaults so an interrupted onboarding resumes
// and a finished one never shows again) and what is known of read access. Main thread only.
class OnboardingModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the root view")
    Q_PROPERTY(QString step READ stepText WRITE setStepText NOTIFY stepChanged)
    Q_PROPERTY(bool isDone READ isDone NOTIFY stepChanged)
    Q_PROPERTY(QString access READ accessText NOTIFY accessChanged)

public:
    enum class Step { boot, unlock, done };
    enum class Access { locked, waiting, granted };

    inline static const QString completedKey = QStringLiteral("onboarding.completed");
    inline static const QString stepKey = QStringLiteral("onboarding.step");

    // Reads the stored step; writes nothing.
    OnboardingModel(QSettings& defaults, FullDiskAccess fullDiskAccess, std::function<void()> openSettings,
                    QObject* parent = nullptr);

    Step step() const { return step_; }
    // Notifies only on a change, but stores after every assignment.
    void setStep(Step step);
    Access access() const { return access_; }
    void setAccess(Access access);
    bool isDone() const { return step_ == Step::done; }

    // While waiting at the access step, asks the probe again; called when the application becomes active.
    Q_INVOKABLE void recheckAccess();
    // "Unlock": waits for the grant and opens the settings, every time.
    Q_INVOKABLE void requestAccess();
    // "Start": done when the probe reads, else the access step.
    Q_INVOKABLE void start();
    // "Continue" and "Skip".
    Q_INVOKABLE void finish();

    QString stepText() const;
    void setStepText(const QString& step);
    QString accessText() const;

Q_SIGNALS:
    void stepChanged();
    void accessChanged();

private:
    void saveStep();

    QSettings& defaults_;
    FullDiskAccess fullDiskAccess_;
    std::function<void()> openSettings_;
    Step step_ = Step::boot;
    Access access_ = Access::locked;
};

template <>
inline constexpr auto enumNames<OnboardingModel::Step> = nameTable<OnboardingModel::Step>({
    {OnboardingModel::Step::boot, "boot"},
    {OnboardingModel::Step::unlock, "unlock"},
    {OnboardingModel::Step::done, "done"},
});
template <>
inline constexpr auto enumNames<OnboardingModel::Access> = nameTable<OnboardingModel::Access>({
    {OnboardingModel::Access::locked, "locked"},
    {OnboardingModel::Access::waiting, "waiting"},
    {OnboardingModel::Access::granted, "granted"},
});

// Linux has no settings pane that grants read access, so there is nothing to open.
void openFullDiskAccessSettings();

} // namespace kelvarin
