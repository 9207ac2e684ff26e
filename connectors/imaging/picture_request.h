#pragma once
// The connector operation the host calls, number 10: a picture request. The request names a
// picture source ("PacsName", matched without regard to case), a patient text ("patInfo") and
// the source's settings ("config"); the source's window runs modally and the answer lists the
// chosen pictures (browser_mb.h).
//
// Results: 1 the source ran (the answer, or an empty text when the user did not confirm);
// -1 no source of that name (after a message box); -10 any other number, an input without
// its zero within the host's 2048 bytes, an answer that would not fit the 2048-byte output,
// or a failure while serving.

#include <QString>

class TPacsDM;
class TQelFuncManager;

// The picture sources a request may name: "天敏3000", the capture workstation, and "本地目录",
// the local folder browser.
void RegisterBrowsers(TQelFuncManager &manager);

// Runs the request text through the data module's sources; text gets the answer.
int RunPictureRequest(TPacsDM &dm, const QString &input, QString &text);

// Connectors as the host calls it. input: zero-ended ANSI text (nothing past 2048 bytes is
// read); output: the caller's 2048-byte buffer, left untouched for numbers other than 10,
// else always given a zero-ended answer (an empty one unless the result is 1).
int ServeConnectors(TPacsDM &dm, int ConnectNO, const char *input, char *output);
