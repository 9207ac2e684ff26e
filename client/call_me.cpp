#include "client/call_me.h"

#include "client/display_panel.h"
#include "core/session/qel_param.h"
#include "core/system/process_helpers.h"
#include "framework/dm.h"

#include <QUrl>
#include <QVBoxLayout>

namespace
{
// The workflow text, unscrambled (the connection extension's rule).
QString workflowText(const QString &id)
{
    TqelParam *session = GetQelParam();
    const QString content = session->getSqlAppDetailByID(id);
    return content.isEmpty() ? QString() : session->qelIni()->Decode(content);
}

int skinNumber(TDM *dm, const char *key, int def)
{
    if (!dm)
        return def;
    bool ok = false;
    const int v = dm->m_SkinConf.getValue(QString::fromLatin1(key)).trimmed().toInt(&ok);
    return ok ? v : def;
}
} // namespace

TfCallMe::TfCallMe(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fCallMe"));
    setWindowTitle(QStringLiteral("联系我们"));
    resize(480, 360);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    DP = new TQelDisplayPanel(this);
    DP->setObjectName(QStringLiteral("DP"));
    layout->addWidget(DP);
    DP->OnQelCellCick = [this](QObject *s, const QString &v) { DPQelCellCick(s, v); };
}

bool TfCallMe::init(const QString &SName)
{
    const QString layoutText = workflowText(QStringLiteral("sys_") + SName);
    if (layoutText.isEmpty())
        return false;
    TDM *dm = GetDM();
    QImage back;
    if (dm && dm->LoadPngFileByPicture(back, QStringLiteral("\\Images\\about_link.png"))) {
        DP->setPicture(back);
        resize(back.size());
    }
    if (dm) {
        DP->setQelSkinData(dm->kivSkinData1);
        dm->SetPosition(this, QStringLiteral("about"));
    }
    DP->SetStartPoint(skinNumber(dm, "about_Text_X", 35), skinNumber(dm, "about_Text_Y", 150));
    setWindowTitle(SName);
    DP->AnalyStr(layoutText);
    return true;
}

void TfCallMe::DPQelCellCick(QObject *, const QString &sCickValue)
{
    const QString value = sCickValue.toLower();
    if (value.startsWith(QLatin1String("qq_"))) {
        const QString account = value.mid(3, 100);
        if (!account.isEmpty())
            OpenChatLink(account);
    } else if (value.startsWith(QLatin1String("url_"))) {
        // Only web and mail addresses: a server-supplied value must not start programs or
        // open local files.
        const QUrl url(value.mid(4, 500));
        const QString scheme = url.scheme();
        if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                              scheme == QLatin1String("mailto")))
            OpenUrl(url.toString());
    }
}

bool ShowCallMe(QWidget *owner, const QString &name)
{
    auto *panel = new TfCallMe(owner);
    const bool ok = panel->init(name);
    if (ok)
        panel->exec();
    delete panel;
    return ok;
}
