/*
 * Lists the scan-code payments still waiting to be checked and settles the chosen one with the
 * payment service. The constructor builds a read-only grid with three buttons. initFm loads the
 * grid's dictionary once, then fills the list. SettleCurrent works on the current row: rows
 * flagged young get only a hint. Other rows go to SettleScanPayRecord, with a callback that asks
 * the cashier about money whose business row was never written. The list is reloaded after every
 * settle attempt.
 */
#include "modules/inpatient/billing/scan_pay_unsettled.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "modules/inpatient/billing/shared/scan_pay_record.h"
#include "platform/vcl/message_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace qel::inpatient;

TfScanPayUnsettled::TfScanPayUnsettled(QWidget *parent) : TQelIhpFrom(parent, kPrivilegeID)
{
    setObjectName(QStringLiteral("fScanPayUnsettled"));
    setWindowTitle(QStringLiteral("扫码支付核对"));
    resize(900, 420);
    auto *layout = new QVBoxLayout(this);
    auto *note = new QLabel(
        QStringLiteral("以下扫码支付的结果未确认，或已收款而押金、会员卡未入账，核对后按支付服务"
                       "的结果记录；三分钟内的支付可能仍在收款中，请稍后核对。"),
        this);
    note->setWordWrap(true);
    layout->addWidget(note);
    SG = new TkivInputGrid(this);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setQelRowSelect(true);
    SG->setQelLineNumber(true);
    SG->setQelEdit(false);
    SG->Loaded();
    layout->addWidget(SG, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnSettle = new QPushButton(QStringLiteral("核对"), this);
    btnSettle->setObjectName(QStringLiteral("btnSettle"));
    btnRefresh = new QPushButton(QStringLiteral("刷新"), this);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton *b : {btnSettle, btnRefresh, btnClose})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(btnSettle, &QPushButton::clicked, this, [this] { SettleCurrent(); });
    connect(btnRefresh, &QPushButton::clicked, this, [this] { RefreshList(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
    FormCreate();
}

bool TfScanPayUnsettled::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelIhpFrom::initFm(iOpt, sValue, iPrivilegeID);
    // The dictionary is opened only on the first call, and a dictionary that fails to open makes
    // the whole open fail before any data is read.
    if (!SG->IsDictLoaded() &&
        !SG->OpenDict(GetDataDictSQL(QStringLiteral("fScanPayUnsettled"), true)))
        return false;
    RefreshList();
    return true;
}

void TfScanPayUnsettled::RefreshList()
{
    TqelParam *session = GetQelParam();
    // The grid is cleared first, so a resource lookup that fails or an empty query leaves an empty
    // list rather than stale rows.
    SG->ClearGrid(2);
    if (!session->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("fScanPayUnsettled")))
        return;
    const QString sql = session->qelResSql()->getsql();
    if (!sql.isEmpty())
        SG->OpenData(sql, true);
}

bool TfScanPayUnsettled::SettleCurrent()
{
    TQelFormEx::TEventLock lock(QelFormEx1, btnSettle);
    // When the lock reports skipped, the click does nothing and counts as nothing moved.
    if (lock.Skipped())
        return false;
    const int row = SG->Row();
    // A header row or a row past the end gives an empty id, and that gets the same hint as a row
    // without an id.
    const QString id = row >= SG->FixedRows() && row < SG->RowCount()
                           ? SG->GetValue(QStringLiteral("id"), QString(), row).trimmed()
                           : QString();
    if (id.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择要核对的支付记录"));
        return false;
    }
    if (SG->GetValue(QStringLiteral("young"), QString(), row).trimmed() == QLatin1String("1")) {
        // A reverse was asked for the order: its outcome, not the payment's, is awaited.
        ScanPayRecord r;
        // The reverse message is shown only when the record loads and is in the reverse-asked
        // state; otherwise the cashier is told to wait three minutes.
        ShowHintMessage(LoadScanPayRecord(this, id, r) && r.status == kScanPayReverseAsked
                            ? kScanPayReverseYoung
                            : QStringLiteral("该笔支付可能仍在收款中，请三分钟后再核对"),
                        true);
        return false;
    }
    // The row itself says whether the money came without its business row: then the cashier
    // is asked, also when the follow-up just found the order paid.
    const AskUnwritten ask = [](const ScanPayRecord &r) {
        // Only an explicit Yes refunds; a missing application object or any other answer keeps the
        // money.
        TAppPara *para = GetAppPara();
        return para && para->qelMessageBox(QStringLiteral("该笔支付已收款但") +
                                               ScanPayBusinessWord(r.module) +
                                               QStringLiteral("未入账，是否原路退回给付款人？"),
                                           MB_YESNO | MB_ICONQUESTION) == IDYES
                   ? UnwrittenChoice::Refund
                   : UnwrittenChoice::Keep;
    };
    ScanSettle result;
    {
        // The host stays still while the service is asked.
        SetHisMainUnEnabled(-123);
        result = SettleScanPayRecord(this, id, ask);
        SetHisMainUnEnabled(-120);
    }
    ShowHintMessage(result.message, !result.changed);
    // A log entry carrying the record id is written only when the settle changed something.
    if (result.changed)
        SetLogByDB(QStringLiteral("扫码支付核对 ") + id + QStringLiteral("：") + result.message,
                   id);
    // The list is reloaded even when nothing moved, so the grid shows what the service reported.
    RefreshList();
    return result.changed;
}
