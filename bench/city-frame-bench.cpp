// Draws a city through the real city view at 1440 x 900 while orbiting, and prints one JSON line:
// the GL renderer, the blocks, frames per second and frame-time percentiles while orbiting, the
// time from the process's start to the city's first picture, the buffer uploads made while
// orbiting and the frames drawn in the two seconds after the camera settled.
// As in the program, the window stands with an empty city while the scan runs on a worker, and the
// city is set once it is laid out: `first_picture_seconds` is the scan, the layout and the first
// frame that holds the city, counted from the start of the process (the window's own start runs
// beside the scan; `window_seconds` is when its empty view was first shown), and
// `first_frame_seconds` that first frame alone, from the city set to its picture swapped, with the
// render thread's processor time in it (`first_frame_render_ms`; the window's own start is in it
// too when the window came later than the city).
//   city-frame-bench PATH | --blocks N [--seconds S] [--png FILE] [--overlays [--lens reclaim]]
// --png saves the settled picture, for a look at what was measured. --overlays (with PATH) lays the
// Overview's place pins and three live pings over the city, and adds the main thread's time in the
// pin layer per orbiting frame (ms_layers_p95), the pins shown, and the processor time per frame of
// the bare orbit beside it (`cpu_ms_per_frame_without_overlays`, `render_ms_per_frame_without_overlays`);
// the orbit then runs three rounds, each first without the layers and then with them, S seconds
// in all for each.
// `render_ms_per_frame` is the scene graph's render thread alone: with llvmpipe it shades and bins
// the city there, and the window waits for it. --lens reclaim marks every
// folder of the city in both runs and lays only the reclaim lens's pins over them: as many as
// the placement stands (`pins`) on the mark labels (`mark_labels`).
// Run it under Xvfb with QT_QPA_PLATFORM=xcb.

#include "Features/Overview/CityPins.h"
#include "Features/Overview/LensPins.h"
#include "Features/Overview/LivePings.h"
#include "Features/ScanSessions/ScanSession.h"
#include "StorageEngine/ScanConfiguration.h"
#include "StorageEngine/Scanner.h"
#include "Visualization/CityBuilder.h"
#include "Visualization/CityView.h"

#include <nlohmann/json.hpp>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kelvarin;

// A square grid of buildings of varied heights on one plinth.
City grid(std::int64_t count) {
    City city;
    city.extent = {0, 0, 160, 100};
    city.districts.push_back({.rect = city.extent, .node = NodeID{0}, .top = 0.12f, .size = count});
    city.blocks.push_back({.rect = city.extent,
                           .base = 0,
                           .height = 0.12f,
                           .district = 0,
                           .node = NodeID{0},
                           .kind = CityBlock::Kind::plinth,
                           .size = count});
    const auto side = static_cast<std::int64_t>(std::ceil(std::sqrt(double(count) * 1.6)));
    const double cellX = 160.0 / double(side), cellZ = 100.0 / std::ceil(double(count) / double(side));
    for (std::int64_t i = 0; i < count; ++i) {
        const double x = double(i % side) * cellX, z = double(i / side) * cellZ;
        const float height = 0.35f + float((i * 7919) % 97) / 97.0f * 14;
        city.blocks.push_back({.rect = GroundRect{x, z, cellX, cellZ}.inset(cellX * 0.1),
                               .base = 0.12f,
                               .height = height,
                               .category = CityCategory::of(DataCategory((i / 13) % 6)),
                               .district = 0,
                               .node = NodeID{std::uint32_t(i + 1)},
                               .size = 1});
    }
    return city;
}

// User and system time of every thread of the process, llvmpipe's included: what a frame costs
// whatever else runs on the machine.
double processSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](timeval t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Processor seconds of one thread so far.
double threadSeconds(pthread_t thread) {
    clockid_t clock{};
    timespec now{};
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &now) != 0)
        return 0;
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    const auto elapsed = [&sinceStart] { return double(sinceStart.nsecsElapsed()) / 1e9; };
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::cerr
            << "usage: city-frame-bench PATH | --blocks N [--seconds S] [--png FILE] [--overlays [--lens "
               "reclaim]]\n";
        return 2;
    }
    std::string path;
    std::int64_t blocks = -1;
    double seconds = 5;
    std::string png;
    bool overlays = false;
    bool reclaimLens = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--overlays") {
            overlays = true;
        } else if (option == "--lens" && i + 1 < argc && std::string(argv[i + 1]) == "reclaim") {
            reclaimLens = true;
            ++i;
        } else if ((option == "--blocks" || option == "--seconds" || option == "--png") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (option == "--png")
                png = value;
            else if (option == "--blocks")
                blocks = std::max<std::int64_t>(0, std::atoll(value.c_str()));
            else
                seconds = std::max(0.5, std::atof(value.c_str()));
        } else if (option.starts_with("--")) {
            std::cerr << "unknown option " << option << "\n";
            return 2;
        } else {
            path = option;
        }
    }

    if (reclaimLens && !overlays) {
        std::cerr << "--lens goes with --overlays\n";
        return 2;
    }
    if (overlays && blocks >= 0) {
        std::cerr << "--overlays needs a PATH: a grid has no folders to pin\n";
        return 2;
    }

    CityScene scene;
    QQuickWindow window;
    window.resize(1440, 900);
    auto* view = new CityView(window.contentItem());
    view->setSize({1440, 900});
    view->setScene(&scene);
    std::string renderer;
    // Written once by the render thread before its first frame; the flag publishes them.
    pthread_t renderThread{};
    std::atomic<bool> renderThreadKnown = false;
    QObject::connect(
        &window, &QQuickWindow::beforeRendering, &window,
        [&] {
            if (!renderThreadKnown)
                if (auto* gl = QOpenGLContext::currentContext()) {
                    renderer = reinterpret_cast<const char*>(gl->functions()->glGetString(GL_RENDERER));
                    renderThread = pthread_self();
                    renderThreadKnown = true;
                }
        },
        Qt::DirectConnection);
    // The render thread's processor seconds so far, 0 before its first frame.
    const auto renderSeconds = [&] { return renderThreadKnown ? threadSeconds(renderThread) : 0.0; };
    const auto& stats = *view->renderStats();
    // A frame synchronised after the city was set holds it: the GUI thread stepped the scene for
    // that frame after setting the city. Read on the render thread: when the first frame came and
    // whether the city was shown.
    std::atomic<bool> cityWasSet = false, frameHoldsCity = false, cityShown = false;
    std::atomic<double> windowSeconds = 0;
    QObject::connect(
        &window, &QQuickWindow::beforeSynchronizing, &window, [&] { frameHoldsCity = cityWasSet.load(); },
        Qt::DirectConnection);
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [&] {
            if (windowSeconds == 0)
                windowSeconds = elapsed();
            if (frameHoldsCity)
                cityShown = true;
        },
        Qt::DirectConnection);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    window.show();

    City city;
    const double scanStart = elapsed();
    double scanEnd = scanStart;
    // With overlays the folder is scanned by a session, which names the pins as the Overview does.
    std::unique_ptr<ScanSession> session;
    if (blocks >= 0) {
        city = grid(blocks);
    } else if (overlays) {
        ScanSession::Dependencies deps = ScanSession::Dependencies::production(path, RuleSet::empty());
        deps.quick.reset();
        session = std::make_unique<ScanSession>(path, RuleSet::empty(), InactivityPolicy{}, IgnoredFolders{},
                                                std::move(deps));
        session->startFullScan();
        // A scan that gives no result within the wait is reported just below.
        (void)QTest::qWaitFor(
            [&] { return session->phase() != ScanSession::Phase::scanning && session->result(); }, 600000);
        if (!session->result()) {
            std::cerr << "the scan of " << path << " gave no result\n";
            return 1;
        }
        scanEnd = elapsed();
        city = CityBuilder().build(session->result()->tree, {}, {});
    } else {
        std::optional<ScanResult> scan;
        std::atomic<bool> scanned = false;
        // Small files share their folder's aggregate as in the program's own scans: the city then
        // stands on the tree the Overview builds it from.
        std::thread worker([&] {
            scan = Scanner().scan(ScanConfiguration(path, 1'000'000), [](const ScanProgress&) {});
            scanned = true;
        });
        // The join waits for the scan whatever the wait gave.
        (void)QTest::qWaitFor([&] { return scanned.load(); }, 600000);
        worker.join();
        scanEnd = elapsed();
        city = CityBuilder().build(scan->tree, {}, {});
    }

    const std::size_t blockCount = city.blocks.size();

    // The pin layer's share of the main thread: from the scene's label change to the pins placed.
    std::unique_ptr<QObject> pinLayer, pingLayer;
    QElapsedTimer layerTimer;
    double layerMs = 0;
    std::vector<double> layerFrames;
    CityPins* pins = nullptr;
    LensPins* lensPins = nullptr;
    LivePings* pings = nullptr;
    const auto addOverlays = [&] {
        QObject::connect(&scene, reclaimLens ? &CityScene::markLabelsChanged : &CityScene::labelsChanged,
                         [&] { layerTimer.start(); });
        const auto make = [&](const char* type) {
            QQmlComponent component(&engine);
            component.setData(QByteArray("import Kelvarin.Overview\n") + type + " { }", QUrl());
            std::unique_ptr<QObject> made(component.create());
            if (!made) {
                std::cerr << component.errorString().toStdString();
                std::exit(1);
            }
            auto* item = qobject_cast<QQuickItem*>(made.get());
            item->setParentItem(window.contentItem());
            item->setSize({1440, 900});
            return made;
        };
        if (reclaimLens) {
            pinLayer = make("ReclaimPins");
            lensPins = pinLayer->property("presenter").value<LensPins*>();
            lensPins->show(&scene, session.get());
            QObject::connect(&scene, &CityScene::markLabelsChanged,
                             [&] { layerMs += double(layerTimer.nsecsElapsed()) / 1e6; });
            return;
        }
        pinLayer = make("CityPinsLayer");
        pingLayer = make("LivePingsLayer");
        pins = pinLayer->property("presenter").value<CityPins*>();
        pins->show(&scene, session.get());
        pings = pingLayer->property("presenter").value<LivePings*>();
        pings->show(&scene, session.get());
        QObject::connect(&scene, &CityScene::labelsChanged,
                         [&] { layerMs += double(layerTimer.nsecsElapsed()) / 1e6; });
        // Three of the largest folders changed: their pings stand until the wait ends.
        const ScanTree& tree = session->result()->tree;
        std::vector<MapPing> given;
        for (std::size_t d = 1; d < scene.city().districts.size() && given.size() < MapPing::limit; ++d)
            given.push_back({tree.rawPath(scene.city().districts[d].node), -850'000'000,
                             std::chrono::system_clock::now()});
        pings->showPings(std::move(given));
    };
    // Shown again after a round without them, the layers take up the scene and their rows again.
    const auto showOverlays = [&](bool shown) {
        if (!pinLayer) {
            if (shown)
                addOverlays();
            return;
        }
        for (QObject* layer : {pinLayer.get(), pingLayer.get()})
            if (auto* item = qobject_cast<QQuickItem*>(layer))
                item->setParentItem(shown ? window.contentItem() : nullptr);
        CityScene* const shownScene = shown ? &scene : nullptr;
        ScanSession* const shownSession = shown ? session.get() : nullptr;
        for (CityLayer* layer : std::initializer_list<CityLayer*>{lensPins, pins, pings})
            if (layer)
                layer->show(shownScene, shownSession);
    };

    const double citySet = elapsed();
    const double renderAtCity = renderSeconds();
    scene.setCity(std::move(city), false);
    // The lens's marks are drawn with and without its pins: the ratio is the pins' alone.
    if (reclaimLens) {
        // Every folder marked, two safe to one to check, as a lens marks them.
        CityMarks marks;
        CityMarkTags tags;
        for (std::size_t i = 1; i < scene.city().districts.size(); ++i) {
            const CityDistrict& district = scene.city().districts[i];
            const CityMark mark = i % 3 == 2 ? CityMark::dashed : CityMark::solid;
            marks[district.node] = mark;
            tags[district.node] = {district.size, mark};
        }
        scene.setMarks(std::move(marks), std::move(tags));
        scene.setMarking(true);
    }
    cityWasSet = true;
    if (!QTest::qWaitFor([&] { return cityShown.load(); }, 60000)) {
        std::cerr << "no frame held the city within a minute\n";
        return 1;
    }
    const double firstPicture = elapsed();
    const double firstFrameRender = renderSeconds() - renderAtCity;

    // Orbit: each drawn frame turns the camera a little more, so drawing never pauses. Each frame's
    // interval goes to the orbit being measured.
    std::vector<double> intervals, bare;
    std::vector<double>* collecting = &intervals;
    QElapsedTimer frameTimer;
    bool orbiting = true;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        if (!orbiting)
            return;
        if (frameTimer.isValid()) {
            collecting->push_back(double(frameTimer.nsecsElapsed()) / 1e6);
            if (collecting == &intervals && overlays)
                layerFrames.push_back(layerMs);
        }
        layerMs = 0;
        frameTimer.start();
        QMetaObject::invokeMethod(
            &scene,
            [&] {
                scene.orbit({6, 0});
            },
            Qt::QueuedConnection);
    });
    double bareCpu = 0, bareRender = 0, bareMain = 0, cpuWhileOrbiting = 0, renderWhileOrbiting = 0,
           mainWhileOrbiting = 0;
    const pthread_t mainThread = pthread_self();
    const auto orbitFor = [&](double orbitSeconds, std::vector<double>& into, double& cpu, double& render,
                              double& main) {
        collecting = &into;
        frameTimer.invalidate();
        const double cpuStart = processSeconds(), renderStart = renderSeconds();
        const double mainStart = threadSeconds(mainThread);
        scene.orbit({6, 0});
        QTest::qWait(int(orbitSeconds * 1000));
        cpu += processSeconds() - cpuStart;
        render += renderSeconds() - renderStart;
        main += threadSeconds(mainThread) - mainStart;
    };
    // With overlays, rounds without and with them alternate: the frame rate they leave is the
    // ratio, and a machine whose load drifts during the run weighs on both alike.
    const int rounds = overlays ? 3 : 1;
    const int uploadsOrbitStart = stats.uploads;
    for (int round = 0; round < rounds; ++round) {
        if (overlays) {
            showOverlays(false);
            orbitFor(seconds / rounds, bare, bareCpu, bareRender, bareMain);
            showOverlays(true);
        }
        orbitFor(seconds / rounds, intervals, cpuWhileOrbiting, renderWhileOrbiting, mainWhileOrbiting);
    }
    orbiting = false;
    const int uploadsWhileOrbiting = stats.uploads - uploadsOrbitStart;
    // A view that never settles shows in frames_after_settle.
    (void)QTest::qWaitFor([&] { return !view->isDrawing(); }, 30000);
    QTest::qWait(200);
    const int framesSettled = stats.frames;
    QTest::qWait(2000);
    const int framesAfterSettle = stats.frames - framesSettled;
    if (!png.empty())
        window.grabWindow().save(QString::fromStdString(png));

    const auto perFrame = [](double seconds, const std::vector<double>& frames) {
        return frames.empty() ? 0.0 : seconds * 1000 / double(frames.size());
    };
    const auto fps = [](const std::vector<double>& frames) {
        double total = 0;
        for (const double ms : frames)
            total += ms;
        return total > 0 ? double(frames.size()) / (total / 1000) : 0.0;
    };
    nlohmann::json line{
        {"gl_renderer", renderer},
        {"blocks", blockCount},
        {"fps", fps(intervals)},
        {"ms_p50", percentile(intervals, 0.5)},
        {"ms_p95", percentile(intervals, 0.95)},
        {"cpu_ms_per_frame", perFrame(cpuWhileOrbiting, intervals)},
        {"render_ms_per_frame", perFrame(renderWhileOrbiting, intervals)},
        {"main_ms_per_frame", perFrame(mainWhileOrbiting, intervals)},
        {"first_picture_seconds", firstPicture},
        {"first_frame_seconds", firstPicture - citySet},
        {"first_frame_render_ms", firstFrameRender * 1000},
        {"window_seconds", windowSeconds.load()},
        {"scan_seconds", scanEnd - scanStart},
        {"layout_seconds", citySet - scanEnd},
        {"uploads_while_orbiting", uploadsWhileOrbiting},
        {"frames_after_settle", framesAfterSettle},
        {"failed", bool(stats.failed)},
    };
    if (overlays) {
        line["overlays"] = true;
        line["fps_without_overlays"] = fps(bare);
        line["fps_kept"] = fps(bare) > 0 ? fps(intervals) / fps(bare) : 0.0;
        line["cpu_ms_per_frame_without_overlays"] = perFrame(bareCpu, bare);
        line["render_ms_per_frame_without_overlays"] = perFrame(bareRender, bare);
        line["main_ms_per_frame_without_overlays"] = perFrame(bareMain, bare);
        line["ms_layers_p50"] = percentile(layerFrames, 0.5);
        line["ms_layers_p95"] = percentile(layerFrames, 0.95);
        line["pins"] = reclaimLens ? lensPins->pins()->count() : pins->pins()->count();
        if (reclaimLens) {
            line["lens"] = "reclaim";
            line["mark_labels"] = scene.markLabels().size();
        }
    }
    std::cout << line.dump() << std::endl;
    return stats.failed ? 1 : 0;
}
