#include "core/text/log_msg.h"

QJsonObject TLogMsg::ToJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("FLog"), FLog);
    o.insert(QStringLiteral("FLogType"), FLogType);
    return o;
}

std::unique_ptr<TLogMsg> NewLogMsg(const QString &text)
{
    auto msg = std::make_unique<TLogMsg>();
    msg->setQelLog(text);
    return msg;
}
