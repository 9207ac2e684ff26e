#pragma once
// The wait program "qelwait": a small window with an animated picture that another
// process shows while its own thread is blocked. It listens for local messages (see
// local_message.h) under a per-user name given with --name.
//
// Command line: qelwait [--name N] [--ready R] [picture.gif]
//   --ready R  the full local socket name a starter listens on; the program connects to it
//              once it listens itself, so the starter's first message is not lost.
// Messages (the answer is 1):
//   KindProgram  the waiting program's file name, ANSI, zero-terminated (shown as text)
//   KindShow     "1": show centred on the work area, on top, without taking the focus;
//                "0": hide
//   KindState    answers 1 while the window is shown, else 0

#include <QString>

namespace qel::waitprogram
{

constexpr quint32 KindProgram = 0;
constexpr quint32 KindShow = 1;
constexpr quint32 KindState = 2;
constexpr int AnswerTimeoutMs = 1000;
inline const QString ProgramFile = QStringLiteral("qelwait");
inline const QString DefaultName = QStringLiteral("qelwait");

} // namespace qel::waitprogram
