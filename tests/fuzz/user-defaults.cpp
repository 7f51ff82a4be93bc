// The settings file: read as the program opens it, every value through the typed readers, then
// one key written and the file read again, which must keep every value the first read found.
#include "tests/fuzz/FuzzSupport.h"

#include "Features/Resources/UserDefaults.h"

#include <QSettings>

#include <vector>

namespace {
const kelvarin::fuzz::ScratchFolder scratch;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    scratch.clear();
    const auto file = scratch.path() / "defaults.json";
    if (!fuzz::writeFile(file, fuzz::text(data, size)))
        return 0;
    const QString path = QString::fromStdString(file.string());
    std::vector<std::pair<QString, QVariant>> values;
    {
        const auto defaults = UserDefaults::open(path);
        for (const QString& key : defaults->allKeys()) {
            (void)UserDefaults::string(*defaults, key);
            (void)UserDefaults::stringArray(*defaults, key);
            (void)UserDefaults::integer(*defaults, key);
            (void)UserDefaults::dictionary(*defaults, key);
            const QVariant value = defaults->value(key);
            (void)UserDefaults::date(value);
            values.emplace_back(key, value);
        }
        defaults->setValue(QStringLiteral("fuzz.written"), 1);
    }
    const auto again = UserDefaults::open(path);
    if (again->status() != QSettings::NoError || again->value(QStringLiteral("fuzz.written")) != QVariant(1))
        __builtin_trap();
    for (const auto& [key, value] : values) {
        if (key != QStringLiteral("fuzz.written") && again->value(key) != value)
            __builtin_trap();
    }
    return 0;
}
