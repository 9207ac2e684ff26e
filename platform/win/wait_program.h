#pragma once
// The wait program "qelwait": a small window with an animated picture that another
// process shows while its own thread is blocked. It listens for local messages (see
// local_message.h) under a per-user name given with --name.
//
// Command line: qelwait [--name N] [--ready R] [--parent PID] [picture.gif]
//   --ready R  the full local socket name a starter listens on; the program connects to it
//              once it listens itself, so the starter's first message is not lost.
//   --parent PID  the starter: once it has ended and the window is hidden, the program
//              ends too (the next show of any client starts it again).
// Messages (the answer is 1):
//   KindProgram  the waiting program's file name, ANSI, zero-terminated (shown as text)
//   KindShow     "1": show centred on the work area, on top, without taking the focus;
//                "0": hide
//   KindState    answers 1 while the window is shown, else 0

#include <QString>
#include <QStringList>

namespace qel::waitprogram
{

constexpr quint32 KindProgram = 0;
constexpr quint32 KindShow = 1;
constexpr quint32 KindState = 2;
constexpr int AnswerTimeoutMs = 1000;
inline const QString ProgramFile = QStringLiteral("qelwait");
inline const QString DefaultName = QStringLiteral("qelwait");

// Starts the program detached, in its own session, with its standard channels on
// /dev/null: it outlives its starter and must hold none of the starter's pipes (a test
// runner waits for them to close). pid, when given, gets the process id.
bool StartDetached(const QString &program, const QStringList &args, const QString &dir,
                   qint64 *pid = nullptr);

} // namespace qel::waitprogram
