#include "peers/appserver/request_rights.h"

#include "peers/appserver/rights_guard.h"

#include <iterator>

namespace qel::appserver
{

namespace
{

// Menu privileges of the windows that send these requests.
constexpr qint64 kSystemSettings = 80189000; // the system administrator's
constexpr qint64 kCheckUpdate = 80189003;    // the update wizard
constexpr qint64 kDataLocks = 80189004;      // the data-lock list

constexpr RequestRight kRights[] = {
    {GuardedRequest::OtherClientAction, kSystemSettings, "对其他客户端的操作"},
    {GuardedRequest::PublishUpdateFolder, kCheckUpdate, "发布升级目录"},
    {GuardedRequest::ServerAction, kSystemSettings, "服务器动作"},
    {GuardedRequest::ServerParameters, kSystemSettings, "设置服务器参数"},
    {GuardedRequest::ClearOthersLocks, kDataLocks, "清除其他客户端的数据锁"},
    {GuardedRequest::BroadcastCommand, kSystemSettings, "广播命令"},
    {GuardedRequest::ReplaceOthersFile, kCheckUpdate, "覆盖其他用户上传的文件"},
    {GuardedRequest::DeleteOthersFile, kCheckUpdate, "删除其他用户上传的文件"},
    {GuardedRequest::RightsTables, kRightsWindowPrivilege, "修改角色、权限或登录账号"},
};

bool startsWithText(const QString &text, QLatin1StringView prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

} // namespace

const RequestRight &RightOf(GuardedRequest request)
{
    for (const RequestRight &r : kRights)
        if (r.request == request)
            return r;
    return kRights[0]; // every enumerator has its row
}

QString RefusalText(const RequestRight &right)
{
    return QStringLiteral("没有%1的权限(需要权限%2)")
        .arg(QString::fromUtf8(right.what))
        .arg(right.privilege);
}

bool IsBroadcastCommand(const QString &text)
{
    // The client strips one hint prefix before it compares the rest.
    QString rest = text;
    if (startsWithText(text, QLatin1StringView("ShowHint")))
        rest = text.mid(8);
    else if (startsWithText(text, QLatin1StringView("PopupHint")))
        rest = text.mid(9);
    return rest.trimmed().compare(QLatin1StringView("UpdateSoft"), Qt::CaseInsensitive) == 0;
}

} // namespace qel::appserver
