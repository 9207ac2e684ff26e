#include "client/about_form.h"

#include "core/session/qel_param.h"
#include "framework/dm.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

TfAbout::TfAbout(QWidget *parent) : TQelForm(parent)
{
    setObjectName(QStringLiteral("fAbout"));
    setWindowTitle(QStringLiteral("关于"));
    resize(520, 340);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tlbMain"));
    bar->addAction(act_Close);
    layout->addWidget(bar);
    mmoAbout = new QPlainTextEdit(this);
    mmoAbout->setObjectName(QStringLiteral("mmoAbout"));
    mmoAbout->setReadOnly(true);
    mmoAbout->setToolTip(QStringLiteral("双击复制关于信息"));
    mmoAbout->viewport()->installEventFilter(this);
    layout->addWidget(mmoAbout, 1);
}

QString TfAbout::codeValue(const QString &sql, bool *found)
{
    *found = false;
    TADOQuery q;
    if (!OpenSQL(sql, &q))
        return QString();
    *found = q.Active() && !q.IsEmpty();
    return *found ? q.Fields(0)->AsString() : QString();
}

QString TfAbout::DataTime()
{
    bool found = false;
    const QString value = codeValue(
        QStringLiteral("select value from T_Bas_code_detail  where  code='2' and classid=1"),
        &found);
    if (found)
        return value;
    if (!ExecSQL(QStringLiteral("insert into T_Bas_code_detail(code, classid, name, value, type, "
                                "state,  orderno) values(2,1,'数据时间','2014-06-12',3,0,100)")))
        return QString();
    return QStringLiteral("2014-06-12");
}

QString TfAbout::InitialVersion()
{
    bool found = false;
    return codeValue(
        QStringLiteral("select value from T_Bas_code_detail  where  code='3' and classid=1"),
        &found);
}

void TfAbout::LoadFacts()
{
    TqelParam *s = GetQelParam();
    QStringList lines;
    lines << QStringLiteral("程序名称：") + QApplication::applicationName();
    lines << QStringLiteral("程序版本：") +
                 (s->m_sVers.isEmpty() ? QApplication::applicationVersion() : s->m_sVers);
    lines << QStringLiteral("数据时间：") + DataTime();
    lines << QStringLiteral("初始版本：") + InitialVersion();
    lines << QStringLiteral("医院名称：") + s->m_sHospitalName;
    if (!s->m_sIP.isEmpty())
        lines << QStringLiteral("服务器：") + s->m_sIP + QLatin1Char(':') +
                     QString::number(s->m_iPort);
    lines << QStringLiteral("当前用户：") + s->m_opterName + QStringLiteral("（") + s->m_deptName +
                 QStringLiteral("）");
    lines << QStringLiteral("Qt 版本：") + QString::fromLatin1(qVersion());
    mmoAbout->setPlainText(lines.join(QLatin1Char('\n')));
}

void TfAbout::CopyFacts()
{
    QApplication::clipboard()->setText(mmoAbout->toPlainText());
    ShowHintMessage(QStringLiteral("复制成功"), false, 1500);
}

void TfAbout::showEvent(QShowEvent *e)
{
    TQelForm::showEvent(e);
    QPalette pal = mmoAbout->palette();
    pal.setColor(QPalette::Base, ToQColor(ColorToRGB(clWindow)));
    mmoAbout->setPalette(pal);
    if (!m_loaded) {
        m_loaded = true;
        LoadFacts();
    }
}

bool TfAbout::eventFilter(QObject *watched, QEvent *e)
{
    // The base form watches the whole application: this runs before the memo exists.
    if (mmoAbout && watched == mmoAbout->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        CopyFacts();
        return true;
    }
    return TQelForm::eventFilter(watched, e);
}
