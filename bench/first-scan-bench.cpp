// What a first scan shows, and when: one full scan of PATH through the program's own session
// (its change watches armed as for the startup disk when PATH lies on it), timed from the click:
// the first count of files above 0, the first preview that lays out buildings, and the end; then a
// second scan (a quick rescan when the watches were armed) until it settles. Around each click an
// event posted just before it times how long the window would wait for its event loop.
//   first-scan-bench PATH
// One JSON line: seconds to the first file count, to the first buildings (and how many the preview
// laid out then), to the scan's end, the files counted, whether the session watches PATH, and the
// event loop's answer at each click. Exit 1 unless the first count comes within 0.3 s, the first
// buildings within 1 s and each answer within 0.05 s.
#include "Features/ScanSessions/ScanSession.h"
#include "Rules/RuleSet.h"
#include "Visualization/CityBuilder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <functional>
#include <iostream>
#include <optional>
#include <string>

using namespace kelvarin;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: first-scan-bench PATH\n";
        return 2;
    }
    QCoreApplication app(argc, argv);
    const std::string path = argv[1];
    ScanSession::Dependencies deps = ScanSession::Dependencies::production(path, RuleSet::empty());
    const bool watched = deps.quick != nullptr;
    ScanSession session(path, RuleSet::empty(), InactivityPolicy{}, IgnoredFolders{}, std::move(deps));

    QElapsedTimer clock;
    std::optional<double> firstFiles;
    std::optional<double> firstBuildings;
    std::size_t buildings = 0;
    QObject::connect(&session, &ScanSession::countersChanged, [&] {
        if (!firstFiles && session.countedFiles() > 0)
            firstFiles = double(clock.nsecsElapsed()) / 1e9;
    });
    QObject::connect(&session, &ScanSession::previewChanged, [&] {
        if (firstBuildings || session.phase() != ScanSession::Phase::scanning)
            return;
        const City city = CityBuilder().buildFromPreview(session.preview(), {}, {});
        if (!city.blocks.empty()) {
            firstBuildings = double(clock.nsecsElapsed()) / 1e9;
            buildings = city.blocks.size();
        }
    });
    // The event loop's answer to an event posted right before `click` runs.
    const auto answerAround = [&](std::optional<double>& answer, const std::function<void()>& click) {
        QElapsedTimer posted;
        posted.start();
        QMetaObject::invokeMethod(
            &app, [&answer, posted] { answer = double(posted.nsecsElapsed()) / 1e9; }, Qt::QueuedConnection);
        click();
    };
    std::optional<double> answer;
    std::optional<double> rescanAnswer;
    std::optional<double> end;
    QElapsedTimer rescanClock;
    std::optional<double> rescanSettled;
    QObject::connect(&session, &ScanSession::phaseChanged, [&] {
        const auto phase = session.phase();
        if (phase == ScanSession::Phase::scanning || phase == ScanSession::Phase::updating)
            return;
        if (!end) {
            end = double(clock.nsecsElapsed()) / 1e9;
            QTimer::singleShot(0, [&] {
                rescanClock.start();
                answerAround(rescanAnswer, [&] { session.scan(); });
            });
            return;
        }
        rescanSettled = double(rescanClock.nsecsElapsed()) / 1e9;
        QCoreApplication::quit();
    });
    QTimer::singleShot(0, [&] {
        clock.start();
        answerAround(answer, [&] { session.scan(); });
    });
    app.exec();

    const auto seconds = [](const std::optional<double>& value) {
        return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
    };
    const bool withinTargets = firstFiles && *firstFiles <= 0.3 && firstBuildings && *firstBuildings <= 1.0 &&
                               answer && *answer <= 0.05 && rescanAnswer && *rescanAnswer <= 0.05;
    std::cout << nlohmann::json{{"path", path},
                                {"watched", watched},
                                {"firstFilesSeconds", firstFiles ? nlohmann::json(*firstFiles) : nullptr},
                                {"firstBuildingsSeconds",
                                 firstBuildings ? nlohmann::json(*firstBuildings) : nullptr},
                                {"buildingsThen", buildings},
                                {"doneSeconds", seconds(end)},
                                {"files", session.countedFiles()},
                                {"answerSeconds", seconds(answer)},
                                {"rescanAnswerSeconds", seconds(rescanAnswer)},
                                {"rescanSettledSeconds", seconds(rescanSettled)},
                                {"withinTargets", withinTargets}}
                     .dump()
              << std::endl;
    return withinTargets ? 0 : 1;
}
