#pragma once

#include "Features/Resources/UserDefaults.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/Support/TempTree.h"

#include <QFile>
#include <QSettings>

#include <chrono>
#include <memory>
#include <string>

namespace kelvarin::test {

// Defaults over a JSON file in a temporary folder, optionally written beforehand as raw text.
struct DefaultsFile {
    TempTree tree;
    QString path = QString::fromStdString((tree.root() / "defaults.json").string());
    std::unique_ptr<QSettings> defaults;

    explicit DefaultsFile(const std::string& json = {}) {
        if (!json.empty())
            tree.text("defaults.json", json);
        defaults = UserDefaults::open(path);
    }
    // The file once this process's writes of it have ended.
    QByteArray contents() const {
        UserDefaults::waitForWrites(std::chrono::milliseconds(waitLimit));
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The settings as the next start reads them, once this process's writes of the file have ended:
    // a new settings object waits for them only a while, which a loaded machine can outlast.
    std::unique_ptr<QSettings> reopened() const {
        UserDefaults::waitForWrites(std::chrono::milliseconds(waitLimit));
        return UserDefaults::open(path);
    }
};

} // namespace kelvarin::test
