/*
 * Implements two modal pickers for inpatient charge entry and registers the patient picker under
 * its class name. TfHospitalPatient fills a ward/department tree, search kinds and order on
 * creation; any change of node, text, kind, order or date box reruns Search, which opens a
 * templated query and takes the first patient row into m_sInid, m_spatientid and m_spatientname.
 * TfmAdviceCall lists prescriptions between two date edits, filtered by ward, doctor and text;
 * each row change reloads the detail grid and resolves m_sAdviceID. "选择" or "调用", by button or
 * double-click, sets the result fields and closes with modal result 1. Both use m_loading to keep
 * handlers from querying while controls are filled in code.
 */
#include "modules/inpatient/billing/recipe_pickers.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/status_bar.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "framework/form_ex.h"
#include "framework/sql_steps.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/shared/baseforms/radio_group.h"
#include "modules/inpatient/registration/list_chrome.h"
#include "modules/shared/baseforms/radio_group.h"
#include "modules/inpatient/registration/stay_dialogs.h"
#include "platform/ado/ado_query.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

using namespace qel::inpatient;

namespace
{
// Used both as the display format of the date edits and as the text format of the sdate/edate
// query parameters, so the two always agree.
const char kPickerTimeFormat[] = "yyyy-MM-dd HH:mm:ss";

// Passes the trimmed text through RowId and renders the number again, so callers get a plain
// decimal id or an empty string; the empty result is what keeps wardid, docid or an inid out of
// later queries.
QString pickerId(const QString &text)
{
    const auto v = RowId(text.trimmed());
    return v ? QString::number(*v) : QString();
}

// Reads a key of the [InhParam] section of the session ini; without a session the default is
// returned, so the constructor still gets "1".
QString inhParam(const char *key, const char *def)
{
    TqelParam *s = GetQelParam();
    return s ? s->qelIni()->readIni(QStringLiteral("InhParam"), QLatin1String(key),
                                    QLatin1String(def))
             : QLatin1String(def);
}

// Without a session the choice is simply not remembered.
void writeInhParam(const char *key, const QString &value)
{
    if (TqelParam *s = GetQelParam())
        s->qelIni()->writeIni(QStringLiteral("InhParam"), QLatin1String(key), value);
}
} // namespace

// ---- TfHospitalPatient ----

TfHospitalPatient::TfHospitalPatient(QWidget *parent) : TQelIhpFrom(parent, 0)
{
    setObjectName(QStringLiteral("fHospitalPatient"));
    setWindowTitle(QStringLiteral("住院病人"));
    resize(900, 520);
    ac_Select->setText(QStringLiteral("选择"));
    act_Refresh->setText(QStringLiteral("刷新"));
    act_Close->setText(QStringLiteral("退出"));
    auto *layout = NewListFormLayout(this);
    auto *bar = NewListToolBar(this);
    AddListToolBar(layout, bar,
                   {ListToolButton(bar, "btnSelect", ac_Select),
                    ListToolButton(bar, "btnRefresh", act_Refresh),
                    ListToolButton(bar, "btnClose", act_Close)});
    auto *cond = new QWidget(this);
    auto *cl = new QHBoxLayout(cond);
    cl->setContentsMargins(6, 2, 6, 2);
    cbbSearchType = new TkivComboEdit(cond);
    cbbSearchType->setObjectName(QStringLiteral("cbbSearchType"));
    btnsearch = new TkivButtonedEdit(cond);
    btnsearch->setObjectName(QStringLiteral("btnsearch"));
    chkDate = new QCheckBox(QStringLiteral("当天入院"), cond);
    chkDate->setObjectName(QStringLiteral("chkDate"));
    rgOrder = new TkivRadioGroup(cond);
    rgOrder->setObjectName(QStringLiteral("rgOrder"));
    rgOrder->setCaption(QStringLiteral("排序："));
    rgOrder->setItems({QStringLiteral("床位"), QStringLiteral("姓名")});
    rgOrder->setColumns(2);
    rgOrder->setMinimumSize(160, 40);
    cl->addWidget(cbbSearchType);
    cl->addWidget(new QLabel(QStringLiteral("检索："), cond));
    cl->addWidget(btnsearch, 1);
    cl->addWidget(chkDate);
    cl->addWidget(rgOrder);
    layout->addWidget(cond);
    auto *split = new QSplitter(Qt::Horizontal, this);
    auto *treeBox = new QGroupBox(QStringLiteral("条件："), split);
    auto *tl = new QVBoxLayout(treeBox);
    TV = new TkivTreeView(treeBox);
    TV->setObjectName(QStringLiteral("TV"));
    // Nodes are keyed by "nodeid"; "id" and "pid" are the ward or department and its kind.
    TV->setQelIDName(QStringLiteral("nodeid"));
    TV->setQelParentName(QStringLiteral("pnodeid"));
    TV->setQelTextName(QStringLiteral("name"));
    TV->setQelRootID(QStringLiteral("0"));
    TV->setQelCheckBox(false);
    tl->addWidget(TV);
    auto *gridBox = new QGroupBox(QStringLiteral("在院病人："), split);
    auto *gl = new QVBoxLayout(gridBox);
    SG = new TkivInputGrid(gridBox);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setQelRowSelect(true);
    gl->addWidget(SG);
    split->setSizes({220, 680});
    layout->addWidget(split, 1);
    SB = AddListStatusBar(this, layout, "SB", {400});
    btnsearch->Loaded();
    TV->Loaded();
    SG->Loaded();
    // Double-clicks land on the scroll viewport rather than the grid itself, so the filter is
    // installed there; eventFilter turns them into a pick.
    SG->viewport()->installEventFilter(this);

    ac_Select->OnExecute = [this](QObject *) { PickExecute(); };
    act_Refresh->OnExecute = [this](QObject *) { Search(); };
    act_Close->OnExecute = [this](QObject *) { close(); };
    // Guarded because opening the tree in the constructor changes the selection before the search
    // kinds and order are set.
    TV->OnChange = [this](QObject *, TTreeNode *) {
        if (!m_loading)
            Search();
    };
    btnsearch->OnQelDelayChange = [this](QObject *) { Search(); };
    cbbSearchType->setQelSelectChange(true);
    // Persists the chosen kind and searches; the guard stops the programmatic setQelValue below
    // from writing the stored value back and searching early.
    connect(cbbSearchType, &QComboBox::currentIndexChanged, this, [this] {
        if (m_loading)
            return;
        writeInhParam("HospitalPatientFlag", cbbSearchType->QelValue());
        Search();
    });
    rgOrder->OnClick = [this](QObject *) {
        if (m_loading)
            return;
        writeInhParam("HospitalPatientOrderFlag", QString::number(rgOrder->ItemIndex()));
        Search();
    };
    // Not guarded: the constructor never sets this box, so every toggle comes from the user.
    connect(chkDate, &QCheckBox::toggled, this, [this] { Search(); });
    // Each row change copies that row's ids, so the result fields follow the selection even before
    // "选择".
    SG->OnQelRowChange = [this](QObject *, int row) { TakeRow(row); };
    FormCreate();

    // Fills itself: tree, search kinds and order as last chosen, then the first search.
    TqelParam *session = GetQelParam();
    // Without a session the dialog stays empty: no dictionary, tree or search.
    if (!session)
        return;
    SG->OpenDict(GetDataDictSQL(QStringLiteral("fHospitalPatientView"), true));
    // Held true while the tree, kinds and order are filled, so the handlers above neither write
    // the ini nor search.
    m_loading = true;
    const QString tree =
        qel::sql::TemplateSql(QStringLiteral("fWardDeptTV"), QStringLiteral("WardDeptTV"),
                              {{QStringLiteral("userid"), session->m_opterID.trimmed()}})
            .value_or(QString());
    // The tree is only expanded when its query was built and opened.
    if (!tree.isEmpty() && TV->OpenData(tree))
        TV->expandAll();
    cbbSearchType->OpenData(qel::sql::TemplateSql(QStringLiteral("fInOutHospitalView"),
                                                  QStringLiteral("InOutSearchFlag"), {})
                                .value_or(QString()),
                            false);
    cbbSearchType->setQelValue(inhParam("HospitalPatientFlag", "1"));
    // Any stored value other than 0 selects the second item; e.g. "1" or "5" give index 1, while
    // "0" or non-numeric text (toInt gives 0) give index 0.
    rgOrder->setItemIndex(inhParam("HospitalPatientOrderFlag", "1").toInt() == 0 ? 0 : 1);
    m_loading = false;
    // The one search after loading; it sends nothing when no tree node ended up selected.
    Search();
}

bool TfHospitalPatient::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    // The base result is ignored and this always returns true; the resets keep a reused dialog
    // from reporting an earlier pick.
    TQelIhpFrom::initFm(iOpt, sValue, iPrivilegeID);
    m_isPickUpEd = false;
    m_isOK = false;
    return true;
}

// Accepts two spellings for patient id and name; m_isPickUpEd is reported as "1" or "0", and
// unknown fields as an empty string.
QString TfHospitalPatient::DialogValue(const QString &field) const
{
    if (field == QLatin1String("m_sInid"))
        return m_sInid;
    if (field == QLatin1String("m_sPatientID") || field == QLatin1String("m_spatientid"))
        return m_spatientid;
    if (field == QLatin1String("m_sPatName") || field == QLatin1String("m_spatientname"))
        return m_spatientname;
    if (field == QLatin1String("m_isPickUpEd"))
        return m_isPickUpEd ? QStringLiteral("1") : QStringLiteral("0");
    return QString();
}

// Input fields are ignored: this dialog only reports values.
void TfHospitalPatient::SetDialogValue(const QString &, const QString &) {}

bool TfHospitalPatient::Search()
{
    TTreeNode *node = TV->Selected();
    TqelParam *session = GetQelParam();
    if (!node || !session)
        return false;
    QVector<QPair<QString, QString>> p{{QStringLiteral("userid"), session->m_opterID.trimmed()}};
    // A pid of "8888" sends the node id as wardid and "9999" as deptid; any other pid, or an id
    // that pickerId cannot read, adds neither filter.
    const QString pid = TV->GetValue(node, QStringLiteral("pid")).trimmed();
    const QString id = pickerId(TV->GetValue(node, QStringLiteral("id")));
    if (pid == QLatin1String("8888") && !id.isEmpty())
        p.append({QStringLiteral("wardid"), id});
    else if (pid == QLatin1String("9999") && !id.isEmpty())
        p.append({QStringLiteral("deptid"), id});
    // Index 0 sends "0"; any other index, including none selected, sends "1".
    p.append({QStringLiteral("order"), rgOrder->ItemIndex() == 0 ? QStringLiteral("0")
                                                                 : QStringLiteral("1")});
    // dtdate and condition are added only when set, so the template sees them as absent otherwise.
    if (chkDate->isChecked())
        p.append({QStringLiteral("dtdate"), QStringLiteral("1")});
    p.append({QStringLiteral("SearchFlag"), cbbSearchType->QelValue()});
    if (!btnsearch->text().trimmed().isEmpty())
        p.append({QStringLiteral("condition"), btnsearch->text().trimmed()});
    const QString sql = qel::sql::TemplateSql(QStringLiteral("fHospitalPatient"),
                                              QStringLiteral("HospitalPatientsg"), p)
                            .value_or(QString());
    // A template that cannot be built or a failed open returns false and leaves the picked fields
    // as they were.
    if (sql.isEmpty() || !SG->OpenData(sql, true))
        return false;
    // Takes the first data row at once, so "选择" works right after a search without a click.
    if (SG->RowCount() > SG->FixedRows() && !SG->IsEmptyRow(SG->FixedRows()))
        TakeRow(SG->FixedRows());
    return true;
}

void TfHospitalPatient::TakeRow(int row)
{
    // Fixed, out-of-range and empty rows are ignored and leave the fields unchanged.
    if (row < SG->FixedRows() || row >= SG->RowCount() || SG->IsEmptyRow(row))
        return;
    m_sInid = pickerId(SG->GetValue(QStringLiteral("inid"), QString(), row));
    m_spatientid = pickerId(SG->GetValue(QStringLiteral("patientid"), QString(), row));
    const QString name = SG->GetValue(QStringLiteral("name"), QString(), row).trimmed();
    // Name and age are joined with no separator, while the status bar shows only the name.
    m_spatientname = name + SG->GetValue(QStringLiteral("age"), QString(), row).trimmed();
    // The number shown is the grid row index, so with one fixed row the first patient reads as
    // 第1行.
    SB->setPanelText(0, QStringLiteral("  第") + QString::number(row) +
                            QStringLiteral("行 病人姓名：") + name);
}

void TfHospitalPatient::PickExecute()
{
    // Reads the current row again; if it yields nothing, the last taken patient stays in m_sInid.
    TakeRow(SG->Row());
    if (m_sInid.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择病人"), true);
        return;
    }
    m_isPickUpEd = true;
    m_isOK = true;
    // Result 1 closes the dialog as accepted; callers read m_isOK and m_isPickUpEd.
    setModalResult(1);
}

bool TfHospitalPatient::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == SG->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        PickExecute();
        // Returning true consumes the double-click so the grid does not also act on it.
        return true;
    }
    return TQelIhpFrom::eventFilter(watched, e);
}

// ---- TfmAdviceCall ----

TfmAdviceCall::TfmAdviceCall(QWidget *parent) : TQelIhpFrom(parent, 0)
{
    setObjectName(QStringLiteral("fmAdviceCall"));
    setWindowTitle(QStringLiteral("处方调用"));
    resize(980, 600);
    // Only this action is created here; refresh and close come from the base form and are just
    // relabelled.
    act_Call = new TQelAction(QStringLiteral("act_Call"), QStringLiteral("调用"), QKeySequence(),
                              this);
    act_Refresh->setText(QStringLiteral("刷新"));
    act_Close->setText(QStringLiteral("退出"));
    auto *layout = NewListFormLayout(this);
    auto *bar = NewListToolBar(this);
    AddListToolBar(layout, bar,
                   {ListToolButton(bar, "btnCall", act_Call),
                    ListToolButton(bar, "btnRefresh", act_Refresh),
                    ListToolButton(bar, "btnClose", act_Close)});
    auto *cond = new QWidget(this);
    auto *cl = new QHBoxLayout(cond);
    cl->setContentsMargins(6, 2, 6, 2);
    btnSearch = new TkivButtonedEdit(cond);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnCon = new QPushButton(QStringLiteral("..."), cond);
    btnCon->setObjectName(QStringLiteral("btnCon"));
    btnCon->setToolTip(QStringLiteral("高级检索"));
    btnCon->setFixedWidth(28);
    kivDateRange1 = new TkivDateRange(cond);
    kivDateRange1->setObjectName(QStringLiteral("kivDateRange1"));
    dtSDate = new TkivDateTimeEdit(cond);
    dtSDate->setObjectName(QStringLiteral("dtSDate"));
    dtEDate = new TkivDateTimeEdit(cond);
    dtEDate->setObjectName(QStringLiteral("dtEDate"));
    for (TkivDateTimeEdit *e : {dtSDate, dtEDate})
        e->QelSetDateFormat(QString::fromLatin1(kPickerTimeFormat));
    // The range control drives the two date edits as its from and to ends.
    kivDateRange1->setQelFromDateEdit(dtSDate);
    kivDateRange1->setQelToDateEdit(dtEDate);
    rdgway = new TkivRadioGroup(cond);
    rdgway->setObjectName(QStringLiteral("rdgway"));
    rdgway->setCaption(QStringLiteral("调用方式："));
    rdgway->setItems({QStringLiteral("只调用处方"), QStringLiteral("病人及处方")});
    rdgway->setColumns(2);
    rdgway->setMinimumSize(220, 40);
    rdgway->setItemIndex(0);
    cl->addWidget(new QLabel(QStringLiteral("检索："), cond));
    cl->addWidget(btnSearch, 1);
    cl->addWidget(btnCon);
    cl->addWidget(kivDateRange1);
    cl->addWidget(new QLabel(QStringLiteral("时间："), cond));
    cl->addWidget(dtSDate);
    cl->addWidget(new QLabel(QStringLiteral("结束："), cond));
    cl->addWidget(dtEDate);
    cl->addWidget(rdgway);
    layout->addWidget(cond);
    // A child of the form that is not added to any layout, so it floats over the form and stays
    // hidden until btnCon toggles it.
    pnSeachCon = new QGroupBox(this);
    pnSeachCon->setObjectName(QStringLiteral("pnSeachCon"));
    auto *pl = new QGridLayout(pnSeachCon);
    cbbWard = new TkivComboEdit(pnSeachCon);
    cbbWard->setObjectName(QStringLiteral("cbbWard"));
    // The "全部" entry carries value "0", which RefreshList treats as no ward filter.
    cbbWard->setQelRootText(QStringLiteral("全部"));
    cbbWard->setQelRootValue(QStringLiteral("0"));
    btnDoc = new TkivButtonedEdit(pnSeachCon);
    btnDoc->setObjectName(QStringLiteral("btnDoc"));
    btnDoc->QelHideColCount = 1;
    btnDoc->QelShowTitle = false;
    pl->addWidget(new QLabel(QStringLiteral("病区："), pnSeachCon), 0, 0);
    pl->addWidget(cbbWard, 0, 1);
    pl->addWidget(new QLabel(QStringLiteral("医生："), pnSeachCon), 1, 0);
    pl->addWidget(btnDoc, 1, 1);
    pnSeachCon->resize(280, 90);
    pnSeachCon->hide();
    TC = new TkivTabControl(this);
    TC->setObjectName(QStringLiteral("TC"));
    TC->setTabs({QStringLiteral("已扣费划价处方")});
    TC->setFixedHeight(26);
    layout->addWidget(TC);
    auto *split = new QSplitter(Qt::Vertical, this);
    SG = new TkivInputGrid(split);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setQelRowSelect(true);
    auto *detail = new QGroupBox(QStringLiteral("处方明细："), split);
    auto *dl = new QVBoxLayout(detail);
    SG1 = new TkivInputGrid(detail);
    SG1->setObjectName(QStringLiteral("SG1"));
    SG1->setQelRowSelect(true);
    dl->addWidget(SG1);
    layout->addWidget(split, 1);
    btnSearch->Loaded();
    btnDoc->Loaded();
    kivDateRange1->Loaded();
    dtSDate->Loaded();
    dtEDate->Loaded();
    SG->viewport()->installEventFilter(this);

    act_Call->OnExecute = [this](QObject *) { CallExecute(); };
    act_Refresh->OnExecute = [this](QObject *) { RefreshList(); };
    act_Close->OnExecute = [this](QObject *) { close(); };
    connect(btnCon, &QPushButton::clicked, this, [this] {
        // Each click moves the panel just below btnCon in form coordinates, toggles it and raises
        // it above its siblings.
        pnSeachCon->move(btnCon->mapTo(this, QPoint(0, btnCon->height())));
        pnSeachCon->setVisible(!pnSeachCon->isVisible());
        pnSeachCon->raise();
    });
    // Enter in the search box cancels the move to the next control, refreshes and selects the text
    // so the next typing replaces it.
    btnSearch->OnQelNextCtrl = [this](QObject *, bool, bool &cancel) {
        cancel = true;
        RefreshList();
        btnSearch->selectAll();
    };
    btnSearch->OnQelDelayChange = [this](QObject *) { RefreshList(); };
    // Doctor lookups always ask for InHospital 1; typed text becomes the condition only when
    // typing rather than clicking the button, and never for "所有医生".
    btnDoc->OnQelSetDataSQL = [this](QObject *, QString &sql) {
        QVector<QPair<QString, QString>> p{{QStringLiteral("InHospital"), QStringLiteral("1")}};
        const QString typed = btnDoc->text().trimmed();
        if (!btnDoc->QelButtonClicking() && !typed.isEmpty() && typed != u"所有医生")
            p.append({QStringLiteral("condition"), typed});
        sql = qel::sql::TemplateSql(QStringLiteral("Persernal"), QStringLiteral("doc"), p)
                  .value_or(QString());
    };
    // Stores the chosen doctor's id (empty when unreadable) and reloads the list with it.
    btnDoc->OnQelSelected = [this](QObject *) {
        m_sDocId = pickerId(btnDoc->getFieldByName(QStringLiteral("id"), QString()));
        RefreshList();
    };
    cbbWard->setQelSelectChange(true);
    connect(cbbWard, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            RefreshList();
    });
    for (TkivDateTimeEdit *e : {dtSDate, dtEDate})
        connect(e, &QDateTimeEdit::dateTimeChanged, this, [this] {
            if (!m_loading)
                RefreshList();
        });
    TC->OnChange = [this](QObject *) { RefreshList(); };
    // Every row change reloads the detail and resets m_sAdviceID, so the called id always matches
    // the selected row.
    SG->OnQelRowChange = [this](QObject *, int) { LoadDetail(); };
    FormCreate();
    const QDate today = QDate::currentDate();
    m_loading = true;
    // Default range runs from midnight seven days back to 23:59:59 today; e.g. on day 10 it covers
    // day 3 00:00:00 to day 10 23:59:59. m_loading keeps these two sets from querying before
    // initFm opens the dictionaries.
    dtSDate->setDateTime(QDateTime(today.addDays(-7), QTime(0, 0, 0)));
    dtEDate->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    m_loading = false;
}

bool TfmAdviceCall::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelIhpFrom::initFm(iOpt, sValue, iPrivilegeID);
    // Results are reset so a reused dialog reports no earlier call.
    m_isCalled = false;
    m_sAdviceID.clear();
    TqelParam *session = GetQelParam();
    if (!session)
        return false;
    SG->OpenDict(GetDataDictSQL(QStringLiteral("PrescriptionManagement_AdviceCall"), true));
    SG1->OpenDict(GetDataDictSQL(QStringLiteral("PrescriptionManagement_AdviceDetail"), true));
    m_loading = true;
    const bool wards = cbbWard->OpenData(
        qel::sql::TemplateSql(QStringLiteral("Ihp"), QStringLiteral("ward"),
                              {{QStringLiteral("userid"), session->m_opterID.trimmed()}})
            .value_or(QString()),
        false);
    m_loading = false;
    // Fails without a session or when the ward list cannot be opened; the list is loaded only
    // after both succeed.
    if (!wards)
        return false;
    RefreshList();
    return true;
}

void TfmAdviceCall::RefreshList()
{
    // Skipped while controls are being filled, so one refresh follows initFm instead of one per
    // control.
    if (m_loading)
        return;
    // Both grids are cleared first, so a failed or unbuilt query leaves them empty rather than
    // stale.
    SG->ClearGrid(2);
    SG1->ClearGrid(2);
    TqelParam *session = GetQelParam();
    if (!session)
        return;
    // Dates, the Premium flag and the user id are always sent; ward, doctor and text only when
    // set.
    QVector<QPair<QString, QString>> p{
        {QStringLiteral("sdate"), dtSDate->dateTime().toString(QLatin1String(kPickerTimeFormat))},
        {QStringLiteral("edate"), dtEDate->dateTime().toString(QLatin1String(kPickerTimeFormat))},
        {QStringLiteral("Premium"), QStringLiteral("Premium")},
        {QStringLiteral("userid"), session->m_opterID.trimmed()}};
    const QString ward = pickerId(cbbWard->QelValue());
    // An empty ward id or the "0" of "全部" sends no wardid.
    if (!ward.isEmpty() && ward != QLatin1String("0"))
        p.append({QStringLiteral("wardid"), ward});
    if (!m_sDocId.isEmpty())
        p.append({QStringLiteral("docid"), m_sDocId});
    if (!btnSearch->text().trimmed().isEmpty())
        p.append({QStringLiteral("condition"), btnSearch->text().trimmed()});
    const QString sql = qel::sql::TemplateSql(QStringLiteral("AdviceCall"), QStringLiteral("fm"), p)
                            .value_or(QString());
    // The detail is loaded only once the list has opened.
    if (!sql.isEmpty() && SG->OpenData(sql, true))
        LoadDetail();
}

void TfmAdviceCall::LoadDetail()
{
    // Cleared first, so a row without a readable advexeid leaves nothing to call.
    SG1->ClearGrid(2);
    m_sAdviceID.clear();
    // Without a row argument the value comes from the grid's current row.
    const QString doc = pickerId(SG->GetValue(QStringLiteral("advexeid")));
    if (doc.isEmpty())
        return;
    TADOQuery q;
    // doc comes from pickerId and is therefore a plain number when joined into the statement; with
    // no matching row m_sAdviceID stays empty.
    if (OpenSQL(QStringLiteral("select adviceid from T_Ihp_Advice_Exe where advexeid = ") + doc,
                &q) &&
        !q.Eof())
        m_sAdviceID = pickerId(q.FieldByName(QStringLiteral("adviceid"))->AsString());
    const QString sql = qel::sql::TemplateSql(QStringLiteral("DelAdviceCallDetail"),
                                              QStringLiteral("fm"), {{QStringLiteral("id"), doc}})
                            .value_or(QString());
    if (!sql.isEmpty())
        SG1->OpenData(sql, true);
}

void TfmAdviceCall::CallExecute()
{
    // Loads once more from the current row in case no row change ran since the list opened.
    if (m_sAdviceID.isEmpty())
        LoadDetail();
    if (m_sAdviceID.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择处方信息"), true);
        return;
    }
    // Any index other than 1, including none, means calling only the prescription.
    const int way = rdgway->ItemIndex() == 1 ? 1 : 0;
    // Calling patient and prescription needs instate "1" on the selected row; otherwise nothing is
    // set and the dialog stays open.
    if (way == 1 && SG->GetValue(QStringLiteral("instate")).trimmed() != QLatin1String("1")) {
        ShowHintMessage(QStringLiteral("非在院病人无法调用处方"), true);
        return;
    }
    m_isCalled = true;
    m_isOK = true;
    // m_iFlag carries the way to the caller next to m_sAdviceID and m_isCalled.
    m_iFlag = way;
    setModalResult(1);
}

bool TfmAdviceCall::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == SG->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        CallExecute();
        // Consumes the double-click so it only calls, as the "调用" button does.
        return true;
    }
    return TQelIhpFrom::eventFilter(watched, e);
}

namespace qel::inpatient
{
void RegisterRecipePickers()
{
    // Only the patient picker is lent; the factory ignores the parent it is given and creates the
    // dialog without one.
    qel::module::SetLentDialog(QStringLiteral("TfHospitalPatient"),
                               [](QWidget *) { return new TfHospitalPatient(nullptr); });
}
} // namespace qel::inpatient
