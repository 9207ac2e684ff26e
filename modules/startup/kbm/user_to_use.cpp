/*
 * Shows the knowledge-base server's template library and lets the user preview or download a row's
 * files. The constructor builds the toolbar, filters, grid and two timers. initFm reads the
 * connection text, activates the TCP client and starts tmConnect. connectTick then polls until the
 * link is up, and prepare loads the list template, sets up the grid and calls loadList, which
 * builds the list SQL through TResSql from the filters. Grid buttons go through
 * sgMouldQelButtonClick to PreviewRow or DownloadRow, which both fetch server files via LocalFile,
 * so only names confined to the cache folder and outside the program folder are written. m_state
 * gates refresh and search until the list template is loaded.
 */
#include "modules/startup/kbm/user_to_use.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/skinned_controls.h"
#include "core/session/app_para.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/transport/tcp_client.h"
#include "framework/control_ex.h"
#include "framework/error_form.h"
#include "modules/startup/documents/widgets/picture_dialogs.h"
#include "modules/startup/kbm/kbm_export.h"
#include "modules/startup/startup_table.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/safe_path.h"
#include "platform/vcl/sysutils.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

namespace qel::startup
{

namespace
{
// Field names of the two button columns; every grid handler compares them without regard to case.
const QString kUtuDocumentButton = QStringLiteral("documenttmp");
const QString kUtuPackButton = QStringLiteral("templatepacktmp");

// The connection text's value after key (any case) up to the next ",".
QString utuConnectValue(const QString &text, const QString &key)
{
    const int at = text.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    const int from = at + int(key.size());
    const int end = text.indexOf(QLatin1Char(','), from);
    return text.mid(from, end < 0 ? -1 : end - from).trimmed();
}

// Whether a path lies in the program folder, also through links of the part that exists.
bool utuInProgramFolder(const QString &path)
{
    // The plain check only sees the path as written. The walk up to the nearest existing ancestor
    // lets canonicalFilePath resolve links even for a file not yet created. For a path such as
    // cache/a/b.pdf where only cache exists, cache itself is resolved. The loop ends at the root,
    // where path() returns the same string. An unresolvable path gives false.
    const QString program = qel::path::ProgramDir();
    if (qel::path::IsInside(program, path))
        return true;
    QString existing = QDir::cleanPath(QDir(path).absolutePath());
    while (!QFileInfo::exists(existing) && existing != QFileInfo(existing).path())
        existing = QFileInfo(existing).path();
    const QString real = QFileInfo(existing).canonicalFilePath();
    const QString realProgram = QFileInfo(program).canonicalFilePath();
    return !real.isEmpty() && !realProgram.isEmpty() && qel::path::IsInside(realProgram, real);
}

// Parented to the window, so Qt deletes the button with it.
TkivBitBtn *utuButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new TkivBitBtn(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    return b;
}
} // namespace

TfmUserToUse::TfmUserToUse(QWidget *parent)
    : TQelForm(parent), kivtcpclnt1(std::make_unique<TkivTCPClient>()),
      m_uResSql(std::make_unique<TResSql>())
{
    setObjectName(QStringLiteral("fmUserToUse"));
    setWindowTitle(QStringLiteral("用户使用"));
    resize(900, 600);
    // The fallback port for ParseConnectText comes from here, because initFm passes TCPPort() as
    // the fallback.
    kivtcpclnt1->setTCPPort(DefaultPort);
    kivtcpclnt1->setSQLTimeOut(30);
    kivtcpclnt1->setFileTimeOut(30);
    // Client log lines reach the application log only while an application parameter object
    // exists; otherwise they are dropped.
    kivtcpclnt1->OnLogging = [](TkivTCPClient *, const QString &line) {
        if (TAppPara *para = GetAppPara())
            para->ShowLog(line, 0);
    };
    // Defaults for the desktop opener and the folder question; both members may be replaced after
    // construction.
    OnOpenDocument = [](const QString &file) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    };
    OnChooseFolder = [this](const QString &caption) {
        return QFileDialog::getExistingDirectory(this, caption);
    };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto *tools = new QHBoxLayout;
    btnPack = utuButton(this, "btnPack", QStringLiteral("打包"));
    btnRefresh = utuButton(this, "btnRefresh", QStringLiteral("刷新"));
    btnHelp = utuButton(this, "btnHelp", QStringLiteral("帮助"));
    btnClose = utuButton(this, "btnClose", QStringLiteral("关闭"));
    for (TkivBitBtn *b : {btnPack, btnRefresh, btnHelp, btnClose})
        tools->addWidget(b);
    tools->addStretch(1);
    layout->addLayout(tools);
    connect(btnPack, &QPushButton::clicked, this, [this] { btnPackClick(); });
    connect(btnRefresh, &QPushButton::clicked, this, [this] { act_RefreshExecute(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { ac_help->Execute(btnHelp); });
    connect(btnClose, &QPushButton::clicked, this, [this] { act_Close->Execute(btnClose); });

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("检索："), this));
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setPlaceholderText(QStringLiteral("例如：日报表"));
    filters->addWidget(edtSearch, 2);
    filters->addWidget(new QLabel(QStringLiteral("模块："), this));
    btnMould = new TkivButtonedEdit(this);
    btnMould->setObjectName(QStringLiteral("btnMould"));
    filters->addWidget(btnMould, 1);
    filters->addWidget(new QLabel(QStringLiteral("角色："), this));
    btnrole = new TkivButtonedEdit(this);
    btnrole->setObjectName(QStringLiteral("btnrole"));
    filters->addWidget(btnrole, 1);
    filters->addWidget(new QLabel(QStringLiteral("标签:"), this));
    cbbmark = new TkivComboEdit(this);
    cbbmark->setObjectName(QStringLiteral("cbbmark"));
    // The first entry, chosen when the tags load, filters nothing.
    cbbmark->setQelRootText(QStringLiteral("全部"));
    cbbmark->setQelRootValue(QStringLiteral("0"));
    filters->addWidget(cbbmark, 1);
    layout->addLayout(filters);

    sgMould = new TkivInputGrid(this);
    sgMould->setObjectName(QStringLiteral("sgMould"));
    layout->addWidget(sgMould, 1);
    // Double clicks on the grid's viewport reach eventFilter, which maps them to a cell.
    sgMould->viewport()->installEventFilter(this);

    // Both pickers open their lists through the knowledge-base connection, and each choice reloads
    // the template list.
    for (TkivButtonedEdit *e : {btnMould, btnrole}) {
        e->QelHideColCount = 1;
        e->QelShowTitle = false;
        e->QelAutoSearch = true;
        e->OnQelOpenData = [this](QObject *, TADOQuery *q) {
            openOnKB(q->SQL(), q);
            return true;
        };
        e->OnQelSelected = [this](QObject *) { loadList(); };
    }
    btnMould->QelInputPara()->s_SQL =
        QStringLiteral("select id,name from t_code_detail where  state =0 and classid = 11");
    btnrole->QelInputPara()->s_SQL = QStringLiteral("select id,name from t_sys_role where  state =0 ");
    connect(cbbmark, &QComboBox::activated, this, [this] { loadList(); });
    // Typing before the connection is Ready would call loadList without the list template and
    // raise its modal error, so it is ignored until then.
    connect(edtSearch, &QLineEdit::textChanged, this, [this] {
        if (m_state == TConnectState::Ready)
            loadList();
    });

    // 5001 ticks of 2 ms bound the wait for the connection, about ten seconds at the nominal rate.
    tmConnect = new TTimer(this);
    tmConnect->setInterval(ConnectStepMs);
    tmConnect->OnTimer = [this] { connectTick(); };
    tmClose = new TTimer(this);
    tmClose->setInterval(1000);
    // Stopping first makes tmClose fire once: one second after a failure the window closes itself.
    tmClose->OnTimer = [this] {
        tmClose->stop();
        act_Close->Execute(this);
    };
}

// Drops the connection before the unique_ptr members are destroyed.
TfmUserToUse::~TfmUserToUse()
{
    if (kivtcpclnt1 && kivtcpclnt1->Active())
        kivtcpclnt1->setActive(false);
}

bool TfmUserToUse::ParseConnectText(const QString &text, QString &host, quint16 &port,
                                    quint16 fallback)
{
    // The host is required; the port falls back when it is missing, not a number, 0 or above
    // 65535. For example, "Port:70000" gives fallback.
    host = utuConnectValue(text, QStringLiteral("ip:"));
    bool ok = false;
    const uint p = utuConnectValue(text, QStringLiteral("Port:")).toUInt(&ok);
    port = ok && p > 0 && p < 65536 ? quint16(p) : fallback;
    return !host.isEmpty();
}

bool TfmUserToUse::IsPreviewable(const QString &fileName)
{
    // Decided by the lowercased suffix alone, so "Report.PDF" passes. "jpeg" is not listed, so a
    // document named *.jpeg is not previewable even though thumbnails accept it.
    static const QStringList kinds{QStringLiteral("pdf"),  QStringLiteral("doc"),
                                   QStringLiteral("docx"), QStringLiteral("xls"),
                                   QStringLiteral("xlsx"), QStringLiteral("txt"),
                                   QStringLiteral("rtf"),  QStringLiteral("png"),
                                   QStringLiteral("jpg"),  QStringLiteral("bmp"),
                                   QStringLiteral("gif")};
    return kinds.contains(QFileInfo(fileName).suffix().toLower());
}

bool TfmUserToUse::IsFetchable(const QString &field, const QString &fileName)
{
    static const QStringList pictures{QStringLiteral("png"), QStringLiteral("jpg"),
                                      QStringLiteral("jpeg"), QStringLiteral("bmp"),
                                      QStringLiteral("gif")};
    // An unknown field name answers false, so nothing is fetched for it.
    const QString kind = QFileInfo(fileName).suffix().toLower();
    if (field.compare(QLatin1String("thumbnail"), Qt::CaseInsensitive) == 0)
        return pictures.contains(kind);
    if (field.compare(QLatin1String("templatepack"), Qt::CaseInsensitive) == 0)
        return kind == QLatin1String("rdb");
    if (field.compare(QLatin1String("document"), Qt::CaseInsensitive) == 0)
        return IsPreviewable(fileName);
    return false;
}

QString TfmUserToUse::DefaultCacheDir()
{
    // GenericDataLocation is the user's data folder, not the program's.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/qelhis/KBM");
}

QString TfmUserToUse::LocalFile(const QString &serverPath) const
{
    // An empty m_sCacheDir means the default folder. An empty result tells fetch and the
    // double-click handler to refuse the file.
    const QString base = m_sCacheDir.isEmpty() ? DefaultCacheDir() : m_sCacheDir;
    const QString local = qel::path::ConfinedPath(base, serverPath);
    // A cache folder set inside the program folder would put server files beside its
    // libraries.
    if (local.isEmpty() || utuInProgramFolder(local))
        return QString();
    return local;
}

void TfmUserToUse::hint(const QString &text, bool isErr)
{
    m_lastHint = text;
    ShowHintMessage(text, isErr, 1500);
}

bool TfmUserToUse::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    // The base form is initialised first. For any other privilege the window answers false before
    // any connection is made.
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    if (iPrivilegeID != PrivilegeID)
        return false;
    m_iPrivilege = iPrivilegeID;
    setTag(iPrivilegeID);
    // Every query of this window goes to the knowledge-base server, never the hospital's:
    // the controls are bound after the base form binds its own.
    Loaded();
    // Set after Loaded() so these handlers replace whatever the base form bound.
    cbbmark->OnQelOpenData = [this](QObject *, TADOQuery *q) {
        openOnKB(q->SQL(), q);
        return true;
    };
    sgMould->OnQelOpenData = [this](QObject *, TADOQuery *q) {
        openOnKB(q->SQL(), q);
        return true;
    };
    TqelParam *session = GetQelParam();
    TqelINI *ini = session ? session->qelIni() : nullptr;
    // Without a session, an ini or the setting, the text stays empty and ParseConnectText refuses
    // it below.
    m_sConnectText = ini ? ini->readIni(QStringLiteral("KnowledgeBase"), QStringLiteral("Server"),
                                        QString())
                               .trimmed()
                         : QString();
    // A trailing comma is added so the stored text ends like "ip:…,Port:…,".
    if (!m_sConnectText.isEmpty() && !m_sConnectText.endsWith(QLatin1Char(',')))
        m_sConnectText += QLatin1Char(',');
    QString host;
    quint16 port = DefaultPort;
    // When the host is missing, the client is never activated and the state stays Idle.
    if (!ParseConnectText(m_sConnectText, host, port, kivtcpclnt1->TCPPort())) {
        hint(QStringLiteral("没有设置知识库服务器地址（qelclient3.conf [KnowledgeBase] Server）"),
             true);
        return false;
    }
    // Connecting only begins here; initFm returns true at once and connectTick finishes the
    // opening.
    kivtcpclnt1->SetHostPort(host, port);
    kivtcpclnt1->setActive(true);
    m_iSteps = 0;
    m_state = TConnectState::Connecting;
    tmConnect->start();
    return true;
}

void TfmUserToUse::connectTick()
{
    // Any state but Connecting stops the polling, so a stray tick after success or failure does
    // nothing.
    if (m_state != TConnectState::Connecting) {
        tmConnect->stop();
        return;
    }
    if (kivtcpclnt1->Connected()) {
        tmConnect->stop();
        // The reached host and port are written back under a section named by the privilege
        // number, in the same "ip:…,Port:…" form the parser reads.
        if (TqelParam *session = GetQelParam(); session && session->qelIni())
            session->qelIni()->writeIni(QString::number(m_iPrivilege), QStringLiteral("Host"),
                                        QStringLiteral("ip:") + kivtcpclnt1->TCPHost() +
                                            QStringLiteral(",Port:") +
                                            QString::number(kivtcpclnt1->TCPPort()),
                                        true);
        m_state = TConnectState::Ready;
        // A connection that cannot load the list template ends like a failed connection: Failed,
        // then close after a second.
        if (!prepare()) {
            m_state = TConnectState::Failed;
            tmClose->start();
        }
        return;
    }
    // Steps are counted only while no connection exists; the give-up branch runs on step
    // ConnectSteps.
    if (++m_iSteps < ConnectSteps)
        return;
    tmConnect->stop();
    kivtcpclnt1->setActive(false);
    m_state = TConnectState::Failed;
    hint(QStringLiteral("无法联接知识库服务器【") + m_sConnectText + QStringLiteral("】,请稍候再试"),
         true);
    tmClose->start();
}

bool TfmUserToUse::openOnKB(const QString &sql, TADOQuery *query)
{
    // False for a null query or a lost connection; nothing falls back to another database.
    return query && kivtcpclnt1->Connected() &&
           kivtcpclnt1->TCPOpenSQL(sql, query, QString(), false);
}

void TfmUserToUse::setupGrid()
{
    // Editing only lets the two button columns take clicks (OnQelCanEdit).
    sgMould->setQelEdit(true);
    // The grid allows editing only so that button cells take clicks. Fixed rows and every other
    // column stay read-only.
    sgMould->OnQelCanEdit = [this](QObject *, int col, int row, bool &canEdit) {
        const QString field = sgMould->GetFieldName(col);
        canEdit = row >= sgMould->FixedRows() &&
                  (field.compare(kUtuDocumentButton, Qt::CaseInsensitive) == 0 ||
                   field.compare(kUtuPackButton, Qt::CaseInsensitive) == 0);
    };
    sgMould->OnQelCellDrawStyle = [this](QObject *, int col, int row, TCellDrawStyle &style) {
        if (row < sgMould->FixedRows())
            return;
        const QString field = sgMould->GetFieldName(col);
        if (field.compare(kUtuDocumentButton, Qt::CaseInsensitive) == 0 ||
            field.compare(kUtuPackButton, Qt::CaseInsensitive) == 0)
            style = cdsButton;
    };
    // A thumbnail sits on the grid's own colour, not the row's.
    sgMould->OnQelDrawCell = [this](QObject *, int col, int row, QString &, QPainter *canvas) {
        if (row >= sgMould->FixedRows() &&
            sgMould->GetFieldName(col).compare(QLatin1String("thumbnail"), Qt::CaseInsensitive) ==
                0)
            canvas->setBrush(ToQColor(sgMould->Color()));
    };
    // m_thumbnails maps a server path to its local file, or to an empty name after a failed fetch.
    // A failing thumbnail is therefore not fetched again on every repaint until loadList clears
    // the map.
    sgMould->OnQelShowImage = [this](QObject *, int, int row, QString &fileName) {
        const QString thumb = sgMould->GetValue(QStringLiteral("thumbnail"), QString(), row);
        if (thumb.isEmpty()) {
            fileName.clear();
            return;
        }
        const auto known = m_thumbnails.constFind(thumb);
        if (known != m_thumbnails.constEnd()) {
            fileName = *known;
            return;
        }
        QString local;
        fileName = fetch(QStringLiteral("thumbnail"), thumb, local) ? local : QString();
        m_thumbnails.insert(thumb, fileName);
    };
    sgMould->OnQelButtonClick = [this](QObject *, int col, int row) {
        sgMouldQelButtonClick(col, row);
    };
}

bool TfmUserToUse::prepare()
{
    // The id is a single quoted value in the IN list, so at most one detail row is expected.
    const QString id = QString::fromLatin1(ListTemplateID);
    TADOQuery q;
    if (!openOnKB(QStringLiteral(" select id,code,appCode,name,content,orderno  from "
                                 "t_sys_app_detail  where id in (") +
                      QuotedStr(id) + QStringLiteral(")  Order By appCode ,orderno,code"),
                  &q))
        return false;
    m_DsAppDetail.clear();
    for (q.First(); !q.Eof(); q.Next())
        m_DsAppDetail.insert(q.FieldByName(QStringLiteral("id"))->AsString(),
                             q.FieldByName(QStringLiteral("content"))->AsString());
    const QString content = m_DsAppDetail.value(id);
    // The search runs on lowercased text, so either case of the tag matches. For
    // "<Title>Mould</title>", open is 0 and close is 12, and mid(7, 5) gives "Mould"; 7 is the
    // length of "<title>".
    const int open = content.toLower().indexOf(QStringLiteral("<title>"));
    const int close = content.toLower().indexOf(QStringLiteral("</title>"));
    if (open < 0 || close < open) {
        hint(QStringLiteral("没找到标题【") + id + QStringLiteral("】"), true);
        return false;
    }
    const QString title = content.mid(open + 7, close - open - 7);
    QString dictName;
    // The title names the data dictionary that gives the grid its columns.
    QelControlEx().SetSGDataDict(sgMould, title, dictName, true);
    sgMould->ClearGrid(2);
    setupGrid();
    // Loads the tag list; its root entry "全部" (value "0") is the one that filters nothing.
    cbbmark->OpenData(QStringLiteral("select id,name from t_code_detail where  state =0 and "
                                     "classid = 13"),
                      false);
    return loadList();
}

bool TfmUserToUse::loadList()
{
    const QString id = QString::fromLatin1(ListTemplateID);
    // m_DsAppDetail is filled only by prepare, so this fails before the connection is ready.
    if (!m_DsAppDetail.contains(id)) {
        TfError *f = GetErrorForm();
        f->clearLog(TfError::BriefError)
            ->addLog(QStringLiteral("未找到应用场合"), QStringLiteral("\r") + id)
            ->addLog(QString(), QStringLiteral("请联系管理员"));
        f->qelShowModal(wsNormal);
        return false;
    }
    // Each load parses the template content again before the parameters are set.
    if (!m_uResSql->setValue(m_DsAppDetail.value(id), true, false)) {
        TfError *f = GetErrorForm();
        f->clearLog(TfError::BriefError)
            ->addLog(QStringLiteral("XML解析错误"), m_uResSql->GetErrmsg())
            ->addLog(QString(), QStringLiteral("请联系管理员"));
        f->qelShowModal(wsNormal);
        return false;
    }
    // Typed and chosen values go in as typed values: the template quotes them.
    m_uResSql->AddParam(QStringLiteral("condition"), edtSearch->text().trimmed(), qelStrQuoted);
    m_uResSql->AddParam(QStringLiteral("mouldid"), btnMould->QelValue(), qelStrQuoted);
    const QString mark = cbbmark->QelValue();
    // The root tag value "0" becomes an empty parameter, so no tag filter applies.
    m_uResSql->AddParam(QStringLiteral("markid"), mark == QLatin1String("0") ? QString() : mark,
                        qelStrQuoted);
    m_uResSql->AddParam(QStringLiteral("roleid"), btnrole->QelValue(), qelStrQuoted);
    m_uResSql->AddParam(QStringLiteral("state"), QStringLiteral("3"), qelStrQuoted);
    const QString sql = m_uResSql->getsql();
    // A template that yields no SQL shows TResSql's message instead of opening the grid.
    if (sql.trimmed().isEmpty()) {
        hint(m_uResSql->GetErrmsg(), true);
        return false;
    }
    // Cleared before the grid reloads, so a cached local name never outlives the list it was
    // fetched for.
    m_thumbnails.clear();
    if (!sgMould->OpenData(sql))
        return false;
    // Only data rows are labelled; fixed rows at the top and the grid's system rows at the bottom
    // are skipped, and a row without an ID gets no button text.
    for (int r = sgMould->FixedRows(); r < sgMould->RowCount() - sgMould->GetSysRowCount(); ++r) {
        if (sgMould->GetValue(QStringLiteral("ID"), QString(), r).isEmpty())
            continue;
        sgMould->SetValue(kUtuPackButton, QStringLiteral("下载"), r);
        sgMould->SetValue(kUtuDocumentButton, QStringLiteral("预览"), r);
    }
    return true;
}

bool TfmUserToUse::act_RefreshExecute()
{
    // Outside Ready nothing reloads and false is returned.
    return m_state == TConnectState::Ready && loadList();
}

bool TfmUserToUse::fetch(const QString &field, const QString &serverPath, QString &local)
{
    // The kind check runs before the name check; either refusal leaves local empty and writes
    // nothing.
    local = IsFetchable(field, serverPath) ? LocalFile(serverPath) : QString();
    if (local.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(local).absolutePath());
    // The timeout is FileTimeOut() times 1000, and the call only counts as success when a regular
    // file exists afterwards.
    return kivtcpclnt1->GetFile(serverPath, local, kivtcpclnt1->FileTimeOut() * 1000, true) &&
           QFileInfo(local).isFile();
}

bool TfmUserToUse::PreviewRow(int row)
{
    // Row bounds are checked here because the method is public and may be called without a click.
    if (row < sgMould->FixedRows() || row >= sgMould->RowCount())
        return false;
    const QString document = sgMould->GetValue(QStringLiteral("document"), QString(), row);
    QString local;
    // Only documents and pictures come down and go to the desktop's opener; a program is
    // neither fetched nor run.
    if (document.isEmpty() || !fetch(QStringLiteral("document"), document, local)) {
        hint(QStringLiteral("无法预览") + document, true);
        return false;
    }
    // False when no opener is set, otherwise whatever the opener reports.
    return OnOpenDocument && OnOpenDocument(local);
}

int TfmUserToUse::DownloadRow(int row, const QString &folder)
{
    if (row < sgMould->FixedRows() || row >= sgMould->RowCount())
        return -1;
    bool ok = false;
    // A non-numeric ID refuses the row, so only a number is put into the status query.
    const qint64 id = sgMould->GetValue(QStringLiteral("ID"), QString(), row).trimmed().toLongLong(&ok);
    if (!ok)
        return -1;
    TADOQuery q;
    if (!openOnKB(QStringLiteral(" select st.code state from t_mould mould left join (select "
                                 "code,name,id from T_code_detail where classid = '12') st on "
                                 "st.id = mould.state where mould.id =") +
                      QString::number(id),
                  &q))
        return -1;
    // A missing mould (empty result) does not block the download; only a status code of "3"
    // refuses it.
    if (!q.IsEmpty() && q.FieldByName(QStringLiteral("state"))->AsString().trimmed() ==
                            QLatin1String("3")) {
        hint(QStringLiteral("未发布无法下载"), true);
        return -1;
    }
    const QString name = sgMould->GetValue(QStringLiteral("name"), QString(), row);
    // The target is a subfolder named after the template. The program-folder test comes before
    // mkpath so no folder is created there.
    const QString target = qel::path::ConfinedPath(folder, name);
    if (!target.isEmpty() && utuInProgramFolder(target)) {
        hint(QStringLiteral("不能下载到程序文件夹，请另选文件夹"), true);
        return -1;
    }
    if (target.isEmpty() || !QDir().mkpath(target)) {
        hint(QStringLiteral("无法创建文件夹【") + name + QStringLiteral("】"), true);
        return -1;
    }
    int copied = 0;
    // Each of the three columns is fetched into the cache and then copied. A missing or refused
    // file is skipped, so the result is 0 to 3, and 0 is not a refusal.
    for (const char *field : {"document", "thumbnail", "templatepack"}) {
        const QString path = sgMould->GetValue(QString::fromLatin1(field), QString(), row);
        QString local;
        if (path.isEmpty() || !fetch(QString::fromLatin1(field), path, local))
            continue;
        const QString copy = QDir(target).filePath(QFileInfo(local).fileName());
        // QFile::copy does not overwrite, so an earlier copy is removed first.
        QFile::remove(copy);
        if (QFile::copy(local, copy))
            ++copied;
    }
    return copied;
}

void TfmUserToUse::sgMouldQelButtonClick(int col, int row)
{
    const QString field = sgMould->GetFieldName(col);
    const QString id = sgMould->GetValue(QStringLiteral("ID"), QString(), row).trimmed();
    // Rows without a real ID, including the blank ones loadList leaves unlabelled, are refused
    // with a hint.
    if (id.isEmpty() || id == QLatin1String("0")) {
        hint(QStringLiteral("操作有误，请重试！"), true);
        return;
    }
    auto has = [this, row](const char *f) {
        return !sgMould->GetValue(QString::fromLatin1(f), QString(), row).isEmpty();
    };
    if (field.compare(kUtuDocumentButton, Qt::CaseInsensitive) == 0) {
        if (has("document"))
            PreviewRow(row);
    } else if (field.compare(kUtuPackButton, Qt::CaseInsensitive) == 0) {
        // A row with none of its three files asks no folder question.
        if (!has("templatepack") && !has("document") && !has("thumbnail"))
            return;
        const QString folder = OnChooseFolder
                                   ? OnChooseFolder(QStringLiteral("请指定【模板文件存放位置】"))
                                   : QString();
        // An empty answer, such as a cancelled folder dialog, downloads nothing.
        if (!folder.isEmpty())
            DownloadRow(row, folder);
    }
}

void TfmUserToUse::sgMouldDblClick(int col, int row)
{
    // Only a thumbnail cell in a data row opens the viewer; the -1 cell from eventFilter fails
    // this test.
    if (row < sgMould->FixedRows() ||
        sgMould->GetFieldName(col).compare(QStringLiteral("thumbnail"), Qt::CaseInsensitive) != 0)
        return;
    const QString thumb = sgMould->GetValue(QStringLiteral("thumbnail"), QString(), row);
    const QString local = LocalFile(thumb);
    // Nothing is fetched here; only a thumbnail already in the cache opens.
    if (thumb.isEmpty() || local.isEmpty() || !QFileInfo(local).isFile())
        return;
    // The QPointer becomes null if the dialog is destroyed while modal, and deleting null does
    // nothing.
    QPointer<TfShowImage> f = new TfShowImage(this);
    f->setWindowTitle(QStringLiteral("图片预览"));
    // The cached file itself: the server's name is never looked up in the program folder.
    f->setpicFilePath(local);
    f->qelShowModal(wsNormal);
    delete f.data();
}

bool TfmUserToUse::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == sgMould->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        const auto *me = static_cast<QMouseEvent *>(e);
        // Stays -1 unless MouseToCell finds a cell, which sgMouldDblClick then rejects.
        int col = -1;
        int row = -1;
        const QPoint p = me->position().toPoint();
        sgMould->MouseToCell(p.x(), p.y(), col, row);
        sgMouldDblClick(col, row);
    }
    // The event always continues to the base filter; the double click is not consumed.
    return TQelForm::eventFilter(watched, e);
}

void TfmUserToUse::btnPackClick()
{
    auto *f = new TfKBMExport(this);
    // The export window borrows the same connection; this window keeps ownership and deletes the
    // export window after its modal run.
    f->KBMCli = kivtcpclnt1.get();
    f->qelShowModal(wsNormal);
    delete f;
}

void RegisterUserToUseWindows()
{
    // The window is created by its class name through the module's window registry.
    module::SetWindow(QStringLiteral("TfmUserToUse"), [] { return new TfmUserToUse; });
}

} // namespace qel::startup
