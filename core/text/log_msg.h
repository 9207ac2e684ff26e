#pragma once
// TLogMsg: one log line with its type, handed from the transport's worker thread to
// the client's thread inside a posted message. The receiver owns and frees it.

#include "platform/vcl/object.h"

#include <QJsonObject>
#include <QString>
#include <memory>

class TLogMsg : public TObject
{
public:
    QString QelLog() const { return FLog; }
    void setQelLog(const QString &log) { FLog = log; }
    int QelLogType() const { return FLogType; }
    void setQelLogType(int type) { FLogType = type; }

    // {"FLog": text, "FLogType": type}
    QJsonObject ToJson() const;

private:
    QString FLog;
    int FLogType = 0;
};

// A log message of type 0 with the text; the caller owns it.
std::unique_ptr<TLogMsg> NewLogMsg(const QString &text);
