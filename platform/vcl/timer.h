#pragma once
// One timer interface for every control: in normal runs it is backed by a QTimer; tests switch
// the process to manual mode, where no real time passes and a test fires timers itself.
// A millisecond tick beside it can be replaced too, so "how long has this been shown" is
// injectable like Now().
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QTimer;

class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(QObject* parent = nullptr);
    ~TTimer() override;

    int Interval() const { return m_interval; }
    void setInterval(int ms);  // restarts a running timer, as the original does
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool on);
    void start() { setEnabled(true); }
    void stop() { setEnabled(false); }

    // Called on every tick in the timer's thread. May free the timer's owner: the timer is
    // guarded while it runs.
    std::function<void()> OnTimer;

    // Runs one tick now, as the timer would (tests; also a "fire at once" for callers).
    void Fire();

private:
    void sync();
    int m_interval = 1000;
    bool m_enabled = false;
    QTimer* m_timer = nullptr;  // only outside manual mode
};

namespace TimerControl {
// Manual mode: timers created or enabled from now on never run by themselves.
void SetManual(bool manual);
bool Manual();
// Enabled timers (in creation order), for tests to find and fire.
std::vector<TTimer*> EnabledTimers();
// Fires every timer that is enabled when called, each once; answers how many fired.
int FireAll();
}  // namespace TimerControl

// Milliseconds of a monotonic clock; tests replace the source (empty restores the real one).
qint64 TickCountMs();
void SetTickSource(std::function<qint64()> source);
