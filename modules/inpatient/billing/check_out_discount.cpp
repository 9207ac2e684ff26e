// The settlement dialog's discounts, re-pricing and receipts.

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/display_grid.h"
#include "core/session/app_para.h"
#include "core/session/flow_params.h"
#include "core/session/qel_param.h"
#include "framework/form_ex.h"
#include "framework/qel_print.h"
#include "modules/inpatient/billing/charge_lines.h"
#include "modules/inpatient/billing/check_out_hospital.h"
#include "modules/inpatient/billing/receipt_invoice.h"
#include "modules/inpatient/billing/settlement_connector.h"
#include "modules/inpatient/billing/settlement_reprice.h"
#include "modules/inpatient/billing/shared/discount.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/message_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace ids = qel::inpatient::ids;

using namespace qel::inpatient;

namespace
{
// Currency holds four decimals here, so this is ten raw units. Totals that differ by no more than
// it count as equal, which leaves room for the sub-cent residue of the four-decimal line amounts.
const Currency kCodTolerance = Currency::fromRaw(10); // 0.001

// Trims the cell text and parses it. A cell that is empty or does not parse counts as zero, so a
// blank amount adds nothing to any total or rate.
Currency codMoney(const QString &text)
{
    Currency c;
    return Currency::tryParse(text.trimmed(), c) ? c : Currency();
}

// Absolute value, for the tolerance tests and the near-zero test on a class's full amount.
Currency codAbs(Currency c)
{
    return c < Currency() ? -c : c;
}

// full x rate kept to the ten-thousandth: class totals are rounded once, not line by line.
Currency codExact(const DiscountRate &rate, Currency full)
{
    // A rate with a zero denominator leaves the amount as it is rather than dividing by zero.
    if (rate.den == 0)
        return full;
    // The product of a raw amount and the numerator is taken in 128 bits so that a large amount
    // times a large numerator cannot overflow before the division.
    const __int128 p = static_cast<__int128>(full.raw()) * rate.num;
    const __int128 d = rate.den;
    // Rounds to the nearest raw unit, halves away from zero, because integer division truncates
    // towards zero. With a raw amount of 10000 (1.0000) and a rate of 2/3: (40000+3)/6 gives 6667.
    // The negative case gives -6667, so refunds round the same way.
    const __int128 q = (p >= 0 ? (p * 2 + d) : (p * 2 - d)) / (d * 2);
    return Currency::fromRaw(static_cast<qint64>(q));
}
} // namespace

// Runs once to wire up the discount widgets, the receipt buttons and the grid edit rules. Later
// code relies on edtBG, the locks and m_applyingEdit being set up here.
void TfCheckOutHospital::buildDiscounts()
{
    // The lump-sum amount box starts hidden. chkBGClick shows or hides it, and its visibility, not
    // the check box state, decides whether that mode is active.
    edtBG = new QLineEdit(pnlPay);
    edtBG->setObjectName(QStringLiteral("edtBG"));
    edtBG->setVisible(false);
    // Placed on a new row below the pay panel's grid, spanning four columns.
    if (auto *grid = qobject_cast<QGridLayout *>(pnlPay->layout()))
        grid->addWidget(edtBG, grid->rowCount(), 0, 1, 4);
    // The receipt actions join the toolbar.
    if (auto *bar = qobject_cast<QHBoxLayout *>(pnlClient->layout()->itemAt(0)->layout()))
        for (TQelAction *a : {act_Print, act_PrintPreview, act_PrintDesign}) {
            // Each receipt action gets a text-only button inserted before the toolbar's last item,
            // so that item stays at the end.
            auto *b = new QToolButton(pnlClient);
            b->setObjectName(QStringLiteral("btn") + a->objectName());
            b->setDefaultAction(a);
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
            bar->insertWidget(bar->count() - 1, b);
        }
    act_Print->setText(QStringLiteral("打印"));
    act_PrintPreview->setText(QStringLiteral("预览"));
    act_PrintDesign->setText(QStringLiteral("设计"));
    // The numbers are setPrint's modes: 2 prints, 1 previews, 0 opens the designer.
    act_Print->OnExecute = [this](QObject *) { setPrint(2); };
    act_PrintPreview->OnExecute = [this](QObject *) { setPrint(1); };
    act_PrintDesign->OnExecute = [this](QObject *) { setPrint(0); };
    act_Ihp_Discount->OnExecute = [this](QObject *) { act_Ihp_DiscountExecute(); };
    act_Favor->OnExecute = [this](QObject *) { act_FavorExecute(); };
    act_FavorCancel->OnExecute = [this](QObject *) { act_FavorCancelExecute(); };
    act_RetryPrice->OnExecute = [this](QObject *) { act_RetryPriceExecute(); };
    connect(chkBG, &QCheckBox::clicked, this, [this] { chkBGClick(); });
    // Re-prices only while the lump-sum mode (m_iDisFlag 2) is on and the box is shown. A box
    // hidden again by chkBGClick leaves the grids alone even though the flag stays 2.
    connect(edtBG, &QLineEdit::editingFinished, this, [this] {
        if (m_iDisFlag == 2 && !edtBG->isHidden())
            calAndUpdAmt();
    });
    for (TkivInputGrid *g : {SGList, SGSummary}) {
        g->setQelEdit(true);
        // A cell is editable only before the discount is confirmed (m_bdisflag 1), only while that
        // grid is not locked, only below the fixed rows, and only in the rate or discount-amount
        // column of that grid.
        g->OnQelCanEdit = [this, g](QObject *, int col, int row, bool &can) {
            const QString f = g->GetFieldName(col);
            const bool locked = g == SGList ? m_listLocked : m_summaryLocked;
            can = m_bdisflag == 1 && !locked && row >= g->FixedRows() &&
                  (f == QLatin1String("discount") ||
                   f == QLatin1String(g == SGList ? "disamt" : "disamtsum"));
        };
        // Writes made by the code itself raise m_applyingEdit, so they do not re-enter the edit
        // handlers and recalculate in a loop.
        g->OnQelEditExit = [this, g](QObject *, QWidget *) {
            if (m_applyingEdit)
                return;
            if (g == SGList)
                SGListQelEditChange(g->Col(), g->Row());
            else
                SGSummaryQelEditChange(g->Col(), g->Row());
        };
    }
}

// Sets the dialog to an unconfirmed, editable state with no discount mode and no scheme.
// InitDiscountInfo then rebuilds the cache and the totals that the enabling below reads.
void TfCheckOutHospital::openDiscounts()
{
    TqelParam *session = GetQelParam();
    m_bdisflag = 1;
    m_iDisFlag = 0;
    m_ChangFlag.clear();
    m_sDisconutID.clear();
    m_listLocked = m_summaryLocked = false;
    InitDiscountInfo();
    act_Ihp_Discount->setEnabled(true);
    act_Favor->setEnabled(false);
    // Lines already discounted can be put back.
    act_FavorCancel->setEnabled(m_listRtTotal != m_listRealTotal || m_dDiscount != Currency());
    // The lump-sum box and the scheme button start enabled, but confirming stays disabled until a
    // discount has been made.
    chkBG->setEnabled(true);
    // Re-pricing is offered only when the flow parameter is 1 and the dialog runs in option 2.
    // act_RetryPriceExecute also checks that the action is visible.
    const bool reprice = session->GetFlowParam(qel::params::kFlowRepriceOnChange, 0) == 1;
    act_RetryPrice->setVisible(reprice && m_iOpt == 2);
    act_RetryPrice->setEnabled(reprice && m_iOpt == 2);
}

// Rebuilds the line cache from the list grid in row order, one entry per used row, including rows
// without an id. setSGList and calculateRealAmt pair entry i with row FixedRows()+i, so the cache
// must be rebuilt whenever the grid rows change.
bool TfCheckOutHospital::InitDiscountInfo()
{
    m_DiscountSeq.clear();
    for (int row = SGList->FixedRows(); row < SGList->GetUseRowCount(); ++row) {
        auto v = [this, row](const char *f) {
            return SGList->GetValue(QString::fromLatin1(f), QString(), row).trimmed();
        };
        DiscountLine l;
        l.inid = v("inid");
        l.itemid = v("itemid");
        l.feeclassid = v("feeclassid");
        l.full = codMoney(v("rtamt"));
        l.discounted = codMoney(v("realamt"));
        l.type = v("type").toInt();
        m_DiscountSeq.append(l);
    }
    // The snapshot of the stay's charge-line count and total goes with the confirm and cancel
    // statements. When the stay id is no integer or the query fails, m_lines keeps its previous
    // value.
    const auto inid = RowId(m_sInid);
    TADOQuery q;
    if (inid && OpenSQL(ChargeLinesSnapshotQuery(*inid), &q) && !q.IsEmpty()) {
        m_lines.count = q.FieldByName(QStringLiteral("cnt"))->AsString().trimmed().toLongLong();
        m_lines.total = codMoney(q.FieldByName(QStringLiteral("total"))->AsString());
    }
    SumFeeGrids();
    return true;
}

// Applies the scheme in m_sDisconutID to the cache. It returns false before touching any line when
// the scheme is refused, so the callers can restore the previous id.
bool TfCheckOutHospital::outDiscount()
{
    TqelDiscount scheme([this](const QString &sql, TADOQuery *query) {
        return OpenSQL(sql, query);
    });
    if (!scheme.setDiscount(m_sDisconutID)) {
        ShowHintMessage(QStringLiteral("该优惠策略已停用或不在有效期内，未做任何优惠"), true);
        return false;
    }
    for (DiscountLine &l : m_DiscountSeq) {
        // Drug lines (type 0) and fee-detail lines are looked up in different categories of the
        // same scheme.
        const DiscountFactor f = scheme.getDiscountFactor(
            l.feeclassid, l.itemid, l.type == 0 ? qelDisDrug : qelDisFeeDetail);
        l.rate = DiscountRate::fromMillionths(f.millionths);
        // The discounted amount stays at four decimals. Rounding to cents happens per grid cell or
        // per class total.
        l.discounted = codExact(l.rate, l.full);
    }
    return true;
}

// Writes each cached rate into its list row. The rate is applied to the full amount read from the
// grid, and the discount is the difference, so real plus discount always equals the full amount in
// each row.
void TfCheckOutHospital::setSGList()
{
    // The guard keeps the edit-exit handler from reacting to these writes, and turning off updates
    // avoids repainting after every cell.
    m_applyingEdit = true;
    SGList->setUpdatesEnabled(false);
    for (int i = 0; i < m_DiscountSeq.size(); ++i) {
        const int row = SGList->FixedRows() + i;
        const Currency full = codMoney(SGList->GetValue(QStringLiteral("rtamt"), QString(), row));
        const Currency real = m_DiscountSeq.at(i).rate.apply(full);
        SGList->SetValue(QStringLiteral("realamt"), MoneyText(real), row);
        SGList->SetValue(QStringLiteral("disamt"), MoneyText(full - real), row);
        SGList->SetValue(QStringLiteral("discount"), m_DiscountSeq.at(i).rate.text(), row);
    }
    SGList->setUpdatesEnabled(true);
    m_applyingEdit = false;
    SumFeeGrids();
}

// Rewrites the summary rows from the cache. Which branch runs depends on whether the list was
// edited or a scheme was applied, or whether the summary was edited or a lump sum was entered. The
// list branch is tested first. In any other state no summary cell changes.
void TfCheckOutHospital::setSGSummary()
{
    m_applyingEdit = true;
    SGSummary->setUpdatesEnabled(false);
    const int first = SGSummary->FixedRows(), end = SGSummary->GetUseRowCount();
    // The list case sums each fee class's exact line amounts and rounds once per class. For
    // example, two 10.00 lines discounted to 8.3330 each give 16.666, shown as 16.67, where
    // rounding each line would have given 16.66.
    if (m_ChangFlag == QLatin1String("List") || m_iDisFlag == 4) {
        QStringList order;
        QHash<QString, QPair<Currency, Currency>> totals; // class: full, discounted
        // order is filled in first-seen class order but is not read afterwards. The summary rows
        // are matched by their own feeclassid.
        for (const DiscountLine &l : m_DiscountSeq) {
            if (!totals.contains(l.feeclassid))
                order << l.feeclassid;
            auto &t = totals[l.feeclassid];
            t.first += l.full;
            t.second += l.discounted;
        }
        for (int row = first; row < end; ++row) {
            const QString cls =
                SGSummary->GetValue(QStringLiteral("feeclassid"), QString(), row).trimmed();
            if (!totals.contains(cls))
                continue;
            const auto t = totals.value(cls);
            const Currency real = t.second.rounded(2);
            SGSummary->SetValue(QStringLiteral("realamtsum"), MoneyText(real), row);
            SGSummary->SetValue(QStringLiteral("disamtsum"), MoneyText(t.first - real), row);
            // A class whose full amount is below one raw unit is shown at rate 1.0000 instead of
            // dividing by about zero.
            SGSummary->SetValue(QStringLiteral("discount"),
                                codAbs(t.first) < Currency::fromRaw(1)
                                    ? QStringLiteral("1.0000")
                                    : DiscountRate::ratio(t.second, t.first).text(),
                                row);
        }
    } else if (m_ChangFlag == QLatin1String("Summary") || m_iDisFlag == 2) {
        // The summary or lump-sum case takes each row's own full amount and the rate of the cached
        // lines of its class. A row with no cached line of its class is left unchanged.
        for (int row = first; row < end; ++row) {
            const QString cls =
                SGSummary->GetValue(QStringLiteral("feeclassid"), QString(), row).trimmed();
            const Currency full =
                codMoney(SGSummary->GetValue(QStringLiteral("rtamtsum"), QString(), row));
            // Each matching line writes the row again, so the last one wins. The summary and
            // lump-sum paths of calculateRealAmt give every line of a class the same rate, so all
            // of the writes agree.
            for (const DiscountLine &l : m_DiscountSeq) {
                if (l.feeclassid != cls)
                    continue;
                const Currency real = codExact(l.rate, full).rounded(2);
                SGSummary->SetValue(QStringLiteral("discount"), l.rate.text(), row);
                SGSummary->SetValue(QStringLiteral("realamtsum"), MoneyText(real), row);
                SGSummary->SetValue(QStringLiteral("disamtsum"), MoneyText(full - real), row);
            }
        }
    }
    SGSummary->setUpdatesEnabled(true);
    m_applyingEdit = false;
    SumFeeGrids();
}

// Recomputes the five totals that the tab captions, the confirm checks and the rounding correction
// read. It has to run after any cell write before those totals are used.
void TfCheckOutHospital::SumFeeGrids()
{
    m_listRtTotal = m_listRealTotal = m_listDisTotal = Currency();
    for (int row = SGList->FixedRows(); row < SGList->GetUseRowCount(); ++row) {
        // List rows without an id add nothing. The summary totals below take every used row.
        if (SGList->GetValue(QStringLiteral("id"), QString(), row).trimmed().isEmpty())
            continue;
        m_listRtTotal += codMoney(SGList->GetValue(QStringLiteral("rtamt"), QString(), row));
        m_listRealTotal += codMoney(SGList->GetValue(QStringLiteral("realamt"), QString(), row));
        m_listDisTotal += codMoney(SGList->GetValue(QStringLiteral("disamt"), QString(), row));
    }
    m_sumRealTotal = m_sumDisTotal = Currency();
    for (int row = SGSummary->FixedRows(); row < SGSummary->GetUseRowCount(); ++row) {
        m_sumRealTotal +=
            codMoney(SGSummary->GetValue(QStringLiteral("realamtsum"), QString(), row));
        m_sumDisTotal += codMoney(SGSummary->GetValue(QStringLiteral("disamtsum"), QString(), row));
    }
    pcFee->setTabText(0, QStringLiteral("费用清单  实收 ") + MoneyText(m_listRealTotal) +
                             QStringLiteral("  优惠 ") + MoneyText(m_listDisTotal));
    pcFee->setTabText(1, QStringLiteral("费用汇总  实收 ") + MoneyText(m_sumRealTotal) +
                             QStringLiteral("  优惠 ") + MoneyText(m_sumDisTotal));
}

// Turns the user's input into cached rates for the current mode, then redraws both grids. In modes
// other than 2 and 3 it only redraws from the cache.
void TfCheckOutHospital::calculateRealAmt()
{
    const int first = SGSummary->FixedRows(), end = SGSummary->GetUseRowCount();
    if (m_iDisFlag == 2) {
        Currency total;
        for (int row = first; row < end; ++row)
            total += codMoney(SGSummary->GetValue(QStringLiteral("rtamtsum"), QString(), row));
        // The lump-sum rate is the target over the summary's full total. A target of 180.00
        // against 200.00 gives 0.9 on every line, so a 50.00 line becomes 45.0000.
        const DiscountRate rate = DiscountRate::ratio(codMoney(edtBG->text()), total);
        for (DiscountLine &l : m_DiscountSeq) {
            l.rate = rate;
            l.discounted = codExact(rate, l.full);
        }
    } else if (m_iDisFlag == 3 && m_bdisflag == 1) {
        if (m_ChangFlag == QLatin1String("Summary")) {
            for (int row = first; row < end; ++row) {
                auto v = [this, row](const char *f) {
                    return SGSummary->GetValue(QString::fromLatin1(f), QString(), row).trimmed();
                };
                const Currency full = codMoney(v("rtamtsum")), dis = codMoney(v("disamtsum"));
                // When the row has both a full amount and a discount amount, the rate is derived
                // from the amounts. Otherwise it comes from the typed rate text, and text that
                // does not parse gives a default-constructed rate.
                const DiscountRate rate =
                    dis != Currency() && full != Currency()
                        ? DiscountRate::fromAmounts(full, dis)
                        : DiscountRate::parse(v("discount")).value_or(DiscountRate{});
                // The class's rate replaces the rate of every cached line of that class, so the
                // summary branch of setSGSummary reads one rate per class.
                for (DiscountLine &l : m_DiscountSeq)
                    if (l.feeclassid == v("feeclassid")) {
                        l.rate = rate;
                        l.discounted = codExact(rate, l.full);
                    }
            }
        } else {
            for (int i = 0; i < m_DiscountSeq.size(); ++i) {
                const int row = SGList->FixedRows() + i;
                auto v = [this, row](const char *f) {
                    return SGList->GetValue(QString::fromLatin1(f), QString(), row).trimmed();
                };
                const Currency full = codMoney(v("rtamt")), dis = codMoney(v("disamt"));
                // A row with a zero full amount keeps its previous rate, so no rate is derived
                // from a zero amount.
                if (full == Currency())
                    continue;
                DiscountLine &l = m_DiscountSeq[i];
                l.rate = dis != Currency()
                             ? DiscountRate::fromAmounts(full, dis)
                             : DiscountRate::parse(v("discount")).value_or(DiscountRate{});
                l.discounted = codExact(l.rate, l.full);
            }
        }
    }
    // The list is written before the summary because the summary's list branch sums the cache that
    // the list was drawn from.
    setSGList();
    setSGSummary();
}

// Finds the list row that absorbs rounding differences: the row whose id the query names, or -1
// when RectifyRow finds no match, for example when the query fails or the stay id is no integer.
int TfCheckOutHospital::getErrorRectifyRow()
{
    QStringList ids;
    for (int row = SGList->FixedRows(); row < SGList->GetUseRowCount(); ++row)
        ids << SGList->GetValue(QStringLiteral("id"), QString(), row).trimmed();
    QString first;
    const auto inid = RowId(m_sInid);
    TADOQuery q;
    if (inid && OpenSQL(RectifyLineQuery(*inid), &q) && !q.IsEmpty())
        first = q.FieldByName(QStringLiteral("id"))->AsString().trimmed();
    const int i = RectifyRow(ids, first);
    return i < 0 ? -1 : SGList->FixedRows() + i;
}

// Recalculates, then moves the cent differences left by rounding onto single rows, so that the
// grids' totals meet the target or each other within kCodTolerance.
void TfCheckOutHospital::calAndUpdAmt()
{
    calculateRealAmt();
    const int row = getErrorRectifyRow();
    // Adds delta to the rectify row's real amount and rewrites its discount as full minus real. It
    // does nothing when there is no such row.
    auto rectify = [this, row](Currency delta) {
        if (row < 0)
            return;
        const Currency full = codMoney(SGList->GetValue(QStringLiteral("rtamt"), QString(), row));
        const Currency real =
            codMoney(SGList->GetValue(QStringLiteral("realamt"), QString(), row)) + delta;
        m_applyingEdit = true;
        SGList->SetValue(QStringLiteral("realamt"), MoneyText(real), row);
        SGList->SetValue(QStringLiteral("disamt"), MoneyText(full - real), row);
        m_applyingEdit = false;
    };
    SumFeeGrids();
    if (m_iDisFlag == 2) {
        const Currency target = codMoney(edtBG->text());
        // In the lump-sum case, the summary gap goes onto the last summary row. If class rounding
        // totals 99.99 against a 100.00 target, that row gets 0.01 more real amount and 0.01 less
        // discount.
        if (codAbs(m_sumRealTotal - target) > kCodTolerance) {
            const int last = SGSummary->GetUseRowCount() - 1;
            if (last >= SGSummary->FixedRows()) {
                const Currency full =
                    codMoney(SGSummary->GetValue(QStringLiteral("rtamtsum"), QString(), last));
                const Currency real =
                    codMoney(SGSummary->GetValue(QStringLiteral("realamtsum"), QString(), last)) +
                    (target - m_sumRealTotal);
                m_applyingEdit = true;
                SGSummary->SetValue(QStringLiteral("realamtsum"), MoneyText(real), last);
                SGSummary->SetValue(QStringLiteral("disamtsum"), MoneyText(full - real), last);
                m_applyingEdit = false;
            }
        }
        // The list is brought to the same target separately, through the rectify row.
        if (codAbs(m_listRealTotal - target) > kCodTolerance)
            rectify(target - m_listRealTotal);
        // The typed target is written back with two decimals.
        edtBG->setText(MoneyText(target));
    } else if (m_iDisFlag == 4 || m_iDisFlag == 3) {
        // In edit and scheme modes the list is brought to the summary total. Edit mode (3) always
        // writes the rectify row, even when the gap is zero. Scheme mode (4) writes it only when
        // the gap exceeds the tolerance.
        const Currency d = m_sumRealTotal - m_listRealTotal;
        if (m_iDisFlag == 3 || codAbs(d) > kCodTolerance)
            rectify(d);
    }
    SumFeeGrids();
}

// Handles a finished edit in a list row. Rows outside the used range are ignored.
void TfCheckOutHospital::SGListQelEditChange(int col, int row)
{
    if (row < SGList->FixedRows() || row >= SGList->GetUseRowCount())
        return;
    const Currency full = codMoney(SGList->GetValue(QStringLiteral("rtamt"), QString(), row));
    const QString field = SGList->GetFieldName(col);
    // Only the rate and discount-amount columns are turned into an edit. EditDiscountRate or
    // EditDiscountAmount returns the three cell texts to write.
    DiscountEdit e;
    if (field == QLatin1String("discount"))
        e = EditDiscountRate(full, SGList->GetValue(field, QString(), row));
    else if (field == QLatin1String("disamt"))
        e = EditDiscountAmount(full, SGList->GetValue(field, QString(), row));
    // An edit that changes nothing keeps the current mode and locks as they are.
    if (!e.changed)
        return;
    m_applyingEdit = true;
    SGList->SetValue(QStringLiteral("discount"), e.rate, row);
    SGList->SetValue(QStringLiteral("disamt"), e.discount, row);
    SGList->SetValue(QStringLiteral("realamt"), e.real, row);
    m_applyingEdit = false;
    // Mode 3 with "List" makes calculateRealAmt derive the rates from the list rows and makes
    // setSGSummary roll them up by class.
    m_iDisFlag = 3;
    m_ChangFlag = QStringLiteral("List");
    calAndUpdAmt();
    act_Favor->setEnabled(true);
    // setChecked does not emit clicked, so chkBGClick does not run and the box is only cleared and
    // disabled here.
    chkBG->setChecked(false);
    chkBG->setEnabled(false);
    // Locking the summary keeps the two grids from being edited against each other until the
    // discount is confirmed or cancelled.
    m_summaryLocked = true;
    SetPrivilege();
}

// Handles a finished edit in a summary row, in the same way as the list handler but driving the
// rates by fee class.
void TfCheckOutHospital::SGSummaryQelEditChange(int col, int row)
{
    if (row < SGSummary->FixedRows() || row >= SGSummary->GetUseRowCount())
        return;
    const Currency full =
        codMoney(SGSummary->GetValue(QStringLiteral("rtamtsum"), QString(), row));
    const QString field = SGSummary->GetFieldName(col);
    DiscountEdit e;
    if (field == QLatin1String("discount"))
        e = EditDiscountRate(full, SGSummary->GetValue(field, QString(), row));
    else if (field == QLatin1String("disamtsum"))
        e = EditDiscountAmount(full, SGSummary->GetValue(field, QString(), row));
    if (!e.changed)
        return;
    m_applyingEdit = true;
    SGSummary->SetValue(QStringLiteral("discount"), e.rate, row);
    SGSummary->SetValue(QStringLiteral("disamtsum"), e.discount, row);
    SGSummary->SetValue(QStringLiteral("realamtsum"), e.real, row);
    m_applyingEdit = false;
    m_iDisFlag = 3;
    // "Summary" makes calculateRealAmt give each class's rate to all of its lines.
    m_ChangFlag = QStringLiteral("Summary");
    calAndUpdAmt();
    act_Favor->setEnabled(true);
    chkBG->setChecked(false);
    chkBG->setEnabled(false);
    // The list is locked in turn, so only the summary drives the rates.
    m_listLocked = true;
    SetPrivilege();
}

// Toggles the lump-sum mode according to whether the box is shown, not according to the check
// state.
void TfCheckOutHospital::chkBGClick()
{
    // When shown, the box is pre-filled with the current real amount, so pressing Enter without a
    // change keeps the total.
    if (edtBG->isHidden()) {
        edtBG->setText(lblRealAmt->text());
        edtBG->setVisible(true);
        edtBG->setFocus();
        m_iDisFlag = 2;
        act_Favor->setEnabled(true);
        // The lump sum becomes the only input: neither grid can be edited while it is shown.
        m_listLocked = m_summaryLocked = true;
    } else {
        // Hiding unlocks the grids but keeps m_iDisFlag at 2. The edit box's handler checks
        // visibility, so no recalculation follows.
        edtBG->setVisible(false);
        m_listLocked = m_summaryLocked = false;
    }
}

// Lets the user pick a discount scheme in a borrowed dialog, applies it to the cache and both
// grids, and ticks the lump-sum box when m_iConfig is 1.
void TfCheckOutHospital::act_Ihp_DiscountExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Ihp_Discount);
    if (lock.Skipped() || !act_Ihp_Discount->isEnabled())
        return;
    if (m_sInid.isEmpty()) {
        ShowHintMessage(QStringLiteral("没检测到病人信息"), true);
        return;
    }
    TADOQuery q;
    // The patient's department is passed to the scheme dialog. A stay without a department cannot
    // pick a scheme.
    if (!OpenSQL(QStringLiteral("select deptid from t_ihp_inhospital where id =") + m_sInid, &q))
        return;
    const QString dept =
        q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("deptid"))->AsString().trimmed();
    if (dept.isEmpty()) {
        ShowHintMessage(QStringLiteral("未检测到病人科室信息，无法调用优惠策略"), true);
        return;
    }
    if (!qel::module::RequireLentDialog(act_Ihp_Discount, QStringLiteral("TfDiscountView")))
        return;
    // The unique_ptr deletes the dialog when this method returns.
    std::unique_ptr<TQelForm> view(
        qel::module::MakeLentDialog(QStringLiteral("TfDiscountView"), nullptr));
    IIhpDialogFields *fields = DialogFields(view.get());
    if (!view || !fields)
        return;
    fields->SetDialogValue(QStringLiteral("iOpt"), QStringLiteral("4"));
    fields->SetDialogValue(QStringLiteral("m_bIsCall"), QStringLiteral("1"));
    fields->SetDialogValue(QStringLiteral("m_isflag"), QStringLiteral("2"));
    fields->SetDialogValue(QStringLiteral("m_rrDeptId"), dept);
    view->initFm(4, QString(), ids::kDiscountMenu);
    ShowModalDialog(view.get());
    // Confirming is enabled and the mode set to 1 even when the dialog closes without a choice.
    act_Favor->setEnabled(true);
    m_iDisFlag = 1;
    const QString id = fields->DialogValue(QStringLiteral("m_DisCountId")).trimmed();
    if (id.isEmpty())
        return;
    // The previous id is kept so that a refused scheme leaves the dialog on the scheme it had.
    // outDiscount leaves the cache unchanged in that case.
    const QString previous = m_sDisconutID;
    m_sDisconutID = id;
    if (!outDiscount()) {
        m_sDisconutID = previous;
        return;
    }
    // Mode 4 makes setSGSummary roll the scheme's line amounts up by class.
    m_iDisFlag = 4;
    setSGList();
    setSGSummary();
    SumFeeGrids();
    SetPrivilege();
    // With m_iConfig 1 the lump-sum box is ticked and shown at once. chkBGClick is called directly
    // because setChecked emits no clicked signal.
    if (m_iConfig == 1 && !chkBG->isChecked()) {
        chkBG->setChecked(true);
        chkBGClick();
    }
}

// Writes the current discount: the balance check first, then one transaction of statements, then
// the discount procedure. It returns true only when all three go through.
bool TfCheckOutHospital::ConfirmDiscount()
{
    const auto inid = RowId(m_sInid);
    if (!inid)
        return false;
    // The balance check comes before any lock or write, so a refusal leaves the dialog editable.
    if (!exeCommProc(QStringLiteral("exec p_Ihp_CheckYBBalance_Dis '") + m_sInid +
                         QLatin1Char('\''),
                     true))
        return false;
    // The grids are locked and recalculated first, so the rows written below are the final,
    // rounding-corrected amounts.
    m_listLocked = m_summaryLocked = true;
    act_Ihp_Discount->setEnabled(false);
    calAndUpdAmt();
    if (m_iOpt == 2)
        edtCheckamt->setFocus();
    // Lines are booked as a lump sum only when the box is ticked and m_iConfig is 1.
    const bool booked = chkBG->isChecked() && m_iConfig == 1;
    QList<DiscountRowWrite> rows;
    for (int row = SGList->FixedRows(); row < SGList->GetUseRowCount(); ++row) {
        auto v = [this, row](const char *f) {
            return SGList->GetValue(QString::fromLatin1(f), QString(), row).trimmed();
        };
        // Rows without an id, which SumFeeGrids also skips, are not written.
        if (v("id").isEmpty())
            continue;
        DiscountRowWrite w;
        w.id = v("id");
        w.real = codMoney(v("realamt"));
        w.discount = codMoney(v("disamt"));
        w.full = codMoney(v("rtamt"));
        w.uprice = codMoney(v("uprice"));
        // An empty rate cell is written as rate 1.
        w.rate = v("discount").isEmpty() ? QStringLiteral("1") : v("discount");
        w.packingratio = v("packingratio");
        w.unit = v("unit");
        w.type = v("type");
        w.feeclassid = v("feeclassid");
        w.itemid = v("itemid");
        w.advicedetailid = v("advicedetailid");
        w.adviceid = v("adviceid");
        w.compositionnum = v("compositionnum");
        rows.append(w);
    }
    TAppPara *para = GetAppPara();
    // The key source answers 0 when there are no application parameters.
    const QStringList statements = DiscountConfirmStatements(
        *inid, m_lines, rows, booked, m_sPatientid, GetQelParam()->m_opterID,
        [para] { return para ? para->GetKeyID() : 0; });
    TStringList sqls;
    for (const QString &s : statements)
        sqls.Add(s);
    // An empty statement list counts as a failure, so nothing is written. After a failure the
    // grids and cache are reloaded and unlocked, so the user starts from what the database holds.
    if (statements.isEmpty() || !TransSQL(sqls, 600)) {
        ShowHintMessage(QStringLiteral("保存优惠信息出错"), true);
        // What was written elsewhere shows again.
        initPgSG();
        InitDiscountInfo();
        m_listLocked = m_summaryLocked = false;
        act_Ihp_Discount->setEnabled(true);
        return false;
    }
    // The procedure runs after the committed transaction, with the same option, operator and a key
    // taken again from the application parameters.
    if (!exeCommProc(DiscountProcCall(*inid, m_iOpt, GetQelParam()->m_opterID,
                                      para ? para->GetKeyID() : 0),
                     false))
        return false;
    // m_bdisflag 0 ends editing: OnQelCanEdit refuses every cell from now on.
    m_bdisflag = 0;
    // The grids show what was written: the cache and the lines' snapshot start again here.
    InitDiscountInfo();
    if (m_iOpt == 2)
        setRchEdt();
    act_Favor->setEnabled(false);
    act_FavorCancel->setEnabled(true);
    SetPrivilege();
    return true;
}

// The confirm button's handler. The success hint comes only from here; ConfirmDiscount shows its
// own errors.
void TfCheckOutHospital::act_FavorExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Favor);
    if (lock.Skipped() || !act_Favor->isEnabled())
        return;
    if (ConfirmDiscount())
        ShowHintMessage(QStringLiteral("确认优惠成功"));
}

// Removes a confirmed discount: writes the cancel statements and runs the discount procedure, then
// puts the dialog back into the unconfirmed, editable state.
void TfCheckOutHospital::act_FavorCancelExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_FavorCancel);
    if (lock.Skipped() || !act_FavorCancel->isEnabled())
        return;
    const auto inid = RowId(m_sInid);
    if (!inid)
        return;
    // The locks and buttons are released before the writes, so a failure below leaves the dialog
    // editable.
    m_listLocked = m_summaryLocked = false;
    act_Ihp_Discount->setEnabled(true);
    act_Favor->setEnabled(true);
    chkBG->setEnabled(true);
    TStringList sqls;
    // Booked lump-sum lines go whatever the box shows now: a dialog opened again has it
    // unticked, and the lines would keep the discount that is being cancelled.
    for (const QString &s : DiscountCancelStatements(*inid, m_lines, true))
        sqls.Add(s);
    // On failure the grids and cache are reloaded from the database. The discount state and both
    // action buttons keep the values set above.
    if (!TransSQL(sqls, 600)) {
        ShowHintMessage(QStringLiteral("保存优惠信息出错"), true);
        initPgSG();
        InitDiscountInfo();
        return;
    }
    TAppPara *para = GetAppPara();
    // As in ConfirmDiscount, the procedure runs only after the transaction has committed.
    if (!exeCommProc(DiscountProcCall(*inid, m_iOpt, GetQelParam()->m_opterID,
                                      para ? para->GetKeyID() : 0),
                     false))
        return;
    // The state matches openDiscounts: unconfirmed, no mode, no edited grid, and the grids
    // reloaded without the discount.
    m_bdisflag = 1;
    m_iDisFlag = 0;
    m_ChangFlag.clear();
    initPgSG();
    InitDiscountInfo();
    if (m_iOpt == 2)
        setRchEdt();
    act_Favor->setEnabled(false);
    act_FavorCancel->setEnabled(false);
    SetPrivilege();
    ShowHintMessage(QStringLiteral("取消优惠成功"));
}

// Applies and confirms the patient's member-type discount without asking. It returns false when
// there is none, when the scheme is refused, or when confirming fails.
bool TfCheckOutHospital::LoadMemberDiscount()
{
    const auto patient = RowId(m_sPatientid);
    if (!patient)
        return false;
    TADOQuery q;
    // The sflag filter limits the lookup to schemes in states 0 and 2. A patient whose member type
    // has no such scheme gives no rows.
    if (!OpenSQL(QStringLiteral(" select p.name,dis.name,dis.id disid from t_cli_patient p    left "
                                "join t_bas_member_type_score mm on mm.id = p.typeid  left join  "
                                "t_cli_discount dis on dis.id = mm.discountid   where  dis.sflag "
                                "in (0,2) and p.id = ") +
                     QString::number(*patient),
                 &q) ||
        q.IsEmpty())
        return false;
    const QString id = q.FieldByName(QStringLiteral("disid"))->AsString().trimmed();
    // An empty id or "0" means no member scheme.
    if (id.isEmpty() || id == QLatin1String("0"))
        return false;
    // The id is set before outDiscount, so a refused scheme still leaves it in m_sDisconutID.
    m_sDisconutID = id;
    if (!outDiscount())
        return false;
    m_iDisFlag = 4;
    setSGList();
    setSGSummary();
    SumFeeGrids();
    // The confirm outcome decides whether cancelling is offered. Confirming stays disabled either
    // way.
    const bool ok = ConfirmDiscount();
    act_Favor->setEnabled(false);
    act_FavorCancel->setEnabled(ok);
    SetPrivilege();
    return ok;
}

// Called before checkout. It returns true to go on, or false after it has confirmed the pending
// discount so that the user checks out again.
bool TfCheckOutHospital::CheckUnsavedDiscount()
{
    bool ask = false;
    // A list discount counts as pending when confirming is enabled, the lump sum is not ticked,
    // and the full and real list totals differ beyond the tolerance.
    if (act_Favor->isEnabled()) {
        SumFeeGrids();
        ask = !chkBG->isChecked() && codAbs(m_listRtTotal - m_listRealTotal) > kCodTolerance;
    }
    // In option 2 a ticked lump sum counts as pending when its amount differs from the shown real
    // amount.
    if (!ask && m_iOpt == 2 && chkBG->isChecked() && act_Favor->isEnabled() &&
        codAbs(codMoney(edtBG->text()) - codMoney(lblRealAmt->text())) > kCodTolerance)
        ask = true;
    if (!ask)
        return true;
    // Without application parameters, or on a No answer, checkout goes on without saving the
    // discount.
    TAppPara *para = GetAppPara();
    if (!para || para->qelMessageBox(QStringLiteral("检测到优惠操作但是未保存，是否保存已有的优惠方案"),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return true;
    // Returns false whether or not confirming succeeded, so checkout never continues straight
    // after the question.
    if (ConfirmDiscount())
        ShowHintMessage(QStringLiteral("确认优惠成功，请继续结账"));
    return false;
}

// Re-prices the stay with the chosen patient type, then reloads the whole form with that type
// selected again.
void TfCheckOutHospital::act_RetryPriceExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_RetryPrice);
    // The visibility test keeps the action from running where openDiscounts hid it, that is
    // outside option 2 or with the flow parameter off.
    if (lock.Skipped() || !act_RetryPrice->isEnabled() || !act_RetryPrice->isVisible())
        return;
    const auto inid = RowId(m_sInid);
    if (!inid)
        return;
    // The patient type is required because RepriceStay receives both its text and its id.
    if (cbbPatype->currentData().toString().isEmpty()) {
        ShowHintMessage(QStringLiteral("病人性质不能为空！"), true);
        cbbPatype->setFocus();
        return;
    }
    // The age and stay number are read from the display grids by their padded captions. The age is
    // appended to the patient's name for RepriceStay.
    const QString age = DG->QelDataSet().getValue(QStringLiteral("年    龄")).trimmed();
    const QString number = DgPay->QelDataSet().getValue(QStringLiteral("住 院 号")).trimmed();
    if (!RepriceStay(this, *inid, QStringLiteral("fRetryPrice_fCheckOutHospital"),
                     {{QStringLiteral("inid"), QString::number(*inid)}}, m_sPatientName + age,
                     number, cbbPatype->currentText(), cbbPatype->currentData().toString(),
                     m_iPrivilegeID, act_RetryPrice))
        return;
    // initFm reloads the form and its combo. The index chosen before the reload is restored with
    // m_bIsInit raised around the change.
    const int chosen = cbbPatype->currentIndex();
    initFm(m_iOpt, m_sInid, m_iPrivilegeID);
    m_bIsInit = true;
    cbbPatype->setCurrentIndex(chosen);
    m_bIsInit = false;
}

// Produces the settlement receipt. Mode 0 opens the designer, 1 previews and any other value
// prints. An OnPrint hook, when set, takes over the output.
bool TfCheckOutHospital::setPrint(int type)
{
    // Each mode locks its own action against re-entry.
    TQelAction *action = type == 0 ? act_PrintDesign : type == 1 ? act_PrintPreview : act_Print;
    TQelFormEx::TEventLock lock(QelFormEx1, action);
    if (lock.Skipped())
        return false;
    const auto inid = RowId(m_sInid);
    // An empty receipt format in the combo falls back to format "1".
    const QString format = cbbPrintDesign->currentData().toString().isEmpty()
                               ? QStringLiteral("1")
                               : cbbPrintDesign->currentData().toString();
    const QString sid = inid ? QString::number(*inid) : QString();
    const QString number = DgPay->QelDataSet().getValue(QStringLiteral("住 院 号")).trimmed();
    const BalancePrintRequest r =
        ReceiptPrintRequest(format, sid, number, m_sPatientName, lblRealAmt->text(), type);
    // Sets the print scene for the receipt's application code and passes the request's parameters
    // in order, flagging only the first. It returns null after showing a hint when the form or the
    // scene cannot be set.
    auto prepare = [this, &r]() -> TfQelPrint * {
        TfQelPrint *p = GetPrintStyleForm();
        if (!p || !p->setAPPCode(r.app)) {
            ShowHintMessage(QStringLiteral("设置打印场景出现错误"), true);
            return nullptr;
        }
        bool first = true;
        for (const auto &param : r.params) {
            p->AddParam(param.first, param.second, first);
            first = false;
        }
        return p;
    };
    // Held across the number dialog: should the form go meanwhile, it is set up anew.
    QPointer<TfQelPrint> p;
    // With the form's own printing and a valid stay, the print form is prepared before the number
    // dialog. In modes other than design it must also be able to print.
    if (!OnPrint && inid) {
        // The style is set up and tried first: a receipt that cannot print takes no number.
        p = prepare();
        if (!p || (type != 0 && !p->CanPrint()))
            return false;
    }
    // The receipt number is confirmed before any output, so the tax invoice and the report both
    // follow an accepted number.
    if (!ConfirmReceiptInvoiceNO(format.toInt() + 10, m_sInid, this))
        return false;
    if (!inid)
        return false;
    // When the format and the flow parameter ask for it, the tax invoice is issued through the
    // hook or directly. Its result is not checked.
    if (ReceiptAsksTaxInvoice(format,
                              GetQelParam()->GetFlowParam(qel::params::kFlowTaxInvoice, 0))) {
        // Whatever the tax office answers, the receipt prints.
        if (OnTaxInvoice)
            OnTaxInvoice(sid);
        else
            TaxInvoiceOperation(this, kTaxIssue, sid, false);
    }
    if (OnPrint)
        return OnPrint(r);
    // Prepares again when no form was prepared earlier or the QPointer lost it while the dialogs
    // were open.
    if (!p && !(p = prepare()))
        return false;
    // The print is logged before the report runs, on the printer named by the local
    // ZYCheckoutPrintName parameter.
    p->PrintLog(r.logRecord, QStringLiteral("住院票据"), r.logMemo, 2);
    p->report(type, TqelParam::getLocalParam(QStringLiteral("ZYCheckoutPrintName")), true);
    return true;
}
