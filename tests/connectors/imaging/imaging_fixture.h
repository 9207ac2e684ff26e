#pragma once
// Helpers of the imaging connector's tests: a clock the test sets, pictures on disk, and an
// action run on a window once its modal loop shows it (fired by a timer of the timer
// interface, from inside that loop).
#include "platform/vcl/date_time.h"
#include "platform/vcl/timer.h"

#include <QApplication>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMutex>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <ostream>

// Failing checks print texts as texts.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']';
}

namespace imagingtest
{

// The process clock fixed at a time the test moves; the real clock comes back afterwards.
class FixedClock
{
public:
    explicit FixedClock(const QDateTime &start) : m_now(std::make_shared<Shared>())
    {
        m_now->time = start;
        auto now = m_now;
        SetNowSource([now] {
            QMutexLocker lock(&now->lock);
            return now->time;
        });
    }
    ~FixedClock() { SetNowSource({}); }
    void set(const QDateTime &t)
    {
        QMutexLocker lock(&m_now->lock);
        m_now->time = t;
    }
    void advanceMs(qint64 ms) { set(now().addMSecs(ms)); }
    QDateTime now() const
    {
        QMutexLocker lock(&m_now->lock);
        return m_now->time;
    }

private:
    struct Shared {
        QMutex lock;
        QDateTime time;
    };
    std::shared_ptr<Shared> m_now;
};

inline void writePicture(const QString &path, int w, int h, const QColor &colour)
{
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    const QString suffix = path.mid(path.lastIndexOf(QLatin1Char('.')) + 1).toLower();
    image.save(path, suffix == QLatin1String("jpg") ? "JPG" : suffix.toUpper().toLatin1());
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// Timers of the timer interface run only when the test fires them.
struct ManualTimers {
    ManualTimers() { TimerControl::SetManual(true); }
    ~ManualTimers() { TimerControl::SetManual(false); }
};

// Runs action once on the first visible top-level window whose class is className, from the
// modal loop that shows it. The timer stays armed until then.
class WhenShown
{
public:
    WhenShown(const char *className, std::function<void(QWidget *)> action)
        : m_className(className), m_action(std::move(action))
    {
        m_timer.setInterval(1); // the timer interface runs no timer of interval 0
        m_timer.OnTimer = [this] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && m_className == w->metaObject()->className()) {
                    m_timer.stop();
                    ++shown;
                    m_action(w);
                    return;
                }
        };
        m_timer.start();
    }
    int shown = 0;

private:
    QByteArray m_className;
    std::function<void(QWidget *)> m_action;
    TTimer m_timer;
};

} // namespace imagingtest
