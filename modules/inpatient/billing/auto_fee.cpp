/*
 * Lists automatic daily charges in two tabs: documents already charged, and days that were missed.
 * The selected row's fees appear below as a list, a summary or by kind. The missed tab lets the
 * operator charge the checked days through a stored procedure after a deposit check. The charged
 * tab voids a document through a lent dialog and prints it. m_loading keeps TabChanged quiet while
 * the constructor switches tabs. ReloadList refreshes m_iNotCharge on the missed tab, and
 * selectRow sets m_sInid, which ReloadDetail and SupplementExecute read.
 */
#include "modules/inpatient/billing/auto_fee.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/status_bar.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/qel_print.h"
#include "modules/inpatient/form_table.h"
#include "framework/sql_steps.h"
#include "modules/inpatient/form_table.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/inpatient/registration/list_chrome.h"
#include "modules/inpatient/registration/stay_summary.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

using namespace qel::inpatient;

namespace
{
// App code under which ReloadList looks up the list templates of both tabs.
constexpr char kAutoFeeApp[] = "fAutoFeeView";

} // namespace

TfmAutoFee::TfmAutoFee(QWidget *parent) : TQelIhpFrom(parent, kPrivilegeID)
{
    setObjectName(QStringLiteral("fmAutoFee"));
    setWindowTitle(QStringLiteral("自动扣费"));
    resize(1000, 640);
    act_Supplement = new TQelAction(QStringLiteral("act_Supplement"), QStringLiteral("补扣"),
                                    QKeySequence(Qt::CTRL | Qt::Key_C), this);
    act_Supplement->setToolTip(QStringLiteral("漏扣清单批量补扣"));
    // The base window's void action is relabelled and given its own shortcut here rather than
    // creating a new action.
    ac_Ihp_Invalid->setText(QStringLiteral("作废"));
    ac_Ihp_Invalid->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    act_Refresh->setText(QStringLiteral("刷新"));
    act_Print->setText(QStringLiteral("打印"));
    act_PrintPreview->setText(QStringLiteral("预览"));
    act_PrintDesign->setText(QStringLiteral("设计"));
    act_Close->setText(QStringLiteral("退出"));

    auto *layout = NewListFormLayout(this);
    auto *bar = NewListToolBar(this);
    // The void's button stays hidden; its shortcut works.
    AddListToolBar(layout, bar,
                   {ListToolButton(bar, "btnSupplement", act_Supplement),
                    ListToolButton(bar, "btnRefresh", act_Refresh),
                    ListToolButton(bar, "btnPrint", act_Print),
                    ListToolButton(bar, "btnPreview", act_PrintPreview),
                    ListToolButton(bar, "btnClose", act_Close)});
    // Registered on the window itself so its shortcut fires without a toolbar button. VoidExecute
    // still checks isEnabled, so the shortcut does nothing on the missed tab.
    addAction(ac_Ihp_Invalid);

    auto *filters = new QWidget(this);
    auto *row = new QHBoxLayout(filters);
    row->setContentsMargins(6, 4, 6, 4);
    row->addWidget(new QLabel(QStringLiteral("检索："), filters));
    btnSearch = new TkivButtonedEdit(filters);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setMaxLength(30);
    row->addWidget(btnSearch, 2);
    chkTime = new QCheckBox(QStringLiteral("时间"), filters);
    chkTime->setObjectName(QStringLiteral("chkTime"));
    row->addWidget(chkTime);
    dtSDate = new QDateTimeEdit(QDateTime(QDate::currentDate(), QTime(0, 0)), filters);
    dtSDate->setObjectName(QStringLiteral("dtSDate"));
    dtSDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    row->addWidget(dtSDate);
    row->addWidget(new QLabel(QStringLiteral("至 "), filters));
    dtEDate = new QDateTimeEdit(QDateTime(QDate::currentDate(), QTime(23, 59, 59)), filters);
    dtEDate->setObjectName(QStringLiteral("dtEDate"));
    dtEDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    row->addWidget(dtEDate);
    row->addWidget(new QLabel(QStringLiteral("病区:"), filters));
    cbWard = new QComboBox(filters);
    cbWard->setObjectName(QStringLiteral("cbWard"));
    row->addWidget(cbWard, 1);
    layout->addWidget(filters);

    TC = new TkivTabControl(this);
    TC->setObjectName(QStringLiteral("TC"));
    TC->setTabs({QStringLiteral("扣费清单"), QStringLiteral("漏扣清单")});
    TC->setFixedHeight(26);
    layout->addWidget(TC);
    SG = new TkivInputGrid(this);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setQelRowSelect(true);
    SG->setQelSumVisible(true);
    layout->addWidget(SG, 3);
    TCDetail = new TkivTabControl(this);
    TCDetail->setObjectName(QStringLiteral("TCDetail"));
    TCDetail->setTabs({QStringLiteral("费用清单"), QStringLiteral("费用汇总"), QStringLiteral("费用种类")});
    TCDetail->setFixedHeight(26);
    layout->addWidget(TCDetail);
    SGDetail = new TkivInputGrid(this);
    SGDetail->setObjectName(QStringLiteral("SGDetail"));
    SGDetail->setQelRowSelect(true);
    SGDetail->setQelSumVisible(true);
    layout->addWidget(SGDetail, 2);
    SB = AddListStatusBar(this, layout, "SB", {360, 200, 400});
    // The status bar is created but hidden; showEvent, selectRow and SupplementExecute still write
    // its panels 0, 1 and 2.
    SB->hide();
    btnSearch->Loaded();
    SG->Loaded();
    SGDetail->Loaded();

    // The supplement, void and print handlers each test their own action's enabled state, so
    // calling them directly while the action is disabled does nothing.
    act_Supplement->OnExecute = [this](QObject *) { SupplementExecute(); };
    ac_Ihp_Invalid->OnExecute = [this](QObject *) { VoidExecute(); };
    act_Refresh->OnExecute = [this](QObject *) { ReloadList(); };
    act_Print->OnExecute = [this](QObject *) { PrintAutoFee(2); };
    act_PrintPreview->OnExecute = [this](QObject *) { PrintAutoFee(1); };
    act_PrintDesign->OnExecute = [this](QObject *) { PrintAutoFee(0); };
    act_Close->OnExecute = [this](QObject *) { close(); };
    TC->OnChange = [this](QObject *) { TabChanged(); };
    TCDetail->OnChange = [this](QObject *) { ReloadDetail(); };
    // A row change goes through selectRow, which keeps m_sInid and the detail grid in step with
    // the list.
    SG->OnQelRowChange = [this](QObject *, int r) { selectRow(r); };
    connect(btnSearch, &QLineEdit::returnPressed, this, [this] { ReloadList(); });
    // Ticking the box enables the date edits and reloads. On the missed tab the dates filter the
    // list only while the box is ticked.
    connect(chkTime, &QCheckBox::clicked, this, [this](bool on) {
        EnableDateControls(on);
        ReloadList();
    });
    connect(cbWard, &QComboBox::activated, this, [this] { ReloadList(); });
    connect(dtSDate, &QDateTimeEdit::editingFinished, this, [this] { ReloadList(); });
    connect(dtEDate, &QDateTimeEdit::editingFinished, this, [this] { ReloadList(); });

    FormCreate();

    // The operator's wards, the first selected.
    TqelParam *session = GetQelParam();
    // Wards come from the "ward" template of the fOutHospitalBalance app, filtered by operator. If
    // there is no template or the query fails, the combo stays empty and ReloadList binds no
    // Wardid.
    if (session->setSqlAppCode(QStringLiteral("ward"), QStringLiteral("fOutHospitalBalance"))) {
        session->qelResSql()->AddParam(QStringLiteral("userid"), session->m_opterID,
                                       qelStrQuoted);
        TADOQuery wards;
        const QString sql = session->qelResSql()->getsql();
        if (!sql.isEmpty() && OpenSQL(sql, &wards))
            for (wards.First(); !wards.Eof(); wards.Next())
                cbWard->addItem(qel::sql::FieldText(wards, "name"),
                                qel::sql::FieldText(wards, "id"));
    }
    if (cbWard->count() > 0)
        cbWard->setCurrentIndex(0);
    // Open on the missed days; without any, on the charged documents.
    m_loading = true;
    // With m_loading set, TabChanged returns at once, so switching tabs here does not trigger its
    // own reload.
    TC->setTabIndex(Missed);
    m_loading = false;
    SG->setQelCheckBoxed(true);
    act_Print->setEnabled(false);
    EnableDateControls(false);
    // This first load runs on the missed tab, so it fills m_iNotCharge, which decides the opening
    // tab just below.
    ReloadList();
    if (m_iNotCharge == 0) {
        m_loading = true;
        TC->setTabIndex(Charged);
        m_loading = false;
        SG->setQelCheckBoxed(false);
        act_Print->setEnabled(true);
        EnableDateControls(true);
    }
    // Runs with m_loading cleared, so the actions, checkboxes and list are set for whichever tab
    // was chosen above.
    TabChanged();
}

// The date edits end up enabled only with the session's date privilege and a ticked box, which
// overrides the unconditional enabling done by EnableDateControls. Without a session, all three
// controls are disabled.
void TfmAutoFee::showEvent(QShowEvent *e)
{
    TQelIhpFrom::showEvent(e);
    TqelParam *session = GetQelParam();
    const bool datePri = session && session->m_datePri;
    dtSDate->setEnabled(datePri && chkTime->isChecked());
    dtEDate->setEnabled(datePri && chkTime->isChecked());
    chkTime->setEnabled(datePri);
    btnSearch->setFocus();
    if (session)
        SB->setPanelText(0, QStringLiteral("操作员：") + session->m_opterName +
                                QStringLiteral("  编号：") + session->m_opterCode +
                                QStringLiteral(" 科室：") + session->m_deptName);
}

// Enables the date edits regardless of the date privilege; showEvent applies that privilege when
// the window is shown.
void TfmAutoFee::EnableDateControls(bool on)
{
    dtSDate->setEnabled(on);
    dtEDate->setEnabled(on);
    SetPrivilege();
}

// For example, switching to the charged tab enables void and print, disables supplement and the
// row checkboxes, and with the date privilege ticks the time box. setChecked emits no clicked
// signal, so the single reload happens below.
void TfmAutoFee::TabChanged()
{
    if (m_loading)
        return;
    const bool charged = TC->TabIndex() == Charged;
    act_Supplement->setEnabled(!charged);
    ac_Ihp_Invalid->setEnabled(charged);
    SG->setQelCheckBoxed(!charged);
    act_Print->setEnabled(charged);
    TqelParam *session = GetQelParam();
    if (session && session->m_datePri)
        chkTime->setChecked(charged);
    ReloadList();
    SetPrivilege();
}

// Only grid rows below the fixed rows that are non-empty and carry an inid are counted. Rows
// without an inid are left out of the tab caption.
int TfmAutoFee::DataRows() const
{
    int n = 0;
    for (int r = SG->FixedRows(); r < SG->RowCount(); ++r)
        if (!SG->IsEmptyRow(r) && !SG->GetValue(QStringLiteral("inid"), QString(), r).isEmpty())
            ++n;
    return n;
}

void TfmAutoFee::ReloadList()
{
    const bool charged = TC->TabIndex() == Charged;
    m_sAppName = charged ? QStringLiteral("fAutoFeeViewCharge") : QStringLiteral("fAutoFeeViewDate");
    SG->OpenDict(GetDataDictSQL(m_sAppName, true));
    SG->ClearGrid(2);
    TqelParam *session = GetQelParam();
    // The charged tab uses the AutoFee template; the missed tab takes its template key from
    // MissedDailyFeeTemplate.
    const QString key = charged ? QStringLiteral("AutoFee") : MissedDailyFeeTemplate();
    QString sql;
    if (session->setSqlAppCode(key, QLatin1String(kAutoFeeApp))) {
        TResSql *res = session->qelResSql();
        // The charged tab always binds the date range. The missed tab binds it only when the time
        // box is ticked; otherwise the template receives no sdate or edate.
        if (charged || chkTime->isChecked()) {
            res->AddParam(QStringLiteral("sdate"),
                          dtSDate->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                          qelStrQuoted);
            res->AddParam(QStringLiteral("edate"),
                          dtEDate->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                          qelStrQuoted);
        }
        // RowId yields a value only when the combo's data parses as an id. An empty combo
        // therefore leaves the list unfiltered by ward.
        const auto ward = RowId(cbWard->currentData().toString());
        if (ward)
            res->AddParam(QStringLiteral("Wardid"), QString::number(*ward), qelStrQuoted);
        res->AddParam(QStringLiteral("userid"), session->m_opterID, qelStrQuoted);
        res->AddParam(QStringLiteral("condition"), btnSearch->text().trimmed(), qelStrQuoted);
        sql = res->getsql();
    }
    // Either the template is missing or it produced no SQL. The grid has already been cleared, so
    // it stays empty.
    if (sql.isEmpty()) {
        ShowMessageBox(QStringLiteral("查询数据库出错"));
        return;
    }
    SG->OpenData(sql, true);
    // The amounts are decimals in the dictionaries: the sum row is asked for by name.
    SG->SumValue(QStringLiteral("sumamt"));
    // Only the missed tab recounts. For example, three missed rows give the caption "漏扣清单(3)".
    if (!charged) {
        m_iNotCharge = DataRows();
        TC->setTabs({QStringLiteral("扣费清单"),
                     QStringLiteral("漏扣清单(") + QString::number(m_iNotCharge) + QLatin1Char(')')});
    }
    // Reselecting the current row reloads the detail grid for the new data, or clears it when no
    // row is valid.
    selectRow(SG->Row());
    SetPrivilege();
}

void TfmAutoFee::SumDetail()
{
    for (const char *f : {"qt", "amount"})
        SGDetail->SumValue(QString::fromLatin1(f));
}

// An out-of-range or blank row clears m_sInid. That blocks SupplementExecute, which returns when
// m_sInid is empty.
void TfmAutoFee::selectRow(int row)
{
    if (row < SG->FixedRows() || row >= SG->RowCount() || SG->IsEmptyRow(row)) {
        m_sInid.clear();
        SGDetail->ClearGrid(2);
        SumDetail();
        return;
    }
    m_sInid = SG->GetValue(QStringLiteral("inid"), QString(), row);
    if (m_sInid.isEmpty()) {
        SGDetail->ClearGrid(2);
        SumDetail();
        return;
    }
    // Panel 1 shows the grid row number, which counts the fixed rows too.
    SB->setPanelText(1, QStringLiteral(" 第") + QString::number(row) + QStringLiteral("行  姓名：") +
                            SG->GetValue(QStringLiteral("patname"), QString(), row));
    ReloadDetail();
}

void TfmAutoFee::ReloadDetail()
{
    // The detail tab index selects the template: 0 list, 1 summary, 2 kind. The clamp keeps an
    // index of -1 or above 2 inside the table.
    static const char *const kDetail[] = {"AutoFeeList", "AutoFeeSum", "AutoFeeClass"};
    m_sAppDetail = QString::fromLatin1(kDetail[std::clamp(TCDetail->TabIndex(), 0, 2)]);
    SGDetail->OpenDict(GetDataDictSQL(m_sAppDetail, true));
    SGDetail->ClearGrid(2);
    SumDetail();
    TqelParam *session = GetQelParam();
    const bool charged = TC->TabIndex() == Charged;
    QString sql;
    // Charged details are keyed by the current row's id as adviceid, with state 1, under
    // AutoFeeDetail. Missed details are keyed by m_sInid under AutoFeeNotCharge. Without a key or
    // template, the cleared grid is left as it is.
    if (charged) {
        const auto id = RowId(SG->GetValue(QStringLiteral("id")));
        if (!id || !session->setSqlAppCode(m_sAppDetail, QStringLiteral("AutoFeeDetail")))
            return;
        session->qelResSql()->AddParam(QStringLiteral("state"), QStringLiteral("1"), qelStrQuoted);
        session->qelResSql()->AddParam(QStringLiteral("adviceid"), QString::number(*id),
                                       qelStrQuoted);
    } else {
        const auto inid = RowId(m_sInid);
        if (!inid || !session->setSqlAppCode(m_sAppDetail, QStringLiteral("AutoFeeNotCharge")))
            return;
        session->qelResSql()->AddParam(QStringLiteral("inid"), QString::number(*inid),
                                       qelStrQuoted);
    }
    sql = session->qelResSql()->getsql();
    if (!sql.isEmpty())
        SGDetail->OpenData(sql, true);
    // Summed again after loading so the sum row reflects the new rows rather than the cleared
    // grid.
    SumDetail();
}

bool TfmAutoFee::CheckDepositAlert(int row, DepositDecision decision)
{
    // An unparsable amount counts as 0, and the same holds for the alert and usable figures below.
    const ExactDec amount =
        ParseDec(SG->GetValue(QStringLiteral("sumamt"), QString(), row)).value_or(0);
    const QString inid = SG->GetValue(QStringLiteral("inid"), QString(), row);
    const QString day = SG->GetValue(QStringLiteral("InhospitalDate"), QString(), row);
    const QString name = SG->GetValue(QStringLiteral("patname"), QString(), row);
    DepositState deposit;
    const auto stay = RowId(inid);
    TADOQuery amounts, mode;
    // The stand-in keeps the usable deposit in useamt (the account's rule).
    if (stay &&
        OpenSQL(QStringLiteral("select alertAmt, useamt usableamt from t_ihp_inhospital where id =") +
                    QString::number(*stay),
                &amounts) &&
        OpenSQL(QStringLiteral("select isnull(name,0) depositParam from t_bas_code_detail where "
                               "classid = 91"),
                &mode)) {
        deposit.known = true;
        deposit.alert = ParseDec(qel::sql::FieldText(amounts, "alertAmt")).value_or(0);
        deposit.usable = ParseDec(qel::sql::FieldText(amounts, "usableamt")).value_or(0);
        deposit.mode = qel::sql::FieldText(mode, "depositParam").toInt();
    }
    return DepositAllows(
        deposit, amount, decision,
        [&] {
            // The question callback allows charging for any answer other than No.
            return ShowMessageBox(QStringLiteral("病人 ") + name + QStringLiteral(" 扣除 ") + day +
                                      QStringLiteral(" 床位费将导致押金小于押金警示,是否继续计价"),
                                  MB_YESNO | MB_ICONQUESTION) != IDNO;
        },
        [&] {
            // The refusal callback only informs the operator; the button pressed is not used.
            ShowMessageBox(QStringLiteral("病人 ") + name + QStringLiteral(" 扣除 ") + day +
                               QStringLiteral(" 床位费将导致押金小于押金警示,无法继续计价"),
                           MB_YESNO | MB_ICONWARNING);
        });
}

void TfmAutoFee::SupplementExecute()
{
    // A valid selected row is required even though the loop below works on every checked row.
    if (!act_Supplement->isEnabled() || m_sInid.isEmpty())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, act_Supplement);
    if (lock.Skipped())
        return;
    // Keyed by stay, so the deposit question is asked once per patient. For example, with three
    // checked days of one stay, the first row asks; a Yes stores Charge, and the other two are
    // checked with Charge and their own amounts without asking.
    QHash<QString, DepositDecision> decisions;
    int count = 0;
    for (int r = SG->FixedRows(); r < SG->RowCount(); ++r) {
        if (!SG->GetChecked(r))
            continue;
        const auto stay = RowId(SG->GetValue(QStringLiteral("inid"), QString(), r));
        const QString day =
            MissedDayText(SG->GetValue(QStringLiteral("InhospitalDate"), QString(), r));
        // Rows without a stay id, or whose date MissedDayText turns into an empty string, are
        // passed over and not counted.
        if (!stay || day.isEmpty())
            continue;
        const QString inid = QString::number(*stay);
        const auto known = decisions.constFind(inid);
        if (known == decisions.constEnd()) {
            const bool ok = CheckDepositAlert(r, DepositDecision::Ask);
            decisions.insert(inid, ok ? DepositDecision::Charge : DepositDecision::Skip);
            if (!ok)
                continue;
        } else if (!CheckDepositAlert(r, *known)) {
            continue;
        }
        // The procedure receives the stay and the missed day; on success the stay's account is
        // recalculated. If that recalculation fails, the method returns at once, before the
        // summary message and the reload.
        if (exeCommProc(QStringLiteral("exec P_Ihp_AutoFee ") + inid + QStringLiteral(",'") + day +
                            QLatin1Char('\''),
                        true)) {
            if (!ExecSQL(QStringLiteral("exec p_ihp_setaccount ") + inid))
                return;
            SetLogByDB(day + QStringLiteral("补扣 床位费 成功!"), inid);
            ++count;
        } else {
            SB->setPanelText(2, SG->GetValue(QStringLiteral("patname"), QString(), r) + day +
                                    QStringLiteral("补扣失败"));
        }
    }
    // Zero covers no checked rows as well as rows that were all skipped or failed.
    if (count == 0) {
        ShowHintMessage(QStringLiteral("没找到要补扣的清单"));
        return;
    }
    ShowHintMessage(QStringLiteral("补扣") + QString::number(count) + QStringLiteral("单床位费成功"));
    ReloadList();
}

// Returns true to block the void. An id that does not parse or a failed query blocks it silently;
// a state other than "1" (for example "2") blocks it with a hint.
bool TfmAutoFee::IsNotInHospital(const QString &advexeid)
{
    const auto doc = RowId(advexeid);
    TADOQuery q;
    if (!doc || !OpenSQL(QStringLiteral("select inh.state from t_ihp_inhospital inh left join "
                                        "t_ihp_advice_exe ex on ex.inid = inh.id where "
                                        "ex.advexeid = ") + QString::number(*doc),
                         &q))
        return true;
    if (qel::sql::FieldText(q, "state") != QLatin1String("1")) {
        ShowHintMessage(QStringLiteral("非在院病人的费用不能作废"), true);
        return true;
    }
    return false;
}

void TfmAutoFee::VoidExecute()
{
    if (!ac_Ihp_Invalid->isEnabled())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Ihp_Invalid);
    if (lock.Skipped())
        return;
    // The document to void is the advexeid of the current row.
    const QString doc = SG->GetValue(QStringLiteral("advexeid"));
    if (doc.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择作废记录"));
        return;
    }
    if (IsNotInHospital(doc))
        return;
    // The dialog is created for this call and deleted below. ok is true only when initFm succeeded
    // and the dialog set m_isOK.
    TQelForm *dialog = qel::module::MakeLentDialog(QStringLiteral("TfmRecipeInvalid"), this);
    if (!dialog)
        return;
    bool ok = false;
    const qint64 tag = ComponentTag(ac_Ihp_Invalid);
    // The privilege passed is the action's tag when it is nonzero, otherwise the window's
    // kPrivilegeID.
    if (dialog->initFm(2, doc, static_cast<int>(tag ? tag : kPrivilegeID))) {
        ShowModalDialog(dialog);
        ok = dialog->m_isOK;
    }
    delete dialog;
    if (!ok)
        return;
    // The log entry and the reload happen only after the dialog confirmed the void.
    SetLogByDB(QStringLiteral("费用 记录单：") + SG->GetValue(QStringLiteral("code")), doc);
    ShowHintMessage(QStringLiteral("作废成功"));
    ReloadList();
}

bool TfmAutoFee::PrintAutoFee(int printType)
{
    // printType 2 prints, 1 previews and 0 opens the designer, each gated by its own action's
    // enabled state.
    QAction *a = printType == 2 ? act_Print : printType == 1 ? act_PrintPreview : act_PrintDesign;
    if (!a->isEnabled())
        return false;
    const int row = SG->Row();
    const auto id = RowId(SG->GetValue(QStringLiteral("id")));
    // A row without an id gives the same message as a failed print setup.
    TfQelPrint *print = id ? GetPrintStyleForm() : nullptr;
    if (!print || !print->setAPPCode(QStringLiteral("fAutoFeeViewPrint"))) {
        ShowHintMessage(QStringLiteral("设置打印场景出现错误"));
        return false;
    }
    print->setDefaultDsBySG(SG, row, true);
    print->AddParam(QStringLiteral("adviceid"), QString::number(*id), true);
    // The charged tab adds state 1, the same filter ReloadDetail uses for charged details.
    if (TC->TabIndex() == Charged)
        print->AddParam(QStringLiteral("state"), QStringLiteral("1"), true);
    print->report(printType, QString(), true);
    return true;
}

namespace qel::inpatient
{
void RegisterAutoFeeWindow()
{
    // The factory creates a new window with no parent each time the name "TfmAutoFee" is
    // requested.
    qel::module::SetWindow(QStringLiteral("TfmAutoFee"), [] { return new TfmAutoFee(); });
}
} // namespace qel::inpatient
