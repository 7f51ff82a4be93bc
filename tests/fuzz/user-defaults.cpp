// The settings file: read as the program opens it, every value through the typed readers, then
// one key written and the file read again, which must keep every value the first read found. An
// input whose first byte is 1 or 2 is the rest padded with spaces to exactly the size limit, or to
// one byte past it: the first is read as the rest alone would be, the second is set aside unread.
#include "tests/fuzz/FuzzSupport.h"

#include "Features/Resources/UserDefaults.h"

#include <QSettings>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {
const kelvarin::fuzz::ScratchFolder scratch;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    scratch.clear();
    const auto file = scratch.path() / "defaults.json";
    std::string text(fuzz::text(data, size));
    const bool padded = !text.empty() && (text.front() == '\1' || text.front() == '\2');
    const bool pastLimit = padded && text.front() == '\2';
    if (padded) {
        text.erase(0, 1);
        text.resize(UserDefaults::fileLimit + (pastLimit ? 1 : 0), ' ');
    }
    if (!fuzz::writeFile(file, text))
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
    if (!UserDefaults::waitForWrites(std::chrono::seconds(10)))
        __builtin_trap();
    // Past the limit nothing is read, and the file is kept whole beside the new one.
    if (pastLimit) {
        bool keptWhole = false;
        for (const auto& entry : std::filesystem::directory_iterator(scratch.path()))
            if (entry.path().filename().string().starts_with("defaults.json.unreadable-"))
                keptWhole = entry.file_size() == text.size();
        if (!values.empty() || !keptWhole)
            __builtin_trap();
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
