#pragma once
// The Qt Gui application a fuzz target of document readers needs once, on the offscreen
// platform, with log output silenced (readers log what they leave out).

#include <QGuiApplication>

inline void EnsureOffscreenGuiApplication(const char *name)
{
    static QGuiApplication *app = [name] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char *argv[] = {const_cast<char *>(name), nullptr};
        auto *a = new QGuiApplication(argc, argv);
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        return a;
    }();
    Q_UNUSED(app);
}
