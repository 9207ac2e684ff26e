#include "client/check_update.h"

#include "client/login.h"
#include "core/session/app_para.h"
#include "core/session/password_digest.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/sql/qel_ado.h"
#include "core/text/qel_resolve.h"
#include "core/text/text_utils.h"
#include "core/transport/log_thread.h"
#include "core/transport/qel_stream.h"
#include "core/transport/signature.h"
#include "core/transport/tcp_client.h"
#include "framework/dm.h"
#include "framework/tcp_client_ex.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/memory_stream.h"
#include "platform/vcl/safe_path.h"
#include "platform/vcl/widgets/message_box.h"
#include "platform/win/file_version.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUuid>
#include <QVBoxLayout>

namespace
{

const QString CR = QStringLiteral("\r");

TqelINI *updateIni()
{
    return GetQelParam() ? GetQelParam()->qelIni() : nullptr;
}

QString updateIniValue(const QString &section, const QString &key)
{
    TqelINI *ini = updateIni();
    return ini ? ini->readIni(section, key, QString()) : QString();
}

QString appPath()
{
    TAppPara *para = GetAppPara();
    return para ? para->AppPath : qel::path::ProgramDir() + QLatin1Char('/');
}

// The application server's version as the host's main connection reports it.
QString serverVersion()
{
    TAppPara *para = GetAppPara();
    return para && para->ATCPClient ? para->ATCPClient->FetchServVersion()
                                    : QStringLiteral("0.0.0.0");
}

QDateTime parseTime(const QString &text)
{
    const QString t = text.trimmed();
    for (const char *f : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm",
                          "yyyy-MM-dd", "yyyy/MM/dd HH:mm:ss", "yyyy/MM/dd"}) {
        const QDateTime d = QDateTime::fromString(t, QString::fromLatin1(f));
        if (d.isValid())
            return d;
    }
    return QDateTime();
}

QString stampText(const QDateTime &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

TfCheckUpdate::TfCheckUpdate(QWidget *parent) : TQelForm(parent)
{
    setObjectName(QStringLiteral("fCheckUpdate"));
    setWindowTitle(QStringLiteral("检查升级"));
    resize(640, 460);
    auto *layout = new QVBoxLayout(this);
    auto *typeRow = new QHBoxLayout();
    typeRow->addWidget(new QLabel(QStringLiteral("检查类型："), this));
    grTypeGroup = new QButtonGroup(this);
    const QStringList items{QStringLiteral("检查数据库版本"), QStringLiteral("本地导入更新包"),
                            QStringLiteral("在线检查升级包")};
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], this);
        grType << b;
        grTypeGroup->addButton(b, i);
        typeRow->addWidget(b);
    }
    grType[1]->setChecked(true);
    typeRow->addStretch(1);
    layout->addLayout(typeRow);
    auto *dataRow = new QHBoxLayout();
    lblData = new QLabel(QStringLiteral("数据版本:"), this);
    dtpData = new QDateTimeEdit(this);
    dtpData->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    dataRow->addWidget(lblData);
    dataRow->addWidget(dtpData);
    dataRow->addStretch(1);
    layout->addLayout(dataRow);
    mmo = new QPlainTextEdit(this);
    mmo->setReadOnly(true);
    mmo->viewport()->installEventFilter(this);
    layout->addWidget(mmo, 1);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    btnPrevious = new QPushButton(QStringLiteral("上一步"), this);
    btnNext = new QPushButton(QStringLiteral("下一步"), this);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    buttons->addWidget(btnPrevious);
    buttons->addWidget(btnNext);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    connect(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
    connect(btnPrevious, &QPushButton::clicked, this, [this] { btnPreviousClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { act_CloseExecute(btnClose); });
    connect(grTypeGroup, &QButtonGroup::idClicked, this, [this](int) { grTypeClick(); });

    m_sPath = appPath() + QStringLiteral("update/");
    stcpc = std::make_unique<TkivTCPClient>(nullptr);
    stcpc->setTCPPort(6608);
    stcpc->SyncSQL = true;
    stcpc->setSQLTimeOut(30);
    stcpc->setFileTimeOut(30);
    stcpc->QelUpdateFileTime = true;
    stcpc->QelShowWaitForm = false;
    stcpc->OnTCPError = [this](TkivTCPClient *, const QString &brief, const QString &detail, int) {
        stcpcTCPError(brief, detail);
    };
    OnChooseFile = [this] {
        return QFileDialog::getOpenFileName(this, QString(), m_sPath, QStringLiteral("*.pak"));
    };
    OnConfirm = [this](const QString &text) {
        return QelMessageBox(text, QStringLiteral("提示"), 4 + 48, this) == IDYES;
    };
    Pause = [](int ms) {
        QDeadlineTimer until(ms);
        while (!until.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    ProgramVersion = GetQelParam()->m_sVers.isEmpty() ? qel::win::fileVersion()
                                                      : GetQelParam()->m_sVers;
    ProductType = TDM::SkinProgramName();
}

TfCheckUpdate::~TfCheckUpdate()
{
    closePackage();
}

QString TfCheckUpdate::SiteCode()
{
    TADOQuery q;
    if (!OpenSQL(QStringLiteral(
                     "select value from T_Bas_code_detail where code='SiteCode' and classid=1"),
                 &q) ||
        !q.Active() || q.IsEmpty())
        return QString();
    return q.FieldByName(QStringLiteral("value"))->AsString().trimmed();
}

QString TfCheckUpdate::DefaultUpdateHost()
{
    return updateIniValue(QStringLiteral("Update"), QStringLiteral("Host"));
}

double TfCheckUpdate::VersionValue(const QString &version)
{
    return TTCPClientEx::VersionNumber(version);
}

void TfCheckUpdate::ShowMemo(const QString &text)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    mmo->setPlainText(lines);
    QCoreApplication::processEvents();
}

QString TfCheckUpdate::MemoText() const
{
    return mmo->toPlainText();
}

void TfCheckUpdate::stcpcTCPError(const QString &brief, const QString &detail)
{
    m_TCPErrMsg = brief;
    ShowMemo(detail);
    ShowMemo(brief);
    if (TAppPara *para = GetAppPara())
        para->ShowLog(detail + brief, ltInfo);
}

bool TfCheckUpdate::init()
{
    TTCPClientEx *ex = LoginClientEx();
    TqelParam *session = GetQelParam();
    const QString stored = session->getSqlAppDetailByID(QStringLiteral("fCheckUpdate_URL"));
    const QString url = ex ? ex->GetWorkflow(QStringLiteral("fCheckUpdate_URL"))
                           : (stored.isEmpty() ? QString() : session->qelIni()->Decode(stored));
    TQelResolve r;
    r.init(url);
    r.next();
    m_sWebHost = r.getValue(QStringLiteral("服务器")).trimmed();
    m_sWebPort = r.getValue(QStringLiteral("端口")).trimmed();
    m_sWebProName = r.getValue(QStringLiteral("项目名称")).trimmed();
    if (m_sWebHost.isEmpty())
        m_sWebHost = DefaultUpdateHost();
    if (m_sWebProName.isEmpty()) {
        QRadioButton *online = grType.takeLast();
        grTypeGroup->removeButton(online);
        delete online;
    }
    grTypeClick();
    SetFlowIndex(0, true);
    return true;
}

int TfCheckUpdate::TypeIndex() const
{
    return grTypeGroup->checkedId();
}

void TfCheckUpdate::SetTypeIndex(int index)
{
    if (QAbstractButton *b = grTypeGroup->button(index); b && b->isEnabled()) {
        b->setChecked(true);
        grTypeClick();
    }
}

void TfCheckUpdate::grTypeClick()
{
    if (!grType.value(0) || !grType[0]->isEnabled())
        return;
    const int index = TypeIndex();
    lblData->setVisible(index == 0);
    dtpData->setVisible(index == 0);
    if (index == 0)
        GetDataTime(true);
    const QString text =
        GetQelParam()->getSqlAppDetailByID(QStringLiteral("fCheckUpdate_Memo") + QString::number(index));
    ShowMemo(text);
    m_sFlowList.setValues(QStringLiteral("0"), text);
}

QString TfCheckUpdate::GetDataTime(bool force)
{
    if (dtpData->isHidden() || force) {
        TADOQuery q;
        QString value;
        if (!OpenSQL(QStringLiteral("select value from T_Bas_code_detail  where  code='2' and "
                                    "classid=1"),
                     &q)) {
            m_sMaxUpdateTime.clear();
            return QString();
        }
        if (q.Active() && !q.IsEmpty()) {
            value = q.FieldByName(QStringLiteral("value"))->AsString().trimmed();
        } else if (ExecSQL(QStringLiteral("insert into T_Bas_code_detail(code, classid, name, "
                                          "value, type, state,  orderno) "
                                          "values(2,1,'数据时间','2014-06-12',3,0,100)"))) {
            value = QStringLiteral("2014-06-12");
        }
        if (value.isEmpty()) {
            m_sMaxUpdateTime.clear();
            return QString();
        }
        const QDateTime d = parseTime(value);
        if (d.isValid())
            dtpData->setDateTime(d);
    }
    m_sMaxUpdateTime = stampText(dtpData->dateTime());
    return m_sMaxUpdateTime;
}

void TfCheckUpdate::SetFlowIndex(int index, bool withWork)
{
    if (index < 0 || index > 2)
        return;
    m_iFlowIndex = index;
    btnPrevious->setEnabled(index > 0);
    for (QRadioButton *b : grType)
        b->setEnabled(index == 0);
    btnNext->setEnabled(index < 2);
    btnNext->setText(index == 0 ? QStringLiteral("下一步") : QStringLiteral("升级"));
    if (!withWork) {
        ShowMemo(m_sFlowList.Values(QStringLiteral("0")));
        return;
    }
    setEnabled(false);
    struct Enable {
        QWidget *w;
        ~Enable() { w->setEnabled(true); }
    } enable{this};
    mmo->clear();
    const int type = TypeIndex();
    if (index == 1) {
        QString file;
        if (type == 2)
            DownloadPackage(file);
        else if (OnChooseFile)
            file = OnChooseFile();
        if (file.isEmpty() || !QFileInfo::exists(file)) {
            ShowMemo(QStringLiteral("找不到升级文件"));
            btnNext->setEnabled(false);
            return;
        }
        bool ok = CheckPackage(file, type != 0);
        if (ok && type == 0)
            ok = CheckUpdateSql(false);
        btnNext->setEnabled(ok);
    } else if (index == 2) {
        if (!verifySignature(m_sFile))
            return;
        const QString version = serverVersion();
        if (VersionValue(version) < VersionValue(QStringLiteral("1.0.25.136"))) {
            ShowHintMessage(QStringLiteral("您的服务器版本【") + version +
                                QStringLiteral("】不是最新的,建议更新服务器版本"),
                            true, 1500);
            if (Pause)
                Pause(3000);
        }
        ShowMemo(QStringLiteral("正在检查更改数据,请稍候..."));
        if (GetDataTime(false).isEmpty())
            return;
        CheckUpdateSql(true);
        if (type == 1 || type == 2)
            PutPackageFiles();
    }
}

void TfCheckUpdate::btnNextClick()
{
    SetFlowIndex(m_iFlowIndex + 1, true);
}

void TfCheckUpdate::btnPreviousClick()
{
    SetFlowIndex(0, false);
}

// ---- the package ------------------------------------------------------------------------

bool TfCheckUpdate::openPackage(const QString &fileName, QString &error)
{
    closePackage();
    m_dbName = QStringLiteral("qelpak_") + QUuid::createUuid().toString(QUuid::Id128);
    m_pak = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_dbName);
    m_pak.setDatabaseName(fileName);
    m_pak.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!m_pak.open()) {
        error = m_pak.lastError().text();
        closePackage();
        return false;
    }
    // A file that is not a database fails at its first read.
    QSqlQuery probe(m_pak);
    if (!probe.exec(QStringLiteral("select count(*) from sqlite_master"))) {
        error = probe.lastError().text();
        closePackage();
        return false;
    }
    return true;
}

void TfCheckUpdate::closePackage()
{
    if (m_dbName.isEmpty())
        return;
    m_pak.close();
    m_pak = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_dbName);
    m_dbName.clear();
}

bool TfCheckUpdate::packageQuery(const QString &sql, QList<QStringList> &rows, QString *error)
{
    rows.clear();
    if (!m_pak.isOpen())
        return false;
    QSqlQuery q(m_pak);
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i).toString();
        rows << row;
    }
    return true;
}

bool TfCheckUpdate::takePrivateCopy(const QString &fileName)
{
    closePackage();
    m_copyDir = std::make_unique<QTemporaryDir>();  // 0700: nobody else reaches the copy
    if (!m_copyDir->isValid()) {
        m_copyDir.reset();
        return false;
    }
    const QString copy = m_copyDir->filePath(QStringLiteral("package.pak"));
    QFile in(fileName), out(copy);
    bool ok = in.open(QIODevice::ReadOnly) &&
              out.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
              out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    while (ok && !in.atEnd()) {
        const QByteArray block = in.read(1 << 20);
        ok = !block.isEmpty() && out.write(block) == block.size();
    }
    ok = ok && in.error() == QFileDevice::NoError && out.flush();
    out.close();
    if (!ok) {
        m_copyDir.reset();
        return false;
    }
    m_packageCopy = copy;
    return true;
}

bool TfCheckUpdate::verifySignature(const QString &fileName)
{
    const QString keyName = updateIniValue(QStringLiteral("Security"), QStringLiteral("PackagePublicKey"));
    if (keyName.trimmed().isEmpty()) {
        const QString warning = QStringLiteral("更新包【") + QFileInfo(fileName).fileName() +
                                QStringLiteral("】没有签名,无法确认其来源。\r确定要应用这个更新包吗?");
        if (!OnConfirm || !OnConfirm(warning)) {
            ShowMemo(QStringLiteral("更新包未签名,已取消升级"));
            return false;
        }
        if (TAppPara *para = GetAppPara())
            para->ShowLog(QStringLiteral("管理员确认应用未签名的更新包：") + fileName + QStringLiteral(" 操作员：") +
                              GetQelParam()->m_opterCode,
                          ltInfo);
        return true;
    }
    // The bytes checked are those of the private copy, the only file the wizard opens.
    const QString keyFile = qel::path::ConfinedPath(appPath(), keyName.trimmed());
    QFile key(keyFile), pak(m_packageCopy), sig(fileName + QStringLiteral(".sig"));
    const bool ok = !keyFile.isEmpty() && !m_packageCopy.isEmpty() &&
                    key.open(QIODevice::ReadOnly) && pak.open(QIODevice::ReadOnly) &&
                    sig.open(QIODevice::ReadOnly) &&
                    qel::VerifyEd25519(key.readAll(), pak.readAll(),
                                       QByteArray::fromBase64(sig.read(4096).trimmed()));
    if (!ok)
        ShowMemo(QStringLiteral("更新包签名无效,已拒绝"));
    return ok;
}

bool TfCheckUpdate::newerFileInPackage()
{
    if (!FISmodtime)
        return false;
    QList<QStringList> rows;
    if (!packageQuery(QStringLiteral("select Name, modtime from t_file"), rows))
        return false;
    for (const QStringList &row : rows) {
        if (!row.value(0).toLower().contains(QStringLiteral("qel")))
            continue;
        const QDateTime packaged = parseTime(row.value(1));
        const QString installed = qel::path::ResolveUnder(appPath(), row.value(0));
        const QFileInfo info(installed);
        const QDateTime local = !installed.isEmpty() && info.exists()
                                    ? info.lastModified()
                                    : QDateTime::fromSecsSinceEpoch(0);
        if (packaged.isValid() && packaged > local)
            return true;
    }
    return false;
}

bool TfCheckUpdate::CheckPackage(const QString &fileName, bool isPackage)
{
    ShowMemo(QStringLiteral("检查更新包,请稍候..."));
    if (!QFileInfo::exists(fileName)) {
        ShowMemo(QStringLiteral("更新包文件不存在"));
        return false;
    }
    // Whatever happens to the file on its disk from now on, what is checked, applied and
    // published is the copy taken here.
    if (!takePrivateCopy(fileName)) {
        ShowMemo(QStringLiteral("更新包文件无法读取"));
        return false;
    }
    // With a key configured an unsigned or altered package goes no further; without one
    // the warning comes before anything is applied.
    if (!updateIniValue(QStringLiteral("Security"), QStringLiteral("PackagePublicKey")).trimmed().isEmpty() &&
        !verifySignature(fileName))
        return false;
    QString error;
    if (!openPackage(m_packageCopy, error)) {
        ShowMemo(QStringLiteral("无效的更新包文件,请联系供应商 a "));
        return false;
    }
    QList<QStringList> rows;
    if (!packageQuery(QStringLiteral("select name from sqlite_master where type='table' and "
                                     "lower(name)='t_bas_code_detail'"),
                      rows) ||
        rows.isEmpty()) {
        ShowMemo(QStringLiteral("无效的更新包文件,请联系供应商 detail"));
        return false;
    }
    QString version, product;
    if (packageQuery(QStringLiteral("select code,name from T_Bas_code_detail where classid=2"),
                     rows))
        for (const QStringList &row : rows) {
            if (row.value(0).trimmed() == QStringLiteral("1"))
                version = row.value(1).trimmed();
            else if (row.value(0).trimmed() == QStringLiteral("2"))
                product = row.value(1).trimmed();
        }
    if (version.isEmpty() || product.isEmpty()) {
        ShowMemo(QStringLiteral("无效的更新包文件,请联系供应商 Value"));
        return false;
    }
    if (!ProductType.contains(product)) {
        ShowMemo(QStringLiteral("该文件不是本程序的更新包,请联系供应商"));
        return false;
    }
    FISmodtime = packageQuery(QStringLiteral("select sql from sqlite_master where type='table' "
                                             "and lower(name)='t_file'"),
                              rows) &&
                 !rows.isEmpty() && rows[0].value(0).toLower().contains(QStringLiteral("modtime"));
    if (isPackage) {
        const bool scripts = CheckUpdateSql(false);
        if (!scripts && VersionValue(ProgramVersion) > VersionValue(version) &&
            !newerFileInPackage()) {
            ShowMemo(QStringLiteral("己经是最新版本,无需升级"));
            return false;
        }
    }
    QString notes;
    if (packageQuery(QStringLiteral("select versions,explain, optdate,module from t_sys_versions "
                                    "order by verNo desc,optdate desc  "),
                     rows))
        for (const QStringList &row : rows)
            notes += QStringLiteral("【") + row.value(0) + QStringLiteral("】") + row.value(2) + CR +
                     row.value(1) + CR;
    ShowMemo(notes);
    m_sFile = fileName;
    return true;
}

// ---- scripts ----------------------------------------------------------------------------

bool TfCheckUpdate::ConnectTo(const QString &host, int port)
{
    if (stcpc->Active() && stcpc->Connected() && stcpc->TCPHost() == host &&
        stcpc->TCPPort() == port)
        return true;
    stcpc->setActive(false);
    stcpc->SetHostPort(host, static_cast<quint16>(port));
    if (stcpc->SyncConnected(10000))
        return true;
    ShowHintMessage(QStringLiteral("无法联接服务器【") + host + QStringLiteral("】,请稍候再试"), true,
                    1500);
    if (Pause)
        Pause(1000);
    return false;
}

bool TfCheckUpdate::ConnectToSession()
{
    TqelParam *session = GetQelParam();
    if (!ConnectTo(session->m_sIP, session->m_iPort))
        return false;
    // The session's own login query; a remembered login holds the digest already.
    const QString code = TqelParam::LoginCode(session->m_opterCode);
    const QString secret = session->m_OpterPassword;
    const QString digest = IsPasswordDigest(secret) ? secret : PasswordDigest(code, secret);
    TADOQuery login;
    if (!stcpc->TCPOpenSQL(TqelParam::LoginQueryText(code, digest), &login, QString(), false) ||
        login.IsEmpty())
        stcpc->Log(QStringLiteral("升级连接未能以当前用户登录：") + stcpc->LastError());
    return true;
}

bool TfCheckUpdate::CheckUpdateSql(bool isApply)
{
    ShowMemo(QStringLiteral("正在检测可更新数据,请稍候..."));
    const QString dataTime = GetDataTime(false);
    if (dataTime.isEmpty())
        return false;
    QList<QStringList> rows;
    if (packageQuery(QStringLiteral("select min(optDate) optDate  from t_sys_UpdateSql"), rows) &&
        !rows.isEmpty() && !rows[0].value(0).isEmpty() && rows[0].value(0) > dataTime) {
        ShowMemo(QStringLiteral("您的版本过早,请先升级过渡包,再升级本更新包"));
        return false;
    }
    if (!packageQuery(QStringLiteral("select id,name,sql, optDate from t_sys_UpdateSql  where "
                                     "secode in('','0',") +
                          SqlQuoted(SiteCode()) + QStringLiteral(")  and optDate >") +
                          SqlQuoted(dataTime) + QStringLiteral(" order by optDate"),
                      rows) ||
        rows.isEmpty()) {
        ShowMemo(QStringLiteral("没有找到可更新数据记录"));
        return false;
    }
    m_UpdateSql_Count = static_cast<int>(rows.size());
    ShowMemo(QStringLiteral("共找到【") + QString::number(rows.size()) +
             QStringLiteral("】条可更新数据记录"));
    if (!isApply)
        return true;
    if (!ConnectToSession())
        return false;
    m_sSqlErrMsg.clear();
    m_sSqlErrIDS.clear();
    m_sSqlErrList.Clear();
    TStringList logSql;
    logSql.Add(QStringLiteral("delete from t_sys_UpdateSql where optdate< getdate()-50"));
    QString newest;
    for (const QStringList &row : rows) {
        ShowMemo(QStringLiteral("正在执行【") + row.value(1) + QStringLiteral("】,请稍候..."));
        if (row.value(3) > newest)
            newest = row.value(3);
        RunScript(row.value(2), row.value(0), logSql);
        if (Pause)
            Pause(50);
    }
    m_UpdateSql_MaxOptDate = newest;
    logSql.Add(QStringLiteral("update T_Bas_code_detail set value =") + SqlQuoted(newest) +
               QStringLiteral(" where  code='2' and classid=1"));
    ShowMemo(QStringLiteral("正在保存执行结果,请稍候..."));
    if (!TransSQL(logSql))
        return false;
    if (!m_sSqlErrIDS.isEmpty()) {
        const QString errFile = appPath() + QStringLiteral("sqlErr.log");
        ShowMemo(QStringLiteral("【错误文件】") + CR + errFile + CR + QStringLiteral("【错误清单】") +
                 m_sSqlErrMsg + CR + m_sSqlErrIDS);
        m_sSqlErrList.Add(QStringLiteral("【错误清单】") + m_sSqlErrIDS);
        m_sSqlErrList.SaveToFile(errFile);
    } else {
        ShowMemo(QStringLiteral("数据升级成功,请重启程序"));
    }
    return true;
}

bool TfCheckUpdate::RunScript(const QString &script, const QString &rowId, TStringList &logSql)
{
    QStringList statements{QStringLiteral("SET QUOTED_IDENTIFIER ON")};
    TQelADO::SplitGo(script, statements);
    QString error;
    if (script.contains(QStringLiteral("【单独执行】"))) {
        for (int i = 1; i < statements.size(); ++i) {
            m_TCPErrMsg.clear();
            if (!stcpc->TCPExecSQL(QStringLiteral("SET QUOTED_IDENTIFIER ON ") + CR + statements[i],
                                   GetFromCaption()))
                error += QStringLiteral("第【") + QString::number(i) + QStringLiteral("】行") +
                         (m_TCPErrMsg.isEmpty() ? stcpc->LastError() : m_TCPErrMsg);
        }
    } else {
        TStringList list;
        for (const QString &s : statements)
            list.Add(s);
        m_TCPErrMsg.clear();
        if (!stcpc->TCPTransSQL(list, GetFromCaption()))
            error = m_TCPErrMsg.isEmpty() ? stcpc->LastError() : m_TCPErrMsg;
    }
    TAppPara *para = GetAppPara();
    bool idOk = false;
    const qint64 id = rowId.trimmed().toLongLong(&idOk);
    const QString idText = idOk ? QString::number(id) : QStringLiteral("0");
    QString insert = QStringLiteral("insert into t_sys_UpdateSql(ID,secode,sql,execMemo,state)values(") +
                     QString::number(para ? para->GetKeyID() : 0) + QLatin1Char(',') + idText +
                     QLatin1Char(',') + SqlQuoted(statements.join(QStringLiteral("\r\n"))) +
                     QLatin1Char(',');
    if (error.isEmpty()) {
        logSql.Add(insert + QStringLiteral(" '',0)"));
        return true;
    }
    const bool applied = error.contains(QStringLiteral("插入重复键")) ||
                         error.contains(QStringLiteral("已存在名")) ||
                         error.contains(QStringLiteral("多次指定了列名"));
    logSql.Add(insert + SqlQuoted(error.left(300)) + (applied ? QStringLiteral(",1)")
                                                                : QStringLiteral(",2)")));
    m_sSqlErrIDS += QLatin1Char(',') + idText;
    const QString entry = QStringLiteral("【") + idText + QStringLiteral("】") + error;
    m_sSqlErrMsg += (m_sSqlErrMsg.isEmpty() ? QString() : CR + QStringLiteral("--------") + CR) + entry;
    m_sSqlErrList.Add(QStringLiteral("========================"));
    m_sSqlErrList.Add(error);
    if (!applied) {
        m_sSqlErrList.Add(QStringLiteral("【sql语句】"));
        for (int i = 1; i < statements.size(); ++i)
            m_sSqlErrList.Add(statements[i]);
    }
    return false;
}

// ---- program files ----------------------------------------------------------------------

bool TfCheckUpdate::PutPackageFiles()
{
    ShowMemo(QStringLiteral("正在解压更新文件,请稍候..."));
    bool withTimes = FISmodtime;
    QList<QStringList> rows;
    if (!packageQuery(withTimes ? QStringLiteral("select Name,file, modtime,crtTime from t_file")
                                : QStringLiteral("select Name,file from t_file"),
                      rows)) {
        rows.clear();
    }
    if (withTimes) {
        const QString version = serverVersion();
        if (VersionValue(version) < VersionValue(QStringLiteral("1.0.5.50"))) {
            ShowHintMessage(QStringLiteral("您的服务器版本【") + version +
                                QStringLiteral("】不是最新的,请到服务器更新到最新的"),
                            true, 1500);
            withTimes = false;
        }
    }
    if (!ConnectToSession())
        return false;
    TAppPara *para = GetAppPara();
    const QString updateDir = para ? para->m_sUpdateRDir : QStringLiteral("QelvanHisV3");
    const QString folder = QStringLiteral("\\") + updateDir + QStringLiteral("\\");
    if (withTimes && !stcpc->PutFileCacheBegin(folder))
        return false;
    // The blob column comes as bytes; read it again as such.
    QSqlQuery blobs(m_pak);
    blobs.setForwardOnly(true);
    blobs.exec(QStringLiteral("select file from t_file"));
    for (const QStringList &row : rows) {
        blobs.next();
        const QString name = row.value(0).trimmed();
        QStringList parts;
        if (!qel::path::SplitRelative(name, parts)) {
            if (withTimes)
                stcpc->PutFileCacheCancel(folder);
            ShowMemo(QStringLiteral("更新包中的文件名【") + name + QStringLiteral("】不合法,已停止提交"));
            return false;
        }
        const QString target = folder + parts.join(QLatin1Char('\\'));
        ShowMemo(QStringLiteral("正在提交更新文件【") + target + QStringLiteral("】,请稍候..."));
        TMemoryStream stream(blobs.value(0).toByteArray());
        bool ok = false;
        try {
            TQelStream().UnZipStream(stream);
            if (withTimes) {
                const QDateTime now = QDateTime::currentDateTime();
                const QDateTime modified = parseTime(row.value(2));
                const QDateTime created = parseTime(row.value(3));
                ok = stcpc->PutNewStream(stream.Bytes(), target,
                                         QDateTimeToDateTime(created.isValid() ? created : now),
                                         QDateTimeToDateTime(modified.isValid() ? modified : now));
            } else {
                ok = stcpc->PutStream(stream.Bytes(), target);
            }
            if (!ok)
                m_TCPErrMsg = stcpc->LastError();
        } catch (const std::exception &e) {
            m_TCPErrMsg = QString::fromUtf8(e.what());
        }
        if (!ok) {
            if (withTimes)
                stcpc->PutFileCacheCancel(folder);
            ShowMemo(QStringLiteral("提交更新文件【") + target + QStringLiteral("】失败") + CR +
                     m_TCPErrMsg);
            return false;
        }
    }
    if (withTimes)
        stcpc->PutFileCacheEnd(folder);
    // Publishing waits for the server's answer, so a refusal shows here.
    QString published = updateDir;
    if (!stcpc->SendSyncString(mtServerAction, published, 256, 0)) {
        ShowMemo(QStringLiteral("更新文件已提交,但发布更新目录失败:") + CR +
                 (published == updateDir ? QStringLiteral("服务器没有应答") : published));
        return false;
    }
    const QString counts = CR + QStringLiteral("更新数据:") + QString::number(m_UpdateSql_Count) + CR +
                           QStringLiteral("更新时间:") + m_UpdateSql_MaxOptDate;
    if (m_sSqlErrIDS.isEmpty())
        ShowMemo(QStringLiteral("更新包提交成功,请重启程序更新") + counts);
    else
        ShowMemo(QStringLiteral("更新包提交成功,但数据更新有问题,请联系供应商") + counts + CR + CR +
                 QStringLiteral("【错误清单】") + m_sSqlErrMsg);
    return true;
}

bool TfCheckUpdate::DownloadPackage(QString &fileName)
{
    fileName.clear();
    ShowMemo(QStringLiteral("正在连接更新服务器,请稍候...."));
    bool ok = false;
    int port = m_sWebPort.toInt(&ok);
    if (!ok)
        port = 20000;
    if (!ConnectTo(m_sWebHost, port)) {
        ShowMemo(QStringLiteral("无法连接到更新服务器,请确认网络是否连通"));
        return false;
    }
    TADOQuery q;
    if (!stcpc->TCPOpenSQL(QStringLiteral("select versions,spath,optdate from t_upgrade_record "
                                          "where name = ") +
                               SqlQuoted(m_sWebProName),
                           &q, GetFromCaption(), false)) {
        ShowMemo(QStringLiteral("正在连接更新服务器有问题"));
        return false;
    }
    if (!q.Active() || q.IsEmpty()) {
        ShowMemo(QStringLiteral("更新服务器找不到相关的升级信息,请联系供应商"));
        return false;
    }
    const QString version = q.FieldByName(QStringLiteral("versions"))->AsString().trimmed();
    if (VersionValue(ProgramVersion) > VersionValue(version)) {
        ShowMemo(QStringLiteral("己经是最新版本,无需升级"));
        return false;
    }
    ShowMemo(QStringLiteral("正在下载更新文件,请稍候...."));
    QDir().mkpath(m_sPath);
    const QString local = m_sPath + QStringLiteral("qelvan.Pak");
    const QString remote = q.FieldByName(QStringLiteral("spath"))->AsString().trimmed();
    if (!stcpc->GetNewFile(remote, local, 0, 100000)) {
        ShowMemo(QStringLiteral("文件下载出错"));
        return false;
    }
    // A detached signature travels beside the package.
    QFile::remove(local + QStringLiteral(".sig"));
    stcpc->GetNewFile(remote + QStringLiteral(".sig"), local + QStringLiteral(".sig"), 0, 100000);
    ShowMemo(QStringLiteral("文件下载成功"));
    fileName = local;
    return true;
}

bool TfCheckUpdate::eventFilter(QObject *watched, QEvent *e)
{
    if (mmo && watched == mmo->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        QApplication::clipboard()->setText(mmo->toPlainText());
        ShowHintMessage(QStringLiteral("复制成功"), false, 1500);
        return true;
    }
    return TQelForm::eventFilter(watched, e);
}
