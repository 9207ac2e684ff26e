/*
 * Lists the prepayment and refund rows for a period and a set of filters, and reprints the receipt
 * of a selected row. The constructor builds the filter row, a popup with exact start and end
 * times, and the list buttons, then calls FormCreate and loads the movement types and the operator
 * lookup. Each filter change only schedules a delayed search through bteSearchQelDelayChange, and
 * the search reads its values from ListValueParams. initFm keeps the caller's privilege id, and
 * ReprintSelected prints from the grid's current row through OnPrint or the shared receipt dialog.
 */
#include "modules/master/people/prepay/member_record_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_combo_edit.h"
#include "controls/skin/kiv_page_control.h"
#include "core/session/qel_param.h"
#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/master/people/prepay/card_account.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/format.h"
#include "platform/vcl/sysutils.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

namespace
{

// Text of an edit's date-time, as sent in the SDate and EDate parameters.
QString memberRecordTime(const TkivDateTimeEdit *e)
{
    return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), e->DateTime());
}
} // namespace

TfMemberRecordView::TfMemberRecordView(QWidget *parent) : TfFilterBase(parent, kFormTag)
{
    setObjectName(QStringLiteral("fMemberRecordView"));
    setWindowTitle(QStringLiteral("就诊卡预存查询"));
    s_AppEnvName = QStringLiteral("T_Cli_MemberRecord");
    m_sInitAppName = QStringLiteral("fMemberRecordView");
    m_sPrintAppName = QStringLiteral("fMemberRecordViewPrint");
    qel::baseforms::SetUpSearchEdit(bteSearch, QStringLiteral("检索：           "));
    TC->hide();
    qel::master::HideToolBarWidget(ToolBar2, btnstate);

    QHBoxLayout *row = qel::master::AddFilterRow(this);
    QWidget *panel = row->parentWidget();
    // The search kind: its index picks which parameter the search text is sent as in
    // ListValueParams (0 card number, 1 name, 2 operator name).
    cbbType = new QComboBox(panel);
    cbbType->setObjectName(QStringLiteral("cbbType"));
    cbbType->addItems({QStringLiteral("会员卡号"), QStringLiteral("会员姓名"),
                       QStringLiteral("操 作 员")});
    row->addWidget(cbbType);
    trcmbType = new TkivTreeComboEdit(panel);
    trcmbType->setObjectName(QStringLiteral("trcmbType"));
    trcmbType->setQelLabelPosition(lpLeft);
    trcmbType->setQelCaption(QStringLiteral("类型："));
    trcmbType->setQelLabelVisible(true);
    trcmbType->setFixedWidth(120);
    TkivTreeView *types = trcmbType->QelTreeView();
    types->setQelIDName(QStringLiteral("id"));
    types->setQelParentName(QStringLiteral("pid"));
    types->setQelTextName(QStringLiteral("name"));
    // Root id "9" matches the pid that every row of the type query below carries, so all types
    // show as one flat level under the root.
    types->setQelRootID(QStringLiteral("9"));
    types->setQelCheckBox(false);
    row->addSpacing(44);
    row->addWidget(trcmbType);
    trcmbType->Loaded();
    btnOpter = new TkivButtonedEdit(panel);
    btnOpter->setObjectName(QStringLiteral("btnOpter"));
    btnOpter->setQelLabelPosition(lpLeft);
    btnOpter->setQelCaption(QStringLiteral("操作员："));
    btnOpter->setQelLabelVisible(true);
    btnOpter->setFixedWidth(120);
    btnOpter->QelHideColCount = 1;
    row->addSpacing(56);
    row->addWidget(btnOpter);
    btnOpter->Loaded();
    dtDR = new TkivDateRange(panel);
    dtDR->setObjectName(QStringLiteral("dtDR"));
    dtDR->setFixedWidth(80);
    row->addWidget(dtDR);
    btnMore = new QToolButton(panel);
    btnMore->setObjectName(QStringLiteral("btnMore"));
    btnMore->setText(QStringLiteral("..."));
    btnMore->setToolTip(QStringLiteral("更多"));
    row->addWidget(btnMore);
    row->addStretch(1);

    // The two times on a panel that pops up under "...".
    pnlDate = new QFrame(this, Qt::Popup);
    pnlDate->setObjectName(QStringLiteral("pnlDate"));
    pnlDate->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QVBoxLayout(pnlDate);
    // Builds one captioned time line in the popup and returns its edit; it is called once per
    // bound, so the start line sits above the end line.
    const auto timeRow = [this, grid](const QString &caption, const char *name) {
        auto *line = new QHBoxLayout();
        line->addWidget(new QLabel(caption, pnlDate));
        auto *e = new TkivDateTimeEdit(pnlDate);
        e->setObjectName(QLatin1String(name));
        e->QelSetDateFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        e->setFixedWidth(170);
        line->addWidget(e);
        grid->addLayout(line);
        return e;
    };
    dtSDate = timeRow(QStringLiteral("开始时间："), "dtSDate");
    dtEDate = timeRow(QStringLiteral("结束时间："), "dtEDate");
    auto *buttons = new QHBoxLayout();
    btnDateOk = new QPushButton(QStringLiteral("确定"), pnlDate);
    btnDateOk->setObjectName(QStringLiteral("btnDateOk"));
    btnDateCancel = new QPushButton(QStringLiteral("取消"), pnlDate);
    btnDateCancel->setObjectName(QStringLiteral("btnDateCancel"));
    buttons->addWidget(btnDateOk);
    buttons->addWidget(btnDateCancel);
    grid->addLayout(buttons);

    using qel::master::AddButtonMenu;
    using qel::master::AddListButton;
    actReprint = new QAction(QStringLiteral("补打缴款"), this);
    actReprint->setObjectName(QStringLiteral("actReprint"));
    btnRefresh = AddListButton(this, "btnRefresh", act_Refresh);
    btnPrint = AddListButton(this, "btnPrint", act_Print);
    pmPrint = AddButtonMenu(btnPrint, {act_Print, act_PrintPreview, act_PrintDesign, actReprint});
    btnShowCol = AddListButton(this, "btnShowCol", ac_ShowCol);
    btnClose = AddListButton(this, "btnClose", act_Close);

    // Today, from one minute past midnight to the day's last second.
    const QDate today = QDate::currentDate();
    // Default range: QTime(0, 1, 1) is 00:01:01, so rows stamped in the first 61 seconds of today
    // fall outside it until the times are changed.
    dtSDate->setDateTime(QDateTimeToDateTime(QDateTime(today, QTime(0, 1, 1))));
    dtEDate->setDateTime(QDateTimeToDateTime(QDateTime(today, QTime(23, 59, 59))));
    // Choosing a range in dtDR overwrites both popup times, so exact times typed there earlier are
    // replaced, and then a search is scheduled.
    dtDR->OnQelRangeChange = [this](QObject *, TDateTime, TDateTime) {
        dtSDate->setDateTime(dtDR->QelFromDate());
        dtEDate->setDateTime(dtDR->QelToDate());
        bteSearchQelDelayChange();
    };
    // Each filter edit schedules the delayed search rather than querying at once.
    connect(cbbType, &QComboBox::currentIndexChanged, this, [this] { bteSearchQelDelayChange(); });
    trcmbType->OnQelChange = [this](QObject *, QString &, QString &) { bteSearchQelDelayChange(); };
    btnOpter->OnQelChange = [this](QObject *) { bteSearchQelDelayChange(); };
    btnOpter->OnQelSelected = [this](QObject *) { bteSearchQelDelayChange(); };
    connect(btnMore, &QToolButton::clicked, this, [this] {
        // Places the popup just below the "..." button in screen coordinates, since a Qt::Popup
        // frame is a top-level window.
        pnlDate->move(btnMore->mapToGlobal(QPoint(0, btnMore->height())));
        pnlDate->show();
    });
    connect(btnDateOk, &QPushButton::clicked, this, [this] {
        pnlDate->hide();
        bteSearchQelDelayChange();
    });
    // Cancel only hides the panel: times edited there are not reverted, and the next search that
    // runs uses them.
    connect(btnDateCancel, &QPushButton::clicked, pnlDate, &QWidget::hide);
    connect(actReprint, &QAction::triggered, this, [this] { ReprintSelected(); });
    // FormCreate runs once every filter widget exists and before the type list and the operator
    // lookup are loaded.
    FormCreate();
    trcmbType->OpenData(QStringLiteral("select code id,9 pid,name from V_BAS_code_detail where "
                                       "state=0 and classid = 107"));
    btnOpter->QelInputPara()->setQelFieldSQL(
        QStringLiteral("select id,name from dbo.T_Bas_Personnel_Files where state=0"));
    // Without a session the operator filter starts empty and opter is left out of the parameters;
    // with one it starts on the signed-in operator, so the first search carries that operator's id
    // as opter.
    if (TqelParam *session = GetQelParam())
        qel::baseforms::SetLookupValue(btnOpter, session->m_opterID, session->m_opterName);
}

// Returns true whatever the base initFm answered. m_sCardClass is read here and in the parameters,
// so a caller sets it before this call for the caption to follow it.
bool TfMemberRecordView::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TfFilterBase::initFm(iOpt, sValue, iPrivilegeID);
    m_iPrivilegeID = iPrivilegeID;
    if (m_sCardClass == QLatin1String("1"))
        SetFormCaption(QStringLiteral("会员预存查询"));
    return true;
}

QList<QPair<QString, QString>> TfMemberRecordView::ListValueParams() const
{
    QList<QPair<QString, QString>> params{
        {QStringLiteral("SDate"), memberRecordTime(dtSDate)},
        {QStringLiteral("EDate"), memberRecordTime(dtEDate)},
    };
    const auto optional = [&params](const QString &name, const QString &value) {
        if (!value.trimmed().isEmpty())
            params.append({name, value.trimmed()});
    };
    // opter follows the displayed text: once the edit is cleared, the operator id is not sent.
    optional(QStringLiteral("opter"), btnOpter->text().trimmed().isEmpty() ? QString()
                                                                          : btnOpter->QelValue());
    optional(QStringLiteral("type"), trcmbType->QelValue());
    // cardclass is sent on every search, unlike the optional filters, which are left out when
    // blank.
    params.append({QStringLiteral("cardclass"), m_sCardClass});
    static const char *const kinds[] = {"cardno", "name", "optername"};
    // An index of -1 (no selection) or above 2 falls back to the nearest kind; for example, index
    // 1 with search text " ab " adds ("name", "ab"), and a blank search text adds none of the
    // three.
    const int kind = std::clamp(cbbType->currentIndex(), 0, 2);
    optional(QString::fromLatin1(kinds[kind]), bteSearch->text());
    return params;
}

// Needs a data row below the fixed rows whose cardno and code are both non-empty; otherwise only
// the hint shows.
void TfMemberRecordView::ReprintSelected()
{
    const int row = SG->Row();
    const bool onRow = row >= SG->FixedRows() && !SG->IsEmptyRow(row);
    const QString card = onRow ? SG->GetValue(QStringLiteral("cardno"), QString(), row).trimmed()
                               : QString();
    const QString code = onRow ? SG->GetValue(QStringLiteral("code"), QString(), row).trimmed()
                               : QString();
    if (card.isEmpty() || code.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择补打单"), true);
        return;
    }
    const QList<QPair<QString, QString>> params{{QStringLiteral("cardno"), card},
                                                {QStringLiteral("code"), code},
                                                {QStringLiteral("cardclassid"), m_sCardClass}};
    // A set OnPrint takes the request in place of the dialog, with print type 1 (preview).
    if (OnPrint) {
        OnPrint(QStringLiteral("CardPrePrint"), params, 1);
        return;
    }
    // No log code is passed, so this path arms no print log.
    PrintPrepayReceipt(QStringLiteral("CardPrePrint"), params, 1);
}
