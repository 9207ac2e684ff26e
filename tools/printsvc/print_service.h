#pragma once
// TQelReportService: the print service without its window. It listens on 127.0.0.1 for
// the local print protocol (TkivUDPMess, datagrams of other users' sockets dropped),
// answers pings with "Alive", hands server messages and tasks to the worker
// (TPrintThread) and keeps the log: every line, from either thread, is stamped when it
// is made and reaches the main thread in that order.
//
// Main thread: construct, Start, then the event loop delivers datagrams; Stop (or
// destroy) waits for the worker.

#include "core/transport/udp_mess.h"
#include "tools/printsvc/print_settings.h"
#include "tools/printsvc/print_thread.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace qel::printsvc
{

// Log lines in the order they were made; the last MaxLines are kept.
class TServiceLog
{
public:
    static constexpr int MaxLines = 5000;

    // Lines are delivered to OnLine through queued calls to `receiver` (main thread).
    explicit TServiceLog(QObject *receiver);
    // Any thread: stamps the text (TLogThread::LogTimeStamp) and queues the line.
    void Add(const QString &text);
    // Any thread: the kept lines, oldest first.
    QStringList Lines() const;
    // Main thread: hands the queued lines to OnLine now.
    void Deliver();
    std::function<void(const QString &line)> OnLine;

private:
    mutable std::mutex m_lock;
    std::deque<QString> m_lines;
    std::deque<QString> m_pending;
    bool m_scheduled = false;
    QPointer<QObject> m_receiver;
};

struct TReportServiceOptions {
    quint16 port = DefaultServicePort;
    quint16 announcePort = DefaultAnnouncePort;
    QString programDir;  // empty: the running program's folder
    TPrintServiceSettings settings;
    std::function<qint64()> clock;  // empty: TickCountMs()
    int maxWaiting = 1000;
};

// A print hook that writes each print as "<time>-<number>-<template>.pdf" into folder
// (made when missing); the file appears whole, under its final name, only when written.
TPrintThread::TPrintHook PdfPrintHook(const QString &folder);

class TQelReportService : public QObject
{
public:
    explicit TQelReportService(TReportServiceOptions options, QObject *parent = nullptr);
    ~TQelReportService() override;

    // Where prints go; set before Start. Settings with a PDF folder install PdfPrintHook.
    TPrintThread::TPrintHook OnPrintReport;

    // Listens, starts the worker and announces itself (code 0 to the announce port);
    // false when the port cannot be bound (the reason is in the log).
    bool Start();
    void Stop();

    // One datagram as the messenger delivers it (public for the tests and the fuzz target).
    void HandleDatagram(qint32 code, const QByteArray &body, const TUDPBinding &from);
    void SetTCPParam(const QString &json);

    void ShowLog(const QString &text) { m_log.Add(text); }
    void ShowDebugLog(const QString &text);
    bool Debug() const { return m_debug; }
    void setDebug(bool on) { m_debug = on; }

    TServiceLog &Log() { return m_log; }
    TPrintThread &Worker() { return *m_worker; }
    TkivUDPMess *Messenger() const { return m_um; }
    const TReportServiceOptions &Options() const { return m_options; }

private:
    TReportServiceOptions m_options;
    TServiceLog m_log;
    std::atomic<bool> m_debug{false};
    TkivUDPMess *m_um;
    std::unique_ptr<TPrintThread> m_worker;
};

} // namespace qel::printsvc
