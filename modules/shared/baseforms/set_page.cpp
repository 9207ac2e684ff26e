/*
 * Implements the paging of the list windows. The constructor builds the settings panel, hidden.
 * SetStatusBar binds a status bar, reads the stored page size and moves the panel onto the bar's
 * parent. The list then reports its total to SetTotalRecord, which recomputes the page count and
 * which navigation buttons are enabled. Navigation clicks and the panel's confirm change the page
 * number or size and call the list's refresh callback. The page size is written back to the
 * settings file only from the panel's confirm.
 */
#include "modules/shared/baseforms/set_page.h"

#include "controls/skin/status_bar.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "platform/vcl/sysutils.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>

namespace
{
const char *const kLocalSection = "LocalParam";
const char *const kPageSizeKey = "PageSize";
} // namespace

TfrSetPage::TfrSetPage(QWidget *parent) : TFrame(parent)
{
    setObjectName(QStringLiteral("frSetPage"));
    // Until a status bar adopts it, the panel belongs to the frame.
    auto *panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    pnlSetPage = panel;
    pnlSetPage->setObjectName(QStringLiteral("pnlSetPage"));
    pnlSetPage->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(pnlSetPage);
    row->setContentsMargins(6, 4, 6, 4);
    row->addWidget(new QLabel(QStringLiteral("每页显示："), pnlSetPage));
    sedtPageSize = new QSpinBox(pnlSetPage);
    sedtPageSize->setObjectName(QStringLiteral("sedtPageSize"));
    // The spin box caps sizes chosen here at MaxPageSize, while setPageSize itself only raises
    // values below 1.
    sedtPageSize->setRange(1, MaxPageSize);
    sedtPageSize->setValue(DefaultPageSize);
    row->addWidget(sedtPageSize);
    row->addWidget(new QLabel(QStringLiteral("条  第"), pnlSetPage));
    edtPage = new QLineEdit(pnlSetPage);
    edtPage->setObjectName(QStringLiteral("edtPage"));
    // The validator lets 0 through; btnOKClick then turns it into page 1.
    edtPage->setValidator(new QIntValidator(0, 999999999, edtPage));
    edtPage->setFixedWidth(60);
    row->addWidget(edtPage);
    row->addWidget(new QLabel(QStringLiteral("页"), pnlSetPage));
    btnOK = new QPushButton(QStringLiteral("确定"), pnlSetPage);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    row->addWidget(btnOK);
    pnlSetPage->adjustSize();
    pnlSetPage->hide();
    // Both the button and Enter in the page box confirm.
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(edtPage, &QLineEdit::returnPressed, this, [this] { btnOKClick(); });
}

int TfrSetPage::StoredPageSize(const QString &stored)
{
    bool ok = false;
    const int size = stored.trimmed().toInt(&ok);
    // "50" gives 50, while "0", "-3", "abc" or empty give 100. No upper bound applies here, so a
    // stored 5000 is kept, though the spin box clamps it when the panel opens.
    return ok && size >= 1 ? size : DefaultPageSize;
}

void TfrSetPage::SetStatusBar(TkivStatusBar *SB, std::function<void()> onRefreshData)
{
    m_SB = SB;
    // Every newly bound bar starts at page 1.
    m_iPageNumber = 1;
    setPageSize(StoredPageSize(GetQelParam()->qelIni()->readIni(QLatin1String(kLocalSection),
                                                                QLatin1String(kPageSizeKey),
                                                                QString::number(DefaultPageSize))));
    FonRefreshData = std::move(onRefreshData);
    if (!SB)
        return;
    if (SB->parentWidget()) {
        // Reparenting puts the panel in the bar's window so that button 4 can place it by the
        // bar's coordinates; the hide keeps it closed until then.
        pnlSetPage->setParent(SB->parentWidget());
        pnlSetPage->hide();
    }
    // An existing handler is kept, and then navigation clicks never reach this frame.
    if (!SB->OnQelNavigateClick)
        SB->OnQelNavigateClick = [this](QObject *sender, int index) {
            SBQelNavigateClick(sender, index);
        };
}

int TfrSetPage::pageCountAt(int size) const
{
    size = std::max(size, 1);
    // Ceiling division: 250 rows at 100 per page gives (250 + 99) / 100 = 3 pages; a total of 0
    // gives 0 pages.
    return m_iTotalRecord <= 0 ? 0 : (m_iTotalRecord + size - 1) / size;
}

QString TfrSetPage::SetTotalRecord(int iTotalRecord)
{
    m_iTotalRecord = std::max(iTotalRecord, 0);
    m_iPageCount = pageCountAt(m_iPageSize);
    if (m_SB) {
        // With 0 pages on page 1, all four buttons are disabled.
        m_SB->SetEnable(0, m_iPageNumber > 1);
        m_SB->SetEnable(1, m_iPageNumber > 1);
        m_SB->SetEnable(2, m_iPageNumber < m_iPageCount);
        m_SB->SetEnable(3, m_iPageNumber < m_iPageCount);
    }
    return GetPageInfo();
}

QString TfrSetPage::GetPageInfo() const
{
    // Page 3 of 250 rows at 100 per page: last = 300, from = 201, to = min(300, 250) = 250. With
    // no rows on page 1 the text reads "1 - 0". qint64 keeps page times size clear of int
    // overflow.
    const qint64 last = qint64(m_iPageNumber) * m_iPageSize;
    const qint64 from = last - m_iPageSize + 1;
    const qint64 to = std::min<qint64>(last, m_iTotalRecord);
    return QString::number(from) + QStringLiteral(" - ") + QString::number(to) +
           QStringLiteral("  共") + QString::number(m_iTotalRecord) + QStringLiteral("条   第") +
           QString::number(m_iPageNumber) + QStringLiteral("页  共") +
           QString::number(m_iPageCount) + QStringLiteral("页  每页显示") +
           QString::number(m_iPageSize) + QStringLiteral("条");
}

void TfrSetPage::refresh()
{
    if (FonRefreshData)
        FonRefreshData();
}

void TfrSetPage::SBQelNavigateClick(QObject *, int Index)
{
    switch (Index) {
    case 0:
        m_iPageNumber = 1;
        break;
    case 1:
        if (m_iPageNumber > 1)
            --m_iPageNumber;
        break;
    case 2:
        if (m_iPageNumber < m_iPageCount)
            ++m_iPageNumber;
        break;
    case 3:
        // The last page is never below 1, even with no rows.
        m_iPageNumber = std::max(m_iPageCount, 1);
        break;
    case 4:
        if (pnlSetPage->isVisible()) {
            pnlSetPage->hide();
            return;
        }
        // The panel goes just above the bar only when SetStatusBar moved it to the bar's parent;
        // otherwise it shows where it is.
        if (m_SB && pnlSetPage->parentWidget() == m_SB->parentWidget())
            pnlSetPage->move(m_SB->x(), m_SB->y() - pnlSetPage->height());
        // The panel opens on the current size and page, not on what was typed last time.
        sedtPageSize->setValue(m_iPageSize);
        edtPage->setText(QString::number(m_iPageNumber));
        pnlSetPage->show();
        pnlSetPage->raise();
        return;
    default:
        return;
    }
    // Cases 0 to 3 always refresh, even when the page did not change, as with prior on page 1.
    refresh();
}

void TfrSetPage::btnOKClick()
{
    const int size = std::max(sedtPageSize->value(), 1);
    // A non-numeric entry counts as page 1.
    const int typed = StrToIntDef(edtPage->text().trimmed(), 1);
    // The typed page is checked against the count at the new size: 250 rows at size 50 give 5
    // pages, so 5 is taken and 6 keeps the current page.
    if (typed <= pageCountAt(size))
        m_iPageNumber = typed;
    // A size at least as large as the total puts everything on one page, so page 1 wins whatever
    // was typed; with a total of 0 this always holds.
    if (typed < 1 || size >= m_iTotalRecord)
        m_iPageNumber = 1;
    // m_iPageCount is not recomputed here; it follows at the next SetTotalRecord after the
    // refresh.
    setPageSize(size);
    refresh();
    GetQelParam()->qelIni()->writeIni(QLatin1String(kLocalSection), QLatin1String(kPageSizeKey),
                                      QString::number(m_iPageSize));
    pnlSetPage->hide();
}

void SetUpPageStatusBar(TkivStatusBar *SB, std::initializer_list<int> widths)
{
    // One empty panel for each width, in order.
    for (int width : widths)
        SB->AddPanel(QString(), width);
    SB->setQelEnablePicName(QStringLiteral("images\\ImageListPage1.bmp"));
    SB->setQelDisablePicName(QStringLiteral("images\\ImageListPage0.bmp"));
    // Five navigation buttons, matching indexes 0 to 4 of SBQelNavigateClick.
    SB->setQelNavigateCount(5);
    SB->setQelNavigateIndex(2);
}
