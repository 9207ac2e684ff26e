#pragma once
// The reply text of an ExecSQL call, as the client keeps it in LastError():
// "执行成功,影响行数:N" after a single statement.

#include <QRegularExpression>
#include <QString>

namespace qel::transport
{

// The count N of a single statement's reply; -1 for any other text (an error, a batch).
inline qint64 AffectedRows(const QString &replyText)
{
    static const QRegularExpression reply(QStringLiteral("^执行成功,影响行数:(\\d{1,18})$"));
    const QRegularExpressionMatch m = reply.match(replyText.trimmed());
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

} // namespace qel::transport
