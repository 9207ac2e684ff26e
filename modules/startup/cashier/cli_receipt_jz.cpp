/*
 * Two cashier windows share a settlement kind that CliJzKindFor picks from the privilege id. Kind
 * 1 works on outpatient receipts in t_cli_receipt; kinds 2 and 3 work on t_cli_patient_payment,
 * told apart by sflag. TfCliReceiptjz runs a summary for a payer up to a cut-off through the
 * report preview and records the ids of the rows that summary counted. It settles only while those
 * ids are unchanged, in one transaction: insert a t_cli_recipe_jz row, stamp the counted rows with
 * its id, then run p_cli_CheckJz. TfCliReceiptjzView lists settlements for a period and payer,
 * prints them, and reverses a payer's latest settlement.
 */
#include "modules/startup/cashier/cli_receipt_jz.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/edit_labels.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/data/qel_data_set.h"
#include "core/session/app_para.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/control_ex.h"
#include "framework/dict_show_set.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/qel_print.h"
#include "framework/rp_preview.h"
#include "modules/startup/privilege_ids.h"
#include "modules/startup/startup_table.h"
#include "framework/sql_steps.h"
#include "modules/startup/startup_table.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/format.h"
#include "platform/vcl/message_box.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace ids = qel::startup::ids;

namespace qel::startup
{
namespace
{

// Shown by Calculate and settleKind when the rows a settlement would stamp differ from the rows
// the summary counted.
const char *const kCliJzChanged = "结账数据已变化，请重新计算";
const QString kCliJzNoSummary =
    QStringLiteral("没有可结账的数据,请先选择缴款人,点【计算】后再操作");

// A text-only tool button. With a menu it uses MenuButtonPopup: the main part emits clicked and
// the arrow opens the menu.
QToolButton *cliJzButton(QWidget *parent, const char *name, const QString &caption,
                         QMenu *menu = nullptr)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setText(caption);
    if (menu) {
        b->setMenu(menu);
        b->setPopupMode(QToolButton::MenuButtonPopup);
    }
    return b;
}

QAction *cliJzMenuItem(QMenu *menu, const char *name, const QString &caption)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    return a;
}

// Names the edit and shows its caption as a label on its left.
template <class Edit> Edit *cliJzLabelled(Edit *edit, const char *name, const QString &caption)
{
    edit->setObjectName(QLatin1String(name));
    edit->setQelLabelPosition(lpLeft);
    edit->setQelCaption(caption);
    edit->setQelLabelVisible(true);
    return edit;
}

// VCL-style format (nn is minutes). Every time sent to SQL, and both sides of the comparison in
// btnSettleClick, use this fixed zero-padded text.
QString cliJzStamp(TDateTime t)
{
    return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), t);
}

// The scene of the payer lookup with the typed text as a typed value; false cancels.
bool cliJzLookupSql(TkivButtonedEdit *edit, int kind)
{
    // Fills the edtSearch scene of fCliReceiptjz with the trimmed text and the kind. A failed fill
    // or blank SQL cancels the drop-down; the drop-down's grid is set up only when the scene has a
    // title.
    TResSql res;
    if (!qel::sql::FillTemplate(res, QStringLiteral("fCliReceiptjz"), QStringLiteral("edtSearch"),
                                {{QStringLiteral("condition"), edit->text().trimmed()},
                                 {QStringLiteral("jzType"), QString::number(kind)}}))
        return false;
    const QString sql = res.getsql();
    if (sql.trimmed().isEmpty())
        return false;
    const QString title = res.QelSTitle();
    if (!title.isEmpty())
        QelControlEx().SetButtonedEditGrid(edit, title);
    // The edit's own search runs this text; the typed value is already inside it.
    edit->QelInputPara()->setQelFieldSQL(sql);
    return true;
}

TkivButtonedEdit *cliJzPayerEdit(QWidget *parent)
{
    auto *edit = cliJzLabelled(new TkivButtonedEdit(parent), "edtUser", QStringLiteral("缴款员："));
    // Searches on its own 500 ms after typing stops, and drops down only while it has focus.
    edit->QelAutoSearch = true;
    edit->QelOnlyFocusDropDown = true;
    edit->setQelSearchWaitMs(500);
    return edit;
}

} // namespace

// ---------------------------------------------------------------- kinds

TCliJzKind CliJzKindFor(qint64 privilegeId)
{
    // A settle id and its query id map to the same kind, print template, dictionary and check
    // tags. An unknown id returns k exactly as default-constructed, before query is set.
    TCliJzKind k;
    switch (privilegeId) {
    case ids::kOutpatientSettle:
    case ids::kOutpatientSettleQuery:
        k.kind = 1;
        k.printName = QStringLiteral("门诊结账管理.fr3");
        k.dictName = QStringLiteral("fCliReceiptjzView_SG");
        k.settleId = ids::kOutpatientSettle;
        k.checkTag = ids::kOutpatientCheck;
        k.antiCheckTag = ids::kOutpatientUncheck;
        k.caption = privilegeId == ids::kOutpatientSettle ? QStringLiteral("门诊结账")
                                                          : QStringLiteral("门诊结账查询");
        break;
    case ids::kDepositSettle:
    case ids::kDepositSettleQuery:
        k.kind = 2;
        k.printName = QStringLiteral("住院押金结账管理.fr3");
        k.dictName = QStringLiteral("fCliReceiptjzView_inPayment");
        k.settleId = ids::kDepositSettle;
        k.checkTag = ids::kDepositCheck;
        k.antiCheckTag = ids::kDepositUncheck;
        k.caption = privilegeId == ids::kDepositSettle ? QStringLiteral("住院押金结账")
                                                       : QStringLiteral("押金结账查询");
        break;
    case ids::kMemberSettle:
    case ids::kMemberSettleQuery:
        k.kind = 3;
        k.printName = QStringLiteral("会员结账管理.fr3");
        k.dictName = QStringLiteral("fCliReceiptjzView_VIP");
        k.settleId = ids::kMemberSettle;
        k.checkTag = ids::kMemberCheck;
        k.antiCheckTag = ids::kMemberUncheck;
        k.caption = privilegeId == ids::kMemberSettle ? QStringLiteral("会员结账")
                                                      : QStringLiteral("会员结账查询");
        break;
    default:
        return k;
    }
    // query marks the history-view privileges: kOutpatientSettleQuery gives kind 1 with query
    // true, and kOutpatientSettle gives kind 1 with query false.
    k.query = privilegeId != k.settleId;
    return k;
}

QString CliJzName(const QString &base, int kind)
{
    // Kind 1 and lower use the base name, and other kinds add a suffix. For example,
    // CliJzName("fCliReceiptjz_jz", 3) gives "fCliReceiptjz_jz_3".
    return kind <= 1 ? base : base + QLatin1Char('_') + QString::number(kind);
}

// ---------------------------------------------------------------- TfCliReceiptjz

TfCliReceiptjz::TfCliReceiptjz(QWidget *parent) : TQelForm(parent, ids::kOutpatientSettle)
{
    // The layout is a toolbar with three menus, a payer edit and a cut-off edit, above the report
    // preview. Settle, check and the summary print start disabled; Calculate enables them only for
    // a settleable summary.
    setObjectName(QStringLiteral("fCliReceiptjz"));
    setWindowTitle(QStringLiteral("门诊收费结账"));
    resize(960, 620);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pnlTool"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 2, 4, 2);
    pmCalc = new QMenu(this);
    nDesign = cliJzMenuItem(pmCalc, "nDesign", QStringLiteral("设计"));
    nPrint = cliJzMenuItem(pmCalc, "nPrint", QStringLiteral("打印"));
    pmCheck = new QMenu(this);
    nCheckDesign = cliJzMenuItem(pmCheck, "nCheckDesign", QStringLiteral("设计"));
    nCheckPrint = cliJzMenuItem(pmCheck, "nCheckPrint", QStringLiteral("打印"));
    pmPrint = new QMenu(this);
    mniD = cliJzMenuItem(pmPrint, "mniD", QStringLiteral("设计"));
    mniP = cliJzMenuItem(pmPrint, "mniP", QStringLiteral("打印"));
    btnCalc = cliJzButton(bar, "btnCalc", QStringLiteral("计算"), pmCalc);
    btnSettle = cliJzButton(bar, "btnSettle", QStringLiteral("结账"));
    btnCheck = cliJzButton(bar, "btnCheck", QStringLiteral("对账"), pmCheck);
    btnPrint = cliJzButton(bar, "btnPrint", QStringLiteral("打印"), pmPrint);
    btnClose = cliJzButton(bar, "btnClose", QStringLiteral("关闭"));
    for (QToolButton *b : {btnCalc, btnSettle, btnCheck, btnPrint, btnClose})
        barLayout->addWidget(b);
    barLayout->addStretch(1);
    layout->addWidget(bar);

    auto *filter = new QWidget(this);
    filter->setObjectName(QStringLiteral("pnlFilter"));
    filter->setFixedHeight(30);
    edtUser = cliJzPayerEdit(filter);
    edtUser->setGeometry(70, 4, 150, 22);
    dtSDate = cliJzLabelled(new TkivDateTimeEdit(filter), "dtSDate", QStringLiteral("截止时间："));
    dtSDate->QelSetDateFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    dtSDate->setGeometry(310, 4, 160, 22);
    layout->addWidget(filter);

    frRpPreview1 = new TfrRpPreview(this);
    frRpPreview1->setObjectName(QStringLiteral("frRpPreview1"));
    layout->addWidget(frRpPreview1, 1);
    fDs1 = new TfrxUserDataSetComponent(this);
    fDs1->setObjectName(QStringLiteral("fDs1"));
    fDs1->DataSet.UserName = QStringLiteral("A");
    fDs1->DataSet.FieldNames = QStringList{QStringLiteral("说明")};
    // The one field "说明": the note while the summary cannot be settled.
    fDs1->DataSet.OnGetValue = [this](const TfrxUserDataSet &, const QString &) -> QVariant {
        // Calculate sets m_isEnabled before each report is drawn, so the note appears exactly on
        // summaries that cannot be settled.
        return m_isEnabled ? QString() : m_OptMemo;
    };

    // btnPrint is for the voucher of a settlement made in this window, so it stays off until
    // btnSettleClick succeeds.
    btnSettle->setEnabled(false);
    btnCheck->setEnabled(false);
    btnPrint->setEnabled(false);
    nPrint->setEnabled(false);

    edtUser->Loaded();
    dtSDate->Loaded();
    edtUser->OnQelOpenData = [this](QObject *s, TADOQuery *q) { return DoQelOpenData(s, q); };
    edtUser->OnQelDropDown = [this](QObject *, int, int, QString &, QString &, bool &cancel) {
        cancel = !cliJzLookupSql(edtUser, m_iJZType);
    };
    connect(btnCalc, &QToolButton::clicked, this, [this] { btnCalcClick(); });
    // nDesign recomputes with report type 0, and nPrint prints the current summary. The check
    // buttons and voucher buttons likewise pass types 0, 1 and 2.
    connect(nDesign, &QAction::triggered, this, [this] { Calculate(QString(), 0); });
    connect(nPrint, &QAction::triggered, this, [this] { PrintSummary(); });
    connect(btnSettle, &QToolButton::clicked, this, [this] { btnSettleClick(); });
    connect(btnCheck, &QToolButton::clicked, this, [this] { PrintCheck(1); });
    connect(nCheckDesign, &QAction::triggered, this, [this] { PrintCheck(0); });
    connect(nCheckPrint, &QAction::triggered, this, [this] { PrintCheck(2); });
    connect(btnPrint, &QToolButton::clicked, this, [this] { PrintVoucher(1); });
    connect(mniD, &QAction::triggered, this, [this] { PrintVoucher(0); });
    connect(mniP, &QAction::triggered, this, [this] { PrintVoucher(2); });
    connect(btnClose, &QToolButton::clicked, this, [this] { act_Close->Execute(act_Close); });

    // Creation: the server's time as the cut-off, the note text, the preview's data sets.
    TDateTime cut = Now();
    // When the server time cannot be parsed, the local Now set above stays as the cut-off.
    TryStrToDateTime(serverNow(), cut);
    dtSDate->setDateTime(cut);
    if (TqelParam *session = GetQelParam())
        m_OptMemo = session->getSqlAppDetailByID(QStringLiteral("fCliReceiptjz_memo"));
    // The payer edit and the preview both open their data through DoQelOpenData.
    frRpPreview1->OnQelOpenData = [this](QObject *s, TADOQuery *q) { return DoQelOpenData(s, q); };
    frRpPreview1->SetQelForm(this, QStringLiteral("0"));
    // The note's data set "A" goes with every template the frame loads.
    TqelFrxRepEx *repEx = frRpPreview1->FrxRepEx();
    // The earlier handler is captured and still runs first. Data set A is then added only if the
    // report does not have it yet, so loading a template again does not add it twice.
    repEx->OnSetReportDataSet = [this, base = repEx->OnSetReportDataSet](TfrxReport *frx,
                                                                         int iType) {
        if (base)
            base(frx, iType);
        if (!frx->FindDataSet(fDs1->DataSet.UserName))
            frx->AddDataSet(&fDs1->DataSet);
    };
    Loaded();
}

TfCliReceiptjz::~TfCliReceiptjz() = default;

QString TfCliReceiptjz::serverNow() const
{
    // ServerNow, when set, takes precedence over the session. Without a session, the local time is
    // formatted with the same stamp.
    if (ServerNow)
        return ServerNow();
    TqelParam *session = GetQelParam();
    return session ? session->getSrcDateTime(false, true) : cliJzStamp(Now());
}

bool TfCliReceiptjz::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    TCliJzKind k = CliJzKindFor(iPrivilegeID);
    // This window only settles: an unknown or query privilege falls back to the outpatient settle
    // kind.
    if (k.kind == 0 || k.query)
        k = CliJzKindFor(ids::kOutpatientSettle);
    m_iJZType = k.kind;
    m_printName = k.printName;
    m_PrintAppCode = CliJzName(QStringLiteral("fCliReceiptjz_jz"), k.kind);
    SetFormCaption(k.caption);
    setWindowTitle(k.caption);
    if (k.kind != 1)
        frRpPreview1->FrxRepEx()->SetUserName(QStringLiteral("FI"));

    // The default cut-off: a time of day of code class 120 on the server's date.
    TqelParam *session = GetQelParam();
    TADOQuery q;
    if (OpenSQL(QStringLiteral("select name,value from T_Bas_code_detail where classID =120 "
                               "and code=1"),
                &q) &&
        !q.IsEmpty()) {
        bool isInt = false;
        // The default applies only when name parses as a non-zero integer. value, a time of day,
        // is appended to the first ten characters of the server time. If that text does not parse,
        // the full server time is used; if neither parses, the cut-off is left as it was.
        const int flag = q.FieldByName(QStringLiteral("name"))->AsString().trimmed().toInt(&isInt);
        if (isInt && flag != 0) {
            const QString now = serverNow();
            TDateTime cut = 0;
            if (TryStrToDateTime(now.left(10) + QLatin1Char(' ') +
                                     q.FieldByName(QStringLiteral("value"))->AsString().trimmed(),
                                 cut) ||
                TryStrToDateTime(now, cut))
                dtSDate->setDateTime(cut);
        }
    }
    // m_printRange is the row range of this kind's extra print scenes in the app detail set;
    // Calculate loads them as data sets 1, 2 and so on.
    if (session) {
        if (TQelDataSet *ds = session->appDetailDs())
            m_printRange =
                ds->GetDataRange(QStringLiteral("appcode"),
                                 CliJzName(QStringLiteral("fCliReceiptjz_Print"), k.kind));
        edtUser->InitValue(session->m_opterID, session->m_opterName);
    }
    // The first summary runs at once, for the operator the payer edit was just set to.
    Calculate(QString(), 1);
    return true;
}

void TfCliReceiptjz::setSettleEnabled(bool on)
{
    // m_isEnabled moves together with the three settle-related controls. btnPrint is handled
    // separately because it follows a finished settlement, not a summary.
    m_isEnabled = on;
    btnSettle->setEnabled(on);
    nPrint->setEnabled(on);
    btnCheck->setEnabled(on);
}

QString TfCliReceiptjz::SummaryValue(const QString &field) const
{
    // Fields are read from the summary's first record and trimmed. No summary, or a summary with
    // no records, gives an empty string.
    if (!m_jzDS || m_jzDS->getRecordCount() == 0)
        return QString();
    return m_jzDS->getValueByName(field, QString(), 0).trimmed();
}

void TfCliReceiptjz::btnCalcClick()
{
    // Clearing the last checkout id, and disabling btnPrint after the recompute, limits voucher
    // printing to the settlement just made until the next 计算.
    m_sCheckoutid.clear();
    Calculate(QString(), 1);
    btnPrint->setEnabled(false);
}

bool TfCliReceiptjz::Calculate(const QString &payerArg, int iType)
{
    // Every run first clears the report, disables settling and drops the previous summary and ids.
    // Any early return therefore leaves nothing settleable.
    frRpPreview1->ClearRep();
    setSettleEnabled(false);
    m_jzDS = nullptr;
    m_calcIds.clear();
    // A payer argument, when given, takes precedence over the edit. Payer "0" is summarized but is
    // never settleable, and it also skips the start-date check.
    const QString payer = payerArg.isEmpty() ? edtUser->QelValue().trimmed() : payerArg;
    if (payer.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择缴款员"));
        return false;
    }
    TqelParam *session = GetQelParam();
    if (!session)
        return false;
    const QString end = cliJzStamp(dtSDate->DateTime());
    // The rows the summary can count, listed before it and again after it: a row is taken,
    // voided or settled once, so equal lists of the summary's count are the rows it counted.
    QList<qint64> before;
    const bool mayBeSettled =
        payer != QLatin1String("0") &&
        selectSettleIds(settleConditions(qel::sql::RowIdText(payer), QString(), end), before);
    // The preview's ResSql is reset and then carries userid and EndDate into the summary scene
    // and, later, into the extra data sets.
    TResSql *res = frRpPreview1->ResSql;
    res->ClearParam();
    res->AddParam(QStringLiteral("userid"), payer, qelStrQuoted);
    res->AddParam(QStringLiteral("EndDate"), end, qelStrQuoted);
    const QString summary =
        session->getSqlAppDetailByID(CliJzName(QStringLiteral("fCliReceiptjz_jzInfo"), m_iJZType));
    // A negative count means the summary scene failed. A count of zero, or an empty data set 0,
    // means there is nothing to settle.
    const int count = frRpPreview1->setFrxDateValue(summary, 0);
    if (count < 0)
        return false;
    TQelRepData *data = frRpPreview1->FrxRepEx()->GetQelRepData(0);
    if (count == 0 || !data || !data->QelDataSet() || data->QelDataSet()->getRecordCount() == 0) {
        ShowHintMessage(QStringLiteral("没有可结账的数据"));
        return false;
    }
    m_jzDS = data->QelDataSet();
    const QString start = SummaryValue(QStringLiteral("起始日期"));
    if (start.isEmpty() && payer != QLatin1String("0")) {
        ShowHintMessage(QStringLiteral("没有可结账的数据1"));
        return false;
    }
    // The summary's own period is added so the extra data sets below use the same start and end as
    // the summary.
    res->AddParam(QStringLiteral("sDate"), start, qelStrQuoted);
    res->AddParam(QStringLiteral("eDate"), SummaryValue(QStringLiteral("终止日期")), qelStrQuoted);
    if (TQelDataSet *ds = session->appDetailDs(); ds && m_printRange.x() > 0) {
        int index = 1;
        // For example, m_printRange (3, 5) loads the content of app detail rows 2 and 3 as data
        // sets 1 and 2. An x of 0 or less loads none. Any failure ends Calculate with settling
        // still off.
        for (int row = m_printRange.x() - 1; row < m_printRange.y() - 1; ++row, ++index) {
            const QString content = ds->getValueByName(QStringLiteral("content"), QString(), row);
            if (frRpPreview1->setFrxDateValue(content, index) < 0)
                return false;
        }
    }
    // What "结账" may stamp: the rows this summary counted.
    m_calcIds.clear();
    // The second list uses the summary's payer, start and end. It must equal before and also match
    // 合计张数. For example, 12 ids both times but 合计张数 of 11 means the summary is not settleable.
    bool settleable = mayBeSettled && selectSettleIds(settleConditions(), m_calcIds);
    if (settleable && (m_calcIds != before ||
                       m_calcIds.size() != SummaryValue(QStringLiteral("合计张数")).toInt())) {
        m_calcIds.clear();
        settleable = false;
        ShowHintMessage(QString::fromUtf8(kCliJzChanged), true);
    }
    // The note shows on summaries that cannot be settled only.
    m_isEnabled = settleable;
    // The report is drawn even when the summary is not settleable; data set A then carries the
    // note.
    frRpPreview1->report(m_printName, iType);
    setSettleEnabled(settleable);
    return true;
}

bool TfCliReceiptjz::btnSettleClick()
{
    TQelFormEx::TEventLock lock(QelFormEx1, btnSettle);
    // Calling this while the settle button is disabled does nothing, so only a summary Calculate
    // found settleable can go on.
    if (lock.Skipped() || !btnSettle->isEnabled())
        return false;
    TDateTime now = 0;
    if (!TryStrToDateTime(serverNow(), now))
        now = Now();
    // Compared to the second, as both are shown.
    if (cliJzStamp(now) < cliJzStamp(dtSDate->DateTime())) {
        ShowHintMessage(QStringLiteral("结账时间不能小于当前时间"), true);
        return false;
    }
    if (!m_jzDS) {
        ShowHintMessage(kCliJzNoSummary, true);
        return false;
    }
    bool ok = false;
    // 合计张数 must parse as a positive integer.
    const int total = SummaryValue(QStringLiteral("合计张数")).toInt(&ok);
    if (!ok || total <= 0) {
        ShowHintMessage(
            QStringLiteral("【") + edtUser->text() + QStringLiteral("】没有可结账的数据"), true);
        return false;
    }
    // Only after a committed settlement is settling turned off for this summary and the voucher
    // print turned on.
    if (!settleKind())
        return false;
    setSettleEnabled(false);
    btnPrint->setEnabled(true);
    ShowHintMessage(QStringLiteral("结账成功"));
    return true;
}

// The rows of the summary's period that a settlement of the kind takes, by the summary's
// payer; as the update that stamps them reads the same conditions.
QString TfCliReceiptjz::settleConditions() const
{
    // A summary with no start date yields empty conditions, which selectSettleIds treats as a
    // failure.
    const QString start = SummaryValue(QStringLiteral("起始日期"));
    if (start.isEmpty())
        return QString();
    return settleConditions(qel::sql::RowIdText(SummaryValue(QStringLiteral("userid"))), start,
                            SummaryValue(QStringLiteral("终止日期")));
}

QString TfCliReceiptjz::settleConditions(const QString &payer, const QString &start,
                                         const QString &end) const
{
    if (payer.isEmpty())
        return QString();
    // Without a start, the period is every row up to end; with one, it is between start and end
    // inclusive. Kind 1 takes receipts with state 0, kind 2 payments with sflag 1, and kind 3
    // payments with sflag 3. All must have checkoutid 0 and the payer as opterId. The text begins
    // with a space, ready to follow "where".
    const QString period = start.isEmpty()
                               ? QStringLiteral(" and optdate <= ") + SqlQuoted(end)
                               : QStringLiteral(" and optdate between ") + SqlQuoted(start) +
                                     QStringLiteral(" and ") + SqlQuoted(end);
    if (m_iJZType == 1)
        return QStringLiteral(" state = 0 and checkoutid = 0 and opterId =") + payer + period;
    return QStringLiteral(" sflag =") +
           (m_iJZType == 2 ? QStringLiteral("1") : QStringLiteral("3")) +
           QStringLiteral(" and checkoutid = 0 and opterId =") + payer + period;
}

bool TfCliReceiptjz::selectSettleIds(const QString &where, QList<qint64> &ids)
{
    // ids is cleared first. Empty conditions or a failed query return false with ids empty. Ids
    // are ordered so that two lists compare equal element by element; ids that are not numeric are
    // dropped.
    ids.clear();
    if (where.isEmpty())
        return false;
    TADOQuery q;
    if (!OpenSQL((m_iJZType == 1 ? QStringLiteral("select id from t_cli_receipt where")
                                 : QStringLiteral("select id from t_cli_patient_payment where")) +
                     where + QStringLiteral(" order by id"),
                 &q))
        return false;
    for (q.First(); !q.Eof(); q.Next()) {
        bool ok = false;
        const qint64 id = q.FieldByName(QStringLiteral("id"))->AsString().trimmed().toLongLong(&ok);
        if (ok)
            ids << id;
    }
    return true;
}

bool TfCliReceiptjz::settleKind()
{
    const QString start = SummaryValue(QStringLiteral("起始日期"));
    const QString end = SummaryValue(QStringLiteral("终止日期"));
    const QString payer = qel::sql::RowIdText(SummaryValue(QStringLiteral("userid")));
    if (payer.isEmpty() || start.isEmpty()) {
        ShowHintMessage(kCliJzNoSummary, true);
        return false;
    }
    if (m_iJZType == 1) {
        // Voids waiting on this cashier's receipts only: another cashier's do not hold up
        // this hand-over.
        TADOQuery q;
        if (!OpenSQL(QStringLiteral("select count(1) num from t_cli_recipe_detail d left join "
                                    "t_cli_receipt r on r.id = d.rtid where d.state in (3, 4) "
                                    "and r.opterId =") +
                         payer + QStringLiteral(" and r.optdate between ") + SqlQuoted(start) +
                         QStringLiteral(" and ") + SqlQuoted(end),
                     &q))
            return false;
        // Any recipe detail in state 3 or 4 on this payer's receipts within the period stops the
        // settlement.
        if (!q.IsEmpty() && q.FieldByName(QStringLiteral("num"))->AsString().toInt() > 0) {
            ShowHintMessage(QStringLiteral("有待作废处方无法结账"), true);
            return false;
        }
    }
    // The settlement takes exactly the rows "计算" counted: a row taken, voided or settled
    // since then means the summary no longer shows what would be stamped.
    QList<qint64> now;
    if (!selectSettleIds(settleConditions(), now))
        return false;
    if (now.isEmpty()) {
        ShowHintMessage(QStringLiteral("没有结账记录，请重新计算"), true);
        return false;
    }
    if (now != m_calcIds) {
        setSettleEnabled(false);
        ShowHintMessage(QString::fromUtf8(kCliJzChanged), true);
        return false;
    }
    TqelParam *session = GetQelParam();
    TAppPara *para = GetAppPara();
    if (!session || !para)
        return false;
    // The document numbers of the kind's settlement privilege.
    const qint64 listId = m_iJZType == 1   ? ids::kOutpatientSettle
                          : m_iJZType == 2 ? ids::kDepositSettle
                                           : ids::kMemberSettle;
    // The document code comes from the numbering of the kind's settle privilege. An empty code
    // aborts before anything is written.
    const QString code = session->genListCode(QString::number(listId), false);
    if (code.isEmpty())
        return false;

    // One fresh key id serves as both the settlement row's id and the checkoutid stamped on the
    // counted rows.
    const QString id = QString::number(para->GetKeyID());
    TResSql *res = frRpPreview1->ResSql;
    res->setTable(QStringLiteral("t_cli_recipe_jz"), QStringLiteral("id="), true);
    res->ClearParam();
    // Empty summary fields are left out of the insert instead of being written as empty text.
    auto put = [res](const char *column, const QString &value) {
        if (!value.isEmpty())
            res->AddParam(QLatin1String(column), value, qelStrQuoted);
    };
    auto field = [this](const char *name) { return SummaryValue(QString::fromUtf8(name)); };
    put("id", id);
    put("code", code);
    put("type", QString::number(m_iJZType));
    // opterId is the operator doing the settlement, while payerid is the summary's payer.
    put("opterId", qel::sql::RowIdText(session->m_opterID));
    put("startInvoiceNo", field("起始单号"));
    put("endInvoiceNo", field("终止单号"));
    // Each kind's summary has its own count and amount columns, and they are mapped onto the same
    // table columns.
    if (m_iJZType == 1) {
        put("qt", field("收费张数"));
        put("reqt", field("退费张数"));
        put("nullifyQt", field("作废张数"));
        put("amount", field("收费金额"));
        put("reAmount", field("退费金额"));
        put("nullifyAmt", field("作废金额"));
    } else if (m_iJZType == 2) {
        put("qt", field("押金张数"));
        put("reqt", field("结账张数"));
        put("amount", field("押金金额"));
        put("reAmount", field("结账金额"));
    } else {
        put("qt", field("合计张数"));
        put("reqt", field("退款张数"));
        put("amount", field("合计金额"));
        put("reAmount", field("退款金额"));
    }
    put("payerid", payer);
    put("startDateTime", start);
    put("endDateTime", end);
    put("jzDateTime", field("缴款日期"));
    const QString insert = res->getInsert(false);
    if (insert.isEmpty())
        return false;
    QStringList ids;
    // m_calcIds cannot be empty here: it equals now, which was checked to be non-empty.
    for (qint64 row : m_calcIds)
        ids << QString::number(row);
    m_sqlList->Clear();
    m_sqlList->Add(insert);
    // Stamped by the ids counted, each only while still unsettled (and a receipt not voided).
    m_sqlList->Add((m_iJZType == 1
                        ? QStringLiteral("update t_cli_receipt set checkoutid=")
                        : QStringLiteral("update t_cli_patient_payment set checkoutid=")) +
                   id + QStringLiteral(" where id in (") + ids.join(QLatin1Char(',')) +
                   QStringLiteral(") and") + settleConditions());
    // The guard, last in the transaction: every counted row carries the new id, and no
    // unsettled row of the cashier is left in the period (a receipt another workstation took
    // or voided meanwhile rolls the settlement back).
    m_sqlList->Add(QStringLiteral("exec p_cli_CheckJz ") + id + QLatin1Char(',') +
                   QString::number(m_iJZType) + QLatin1Char(',') +
                   QString::number(m_calcIds.size()) + QStringLiteral(",0,") + payer +
                   QLatin1Char(',') + SqlQuoted(start) + QLatin1Char(',') + SqlQuoted(end));
    // OnBeforeTrans, when set, runs immediately before the transaction.
    if (OnBeforeTrans)
        OnBeforeTrans();
    if (!TransSQL(*m_sqlList))
        return false;
    // This runs only after a committed transaction. PrintVoucher then prints this id, and clearing
    // m_calcIds keeps the same summary from being stamped twice.
    m_sCheckoutid = id;
    m_calcIds.clear();
    return true;
}

void TfCliReceiptjz::PrintVoucher(int iType)
{
    // Without a settlement made in this window nothing prints. Otherwise the voucher prints with
    // JZid, and the summary is drawn again with report type 1.
    if (m_sCheckoutid.isEmpty())
        return;
    TfQelPrint *print = GetPrintStyleForm();
    if (!print || !print->setAPPCode(m_PrintAppCode))
        return;
    print->AddParam(QStringLiteral("JZid"), m_sCheckoutid, true);
    print->report(iType, QString(), true);
    frRpPreview1->report(m_printName, 1);
}

void TfCliReceiptjz::PrintSummary()
{
    // Only a settleable summary prints. The report runs with type 2 and then again with type 1.
    if (!m_isEnabled)
        return;
    frRpPreview1->report(m_printName, 2);
    frRpPreview1->report(m_printName, 1);
}

void TfCliReceiptjz::PrintCheck(int iType)
{
    // The reconciliation print uses the summary's payer and period. The dates are passed under
    // both the English and the Chinese parameter names, and only userid is passed with true.
    if (!m_jzDS) {
        ShowHintMessage(kCliJzNoSummary, true);
        return;
    }
    TfQelPrint *print = GetPrintStyleForm();
    if (!print || !print->setAPPCode(CliJzName(QStringLiteral("fCliReceiptjz_check"), m_iJZType)))
        return;
    const QString start = SummaryValue(QStringLiteral("起始日期"));
    const QString end = SummaryValue(QStringLiteral("终止日期"));
    print->AddParam(QStringLiteral("userid"),
                    qel::sql::RowIdText(SummaryValue(QStringLiteral("userid"))), true);
    print->AddParam(QStringLiteral("sdate"), start, false);
    print->AddParam(QStringLiteral("起始日期"), start, false);
    print->AddParam(QStringLiteral("edate"), end, false);
    print->AddParam(QStringLiteral("终止日期"), end, false);
    print->report(iType, QString(), true);
}

// ---------------------------------------------------------------- TfCliReceiptjzView

TfCliReceiptjzView::TfCliReceiptjzView(QWidget *parent)
    : TQelForm(parent, ids::kOutpatientSettleQuery)
{
    setObjectName(QStringLiteral("fCliReceiptjzView"));
    setWindowTitle(QStringLiteral("门诊结账查询"));
    resize(960, 560);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pnlTool"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 2, 4, 2);
    // act_AntiCheck is marked as writing and act_Check is not. Both get the kind's privilege tags
    // in initFm.
    act_Check =
        new TQelAction(QStringLiteral("act_Check"), QStringLiteral("对账"), QKeySequence(), this);
    act_AntiCheck = new TQelAction(QStringLiteral("act_AntiCheck"), QStringLiteral("反结账"),
                                   QKeySequence(), this);
    act_AntiCheck->setWrites(true);
    // The 对账 menu prints the reconciliation (PrintRow with true), and the 打印 menu prints the
    // settlement voucher (PrintRow with false).
    pmCheck = new QMenu(this);
    nDesign = cliJzMenuItem(pmCheck, "nDesign", QStringLiteral("设计"));
    nPrint = cliJzMenuItem(pmCheck, "nPrint", QStringLiteral("打印"));
    pmPrint = new QMenu(this);
    nCheckDesign = cliJzMenuItem(pmPrint, "nCheckDesign", QStringLiteral("设计"));
    nCheckPrint = cliJzMenuItem(pmPrint, "nCheckPrint", QStringLiteral("打印"));
    btnRefresh = cliJzButton(bar, "btnRefresh", QStringLiteral("刷新"));
    btnRefresh->setDefaultAction(act_Refresh);
    btnCheck = cliJzButton(bar, "btnCheck", QStringLiteral("对账"), pmCheck);
    btnCheck->setDefaultAction(act_Check);
    btnAntiChenk = cliJzButton(bar, "btnAntiChenk", QStringLiteral("反结账"));
    btnAntiChenk->setDefaultAction(act_AntiCheck);
    btnPrint = cliJzButton(bar, "btnPrint", QStringLiteral("打印"), pmPrint);
    btnPrint->setDefaultAction(act_Print);
    btnShowCol = cliJzButton(bar, "btnShowCol", QStringLiteral("列设置"));
    btnShowCol->setDefaultAction(ac_ShowCol);
    btnClose = cliJzButton(bar, "btnClose", QStringLiteral("关闭"));
    btnClose->setDefaultAction(act_Close);
    for (QToolButton *b : {btnRefresh, btnCheck, btnAntiChenk, btnPrint, btnShowCol, btnClose})
        barLayout->addWidget(b);
    barLayout->addStretch(1);
    layout->addWidget(bar);

    auto *filter = new QWidget(this);
    filter->setObjectName(QStringLiteral("pnlFilter"));
    filter->setFixedHeight(30);
    edtUser = cliJzPayerEdit(filter);
    edtUser->setGeometry(70, 4, 150, 22);
    kivDateRange1 = new TkivDateRange(filter);
    kivDateRange1->setObjectName(QStringLiteral("kivDateRange1"));
    kivDateRange1->setGeometry(230, 4, 90, 22);
    dtSDate = cliJzLabelled(new TkivDateTimeEdit(filter), "dtSDate", QStringLiteral("时间："));
    dtSDate->QelSetDateFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    dtSDate->setGeometry(370, 4, 150, 22);
    dtEDate = cliJzLabelled(new TkivDateTimeEdit(filter), "dtEDate", QStringLiteral("至 "));
    dtEDate->QelSetDateFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    dtEDate->setGeometry(565, 4, 150, 22);
    kivDateRange1->setQelFromDateEdit(dtSDate);
    kivDateRange1->setQelToDateEdit(dtEDate);
    layout->addWidget(filter);
    SG = new TkivInputGrid(this);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setQelRowSelect(true);
    layout->addWidget(SG, 1);

    const TDateTime today = Date();
    dtSDate->setDateTime(today);
    // The default range covers today from midnight up to one second before the next midnight: one
    // day minus 1/86400 of a day.
    dtEDate->setDateTime(today + 1 - 1.0 / 86400);
    kivDateRange1->Loaded();
    dtSDate->Loaded();
    dtEDate->Loaded();
    edtUser->Loaded();
    SG->Loaded();

    edtUser->OnQelOpenData = [this](QObject *s, TADOQuery *q) { return DoQelOpenData(s, q); };
    edtUser->OnQelDropDown = [this](QObject *, int, int, QString &, QString &, bool &cancel) {
        cancel = !cliJzLookupSql(edtUser, m_iJZType);
    };
    edtUser->OnQelSelected = [this](QObject *) {
        // Reloads only after the window's first non-spontaneous show and never during a refresh.
        // The defaults set during construction, and the explicit Refresh in initFm, therefore
        // cause no extra load.
        if (m_shown && !m_refreshing)
            Refresh();
    };
    auto refresh = [this](QObject *, const QString &) {
        if (m_shown && !m_refreshing)
            Refresh();
    };
    dtSDate->OnQelEditorChange = refresh;
    dtEDate->OnQelEditorChange = refresh;
    kivDateRange1->OnQelRangeChange = [this](QObject *, TDateTime, TDateTime) {
        // The range control additionally requires the window to be visible.
        if (m_shown && isVisible() && !m_refreshing)
            Refresh();
    };
    act_Refresh->OnExecute = [this](QObject *) { Refresh(); };
    act_Check->OnExecute = [this](QObject *) { PrintRow(true, 1); };
    act_Print->OnExecute = [this](QObject *) { PrintRow(false, 1); };
    act_AntiCheck->OnExecute = [this](QObject *) { btnAntiChenkClick(); };
    ac_ShowCol->OnExecute = [this](QObject *) {
        // Column settings edit the grid dictionary of the kind chosen in initFm.
        TQelFormEx::TEventLock lock(QelFormEx1, ac_ShowCol);
        if (!lock.Skipped())
            ShowDictShowSet(SG, m_sDictName, this);
    };
    connect(nDesign, &QAction::triggered, this, [this] { PrintRow(true, 0); });
    connect(nPrint, &QAction::triggered, this, [this] { PrintRow(true, 2); });
    connect(nCheckDesign, &QAction::triggered, this, [this] { PrintRow(false, 0); });
    connect(nCheckPrint, &QAction::triggered, this, [this] { PrintRow(false, 2); });
    Loaded();
}

TfCliReceiptjzView::~TfCliReceiptjzView() = default;

bool TfCliReceiptjzView::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    TCliJzKind k = CliJzKindFor(iPrivilegeID);
    // This window only lists: an unknown or settle privilege falls back to the outpatient query
    // kind. The check and reverse actions get their tags before SetPrivilege applies them.
    if (k.kind == 0 || !k.query)
        k = CliJzKindFor(ids::kOutpatientSettleQuery);
    m_iJZType = k.kind;
    m_sDictName = k.dictName;
    SetFormCaption(k.caption);
    setWindowTitle(k.caption);
    SetComponentTag(act_Check, k.checkTag);
    SetComponentTag(act_AntiCheck, k.antiCheckTag);
    SetPrivilege();
    // Without the kind's grid dictionary initFm fails, and no data is loaded.
    if (!SG->OpenDict(GetDataDictSQL(m_sDictName, true)))
        return false;
    Refresh();
    return true;
}

void TfCliReceiptjzView::showEvent(QShowEvent *e)
{
    TQelForm::showEvent(e);
    // Only non-spontaneous shows, the ones caused by the application's own show calls, set
    // m_shown.
    if (!e->spontaneous())
        m_shown = true;
}

void TfCliReceiptjzView::Refresh()
{
    // A call made while a refresh is running returns at once. The Done guard clears m_refreshing
    // on every exit, including the early returns.
    if (m_refreshing)
        return;
    m_refreshing = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{m_refreshing};
    SG->ClearGrid(2);
    TqelParam *session = GetQelParam();
    if (!session || !session->setSqlAppCodeByID(
                        CliJzName(QStringLiteral("fCliReceiptjzView_SG"), m_iJZType), true))
        return;
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("sDate"), cliJzStamp(dtSDate->DateTime()), qelStrQuoted);
    res->AddParam(QStringLiteral("eDate"), cliJzStamp(dtEDate->DateTime()), qelStrQuoted);
    const QString payer = qel::sql::RowIdText(edtUser->QelValue());
    // An empty or "0" payer omits the parameter, so every payer's settlements are listed.
    if (!payer.isEmpty() && payer != QLatin1String("0"))
        res->AddParam(QStringLiteral("payerId"), payer, qelStrQuoted);
    const QString sql = res->getsql();
    if (!sql.isEmpty())
        SG->OpenData(sql, true);
}

void TfCliReceiptjzView::PrintRow(bool isCheck, int iType)
{
    // A header row that is current counts as no row.
    const bool hasRow = SG->Row() >= SG->FixedRows();
    const QString id = hasRow ? qel::sql::RowIdText(SG->GetValue(QStringLiteral("ID"))) : QString();
    if (id.isEmpty()) {
        ShowHintMessage(QStringLiteral("请先择结账单号"), true);
        return;
    }
    TfQelPrint *print = GetPrintStyleForm();
    // isCheck picks the reconciliation style, and otherwise the settlement voucher style; both
    // names carry the kind suffix.
    const QString style = CliJzName(isCheck ? QStringLiteral("fCliReceiptjz_check")
                                            : QStringLiteral("fCliReceiptjz_JZ"),
                                    m_iJZType);
    if (!print || !print->setAPPCode(style))
        return;
    const QString start = SG->GetValue(QStringLiteral("起始日期"));
    const QString end = SG->GetValue(QStringLiteral("终止日期"));
    // The period and payer come from the selected row. Only JZid is passed with true.
    print->AddParam(QStringLiteral("JZid"), id, true);
    print->AddParam(QStringLiteral("userid"),
                    qel::sql::RowIdText(SG->GetValue(QStringLiteral("PayerId"))), false);
    print->AddParam(QStringLiteral("sdate"), start, false);
    print->AddParam(QStringLiteral("起始日期"), start, false);
    print->AddParam(QStringLiteral("edate"), end, false);
    print->AddParam(QStringLiteral("终止日期"), end, false);
    print->report(iType, QString(), true);
}

bool TfCliReceiptjzView::btnAntiChenkClick()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_AntiCheck);
    if (lock.Skipped())
        return false;
    const bool hasRow = SG->Row() >= SG->FixedRows();
    const QString payer =
        hasRow ? qel::sql::RowIdText(SG->GetValue(QStringLiteral("PayerId"))) : QString();
    const QString id = hasRow ? qel::sql::RowIdText(SG->GetValue(QStringLiteral("ID"))) : QString();
    if (payer.isEmpty() || id.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择反结账单"), true);
        return false;
    }
    if (ShowMessageBox(QStringLiteral("是否反结账单号为：【") +
                           SG->GetValue(QStringLiteral("编号")) + QStringLiteral("】"),
                       MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    TADOQuery q;
    // Only the payer's latest settlement of this kind, ordered by jzDateTime and then id, may be
    // reversed. A payer with no settlement found passes this check.
    if (!OpenSQL(QStringLiteral("select top 1 id from dbo.t_Cli_recipe_jz  where type =") +
                     QString::number(m_iJZType) + QStringLiteral(" and PayerId =") + payer +
                     QStringLiteral(" order by jzDateTime desc, id desc"),
                 &q))
        return false;
    if (!q.IsEmpty() &&
        qel::sql::RowIdText(q.FieldByName(QStringLiteral("id"))->AsString()) != id) {
        ShowHintMessage(QStringLiteral("请选择最后一次结账单进行反结账！"), true);
        return false;
    }
    // The check above is repeated inside the transaction by the guard, which refuses a
    // settlement reversed or superseded meanwhile.
    m_sqlList->Clear();
    // Here the guard runs first, with the settlement id and kind, before the rows are released and
    // the settlement row is deleted.
    m_sqlList->Add(QStringLiteral("exec p_cli_CheckJz ") + id + QLatin1Char(',') +
                   QString::number(m_iJZType) + QStringLiteral(",0,1"));
    // Released rows go back to checkoutid 0, so the next 计算 counts them again.
    m_sqlList->Add((m_iJZType == 1 ? QStringLiteral("update t_cli_receipt")
                                   : QStringLiteral("update t_cli_patient_payment")) +
                   QStringLiteral(" set checkoutid='0' where  checkoutid = ") + id);
    m_sqlList->Add(QStringLiteral("delete t_Cli_recipe_jz where id =") + id);
    if (OnBeforeTrans)
        OnBeforeTrans();
    if (!TransSQL(*m_sqlList))
        return false;
    SetLogByDB(windowTitle() + QStringLiteral(":反结账成功"), id);
    ShowHintMessage(QStringLiteral("反结账成功！"));
    // The list reloads after a successful reversal, so the reversed settlement disappears from it.
    Refresh();
    return true;
}

void RegisterCliReceiptjzWindows()
{
    // Both windows are registered by class name; each one's kind is fixed later in initFm from the
    // privilege.
    module::SetWindow(QStringLiteral("TfCliReceiptjz"), [] { return new TfCliReceiptjz; });
    module::SetWindow(QStringLiteral("TfCliReceiptjzView"), [] { return new TfCliReceiptjzView; });
}

} // namespace qel::startup
