// Draws a city through the real city view at 1440 x 900 while orbiting, and prints one JSON line:
// the GL renderer, the blocks, frames per second and frame-time percentiles while orbiting, the
// time from start to the first picture (scan + layout + first frame), the buffer uploads made while
// orbiting and the frames drawn in the two seconds after the camera settled.
//   city-frame-bench PATH | --blocks N [--seconds S] [--png FILE]
// --png saves the settled picture, for a look at what was measured.
// Run it under Xvfb with QT_QPA_PLATFORM=xcb.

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
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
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

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

} // namespace

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::cerr << "usage: city-frame-bench PATH | --blocks N [--seconds S]\n";
        return 2;
    }
    std::string path;
    std::int64_t blocks = -1;
    double seconds = 5;
    std::string png;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if ((option == "--blocks" || option == "--seconds" || option == "--png") && i + 1 < argc) {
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

    QElapsedTimer sinceStart;
    sinceStart.start();
    City city;
    double scanSeconds = 0;
    if (blocks >= 0) {
        city = grid(blocks);
    } else {
        const ScanResult scan = Scanner().scan(ScanConfiguration(path, 0), [](const ScanProgress&) {});
        scanSeconds = double(sinceStart.nsecsElapsed()) / 1e9;
        city = CityBuilder().build(scan.tree, {}, {});
    }
    const double layoutDone = double(sinceStart.nsecsElapsed()) / 1e9;

    CityScene scene;
    QQuickWindow window;
    window.resize(1440, 900);
    auto* view = new CityView(window.contentItem());
    view->setSize({1440, 900});
    view->setScene(&scene);
    std::string renderer;
    QObject::connect(
        &window, &QQuickWindow::beforeRendering, &window,
        [&] {
            if (renderer.empty())
                if (auto* gl = QOpenGLContext::currentContext())
                    renderer = reinterpret_cast<const char*>(gl->functions()->glGetString(GL_RENDERER));
        },
        Qt::DirectConnection);
    const std::size_t blockCount = city.blocks.size();
    scene.setCity(std::move(city), false);
    window.show();
    const auto& stats = *view->renderStats();
    QTest::qWaitFor([&] { return stats.frames > 0; }, 60000);
    const double firstPicture = double(sinceStart.nsecsElapsed()) / 1e9;

    // Orbit: each drawn frame turns the camera a little more, so drawing never pauses.
    std::vector<double> intervals;
    QElapsedTimer frameTimer;
    bool orbiting = true;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        if (!orbiting)
            return;
        if (frameTimer.isValid())
            intervals.push_back(double(frameTimer.nsecsElapsed()) / 1e6);
        frameTimer.start();
        QMetaObject::invokeMethod(
            &scene,
            [&] {
                scene.orbit({6, 0});
            },
            Qt::QueuedConnection);
    });
    const int uploadsBefore = stats.uploads;
    scene.orbit({6, 0});
    QTest::qWait(int(seconds * 1000));
    orbiting = false;
    const int uploadsWhileOrbiting = stats.uploads - uploadsBefore;
    QTest::qWaitFor([&] { return !view->isDrawing(); }, 30000);
    QTest::qWait(200);
    const int framesSettled = stats.frames;
    QTest::qWait(2000);
    const int framesAfterSettle = stats.frames - framesSettled;
    if (!png.empty())
        window.grabWindow().save(QString::fromStdString(png));

    double total = 0;
    for (const double ms : intervals)
        total += ms;
    const nlohmann::json line{
        {"gl_renderer", renderer},
        {"blocks", blockCount},
        {"fps", total > 0 ? double(intervals.size()) / (total / 1000) : 0.0},
        {"ms_p50", percentile(intervals, 0.5)},
        {"ms_p95", percentile(intervals, 0.95)},
        {"first_picture_seconds", firstPicture},
        {"scan_seconds", scanSeconds},
        {"layout_seconds", layoutDone - scanSeconds},
        {"uploads_while_orbiting", uploadsWhileOrbiting},
        {"frames_after_settle", framesAfterSettle},
        {"failed", bool(stats.failed)},
    };
    std::cout << line.dump() << std::endl;
    return stats.failed ? 1 : 0;
}
