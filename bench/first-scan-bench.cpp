// What a first scan shows, and when: one full scan of PATH through the program's own session
// (its change watches armed as for the startup disk when PATH lies on it), timed from the click:
// the first count of files above 0, the first preview that lays out buildings, and the end.
//   first-scan-bench PATH
// One JSON line: seconds to the first file count, to the first buildings (and how many the preview
// laid out then), to the scan's end, the files counted and whether the session watches PATH.
// Exit 1 unless the first count comes within 0.3 s and the first buildings within 1 s.
#include "Features/ScanSessions/ScanSession.h"
#include "Rules/RuleSet.h"
#include "Visualization/CityBuilder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <nlohmann/json.hpp>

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
    QObject::connect(&session, &ScanSession::phaseChanged, [&] {
        if (session.phase() != ScanSession::Phase::scanning)
            QCoreApplication::quit();
    });
    QTimer::singleShot(0, [&] {
        clock.start();
        session.scan();
    });
    app.exec();
    const double end = double(clock.nsecsElapsed()) / 1e9;

    const bool withinTargets = firstFiles && *firstFiles <= 0.3 && firstBuildings && *firstBuildings <= 1.0;
    std::cout << nlohmann::json{{"path", path},
                                {"watched", watched},
                                {"firstFilesSeconds", firstFiles ? nlohmann::json(*firstFiles) : nullptr},
                                {"firstBuildingsSeconds",
                                 firstBuildings ? nlohmann::json(*firstBuildings) : nullptr},
                                {"buildingsThen", buildings},
                                {"doneSeconds", end},
                                {"files", session.countedFiles()},
                                {"withinTargets", withinTargets}}
                     .dump()
              << std::endl;
    return withinTargets ? 0 : 1;
}
