#include "connectors/imaging/pacs_dm.h"

#include "connectors/imaging/qel_log.h"
#include "connectors/imaging/qel_rand.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/hint_form.h"
#include "controls/skin/panel.h"
#include "controls/skin/skin_data.h"
#include "core/session/qel_ini.h"
#include "core/sql/qel_ado.h"
#include "core/sql/res_sql.h"
#include "core/sql/sql_redact.h"
#include "core/system/func_manager.h"
#include "core/text/qel_resolve.h"
#include "framework/control_ex.h"
#include "framework/form_style.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/safe_path.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/widgets/message_box.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSerialPortInfo>
#include <stdexcept>
#include <unistd.h>

namespace
{
TPacsDM *g_currentDM = nullptr;

bool haveWidgets()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

// A connection-string value may not end its part early or carry control characters.
bool plainConnValue(const QString &v)
{
    for (const QChar c : v)
        if (c == QLatin1Char(';') || c.unicode() < 0x20)
            return false;
    return true;
}

// The tool-bar pictures of the browser windows: 0 confirm, 1 check all, 2 check none,
// 3 clear, 4 leave, 5 picture (a camera), 6 burst (two cameras), 7 settings (sliders).
void drawToolPictures(TImageList &list)
{
    const int s = list.Width();
    QImage strip(s * 8, s, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    const auto pen = [&p](const QColor &c) { p.setPen(QPen(c, 2.5, Qt::SolidLine, Qt::RoundCap)); };
    pen(QColor(0x1B, 0x8A, 0x2E));
    p.drawPolyline(QPolygonF({QPointF(4, 13), QPointF(10, 19), QPointF(20, 6)}));
    for (int i : {1, 2}) {
        pen(QColor(0x35, 0x5C, 0x9A));
        p.drawRect(QRectF(i * s + 4.5, 4.5, 15, 15));
        if (i == 1)
            p.drawPolyline(QPolygonF({QPointF(s + 8, 12), QPointF(s + 11, 15), QPointF(s + 16, 8)}));
    }
    pen(QColor(0xC0, 0x39, 0x2B));
    p.drawLine(QPointF(3 * s + 6, 6), QPointF(3 * s + 18, 18));
    p.drawLine(QPointF(3 * s + 18, 6), QPointF(3 * s + 6, 18));
    pen(QColor(0x55, 0x55, 0x55));
    p.drawRect(QRectF(4 * s + 4.5, 3.5, 10, 17));
    p.drawLine(QPointF(4 * s + 11, 12), QPointF(4 * s + 21, 12));
    p.drawPolyline(QPolygonF({QPointF(4 * s + 17, 8), QPointF(4 * s + 21, 12), QPointF(4 * s + 17, 16)}));
    const auto camera = [&p, &pen](qreal x, qreal y, qreal scale) {
        pen(QColor(0x2C, 0x3E, 0x50));
        p.drawRoundedRect(QRectF(x + 2 * scale, y + 7 * scale, 20 * scale, 13 * scale), 2, 2);
        p.drawRect(QRectF(x + 8 * scale, y + 4 * scale, 7 * scale, 3 * scale));
        p.drawEllipse(QPointF(x + 12 * scale, y + 13.5 * scale), 4 * scale, 4 * scale);
    };
    camera(5 * s, 0, 1);
    camera(6 * s - 1, -1, 0.7);
    camera(6 * s + 6, 6, 0.7);
    pen(QColor(0x35, 0x5C, 0x9A));
    for (int i = 0; i < 3; ++i) {
        const qreal y = 6 + i * 6;
        p.drawLine(QPointF(7 * s + 3, y), QPointF(7 * s + 21, y));
        p.drawEllipse(QPointF(7 * s + 7 + i * 5, y), 2, 2);
    }
    p.end();
    list.Add(strip);
}
} // namespace

TPacsDM::TPacsDM(const QString &appPath, QObject *owner)
    : QObject(owner), m_sAppPath(appPath.isEmpty() ? qel::path::ProgramDir() : appPath)
{
    if (!m_sAppPath.endsWith(QLatin1Char('/')))
        m_sAppPath += QLatin1Char('/');
    m_QelADO = new TQelADO(this);
    m_QelADO->SetCommandTimeout(30);
    m_QelADO->setIsQueryReadOnly(true);
    m_QelADO->OnShowLog = [this](QObject *, const QString &sLog, bool isError) {
        onAdoLog(sLog, isError);
    };
    qry1 = new TADOQuery(this);
    QelFuncManager1 = new TQelFuncManager(this);
    m_strList = std::make_unique<TStringList>();
    m_QelRand = std::make_unique<TQelRand>();
    m_qelResSql = new TResSql(this);
    m_qelResolve = std::make_unique<TQelResolve>();
    m_qelINI = std::make_unique<TqelINI>(m_sAppPath + QStringLiteral("QelConnectors.ini"));
    m_qelLog = std::make_unique<TqelLog>(m_sAppPath + QStringLiteral("Log/"),
                                         QStringLiteral("Connectors"));
    m_qelLog->SetqelLogKeepDays(7);
    drawToolPictures(ilToolBar24);
    if (haveWidgets()) {
        kivFormStyle1 = new TkivFormStyle(this);
        // Held for good: its setters would otherwise restyle every window of the host.
        kivFormStyle1->BeginUpdate();
        QFont font(QStringLiteral("宋体"));
        font.setPixelSize(13);
        kivFormStyle1->setQelDefaultFont(font);
        kivFormStyle1->setQelGradientStartColor(clWhite);
        kivFormStyle1->setQelBackGroundColor(m_backColor);
        kivFormStyle1->setQelSelectedColor(clHighlight);
        kivFormStyle1->setQelCustomHint(true);
        kivFormStyle1->QelChangeNavigate = false;
    }
    g_currentDM = this;
}

TPacsDM::~TPacsDM()
{
    if (g_currentDM == this)
        g_currentDM = nullptr;
    m_strList.reset();
    m_qelINI.reset();
    m_qelLog.reset(); // stops its thread after a last flush
    delete m_QelADO;
    m_QelADO = nullptr;
    m_QelRand.reset();
    delete m_qelResSql;
    m_qelResSql = nullptr;
    m_qelResolve.reset();
    delete m_toast.data();
}

TPacsDM *TPacsDM::Current()
{
    return g_currentDM;
}

void TPacsDM::FinishLog()
{
    m_qelLog.reset();
}

void TPacsDM::onAdoLog(const QString &sLog, bool isError)
{
    if (isError)
        Log(sLog, true);
}

bool TPacsDM::SetQelADO(IobDatabase *iDB)
{
    if (iDB) {
        m_DB = iDB;
        return true;
    }
    if (m_DB || m_QelADO->isConnected())
        return true;
    return openOwnConnection();
}

QString TPacsDM::readPassword(QString &why) const
{
    const QByteArray env = qgetenv(PasswordEnv);
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    const QString file = m_sAppPath + QLatin1String(PasswordFile);
    const QFileInfo info(file);
    if (!info.exists()) {
        why = QStringLiteral("本地数据库没有密码：请设置环境变量%1或私有文件%2")
                  .arg(QLatin1String(PasswordEnv), QLatin1String(PasswordFile));
        return QString();
    }
    constexpr QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup |
                                          QFile::ExeGroup | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeOther;
    if (!info.isFile() || info.isSymLink() || (info.permissions() & others) ||
        info.ownerId() != uint(geteuid())) {
        why = QStringLiteral("本地数据库的密码文件%1须为本用户独有（权限0600）").arg(QLatin1String(PasswordFile));
        return QString();
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("本地数据库的密码文件%1无法读取").arg(QLatin1String(PasswordFile));
        return QString();
    }
    const QString password = QString::fromUtf8(f.readLine(1024)).trimmed();
    if (password.isEmpty())
        why = QStringLiteral("本地数据库的密码文件%1为空").arg(QLatin1String(PasswordFile));
    return password;
}

bool TPacsDM::openOwnConnection()
{
    const QString section = QStringLiteral("server");
    const QString ip = m_qelINI->readIni(section, QStringLiteral("ip"), QString()).trimmed();
    const QString data = m_qelINI->readIni(section, QStringLiteral("data"), QString()).trimmed();
    const QString user = m_qelINI->readIni(section, QStringLiteral("user"), QString()).trimmed();
    if (ip.isEmpty() || data.isEmpty() || user.isEmpty()) {
        Log(QStringLiteral("本地数据库未配置：QelConnectors.ini的[server]须写明ip、data和user"));
        return false;
    }
    QString why;
    const QString password = readPassword(why);
    if (password.isEmpty()) {
        Log(why);
        return false;
    }
    if (!plainConnValue(ip) || !plainConnValue(data) || !plainConnValue(user) ||
        !plainConnValue(password)) {
        Log(QStringLiteral("本地数据库的设置含分号或控制字符，无法连接"));
        return false;
    }
    const QString connStr = QStringLiteral("Provider=SQLOLEDB.1;User ID=") + user +
                            QStringLiteral(";Password=") + password +
                            QStringLiteral(";Initial Catalog=") + data +
                            QStringLiteral(";Data Source=") + ip;
    const bool ok = OnConnect ? OnConnect(connStr) : m_QelADO->setConnStr(connStr, 3);
    Log((ok ? QStringLiteral("本地数据库已连接：") : QStringLiteral("本地数据库连接失败：")) +
        user + QLatin1Char('@') + ip + QLatin1Char('/') + data);
    return ok;
}

bool TPacsDM::OpenSQL(const QString &sql, TADOQuery *query)
{
    const bool ok = m_DB ? (m_DB->OpenSQL && m_DB->OpenSQL(sql, query))
                         : m_QelADO->OpenSQL(sql, query);
    Log(RedactSqlSecrets(sql), !ok);
    return ok;
}

bool TPacsDM::ExecSQL(const QString &sql)
{
    const bool ok = m_DB ? (m_DB->ExecSQL && m_DB->ExecSQL(sql)) : m_QelADO->ExecSQL(sql);
    Log(RedactSqlSecrets(sql), !ok);
    return ok;
}

bool TPacsDM::TransSQL(const QStringList &sqls)
{
    const bool ok = m_DB ? (m_DB->TransSQL && m_DB->TransSQL(sqls)) : m_QelADO->TransSQL(sqls);
    Log(RedactSqlSecrets(sqls.join(QStringLiteral("\r\n"))), !ok);
    return ok;
}

void TPacsDM::Log(const QString &sLog, bool isMessageBox, int)
{
    if (m_qelLog)
        m_qelLog->AddInfo(QStringLiteral("Pacs:") + sLog);
    if (!isMessageBox)
        return;
    const QString caption = QString::fromUtf8(MessageCaption);
    if (haveWidgets())
        QelMessageBox(sLog, caption, MB_ICONINFORMATION);
    else
        ShowMessageBox(sLog, caption, MB_ICONINFORMATION);
}

void TPacsDM::ShowHint(const QString &sHint, bool isErr)
{
    if (sHint.isEmpty()) {
        if (m_toast)
            m_toast->QelShowHint(QString(), false, 0);
        return;
    }
    if (!m_toast && haveWidgets()) {
        m_toast = new TfHintForm();
        m_toast->QelInit(10, false);
    }
    if (m_toast)
        m_toast->QelShowHint(sHint, isErr, 1500);
}

void TPacsDM::InitSkin(const QString &S)
{
    TQelResolve record;
    record.init(S);
    record.next();
    TColor colour;
    if (!TryStringToColor(record.getValue(QStringLiteral("MainColor")), colour))
        colour = clBtnFace;
    m_backColor = colour;
    if (kivFormStyle1)
        kivFormStyle1->setQelBackGroundColor(colour);
}

TColor TPacsDM::BackGroundColor() const
{
    return m_backColor;
}

void TPacsDM::InitFormStyle(QWidget *form)
{
    if (!form)
        return;
    if (kivFormStyle1)
        form->setFont(kivFormStyle1->QelDefaultFont());
    const QColor back = ToQColor(ColorToRGB(m_backColor));
    QPalette pal = form->palette();
    pal.setColor(QPalette::Window, back);
    form->setPalette(pal);
    form->setAutoFillBackground(true);
    for (TkivGroupbox *box : form->findChildren<TkivGroupbox *>())
        box->setColor(m_backColor);
}

bool TPacsDM::GetSysCom(TStringList &list) const
{
    for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts())
        list.Add(port.portName());
    return list.Count() > 0;
}

int TPacsDM::HexToByte(const QString &s)
{
    const auto digit = [](QChar c) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            return c.unicode() - '0';
        if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
            return c.unicode() - 'A' + 10;
        return -1;
    };
    if (s.size() == 2 && digit(s[0]) >= 0 && digit(s[1]) >= 0)
        return digit(s[0]) * 16 + digit(s[1]);
    throw std::invalid_argument((s + QStringLiteral(" 不是有效果的字节")).toStdString());
}

bool TPacsDM::LoadSGDict(TkivInputGrid *grid, const QString &title)
{
    if (!grid)
        return false;
    // The column text applies to a grid that holds dictionary entries; without any the grid
    // gets the default head, whatever the text.
    if (grid->GetDictCount() <= 0) {
        grid->InitDefaultDictHead();
        return false;
    }
    TQelControlEx controls;
    QString result;
    controls.SetSGDataDict(grid, title, result, true);
    return true;
}
