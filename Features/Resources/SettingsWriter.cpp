#include "Features/Resources/SettingsWriter.h"

#include "Features/Resources/SettingsJson.h"
#include "Features/Resources/UserDefaults.h"
#include "FileSystemPrimitives/SystemErrorText.h"

#include <QFile>
#include <QLoggingCategory>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

namespace kelvarin {
namespace {

Q_LOGGING_CATEGORY(writerLog, "kelvarin.defaults")

// The settings file starts from what it holds now: keys changed or removed since the process last
// read or wrote it are changed or removed, the rest stays as the file has it.
QSettings::SettingsMap merged(QSettings::SettingsMap file, const QSettings::SettingsMap& before,
                              const QSettings::SettingsMap& after) {
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (const auto old = before.find(it.key()); old == before.end() || old.value() != it.value())
            file.insert(it.key(), it.value());
    }
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!after.contains(it.key()))
            file.remove(it.key());
    }
    return file;
}

QString shown(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

QString errorText(int error) {
    return QString::fromStdString(systemErrorText(error));
}

// Gives the unreadable file found with `stamp` a name of its own beside it; `then` says what the
// settings do instead. With `keepName` the file keeps its name as well until the new one takes it,
// where the file system has hard links.
std::expected<std::string, int> keepAside(const SettingsFile& file, const SettingsFile::Stamp& stamp,
                                          const std::filesystem::path& path, const char* then,
                                          bool keepName = false) {
    auto aside = keepName ? file.linkAside(stamp) : file.setAside(stamp);
    if (!aside && keepName && aside.error() != EBUSY && aside.error() != ENOENT)
        aside = file.setAside(stamp);
    if (aside)
        qCWarning(writerLog).noquote() << "The settings file could not be read; it was kept as"
                                       << shown(path.parent_path() / *aside) << then;
    else
        qCWarning(writerLog).noquote() << "The settings file" << shown(path)
                                       << "could not be read nor kept aside:" << errorText(aside.error());
    return aside;
}

// One write of a settings file, on the writing thread.
void writeOut(SettingsFileWrites& writes, std::optional<SettingsFile::Stamp> unreadable,
              std::optional<QSettings::SettingsMap> values, bool tidy) {
    const SettingsFile file(writes.file);
    const auto warnOnce = [&](const QString& why) {
        if (!std::exchange(writes.warned, true))
            qCWarning(writerLog).noquote() << "The settings file" << shown(writes.file) << why;
    };
    if (!file.isOpen()) {
        warnOnce(QStringLiteral("cannot be written: its folder cannot be opened (%1).")
                     .arg(errorText(file.error())));
        return;
    }
    if (tidy)
        file.removeLeftovers();
    if (unreadable)
        (void)keepAside(file, *unreadable, writes.file, "and the settings start from their defaults.");
    if (!values)
        return;
    const SettingsFile::Contents now = file.read(UserDefaults::fileLimit);
    QSettings::SettingsMap contents = *values;
    std::optional<SettingsFile::Stamp> unreadableNow;
    using Kind = SettingsFile::Contents::Kind;
    switch (now.kind) {
    case Kind::absent:
        break;
    case Kind::foreign:
        warnOnce(QStringLiteral("is no longer a regular file of the user's; it is left as it is and the "
                                "settings of this run are not saved."));
        return;
    case Kind::read:
        if (const auto there = SettingsJson::parse(QByteArray::fromStdString(now.bytes))) {
            contents = merged(*there, writes.written, *values);
            break;
        }
        [[fallthrough]];
    case Kind::tooLarge:
        unreadableNow = now.stamp;
        break;
    }
    const QByteArray bytes = SettingsJson::serialize(contents);
    // A file the reader would refuse is never written: the next start would keep it aside and begin
    // from the defaults.
    if (std::size_t(bytes.size()) > UserDefaults::fileLimit) {
        warnOnce(QStringLiteral("is not written: these settings would take %1 bytes, more than the %2 it "
                                "may hold; it keeps what it held.")
                     .arg(bytes.size())
                     .arg(UserDefaults::fileLimit));
        return;
    }
    // What the file holds now cannot be read: it is kept aside as at start, and never lost.
    if (unreadableNow && !keepAside(file, *unreadableNow, writes.file,
                                    "and this run's settings are written in its place.", true))
        return;
    if (const auto replaced = file.replace(bytes.toStdString()); !replaced) {
        warnOnce(QStringLiteral("could not be written: %1.").arg(errorText(replaced.error())));
        return;
    }
    writes.written = *values;
}

} // namespace

SettingsWriter& SettingsWriter::shared() {
    static SettingsWriter* const writer = [] {
        auto* made = new SettingsWriter;
        std::atexit([] { shared().settle(); });
        return made;
    }();
    return *writer;
}

void SettingsWriter::startIfIdle() {
    if (running_)
        return;
    // The last thread has ended its work and let go of the lock: joining it takes no time.
    if (thread_.joinable())
        thread_.join();
    auto end = std::make_shared<ThreadEnd>();
    end_ = end;
    running_ = true;
    thread_ = startThread("UserDefaults.write", [this, end] { run(*end); });
}

bool SettingsWriter::waitIdle(std::chrono::milliseconds limit) {
    std::unique_lock hold(lock_);
    const bool idle = changed_.wait_for(hold, limit, [this] { return !running_; });
    ranOut_ = ranOut_ || !idle;
    if (!idle)
        return false;
    std::jthread ended = std::move(thread_);
    hold.unlock();
    if (ended.joinable())
        ended.join();
    return true;
}

bool SettingsWriter::finish(std::chrono::milliseconds limit) {
    {
        const std::lock_guard hold(lock_);
        if (ranOut_ && running_)
            return false;
    }
    return waitIdle(limit);
}

void SettingsWriter::run(ThreadEnd& end) {
    std::unique_lock hold(lock_);
    while (!queue_.empty()) {
        const std::shared_ptr<SettingsFileWrites> writes = std::move(queue_.front());
        queue_.pop_front();
        writes->queued = false;
        auto unreadable = std::exchange(writes->unreadable, std::nullopt);
        auto values = std::exchange(writes->pending, std::nullopt);
        const bool tidy = std::exchange(writes->tidy, false);
        hold.unlock();
        writeOut(*writes, unreadable, std::move(values), tidy);
        hold.lock();
    }
    // Said under the lock: whoever sees the thread idle sees its work ended.
    end.finish();
    running_ = false;
    changed_.notify_all();
}

void SettingsWriter::settle() {
    const bool idle = finish(lastWriteWait);
    const std::lock_guard hold(lock_);
    settled_ = true;
    // A write not begun by now is dropped, so the thread cannot begin one that gets stuck.
    queue_.clear();
    if (!idle && thread_.joinable())
        leaveBehind(std::move(thread_), std::move(end_));
}

} // namespace kelvarin
