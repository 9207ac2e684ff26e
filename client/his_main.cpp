#include "client/his_main.h"

#include "client/about_form.h"
#include "client/call_me.h"
#include "client/check_update.h"
#include "client/login.h"
#include "client/main_menu.h"
#include "client/qel_define.h"
#include "client/splash.h"
#include "controls/skin/page_control.h"
#include "controls/skin/skin_data.h"
#include "core/data/qel_data_set.h"
#include "core/session/app_para.h"
#include "core/session/form_messages.h"
#include "core/session/qel_ini.h"
#include "core/sql/sql_values.h"
#include "core/transport/tcp_client.h"
#include "framework/connector.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/qel_form.h"
#include "framework/tcp_client_ex.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/safe_path.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/message_box.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProcess>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>
#include <exception>

namespace
{

TMenuItem *menuItem(TMenuItem *parent, const QString &caption, qint64 tag = 0,
                    bool visible = true)
{
    auto *item = new TMenuItem(parent, caption, tag);
    item->Visible = visible;
    parent->Add(item);
    return item;
}

void showHint(const QString &text, bool isErr, int ms)
{
    if (TDM *dm = GetDM())
        dm->ShowHint(text, isErr ? 1 : 0, ms);
}
} // namespace

TfHisMain::THitArea TfHisMain::HitTest(int x, int y, int w, int h)
{
    constexpr int corner = 19, edge = 3;
    const bool left = x < corner, right = x >= w - corner;
    const bool top = y < corner, bottom = y >= h - corner;
    if (top && left)
        return htTopLeft;
    if (top && right)
        return htTopRight;
    if (bottom && left)
        return htBottomLeft;
    if (bottom && right)
        return htBottomRight;
    if (x < edge)
        return htLeft;
    if (y < edge)
        return htTop;
    if (x >= w - edge)
        return htRight;
    if (y >= h - edge)
        return htBottom;
    return htNone;
}

TfHisMain::TfHisMain(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fHisMain"));
    setMinimumSize(990, 600);
    setWindowTitle(QStringLiteral("第三代客户端"));
    m_ReportDs = std::make_unique<TQelDataSet>();
    auto define = std::make_unique<TQelDefine>(this);
    define->StartProgram = [this](const QString &program, const QStringList &args,
                                  const QString &dir, const QProcessEnvironment &env) {
        return StartProgram && StartProgram(program, args, dir, env);
    };
    define->OnRestart = [this] { Restart(QString()); };
    m_QelDefine = std::move(define);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    menuBar = new QMenuBar(this);
    menuBar->setFixedHeight(24);
    layout->addWidget(menuBar);
    PC = new TDePageControl(this);
    PC->setObjectName(QStringLiteral("PC"));
    PC->setTabHeight(19);
    PC->setQelMaxPageCount(12);
    PC->setQelCaptionUnique(true);
    PC->setQelShowAllCloseBtn(true);
    PC->setQelCloseName(QStringLiteral("TABCLOSE"));
    layout->addWidget(PC, 1);
    ts1 = PC->AddForm(QStringLiteral("导航台  "));
    PC->setQelLockTabCount(1);
    PC->setActivePage(ts1);
    const THisNavigationDesk desk = BuildNavigationDesk(ts1);
    nvTop = desk.nvTop;
    nvReport = desk.nvReport;
    nvModule = desk.nvModule;
    sn_Flow = desk.sn_Flow;
    kivNavigate2 = desk.kivNavigate2;
    for (TkivNavigate *bar : {nvTop, nvModule, sn_Flow, nvReport})
        bar->setQelLoading(true);
    nvModule->OnQelClickModule = [this](TkivNavigate *b, TImageModule *m) {
        nvModuleQelClickModule(b, m);
    };
    sn_Flow->OnQelClickModule = [this](TkivNavigate *b, TImageModule *m) {
        sn_FlowQelClickModule(b, m);
    };
    nvReport->OnQelClickModule = sn_Flow->OnQelClickModule;
    nvTop->OnQelClickModule = [this](TkivNavigate *b, TImageModule *m) {
        nvTopQelClickModule(b, m);
    };
    sb_Main = new THisStatusBar(this);
    sb_Main->SetPanels({70, 140, 150, 131, 260, 200, 50});
    sb_Main->Loaded();
    sb_Main->OnImageDblClick = [this](int image) {
        if (image == 0)
            CheckStatusImage(2);
    };
    layout->addWidget(sb_Main);
    m_iSBIndex = sb_Main->PanelCount() - 1;
    for (int i = 0; i < m_iSBIndex; ++i)
        m_iSBWidth += sb_Main->PanelWidth(i);

    buildMenus();

    stcpc = new TkivTCPClient(this);
    stcpcMT = new TkivTCPClient(this);
    for (TkivTCPClient *c : {stcpc, stcpcMT}) {
        c->setTCPPort(6608);
        c->setSQLTimeOut(30);
        c->setFileTimeOut(30);
        c->ShowWaitTime = 2000;
        c->ReadDataTime = 1000;
        c->SyncSQL = true;
    }
    stcpc->SQLCache = true;
    stcpcMT->SQLCache = false;
    wireConnection(stcpc, true);
    wireConnection(stcpcMT, false);
    stcpc->Loaded();
    stcpcMT->Loaded();

    Timer1 = new TTimer(this);
    Timer1->setInterval(1000);
    Timer1->OnTimer = [this] { Timer1Timer(); };
    Timer1->start();
    tmrTCPMess = new TTimer(this);
    tmrTCPMess->setInterval(1000);
    tmrTCPMess->OnTimer = [this] { tmrTCPMessTimer(); };
    QelFormEx1 = new TQelFormEx(this);
    QelFormEx1->setQelFormHintInterval(500);

    PC->OnChange = [this](QObject *) { PCChange(); };
    PC->installEventFilter(this);
    qApp->installEventFilter(this);

    SkinFileExists = [](const QString &name) {
        TDM *dm = GetDM();
        return dm && dm->kivSkinData1 && dm->kivSkinData1->QelFileExists(name);
    };
    StartProgram = [](const QString &program, const QStringList &args, const QString &dir,
                      const QProcessEnvironment &env) {
        QProcess p;
        p.setProgram(program);
        p.setArguments(args);
        p.setWorkingDirectory(dir);
        p.setProcessEnvironment(env);
        return p.startDetached();
    };
    OpenContactPanel = [this](const QString &caption) { ShowCallMe(this, caption); };
    ShowErrorDialog = [this](const QString &text) {
        QelMessageBox(text, QStringLiteral("错误"), 16, this);
    };
    if (TqelINI *ini = GetQelParam()->qelIni())
        m_snvModuleATag = ini->readIni(QStringLiteral("fHisMain"), QStringLiteral("SelectedModule"),
                                       QString(), true);
}

TfHisMain::~TfHisMain()
{
    // A window that outlives the application (a benchmark's static host) has no filter
    // left to remove.
    if (qApp)
        qApp->removeEventFilter(this);
    try {
        ReleaseInstance();
        if (m_MainMenu)
            m_MainMenu->UpdatePrivilegeTimes();
        Timer1->stop();
        tmrTCPMess->stop();
        TqelParam *session = GetQelParam();
        session->onGetPrivilege = nullptr;
        session->OnSendFormMess = nullptr;
        // The tabs' windows go before the binder whose modules made them.
        delete PC;
        PC = nullptr;
        delete m_MainMenu;
        m_MainMenu = nullptr;
        // Card readers and insurance sessions are closed once no window uses them.
        TConnectorList::ReleaseInstance();
        m_QelDefine.reset();
        m_ReportDs.reset();
        delete m_UpdateForm.data();
        SetLoginClientEx(nullptr);
        m_TCPClientEx.reset();
        if (m_DM) {
            if (GetDM() == m_DM)
                SetDM(nullptr);
            delete m_DM;
            m_DM = nullptr;
        }
        m_AppPara.reset();
    } catch (...) {
    }
}

void TfHisMain::wireConnection(TkivTCPClient *c, bool main)
{
    c->OnBroadCast = [this](TkivTCPClient *s, const QString &d) { stcpcBroadCast(s, d); };
    c->OnConnected = [this](TkivTCPClient *s) { stcpcConnected(s); };
    c->OnDisconnected = [this](TkivTCPClient *s) { stcpcDisconnected(s); };
    c->OnLogging = [this](TkivTCPClient *s, const QString &l) { stcpcLogging(s, l); };
    c->OnWorkTime = [this](TkivTCPClient *s, int ms) { stcpcWorkTime(s, ms); };
    c->OnTCPError = [this](TkivTCPClient *s, const QString &b, const QString &d, int id) {
        stcpcTCPError(s, b, d, id);
    };
    if (!main)
        return;
    c->OnQelChangeServer = [this](TkivTCPClient *s, const QString &h, quint16 p) {
        stcpcQelChangeServer(s, h, p);
    };
    c->OnQelShowUpdateForm = [this](TkivTCPClient *s, const TStringList &r, const TStringList &l,
                                    const TStringList &sz, const TStringList &t, QObject *&f) {
        stcpcQelShowUpdateForm(s, r, l, sz, t, f);
    };
    c->OnQelShowUpdateProgress = [this](TkivTCPClient *, QObject *, int p) {
        stcpcQelShowUpdateProgress(p);
    };
}

void TfHisMain::buildMenus()
{
    MainMenu1 = new TMenuItem(this, QStringLiteral("MainMenu1"));
    nReport = menuItem(MainMenu1, QStringLiteral("报表中心"));
    nSys = menuItem(MainMenu1, QStringLiteral("系统管理"));
    nAbout = menuItem(nSys, QStringLiteral("关于系统"));
    nskin = menuItem(nSys, QStringLiteral("皮肤设置"), 99, false);
    nSysSet = menuItem(nSys, QStringLiteral("系统配置"), 80189000, false);
    nQelExeEx = menuItem(nSys, QStringLiteral("程序扩展"), 0, false);
    nCheckUpdate = menuItem(nSys, QStringLiteral("检查升级"), 80189003);
    nWorkWarn = menuItem(nSys, QStringLiteral("工作提醒"), 80189002, false);
    nIniUnEnabled = menuItem(nSys, QStringLiteral("反启用"), 80198003, false);
    nMyQelProbe = menuItem(nSys, QStringLiteral("程序自检"));
    nDataLock = menuItem(nSys, QStringLiteral("数据锁管理"), 80189004);
    NDataCache = menuItem(nSys, QStringLiteral("缓存清理"));
    N_ClearAllCache = menuItem(NDataCache, QStringLiteral("全部清除"));
    menuItem(NDataCache, QStringLiteral("-"));
    N5 = menuItem(NDataCache, QStringLiteral("重载代码表"));
    N6 = menuItem(NDataCache, QStringLiteral("重载字典表"));
    N1 = menuItem(NDataCache, QStringLiteral("重载应用场景"));
    N7 = menuItem(NDataCache, QStringLiteral("清除缓存文件"));
    menuItem(nSys, QStringLiteral("-"));
    nLockLogIN = menuItem(nSys, QStringLiteral("锁定系统"));
    nAgainLogIn = menuItem(nSys, QStringLiteral("重新登录"));
    nExit = menuItem(nSys, QStringLiteral("退出系统"));

    // The names the extra menu actions go by.
    const std::pair<TMenuItem *, const char *> names[] = {
        {nAbout, "nAbout"},         {nskin, "nskin"},         {nSysSet, "nSysSet"},
        {nQelExeEx, "nQelExeEx"},   {nCheckUpdate, "nCheckUpdate"}, {nWorkWarn, "nWorkWarn"},
        {nIniUnEnabled, "nIniUnEnabled"}, {nMyQelProbe, "nMyQelProbe"}, {nDataLock, "nDataLock"},
        {NDataCache, "NDataCache"}, {nLockLogIN, "nLockLogIN"}, {nAgainLogIn, "nAgainLogIn"},
        {nExit, "nExit"}};
    for (const auto &[item, name] : names)
        item->setObjectName(QString::fromLatin1(name));
    nAbout->OnClick = [this](QObject *) {
        TfAbout about(this);
        about.setWindowFlag(Qt::Window);
        about.qelShowModal(wsNormal);
    };
    nCheckUpdate->OnClick = [this](QObject *) {
        TfCheckUpdate wizard(this);
        if (!wizard.init())
            return;
        wizard.setWindowFlag(Qt::Window);
        wizard.qelShowModal(wsNormal);
    };
    N_ClearAllCache->OnClick = [this](QObject *) { N_ClearAllCacheClick(); };
    N5->OnClick = [this](QObject *) {
        if (ReloadCache)
            ReloadCache(QStringLiteral("CodeDetail"));
    };
    N6->OnClick = [this](QObject *) {
        if (ReloadCache)
            ReloadCache(QStringLiteral("DataDict"));
    };
    N1->OnClick = [](QObject *) { GetQelParam()->LoadApp_detail(); };
    N7->OnClick = [this](QObject *) { stcpc->SQLFileCache().ClearSQLCacheFile(); };
    nLockLogIN->OnClick = [this](QObject *) { LockScreen(); };
    nAgainLogIn->OnClick = [this](QObject *) { nAgainLogInClick(); };
    nExit->OnClick = [this](QObject *) { nExitClick(); };
    nMyQelProbe->OnClick = [this](QObject *) { nMyQelProbeClick(); };

    pmPC = new TMenuItem(this, QStringLiteral("pmPC"));
    N3 = menuItem(pmPC, QStringLiteral("关闭 "));
    nCloseAll = menuItem(pmPC, QStringLiteral("全部关闭 "));
    nAddMyWork = menuItem(pmPC, QStringLiteral("收藏至桌面 "));
    nAddMyWork->Hint = QStringLiteral("添加到我的桌面");
    nAddMyWork->setObjectName(QStringLiteral("nAddMyWork"));
    N3->OnClick = [this](QObject *) { N3Click(); };
    nCloseAll->OnClick = [this](QObject *) { nCloseAllClick(); };
    nAddMyWork->OnClick = [this](QObject *) { nAddMyWorkClick(); };
    m_tabMenu = new QMenu(this);
    FillMenuBar(menuBar, MainMenu1);
}

// ---- start-up hooks ----

void TfHisMain::InstallCallbacks()
{
    TqelParam *session = GetQelParam();
    session->onGetPrivilege = [this](qint64 id) { return GetPrivilegeValue(id); };
    session->OnSendFormMess = [this](QObject *s, TQelfmMess &m) { return DoFormMess(s, m); };
}

void TfHisMain::BuildMenu()
{
    if (!m_MainMenu)
        m_MainMenu = new TQelMainMenu(this);
    m_MainMenu->m_nSysSet = nSysSet;
    // The fixed menus go back to the edge after the privilege rows.
    MainMenu1->Remove(nReport);
    MainMenu1->Remove(nSys);
    m_MainMenu->initMenuList(this, MainMenu1, PC);
    m_MainMenu->SetReportMu(nReport);
    nIniUnEnabled->OnClick = [this](QObject *s) { m_MainMenu->myMuClick(s); };
    if (MainMenu1->RightToLeft) {
        MainMenu1->Insert(0, nReport);
        MainMenu1->Insert(0, nSys);
    } else {
        MainMenu1->Add(nReport);
        MainMenu1->Add(nSys);
    }
    for (TMenuItem *item : {nskin, nWorkWarn, nAddMyWork, nSysSet, nDataLock, nQelExeEx})
        m_QelDefine->SetMenu(item);
    nMyQelProbe->Visible = QFileInfo::exists(qel::path::ProgramPath(QStringLiteral("QelProbe")));
    FillMenuBar(menuBar, MainMenu1);
}

namespace
{
// The navigation texts are stored scrambled.
QString navigationText(const QString &id)
{
    TqelParam *session = GetQelParam();
    const QString stored = session->getSqlAppDetailByID(id);
    TqelINI *ini = session->qelIni();
    return ini ? ini->Decode(stored) : stored;
}
} // namespace

void TfHisMain::FormShow()
{
    if (!m_isFirstShow || m_isTerminate)
        return;
    m_isFirstShow = false;
    setWindowTitle(GetMainCaption());
    TqelParam *session = GetQelParam();
    const bool oem = m_DM && m_DM->m_IsOEM;
    if (!oem && session->GetFlowParam(QStringLiteral("7"), 0) != 1)
        LoadNavigation(nvTop, navigationText(QStringLiteral("sys_TopFlow")));
    m_QelDefine->InitPro();
    if (m_sWorkflow.isEmpty() && m_TCPClientEx)
        m_sWorkflow = m_TCPClientEx->m_sWorkflow;
    // Without the login's workflow text, the template store's is decoded here (the texts
    // are stored scrambled).
    if (m_sWorkflow.isEmpty())
        m_sWorkflow = navigationText(QStringLiteral("sys_Workflow"));
    if (m_isLock || nvModule->QelModuleCount() == 0)
        ReloadModuleNavigation();
    nSysSet->Visible = nSysSet->Count() > 0;
    m_iTCPMess_Times = 0;
    m_iTCPMess_Count = 60 * session->getSysParam(QStringLiteral("34"), QStringLiteral("0")).toInt();
    m_iDetect = -1;
    m_lockScreenTimes =
        TqelParam::getLocalParam(QStringLiteral("lockScreenTimes"), QStringLiteral("0")).toInt();
    if (m_lockScreenTimes > 0) {
        m_iDetect = 0;
        m_lockScreenTimes *= 60;
    }
    tmrTCPMess->start();
    for (TkivNavigate *bar : {nvTop, nvModule, sn_Flow, nvReport}) {
        bar->setQelLoading(false);
        bar->PaintModule(true);
    }
    CheckStatusImage(0);
    m_isShieldKey = session->GetFlowParam(QStringLiteral("27"), 0) == 1;
    FillMenuBar(menuBar, MainMenu1);
}

void TfHisMain::ReleaseInstance()
{
    m_isTerminate = true;
    SetProgramTitle(QStringLiteral("释放"));
    ReleaseInstanceLock();
}

void TfHisMain::ShutDown()
{
    m_isTerminate = true;
    Timer1->stop();
    tmrTCPMess->stop();
    stcpc->setActive(false);
    stcpcMT->setActive(false);
    // The host context is freed with the window, after the module windows that borrow it.
    if (m_AppPara)
        m_AppPara->FLocalParam.SaveToFile(m_AppPara->LocalParamFile());
    // Before the event loop runs the program's main block ends it; an exit request now
    // would end the first event loop anyone starts later.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(m_iExitCode);
}

// ---- form messages ----

int TfHisMain::GetPrivilegeValue(qint64 id)
{
    if (id < 700)
        return 1;
    TqelParam *session = GetQelParam();
    if (!session->findBasicParamByKey(QStringLiteral("Pri_") + QString::number(id)))
        return -1;
    bool ok = false;
    const int v = session->getBasicParam(QStringLiteral("I")).trimmed().toInt(&ok);
    return ok ? v : -1;
}

int TfHisMain::DoFormMess(QObject *Sender, TQelfmMess &message)
{
    if (const int r = m_QelDefine->GetFormMess(Sender, message))
        return r;
    switch (message.iMessType) {
    case qel::fmmess::kPushText:
        stcpc->BroadCastQelMess(QStringLiteral("tcpfmmess_") + message.sValue,
                                message.iPrivilegeID == 1);
        return 1;
    case qel::fmmess::kPushedText: {
        const QString key = message.sValue.trimmed().toLower();
        message.sOut = m_TCPMessList.Values(key);
        if (message.iPrivilegeID == 1) {
            const int i = m_TCPMessList.IndexOfName(key);
            if (i >= 0)
                m_TCPMessList.Delete(i);
        }
        return 1;
    }
    case qel::fmmess::kRestartPushTimer:
        m_iTCPMess_Times = 0;
        return -1;
    case qel::fmmess::kOpenTab:
    case qel::fmmess::kOpenTabQuietly: {
        if (!m_MainMenu)
            return -1;
        const int index = m_MainMenu->GetFormTab(message.iPrivilegeID, message.sValue,
                                                 message.iMessType == qel::fmmess::kOpenTab);
        const int found = m_MainMenu->FindFormTab(message.iPrivilegeID);
        if (found < 0 || index < 0)
            return -1;
        message.outPr = PC->Pages(found)->QelForm();
        return 1;
    }
    case qel::fmmess::kIsActiveTab:
        return Sender && Sender == PC->ActivePage() && isActiveWindow() ? 1 : -1;
    case qel::fmmess::kWindowOf: {
        TQelForm *form = m_MainMenu ? m_MainMenu->GetQelForm(message.iPrivilegeID, message.sValue)
                                    : nullptr;
        message.outPr = form;
        return form ? 1 : -1;
    }
    case qel::fmmess::kDisableMain:
        if (!isVisible())
            return -1;
        if (message.iPrivilegeID == -120) {
            m_isEventMs_Lock = false;
            EnableMainWindow();
            return -1;
        }
        setEnabled(false);
        if (!m_isEventMs_Lock) {
            if (message.iPrivilegeID == -123) {
                m_isEventMs_Lock = true;
            } else {
                const int ms = message.iPrivilegeID < 0 ? 10 : static_cast<int>(message.iPrivilegeID);
                QelFormEx1->SetEventEx(QStringLiteral("C_QelfmMess_HisMain_UnEnabled"),
                                       [this](QObject *) { EnableMainWindow(); }, ms, this);
            }
        }
        return -1;
    case qel::fmmess::kStatusText:
        SetStatusText(message.sValue, 5);
        return 1;
    case qel::fmmess::kReloadCache:
        if (ReloadCache)
            ReloadCache(message.iPrivilegeID == 0 ? QStringLiteral("CodeDetail")
                                                  : QStringLiteral("DataDict"));
        return -1;
    case qel::fmmess::kLoadMenu:
        if (m_MainMenu)
            m_MainMenu->LoadMenu(static_cast<TMenuItem *>(message.outPr), message.sValue, Sender);
        return -1;
    case qel::fmmess::kPrivilegeInfo:
        if (m_MainMenu)
            message.sValue = m_MainMenu->GetPrivilegeInfo(message.iPrivilegeID, message.sValue);
        return -1;
    case qel::fmmess::kReloadNavigation:
        ReloadModuleNavigation();
        return 1;
    default:
        return -1;
    }
}

void TfHisMain::SetStatusText(const QString &text, int panel, bool withTime)
{
    if (panel < 0 || panel >= sb_Main->PanelCount())
        panel = sb_Main->PanelCount() - 1;
    sb_Main->SetPanelText(panel, withTime ? Now().toString(QStringLiteral("hh:mm:ss.zzz")) +
                                                QStringLiteral("->") + text
                                          : text);
}

QWidget *TfHisMain::activeForm() const
{
    TQelTabSheet *page = PC ? PC->ActivePage() : nullptr;
    return page && page != ts1 ? page->QelForm() : nullptr;
}

void TfHisMain::EnableMainWindow()
{
    try {
        setEnabled(true);
        if (isVisible() && isEnabled()) {
            setFocus();
            if (QWidget *form = activeForm()) {
                form->setFocus();
                QCoreApplication::postEvent(form, new QEvent(TQelForm::RefocusEventType));
            }
        }
    } catch (...) {
    }
}

// ---- pushes, lock and timers ----

void TfHisMain::stcpcBroadCast(TkivTCPClient *, const QString &data)
{
    const QString text = data.toLower();
    const QString marker = QStringLiteral("tcpfmmess_");
    const int at = text.indexOf(marker);
    if (at >= 0) {
        const QString rest = text.mid(at + marker.size());
        const int colon = rest.indexOf(QLatin1Char(':'));
        const QString key = (colon >= 0 ? rest.left(colon) : rest).trimmed();
        QString value;
        if (colon >= 0) {
            const QString after = rest.mid(colon + 1);
            const int comma = after.indexOf(QLatin1Char(','));
            value = comma >= 0 ? after.left(comma) : after;
        }
        if (value.isEmpty())
            value = QStringLiteral(" ");
        if (!key.isEmpty())
            m_TCPMessList.setValues(key, value);
    }
    const QString logout = QStringLiteral("logout:") + GetQelParam()->m_opterID.toLower();
    if (!GetQelParam()->m_opterID.isEmpty() && text.startsWith(logout) &&
        (text.size() == logout.size() || !text.at(logout.size()).isDigit())) {
        QString where = text.mid(logout.size());
        if (where.startsWith(QLatin1Char(',')))
            where = where.mid(1);
        const int end = where.indexOf(QStringLiteral(", "));
        if (end >= 0)
            where = where.left(end);
        // The place as sent, not lower-cased.
        const int from = data.size() - text.size() + logout.size() + 1;
        where = data.mid(from, where.size());
        SetStatusText(QStringLiteral("该账号己在其他地方【") + where + QStringLiteral("】登录"), 5);
        if (text.contains(QStringLiteral("type:10$")))
            SetStatusText(QStringLiteral("该账号己被注销"), 5);
        LockScreen();
    }
}

void TfHisMain::LockScreen()
{
    raise();
    activateWindow();
    m_iDetect = -2;
    stcpcMT->setActive(false);
    if (OnShowLogin && !OnShowLogin(this, true))
        return;
    stcpc->setActive(true);
    stcpcMT->setActive(true);
    m_iDetect = m_lockScreenTimes > 0 ? 0 : -1;
}

void TfHisMain::CheckStatusImage(int mode)
{
    TQelfmMess mess;
    mess.iMessType = qel::fmmess::kSystemMessages;
    mess.iPrivilegeID = mode;
    if (mode == 2) {
        if (sb_Main->ImageFlashing()) {
            sb_Main->SetImageFlashing(false, QString());
            m_QelDefine->GetFormMess(this, mess);
        }
        return;
    }
    if (mode == 1 && sb_Main->ImageFlashing())
        return;
    if (mode == 0)
        mess.sValue = QStringLiteral("0");
    if (m_QelDefine->GetFormMess(this, mess) == 1)
        sb_Main->SetImageFlashing(true, mess.sValue);
}

void TfHisMain::tmrTCPMessTimer()
{
    if (!isVisible() || m_isTerminate)
        return;
    if (m_iDetect <= 0 && !FsTcpLog.isEmpty())
        SetStatusText(FsTcpLog, 5);
    if (m_iDetect == -2)
        return;
    if (m_iDetect >= 0) {
        ++m_iDetect;
        const int left = m_lockScreenTimes - m_iDetect;
        if (left < 10)
            SetStatusText(QStringLiteral("锁屏时间:") + QString::number(left), 5);
        if (m_iDetect <= 2)
            SetStatusText(FsTcpLog, 5);
        if (m_iDetect > m_lockScreenTimes) {
            LockScreen();
            return;
        }
    }
    if (m_iTCPMess_Count > 0 && ++m_iTCPMess_Times >= m_iTCPMess_Count) {
        tmrTCPMess->stop();
        CheckStatusImage(1);
        m_iTCPMess_Times = 0;
        if (m_TCPMessList.Count() > 0) {
            if (auto *form = qobject_cast<TQelForm *>(activeForm())) {
                try {
                    TQelfmMess mess;
                    mess.iMessType = qel::fmmess::kPushedText;
                    mess.sValue = Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                    form->GetFmMess(this, mess);
                } catch (...) {
                }
            }
        }
        tmrTCPMess->start();
    }
}

void TfHisMain::Timer1Timer()
{
    if (!isVisible())
        return;
    const QString now = Now().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    if (now != m_sCurrentTime) {
        m_sCurrentTime = now;
        SetStatusText(now, 3);
    }
}

// ---- connections ----

void TfHisMain::stcpcConnected(TkivTCPClient *)
{
    SetStatusText(QStringLiteral("服务器连接成功。"), 5);
}

void TfHisMain::stcpcDisconnected(TkivTCPClient *)
{
    SetStatusText(QStringLiteral("服务器连接失败。"), 5);
}

void TfHisMain::stcpcWorkTime(TkivTCPClient *, int ms)
{
    SetStatusText(QStringLiteral("查询时延：") + QString::number(ms) + QStringLiteral("ms"), 5);
}

void TfHisMain::stcpcLogging(TkivTCPClient *, const QString &log)
{
    if (log.contains(QStringLiteral("医院名称:")) ||
        log.contains(QStringLiteral("------GetServiceList Return：")))
        return;
    if (TAppPara *para = GetAppPara())
        para->ShowLog(log, 0);
}

void TfHisMain::stcpcTCPError(TkivTCPClient *, const QString &brief, const QString &detail,
                              int errorId)
{
    if (m_isTerminate || brief.contains(QStringLiteral("与另一个进程被死锁在")))
        return;
    if (errorId > 1)
        return;
    if (errorId <= 0) {
        if (TDM *dm = GetDM())
            dm->setProperty("m_TCPErrMsg", brief);
    }
    try {
        if (ShowErrorDialog)
            ShowErrorDialog(QStringLiteral("错误 :") + brief + QStringLiteral("\r\n") + detail);
    } catch (...) {
    }
}

void TfHisMain::stcpcQelChangeServer(TkivTCPClient *, const QString &host, quint16 port)
{
    if (TqelINI *ini = GetQelParam()->qelIni()) {
        ini->writeIni(QStringLiteral("ChangeServer"), QStringLiteral("SecondServPort"),
                      QString::number(port));
        ini->writeIni(QStringLiteral("ChangeServer"), QStringLiteral("SecondServHost"), host);
        ini->writeIni(QStringLiteral("ChangeServer"), QStringLiteral("AutoChangeServer"),
                      QStringLiteral("1"));
    }
    stcpc->QelLogined = false;
    if (QelMessageBox(QStringLiteral("服务器连接中断，系统将进行切换，所有操作界面的数据是否己保存\r"
                                     "选【否】暂停切换"),
                      QStringLiteral("提示"), 4, this) != IDYES)
        return;
    TqelParam *session = GetQelParam();
    Restart(QStringLiteral("用户名:") + session->m_opterCode + QStringLiteral(",密码:") +
            session->m_OpterPassword + QStringLiteral(",类型:1,"));
}

void TfHisMain::Restart(const QString &loginText)
{
    ReleaseInstance();
    close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!loginText.isEmpty()) {
        // A private file rather than the text: the variable is readable as long as the
        // new program runs.
        const QString file = WriteLoginHandOverFile(loginText);
        env.insert(QString::fromLatin1(kLoginHandOverEnv), file.isEmpty() ? loginText : file);
    }
    if (StartProgram)
        StartProgram(QCoreApplication::applicationFilePath(), {}, qel::path::ProgramDir(), env);
}

void TfHisMain::nAgainLogInClick()
{
    if (QelMessageBox(QStringLiteral("系统将重新登录,所有操作界面的数据是否己保存\r"
                                     "选【否】取消重新登录"),
                      QStringLiteral("提示"), 68, this) != IDYES)
        return;
    stcpc->QelLogined = false;
    Restart(QString());
}

void TfHisMain::nExitClick()
{
    ReleaseInstance();
    close();
}

void TfHisMain::nMyQelProbeClick()
{
    if (StartProgram)
        StartProgram(qel::path::ProgramPath(QStringLiteral("QelProbe")),
                     {QStringLiteral(" IP:") + stcpc->TCPHost() + QStringLiteral(",端口:") +
                      QString::number(stcpc->TCPPort()) + QStringLiteral(",")},
                     qel::path::ProgramDir(), QProcessEnvironment::systemEnvironment());
}

void TfHisMain::N_ClearAllCacheClick()
{
    stcpc->SQLFileCache().ClearSQLCacheFile();
    GetQelParam()->LoadApp_detail();
    if (ReloadCache) {
        ReloadCache(QStringLiteral("DataDict"));
        ReloadCache(QStringLiteral("CodeDetail"));
    }
    showHint(QStringLiteral("缓存已清除。"), false, 1500);
}

void TfHisMain::stcpcQelShowUpdateForm(TkivTCPClient *sender, const TStringList &RFiles,
                                       const TStringList &LFiles, const TStringList &Sizes,
                                       const TStringList &Times, QObject *&AForm)
{
    auto *form = new TfUpdateForm(sender ? sender : stcpc, RFiles, LFiles, Sizes, Times);
    m_UpdateForm = form;
    AForm = form;
}

void TfHisMain::stcpcQelShowUpdateIndex(int index)
{
    if (m_UpdateForm)
        m_UpdateForm->SetIndex(index);
}

void TfHisMain::stcpcQelShowUpdateProgress(int percent)
{
    if (m_UpdateForm)
        m_UpdateForm->SetProgress(percent);
}
