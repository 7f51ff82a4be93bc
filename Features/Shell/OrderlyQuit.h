#pragma once

#include <QObject>

#include <memory>
#include <thread>

class QSocketNotifier;

namespace kelvarin {

// Turns SIGTERM, SIGINT and SIGHUP into an orderly quit of the event loop, so `aboutToQuit` runs
// (and the Review list is saved) when the desktop session ends the program. The handler only
// writes a byte to two pipes: the main thread reads one through a socket notifier, and a thread of
// its own reads the other and asks the program's end at once (a clean under way stops after its
// item), however long the main thread takes to get to its byte. The pipes are made once and kept
// for the life of the process: a handler may still be writing after its OrderlyQuit has gone.
// One at a time per process; a second made while one lives is not installed.
class OrderlyQuit final : public QObject {
    Q_OBJECT

public:
    explicit OrderlyQuit(QObject* parent = nullptr);
    ~OrderlyQuit() override;

    bool isInstalled() const { return notifier_ != nullptr; }

private:
    void drain();

    std::unique_ptr<QSocketNotifier> notifier_;
    std::jthread watching_;
};

} // namespace kelvarin
