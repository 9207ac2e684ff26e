/*
 * Shows a modal re-pricing dialog with a one-row patient banner in DG and the caller's charge rows
 * in SG, whose computed "reprice" and "reje" columns are shaded. The caller passes the patient
 * fields through SetDialogValue, fills SG, then shows the window. Each show runs PrepareShow,
 * which fills the banner, prunes rows without an ID, checks the rest and hooks LoadNewPrices to
 * the form's FormShow event. LoadNewPrices fetches prices for every listed item in one query and
 * writes each matched unit price and amount into its row. OK accepts only when a checked row has a
 * non-zero ID, and sets m_isOK for the caller to read back.
 */
#include "modules/inpatient/billing/retry_price.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/display_grid.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/inpatient/orders/order_grid_routines.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/color.h"
#include "platform/vcl/currency.h"
#include "platform/vcl/format.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace qel::inpatient;

TfRetryPrice::TfRetryPrice(QWidget *parent) : TQelIhpFrom(parent)
{
    setObjectName(QStringLiteral("fRetryPrice"));
    setWindowTitle(QStringLiteral("重算价格窗口"));
    resize(760, 460);
    auto *layout = new QVBoxLayout(this);
    auto *gbPat = new QGroupBox(QStringLiteral("病人信息："), this);
    auto *pl = new QVBoxLayout(gbPat);
    DG = new TQelDisplayGrid(gbPat);
    DG->setObjectName(QStringLiteral("DG"));
    // Three columns, matching the three literal fields that PrepareShow selects into the banner.
    DG->setqeliCols(3);
    DG->setFixedHeight(30);
    pl->addWidget(DG);
    layout->addWidget(gbPat);
    auto *gbRows = new QGroupBox(QStringLiteral("重算信息："), this);
    auto *rl = new QVBoxLayout(gbRows);
    SG = new TkivInputGrid(gbRows);
    SG->setObjectName(QStringLiteral("SG"));
    // The checkbox column is what PrepareShow ticks and act_OKExecute counts.
    SG->setQelCheckBoxed(true);
    SG->setQelLineNumber(true);
    SG->setQelRowSelect(true);
    rl->addWidget(SG);
    layout->addWidget(gbRows, 1);
    lblNote = new QLabel(QStringLiteral("当前重算明细中显示重算后的金额，点击【确定重算】后将应用。"),
                         this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setStyleSheet(QStringLiteral("color: red"));
    layout->addWidget(lblNote);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("确定重算"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { act_OKExecute(); });
    // Cancel leaves m_isOK untouched and closes with modal result 2, while the OK path uses 1.
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        setModalResult(2);
        close();
    });
    // Header rows and rows with a blank ID keep the default look. In every other row except the
    // current one, the "reprice" and "reje" cells get the clInfoBk brush, so the recomputed
    // figures stand apart while the current row keeps its selection colouring.
    SG->OnQelDrawCell = [this](QObject *, int col, int row, QString &, QPainter *canvas) {
        if (row < SG->FixedRows() || SG->GetValue(QStringLiteral("ID"), QString(), row).isEmpty())
            return;
        const QString name = SG->GetFieldName(col);
        const bool selected = row == SG->Row();
        if (!selected && (name == QLatin1String("reprice") || name == QLatin1String("reje")))
            canvas->setBrush(ToQColor(clInfoBk));
    };
    FormCreate();
    // Columns come from the dictionary keyed by the class name, the same name whose template the
    // caller uses to fill SG.
    OpenGridDictByAppEnv(SG, QStringLiteral("TfRetryPrice"));
    SG->ClearGrid(2);
}

// Names must match exactly and mirror SetDialogValue. m_isOK is readable only, as "1" or "0", and
// an unknown name yields an empty string.
QString TfRetryPrice::DialogValue(const QString &name) const
{
    if (name == QLatin1String("m_iType"))
        return QString::number(m_iType);
    if (name == QLatin1String("m_sPatName"))
        return m_sPatName;
    if (name == QLatin1String("m_sNo"))
        return m_sNo;
    if (name == QLatin1String("m_sPaienttypeName"))
        return m_sPaienttypeName;
    if (name == QLatin1String("m_sPatientType"))
        return m_sPatientType;
    if (name == QLatin1String("m_isOK"))
        return m_isOK ? QStringLiteral("1") : QStringLiteral("0");
    return QString();
}

void TfRetryPrice::SetDialogValue(const QString &name, const QString &value)
{
    // Whitespace is trimmed before parsing, and text that is not a number gives 0, which the
    // banner treats as a card number.
    if (name == QLatin1String("m_iType"))
        m_iType = value.trimmed().toInt();
    else if (name == QLatin1String("m_sPatName"))
        m_sPatName = value;
    else if (name == QLatin1String("m_sNo"))
        m_sNo = value;
    else if (name == QLatin1String("m_sPaienttypeName"))
        m_sPaienttypeName = value;
    else if (name == QLatin1String("m_sPatientType"))
        m_sPatientType = value;
}

void TfRetryPrice::showEvent(QShowEvent *e)
{
    TQelIhpFrom::showEvent(e);
    // Runs on every show, not only the first, so a re-shown dialog prunes, re-checks and re-prices
    // again.
    PrepareShow();
}

void TfRetryPrice::PrepareShow()
{
    // Only m_iType 1 labels the number column as the inpatient number. Any other value labels it
    // as the card number.
    const QString caption = m_iType == 1 ? QStringLiteral("住院号") : QStringLiteral("卡号");
    TADOQuery q;
    // A select with no table yields one row whose column names are the labels, for example name,
    // number under the chosen caption, and patient type. Each value passes through SqlQuoted. If
    // the query fails, DG keeps whatever it showed before.
    if (OpenSQL(QStringLiteral("select ") + SqlQuoted(m_sPatName) + QStringLiteral(" 姓名,") +
                    SqlQuoted(m_sNo) + QLatin1Char(' ') + caption + QLatin1Char(',') +
                    SqlQuoted(m_sPaienttypeName) + QStringLiteral(" 病人性质"),
                &q)) {
        DG->LoadData(&q, true);
        DG->refreshData();
    }
    // Walks bottom-up so a deletion never shifts a row still to be visited, and keeps one
    // non-fixed row at least. With one fixed row and rows header, A, blank, blank, both blanks go;
    // with header, blank, blank, only the last goes.
    for (int row = SG->RowCount() - 1; row >= SG->FixedRows(); --row)
        if (SG->GetValue(QStringLiteral("ID"), QString(), row).trimmed().isEmpty() &&
            SG->RowCount() > SG->FixedRows() + 1)
            SG->DeleteRow(row);
    for (int row = SG->FixedRows(); row < SG->RowCount(); ++row)
        if (!SG->GetValue(QStringLiteral("ID"), QString(), row).trimmed().isEmpty())
            SG->SetChecked(true, row, false);
    // The lookup is deferred to the form's FormShow event instead of running here.
    QelFormEx1->SetEventEx(
        QStringLiteral("FormShow"), [this](QObject *) { LoadNewPrices(); }, -1, this);
}

bool TfRetryPrice::CheckPatientType()
{
    // A type made only of spaces counts as empty. Both LoadNewPrices and act_OKExecute stop on the
    // false result after the hint is shown.
    if (!m_sPatientType.trimmed().isEmpty())
        return true;
    ShowHintMessage(QStringLiteral("病人性质为空，非法操作！"), true);
    return false;
}

void TfRetryPrice::LoadNewPrices()
{
    if (!CheckPatientType())
        return;
    QStringList ids;
    // Only rows with an ID contribute, and a row whose itemid is not a whole number is left out.
    // An item on two rows is listed twice.
    for (int row = SG->FixedRows(); row < SG->RowCount(); ++row) {
        if (SG->GetValue(QStringLiteral("ID"), QString(), row).trimmed().isEmpty())
            continue;
        // Item ids come from the caller's rows: only integers enter the list.
        if (const auto item = RowId(SG->GetValue(QStringLiteral("itemid"), QString(), row)))
            ids << QString::number(*item);
    }
    // With nothing to look up, no query runs and every row keeps its current "reprice" and "reje".
    if (ids.isEmpty())
        return;
    TqelParam *session = GetQelParam();
    // A missing session or an unknown template ends the lookup silently.
    if (!session ||
        !session->setSqlAppCodeByID(QStringLiteral("fRetryPrice_MorePriceList"), true))
        return;
    session->qelResSql()->AddParam(QStringLiteral("patienttype"), m_sPatientType, qelStrQuoted);
    // The ids travel as one comma-joined parameter, for example "12,15".
    session->qelResSql()->AddParam(QStringLiteral("ids"), ids.join(QLatin1Char(',')),
                                   qelStrQuoted);
    const QString sql = session->qelResSql()->getsql();
    TADOQuery prices;
    // An empty template result or a failed open leaves the grid untouched.
    if (sql.isEmpty() || !OpenSQL(sql, &prices))
        return;
    // For each row the whole result is scanned from First, matching "id" to the row's trimmed
    // itemid and "type" to its iType. The first match wins, and a row with no match keeps its
    // previous figures.
    for (int row = SG->FixedRows(); row < SG->RowCount(); ++row) {
        if (SG->GetValue(QStringLiteral("ID"), QString(), row).trimmed().isEmpty())
            continue;
        const QString item = SG->GetValue(QStringLiteral("itemid"), QString(), row).trimmed();
        const QString type = SG->GetValue(QStringLiteral("iType"), QString(), row).trimmed();
        for (prices.First(); !prices.Eof(); prices.Next()) {
            if (prices.FieldByName(QStringLiteral("id"))->AsString().trimmed() != item ||
                prices.FieldByName(QStringLiteral("type"))->AsString().trimmed() != type)
                continue;
            Currency price, qt;
            Currency::tryParse(prices.FieldByName(QStringLiteral("uprice"))->AsString(), price);
            Currency::tryParse(SG->GetValue(QStringLiteral("qt"), QString(), row), qt);
            SG->SetValue(QStringLiteral("reprice"), price.toString(), row);
            // The amount is unit price times quantity, rounded to two places: 1.255 × 4 gives
            // 5.02, shown as "5.02".
            SG->SetValue(QStringLiteral("reje"),
                         FormatCurr(QStringLiteral("0.00"), (price * qt).rounded(2)), row);
            break;
        }
    }
    // Repaints so the draw hook shades the new values.
    SG->Invalidate();
}

void TfRetryPrice::act_OKExecute()
{
    // Reset first, so every early return leaves the caller seeing no confirmation.
    m_isOK = false;
    if (!CheckPatientType())
        return;
    int checked = 0;
    for (int row = SG->FixedRows(); row < SG->RowCount(); ++row) {
        const QString id = SG->GetValue(QStringLiteral("ID"), QString(), row).trimmed();
        // A row counts only if it is checked and its trimmed ID is neither empty nor "0".
        if (SG->GetChecked(row) && !id.isEmpty() && id != QLatin1String("0"))
            ++checked;
    }
    // With no qualifying row the dialog stays open after the hint.
    if (checked == 0) {
        ShowHintMessage(QStringLiteral("请选择要重算的记录！"), true);
        return;
    }
    m_isOK = true;
    setModalResult(1);
    close();
}
