/*
 * Replaces Qt's message handler for the lifetime of an object and turns each message into
 * "type|category|text". Messages do not reach the earlier handler meanwhile, which the destructor
 * puts back.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace kelvarin::test {

// Collects the log lines written while it lives.
class LogCapture {
public:
    LogCapture() {
        lines().clear();
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context,
                                              const QString& text) {
            lines().append(
                QStringLiteral("%1|%2|%3").arg(typeName(type), QString::fromUtf8(context.category), text));
        });
    }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    QStringList taken() const { return lines(); }

private:
    // Shared by all captures, because a Qt handler is a plain function and cannot hold an object.
    // Creating a second capture empties the first one's lines, so only one should live at a time.
    static QStringList& lines() {
        static QStringList collected;
        return collected;
    }
    static QString typeName(QtMsgType type) {
        switch (type) {
        case QtCriticalMsg:
            return QStringLiteral("critical");
        case QtWarningMsg:
            return QStringLiteral("warning");
        case QtInfoMsg:
            return QStringLiteral("info");
        default:
            return QStringLiteral("debug");
        }
    }
    QtMessageHandler previous_ = nullptr;
};

} // namespace kelvarin::test
