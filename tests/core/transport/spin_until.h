#pragma once
// Processes events until a condition holds or a bound passes (never a fixed sleep).
#include <QCoreApplication>
#include <QElapsedTimer>

template <class F> bool SpinUntil(F cond, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return cond();
}
