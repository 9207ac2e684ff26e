/*
 * Builds the order-sheet print window: a left panel picks a stay from a filtered patient list
 * (SG1), and the right panel shows that stay's details (dG) and its long-term or temporary orders
 * (SG2), paged through frSetPage1. Filter changes and list clicks schedule named deferred events
 * through QelFormEx1->SetEventEx, which then run LoadPatientList or LoadSelectedPatient.
 * LoadSelectedPatient loads the info panel before the orders, because the info step rebuilds
 * cbbBaby and LoadAdvices reads its selection. m_DataSet holds the whole order result: showPage
 * copies one page of it into SG2, and PrintAdviceSheet binds it to a report template using the
 * same page size and number. When the caller is the settlement list, the patient list is hidden
 * and the stay comes from m_strInid instead of the grid.
 */
#include "modules/inpatient/orders/print/print_advice.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/display_grid.h"
#include "controls/skin/skin_data.h"
#include "controls/skin/status_bar.h"
#include "core/session/flow_params.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "framework/dict_show_set.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/frx_rep_ex.h"
#include "modules/inpatient/orders/print/advice_sheet.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/inpatient/registration/list_chrome.h"
#include "modules/shared/baseforms/set_page.h"
#include "platform/ado/ado_query.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShowEvent>
#include <QSplitter>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
// App code for this window's own SQL templates; the baby list is the one lookup in this file that
// uses a different app code ("fIhpBaby").
const QString kPrintAdviceApp = QStringLiteral("PrintAdvice");
// Delay in milliseconds handed to SetEventEx for the deferred patient-list reload and the deferred
// patient-click load.
constexpr int kPrintAdviceEventMs = 200;

// Creates a check box with an object name; the parent widget owns it through Qt's object tree.
QCheckBox *newAdviceCheck(QWidget *parent, const char *name, const QString &text)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}
} // namespace

// Builds the widget tree, wires actions and signals, then fills the filter boxes with their
// signals blocked. No patient or order data is loaded here; that waits for the first showEvent, so
// initFm can set the stay and the caller first.
TfPrintAdvice::TfPrintAdvice(QWidget *parent, qint64 tag) : TQelIhpFrom(parent, tag)
{
    setObjectName(QStringLiteral("fPrintAdvice"));
    setWindowTitle(QStringLiteral("医嘱单打印"));
    setToolTip(QStringLiteral("包括未抄送、抄送未执行及执行已申请退费的医嘱"));
    resize(1000, 620);

    auto *layout = qel::inpatient::NewListFormLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbMain"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    act_Refresh->setText(QStringLiteral("刷新"));
    bar->addAction(act_Refresh);
    auto *printButton = new QToolButton(bar);
    printButton->setObjectName(QStringLiteral("btnPrint"));
    printButton->setText(QStringLiteral("打印"));
    printButton->setPopupMode(QToolButton::MenuButtonPopup);
    auto *printMenu = new QMenu(printButton);
    printMenu->setObjectName(QStringLiteral("pmPrint"));
    act_Print->setText(QStringLiteral("打印"));
    act_PrintPreview->setText(QStringLiteral("预览"));
    act_PrintDesign->setText(QStringLiteral("设计"));
    printMenu->addAction(act_Print);
    printMenu->addAction(act_PrintPreview);
    printMenu->addAction(act_PrintDesign);
    printButton->setMenu(printMenu);
    printButton->setDefaultAction(act_Print);
    bar->addWidget(printButton);
    // The settings action is the base form's column-display action itself, so act_Set and
    // ac_ShowCol name the same object.
    act_Set = ac_ShowCol;
    act_Set->setText(QStringLiteral("设置"));
    bar->addAction(act_Set);
    ac_help->setText(QStringLiteral("帮助"));
    bar->addAction(ac_help);
    act_Close->setText(QStringLiteral("退出"));
    bar->addAction(act_Close);
    layout->addWidget(bar);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("splMain"));
    fldrLeft = new QWidget(split);
    fldrLeft->setObjectName(QStringLiteral("fldrLeft"));
    auto *left = new QVBoxLayout(fldrLeft);
    left->setContentsMargins(4, 4, 4, 4);
    tabLeft = new QTabBar(fldrLeft);
    tabLeft->setObjectName(QStringLiteral("tabLeft"));
    tabLeft->addTab(QStringLiteral("全  院"));
    tabLeft->addTab(QStringLiteral("本科室"));
    left->addWidget(tabLeft);
    // Adds a captioned combo-box row to the left panel and returns the box; it captures the local
    // `left` layout by reference, so it is only usable while the constructor runs.
    auto addBox = [&](const char *name, const QString &caption) {
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(caption, fldrLeft));
        auto *box = new QComboBox(fldrLeft);
        box->setObjectName(QLatin1String(name));
        row->addWidget(box, 1);
        left->addLayout(row);
        return box;
    };
    cbbWard = addBox("cbbWard", QStringLiteral("病区:"));
    cbbDoc = addBox("cbbDoc", QStringLiteral("医生:"));
    cbbNur = addBox("cbbNur", QStringLiteral("护士:"));
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("检索:"), fldrLeft));
    edtSearch = new QLineEdit(fldrLeft);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setPlaceholderText(QStringLiteral("姓名,拼音,五笔,卡号,住院号,床号"));
    edtSearch->setToolTip(edtSearch->placeholderText());
    searchRow->addWidget(edtSearch, 1);
    left->addLayout(searchRow);
    SG1 = new TkivInputGrid(fldrLeft);
    SG1->setObjectName(QStringLiteral("SG1"));
    SG1->setQelEdit(false);
    SG1->setQelRowSelect(true);
    left->addWidget(SG1, 1);

    auto *right = new QWidget(split);
    right->setObjectName(QStringLiteral("pnlRight"));
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(4, 4, 4, 4);
    rl->addWidget(new QLabel(QStringLiteral("病人信息:"), right));
    dG = new TQelDisplayGrid(right);
    dG->setObjectName(QStringLiteral("dG"));
    dG->setqeliHideCount(9);
    dG->setFixedHeight(90);
    rl->addWidget(dG);
    auto *optRow = new QHBoxLayout;
    grptimeWeek = new QGroupBox(QStringLiteral("打印时间"), right);
    grptimeWeek->setObjectName(QStringLiteral("grptimeWeek"));
    auto *gl = new QHBoxLayout(grptimeWeek);
    gl->addWidget(new QLabel(QStringLiteral("设置打印时间："), grptimeWeek));
    timeEDate = new QDateTimeEdit(grptimeWeek);
    timeEDate->setObjectName(QStringLiteral("timeEDate"));
    timeEDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    gl->addWidget(timeEDate);
    // The print-time group stays hidden until initFm finds its flow parameter set. LoadAdvices
    // tests isVisibleTo, so while the group is hidden no SelectTime parameter is sent.
    grptimeWeek->hide();
    optRow->addWidget(grptimeWeek);
    lblBaby = new QLabel(QStringLiteral("处方对象："), right);
    cbbBaby = new QComboBox(right);
    cbbBaby->setObjectName(QStringLiteral("cbbBaby"));
    // The baby selector is shown only when LoadPatientInfo finds more than one entry for the stay.
    lblBaby->hide();
    cbbBaby->hide();
    optRow->addWidget(lblBaby);
    optRow->addWidget(cbbBaby);
    optRow->addStretch(1);
    rl->addLayout(optRow);
    TC1 = new QTabBar(right);
    TC1->setObjectName(QStringLiteral("TC1"));
    TC1->addTab(QStringLiteral("长期医嘱单"));
    TC1->addTab(QStringLiteral("临时医嘱单"));
    rl->addWidget(TC1);
    auto *boxRow = new QHBoxLayout;
    kivCheckBox2 = newAdviceCheck(right, "kivCheckBox2", QStringLiteral("从第      条打印"));
    edtNO = new QLineEdit(QStringLiteral("1"), right);
    edtNO->setObjectName(QStringLiteral("edtNO"));
    // The start line for continued printing accepts 1 to 999. The field is enabled only while
    // kivCheckBox2 is checked, through the toggled connection further down.
    edtNO->setValidator(new QIntValidator(1, 999, edtNO));
    edtNO->setFixedWidth(40);
    edtNO->setEnabled(false);
    kivCheckBox1 = newAdviceCheck(right, "kivCheckBox1", QStringLiteral("只显示药品和项目"));
    chkAdviceLimited = newAdviceCheck(right, "chkAdviceLimited", QStringLiteral("不显示退费医嘱单"));
    chkAdviceLimited->setToolTip(QStringLiteral("医嘱单执行过并全部退费则不显示"));
    chkStop = newAdviceCheck(right, "chkStop", QStringLiteral("停止医嘱"));
    chkStop->setToolTip(QStringLiteral("打勾显示停止医嘱，否则不显示停止医嘱"));
    // Checked means stopped orders are shown. LoadAdvices filters them out only when this box is
    // both visible and unchecked, so while it stays hidden, stopped orders are always included.
    chkStop->setChecked(true);
    chkStop->hide();
    for (QWidget *w : {static_cast<QWidget *>(kivCheckBox2), static_cast<QWidget *>(edtNO),
                       static_cast<QWidget *>(kivCheckBox1),
                       static_cast<QWidget *>(chkAdviceLimited), static_cast<QWidget *>(chkStop)})
        boxRow->addWidget(w);
    boxRow->addStretch(1);
    rl->addLayout(boxRow);
    SG2 = new TkivInputGrid(right);
    SG2->setObjectName(QStringLiteral("SG2"));
    SG2->setQelEdit(false);
    SG2->setQelRowSelect(true);
    rl->addWidget(SG2, 1);
    split->setSizes({320, 680});
    layout->addWidget(split, 1);

    sbMain = new TkivStatusBar(this);
    sbMain->setObjectName(QStringLiteral("sbMain"));
    // Panel 3 of this status bar is the one LoadAdvices and showPage write the record total into.
    SetUpPageStatusBar(sbMain, {220, 220, 130, 360, 300});
    layout->addWidget(sbMain);
    frSetPage1 = new TfrSetPage(this);
    frSetPage1->setObjectName(QStringLiteral("frSetPage1"));
    frSetPage1->hide();
    SG1->Loaded();
    SG2->Loaded();
    if (TDM *dm = GetDM())
        sbMain->setQelSkinData(dm->kivSkinData1);
    sbMain->Loaded();

    // The report data-set hook removes every data set from the report and adds only the two user
    // data sets that BindAdviceSheetData fills, so a template sees just those two.
    m_FrxRepEx = std::make_unique<TqelFrxRepEx>(this);
    m_FrxRepEx->ParentWidget = this;
    m_FrxRepEx->OnSetReportDataSet = [this](TfrxReport *frx, int) {
        frx->ClearDataSets();
        frx->AddDataSet(&m_frDs);
        frx->AddDataSet(&m_frDs2);
    };

    // Every control that changes the patient filter schedules the same named event
    // "InitPatientEx", which runs LoadPatientList after kPrintAdviceEventMs.
    auto reloadList = [this] {
        QelFormEx1->SetEventEx(QStringLiteral("InitPatientEx"),
                               [this](QObject *) { LoadPatientList(); }, kPrintAdviceEventMs,
                               this);
    };
    act_Refresh->OnExecute = [reloadList](QObject *) { reloadList(); };
    // These mode numbers are the ones PrintAdviceSheet passes to the report helper: 2 prints, 1
    // previews and 0 opens the designer.
    act_Print->OnExecute = [this](QObject *) { PrintAdviceSheet(2); };
    act_PrintPreview->OnExecute = [this](QObject *) { PrintAdviceSheet(1); };
    act_PrintDesign->OnExecute = [this](QObject *) { PrintAdviceSheet(0); };
    act_Set->OnExecute = [this](QObject *) { ShowDictShowSet(SG1, m_strPatientAppName, this); };
    connect(tabLeft, &QTabBar::currentChanged, this, reloadList);
    for (QComboBox *box : {cbbWard, cbbDoc, cbbNur})
        connect(box, &QComboBox::currentIndexChanged, this, reloadList);
    connect(edtSearch, &QLineEdit::returnPressed, this, reloadList);
    // A list click does not load at once; it schedules "SG1ClickEx", which calls
    // LoadSelectedPatient after the same delay.
    SG1->OnQelClick = [this](QObject *) {
        QelFormEx1->SetEventEx(QStringLiteral("SG1ClickEx"),
                               [this](QObject *) { LoadSelectedPatient(); }, kPrintAdviceEventMs,
                               this);
    };
    // This handler is ignored while LoadPatientInfo is rebuilding the box (m_bInitBaby), because
    // clear and addItem would otherwise reload orders for a half-filled list. LoadSelectedPatient
    // calls LoadAdvices itself once the rebuild is done.
    connect(cbbBaby, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_bInitBaby)
            LoadAdvices();
    });
    // Switching the sheet type resets chkStop to checked and enables it only on the long-term tab
    // (index 0). Because the box stays checked there, the stopped-order filter never applies to
    // temporary orders.
    connect(TC1, &QTabBar::currentChanged, this, [this](int index) {
        chkStop->setChecked(true);
        chkStop->setEnabled(index == 0);
        LoadAdvices();
    });
    connect(kivCheckBox1, &QCheckBox::toggled, this, [this] { LoadAdvices(); });
    connect(chkStop, &QCheckBox::clicked, this, [this] { LoadAdvices(); });
    // The choice is written to the ini section PrintLimited before the orders are reloaded with or
    // without the limited parameter.
    connect(chkAdviceLimited, &QCheckBox::clicked, this, [this](bool checked) {
        GetQelParam()->qelIni()->writeIni(QStringLiteral("PrintLimited"),
                                          QStringLiteral("AdviceISLimited"),
                                          checked ? QStringLiteral("0") : QStringLiteral("1"));
        LoadAdvices();
    });
    connect(kivCheckBox2, &QCheckBox::toggled, edtNO, &QWidget::setEnabled);

    // After the base setup, page changes in frSetPage1 call showPage. That only re-renders SG2
    // from m_DataSet and runs no new query.
    FormCreate();
    frSetPage1->SetStatusBar(sbMain, [this] { showPage(); });
    // Each box is filled only when the one before it filled.
    {
        // The signals are blocked so that filling the boxes does not schedule a patient-list
        // reload during construction.
        const QSignalBlocker b1(cbbWard), b2(cbbDoc), b3(cbbNur);
        fillBox(cbbWard, QStringLiteral("ward"));
        if (cbbWard->count() > 0) {
            fillBox(cbbDoc, QStringLiteral("doc"));
            if (cbbDoc->count() > 0)
                fillBox(cbbNur, QStringLiteral("nur"));
        }
    }
    TqelParam *session = GetQelParam();
    {
        const QSignalBlocker block(chkAdviceLimited);
        // Restores the saved choice from the ini. When the key is absent the default "0" applies,
        // which leaves the box unchecked.
        chkAdviceLimited->setChecked(
            session->qelIni()->readIni(QStringLiteral("PrintLimited"), QStringLiteral("ISLimited"),
                                       QStringLiteral("0")) == QLatin1String("1"));
    }
    // Both grids start empty; the first data arrives in showEvent.
    SG1->ClearGrid(2);
    SG2->ClearGrid(2);
    // The stopped-order box is shown only when its flow parameter is exactly 1.
    chkStop->setVisible(session->GetFlowParam(qel::params::kFlowOrderSheetStops, 0) == 1);
}

TfPrintAdvice::~TfPrintAdvice() = default;

// Rejects a blank stay id and stores a non-blank one trimmed. When the print-time flow parameter
// is 1, the group is shown and preset to 23:59:59 of the current day. The settlement caller also
// loses the column-settings button.
bool TfPrintAdvice::initFm(const QString &sInid, const QString &sFather)
{
    if (sInid.trimmed().isEmpty())
        return false;
    m_strInid = sInid.trimmed();
    m_sFather = sFather;
    edtNO->setMaxLength(3);
    const bool timed = GetQelParam()->GetFlowParam(qel::params::kFlowOrderSheetTimes, 0) == 1;
    grptimeWeek->setVisible(timed);
    if (timed)
        timeEDate->setDateTime(QDateTime(QDate::currentDate(), QTime(23, 59, 59)));
    if (isSettlement())
        act_Set->setVisible(false);
    return true;
}

// The base initialisation runs every time. For option 0 its result is returned; for any other
// option that result is dropped, and the string overload decides using whatever m_sFather was set
// through SetDialogValue beforehand.
bool TfPrintAdvice::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    const bool base = TQelIhpFrom::initFm(iOpt, sValue, iPrivilegeID);
    return iOpt == 0 ? base : initFm(sValue, m_sFather);
}

// Two field names both map to the stay id; any other name gives an empty string.
QString TfPrintAdvice::DialogValue(const QString &field) const
{
    if (field == QLatin1String("m_sFather"))
        return m_sFather;
    if (field == QLatin1String("m_strInid") || field == QLatin1String("m_sInid"))
        return m_strInid;
    return QString();
}

// Only m_sFather can be set this way; any other field name is ignored.
void TfPrintAdvice::SetDialogValue(const QString &field, const QString &value)
{
    if (field == QLatin1String("m_sFather"))
        m_sFather = value;
}

bool TfPrintAdvice::isSettlement() const
{
    return m_sFather == QString::fromUtf8(kCallerSettlement);
}

// Loads data only on the first show; later shows only run the base handler. The settlement caller
// hides the list and loads the given stay directly. Otherwise the list is loaded, and
// LoadPatientList then selects and loads a row.
void TfPrintAdvice::showEvent(QShowEvent *e)
{
    TQelIhpFrom::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    if (isSettlement()) {
        ShowHintMessage(QStringLiteral("正在加载数据,请稍候..."));
        fldrLeft->hide();
        LoadSelectedPatient();
    } else {
        LoadPatientList();
    }
}

// The box is filled from the template named `key`, with the operator id as parameter: column 1
// becomes the shown text and column 0 the item data that LoadPatientList later sends. When the
// template is missing, the SQL is empty or the query fails, the box stays empty, and that stops
// the chained fill in the constructor.
void TfPrintAdvice::fillBox(QComboBox *box, const QString &key)
{
    box->clear();
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(key, kPrintAdviceApp))
        return;
    session->qelResSql()->AddParam(QStringLiteral("userid"), session->m_opterID, qelStrQuoted);
    const QString sql = session->qelResSql()->getsql();
    TADOQuery query;
    if (sql.isEmpty() || !OpenSQL(sql, &query))
        return;
    for (query.First(); !query.Eof(); query.Next())
        box->addItem(query.Fields(1)->AsString(), query.Fields(0)->AsString());
}

// Reloads SG1's column dictionary, then the patient query with the operator, ward, doctor, nurse
// and search-text parameters. A department parameter is added only on the second tab (index 1).
void TfPrintAdvice::LoadPatientList()
{
    TqelParam *session = GetQelParam();
    if (TDM *dm = GetDM())
        dm->LoadSGDictByApp(SG1, m_strPatientAppName, 0);
    if (!session->setSqlAppCode(QStringLiteral("patient"), kPrintAdviceApp))
        return;
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("userid"), session->m_opterID, qelStrQuoted);
    res->AddParam(QStringLiteral("Wardid"), cbbWard->currentData().toString(), qelStrQuoted);
    res->AddParam(QStringLiteral("zsdocid"), cbbDoc->currentData().toString(), qelStrQuoted);
    res->AddParam(QStringLiteral("zsnurid"), cbbNur->currentData().toString(), qelStrQuoted);
    res->AddParam(QStringLiteral("condition"), edtSearch->text().trimmed(), qelStrQuoted);
    if (tabLeft->currentIndex() == 1)
        res->AddParam(QStringLiteral("deptid"), session->m_deptID, qelStrQuoted);
    const QString sql = res->getsql();
    if (sql.isEmpty() || !SG1->OpenData(sql, true))
        return;
    if (isSettlement())
        return;
    // A stay id left by initFm is used once to move to that patient's row and is then cleared, so
    // later reloads keep the grid's own current row.
    if (!m_strInid.isEmpty()) {
        SG1->LocationRow(QStringLiteral("Inid"), m_strInid);
        m_strInid.clear();
    }
    LoadSelectedPatient();
}

QString TfPrintAdvice::CurrentInid() const
{
    if (isSettlement())
        return m_strInid;
    // A current row inside the fixed rows (for example before any data row exists) means no stay,
    // so the result is empty.
    if (SG1->Row() < SG1->FixedRows())
        return QString();
    return SG1->GetValue(QStringLiteral("inid")).trimmed();
}

// The info step must run first, because it rebuilds cbbBaby and LoadAdvices reads the selected
// baby.
void TfPrintAdvice::LoadSelectedPatient()
{
    const QString inid = CurrentInid();
    LoadPatientInfo(inid);
    LoadAdvices();
}

// When RowId cannot turn the stay id into a number, the info panel is cleared and the baby list
// keeps its previous entries. The info query and the baby query are independent, so a failure in
// one still lets the other run.
void TfPrintAdvice::LoadPatientInfo(const QString &inid)
{
    const auto id = qel::inpatient::RowId(inid);
    if (!id) {
        dG->Clear(true);
        return;
    }
    TqelParam *session = GetQelParam();
    TADOQuery query;
    if (session->setSqlAppCode(QStringLiteral("InpatientInfo"), kPrintAdviceApp)) {
        session->qelResSql()->AddParam(QStringLiteral("inid"), QString::number(*id), qelStrQuoted);
        const QString sql = session->qelResSql()->getsql();
        if (!sql.isEmpty() && OpenSQL(sql, &query)) {
            dG->LoadData(&query, true);
            dG->refreshData();
        }
    }
    m_bInitBaby = true;
    cbbBaby->clear();
    if (session->setSqlAppCode(QStringLiteral("cb"), QStringLiteral("fIhpBaby"))) {
        session->qelResSql()->AddParam(QStringLiteral("Inid"), QString::number(*id), qelStrQuoted);
        const QString sql = session->qelResSql()->getsql();
        TADOQuery babies;
        if (!sql.isEmpty() && OpenSQL(sql, &babies))
            for (babies.First(); !babies.Eof(); babies.Next())
                cbbBaby->addItem(babies.Fields(1)->AsString(),
                                 babies.Fields(0)->AsString());
    }
    // With exactly one entry the selector stays hidden, but LoadAdvices still sends that entry's
    // id as Babyid.
    const bool several = cbbBaby->count() > 1;
    cbbBaby->setVisible(several);
    lblBaby->setVisible(several);
    m_bInitBaby = false;
}

void TfPrintAdvice::LoadAdvices()
{
    // Without a usable stay id, the data set and the grid are emptied and the status bar shows a
    // total of 0.
    const auto id = qel::inpatient::RowId(CurrentInid());
    if (!id) {
        m_DataSet.Clear(true);
        SG2->ClearGrid(2);
        sbMain->setPanelText(3, frSetPage1->SetTotalRecord(0));
        return;
    }
    TqelParam *session = GetQelParam();
    const bool longTerm = TC1->currentIndex() == 0;
    // Tab index 0 selects the long-term template and any other index the temporary one. The
    // template's title string then loads SG2's column dictionary before any parameter is added.
    const QString key = longTerm ? QStringLiteral("AdviceCQ") : QStringLiteral("AdviceLS");
    if (!session->setSqlAppCode(key, kPrintAdviceApp))
        return;
    if (TDM *dm = GetDM())
        dm->LoadSGDict(SG2, session->qelResSql()->QelSTitle());
    TResSql *res = session->qelResSql();
    m_sLastAdviceParams.clear();
    // Each parameter name is also recorded in m_sLastAdviceParams, so the list of names matches
    // the SQL kept in m_sLastAdviceSql.
    auto param = [&](const QString &name, const QString &value) {
        res->AddParam(name, value, qelStrQuoted);
        m_sLastAdviceParams << name;
    };
    param(QStringLiteral("userid"), session->m_opterID);
    // When the stay has no baby entries, "0" is sent as Babyid.
    param(QStringLiteral("Babyid"),
          cbbBaby->count() > 0 ? cbbBaby->currentData().toString() : QStringLiteral("0"));
    param(QStringLiteral("inid"), QString::number(*id));
    // The time limit is sent only for the long-term sheet and only while the print-time group is
    // shown.
    if (longTerm && grptimeWeek->isVisibleTo(this))
        param(QStringLiteral("SelectTime"),
              timeEDate->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (chkAdviceLimited->isChecked())
        param(QStringLiteral("limited"), QStringLiteral("1"));
    if (kivCheckBox1->isChecked())
        param(QStringLiteral("type"), QStringLiteral("0,1"));
    if (chkStop->isVisibleTo(this) && !chkStop->isChecked())
        param(QStringLiteral("stopstate"), QStringLiteral("5"));
    const QString sql = res->getsql();
    // The SQL is kept even when it is empty or the query then fails.
    m_sLastAdviceSql = sql;
    TADOQuery query;
    // On failure, m_DataSet and SG2 keep their previous content.
    if (sql.isEmpty() || !OpenSQL(sql, &query))
        return;
    // m_DataSet is the source that both showPage and PrintAdviceSheet read.
    m_DataSet.setADOQuery(&query, true);
    showPage();
}

// Copies one page of m_DataSet into SG2. Example: 45 records, page size 20, page 3 gives first =
// 40, so records 40 to 44 fill the first five data rows. The grid is still cleared to a full page
// of 20 rows.
void TfPrintAdvice::showPage()
{
    const int total = static_cast<int>(m_DataSet.getRecordCount());
    sbMain->setPanelText(3, frSetPage1->SetTotalRecord(total));
    const int size = frSetPage1->PageSize();
    // The offset is computed in 64 bits so that a large page number times the page size cannot
    // overflow int.
    const qint64 first = qint64(frSetPage1->PageNumber() - 1) * size;
    SG2->ClearGrid(size + SG2->FixedRows());
    for (int r = 0; r < size && first + r < total; ++r) {
        const int row = SG2->FixedRows() + r;
        for (int c = 0; c < m_DataSet.getFieldCount(); ++c)
            SG2->SetValue(m_DataSet.getFieldName(c),
                          m_DataSet.getValue(c, QString(), static_cast<int>(first + r)), row);
    }
}

// The start line defaults to 1 when the field is empty. AdviceSheetRange checks the record count,
// page size, page number and start line together; when it rejects them, its error is shown as a
// hint and nothing is sent to the report.
bool TfPrintAdvice::PrintAdviceSheet(int mode)
{
    const bool continued = kivCheckBox2->isChecked();
    const int startNo = edtNO->text().trimmed().isEmpty() ? 1 : edtNO->text().toInt();
    const auto range = qel::inpatient::AdviceSheetRange(
        static_cast<int>(m_DataSet.getRecordCount()), frSetPage1->PageSize(),
        frSetPage1->PageNumber(), continued, startNo);
    if (!range.ok) {
        ShowHintMessage(range.error, true);
        return false;
    }
    TqelParam *session = GetQelParam();
    m_qelDefaultDs.Clear();
    // The operator's name, code and the current time go into m_qelDefaultDs. BindAdviceSheetData
    // passes them, with the order rows, into the two report data sets.
    m_qelDefaultDs.setValue(QStringLiteral("打印人"), session->m_opterName);
    m_qelDefaultDs.setValue(QStringLiteral("打印人编号"), session->m_opterCode);
    m_qelDefaultDs.setValue(QStringLiteral("打印时间"),
                            QDateTime::currentDateTime().toString(
                                QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    qel::inpatient::BindAdviceSheetData(m_frDs, m_frDs2, m_DataSet, m_qelDefaultDs, range);
    // The template depends on the tab (long-term or temporary) and on whether continued printing
    // is checked. The return value is the report helper's own result.
    const QString name = qel::inpatient::AdviceSheetTemplate(TC1->currentIndex() == 0, continued);
    return m_FrxRepEx->report(&m_frx, name, mode);
}
