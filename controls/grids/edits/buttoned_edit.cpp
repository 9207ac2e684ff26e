/*
 * Implements an edit with a lookup button and a drop-down grid. Typing, the button or arrow keys
 * start a search that opens rows through OnQelOpenData (or reads a cache slice), copies them into
 * m_rows with field names in m_listNames and fills a TkivGridView for picking. ReadData takes a
 * picked row: it writes the shown text, stores the key in FieldValue, records each field as
 * name=value in m_values and fires OnQelSelected; CloseUp hides the grid and may read. Headings
 * come from a dictionary query or cache when one is present, else from the data set. m_selecting
 * and m_dropDowning mark text the code writes itself, so TextChanged starts no search for it.
 */
#include "controls/grids/edits/buttoned_edit.h"

#include "controls/skin/skin_data.h"
#include "core/sql/lookup_sql.h"
#include "platform/vcl/ansi_codec.h"
#include "core/text/field_text.h"
#include "core/text/text_utils.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset_stream.h"
#include "platform/vcl/currency.h"
#include "platform/vcl/format.h"
#include "platform/win/widgets/keyboard_layout.h"
#include "platform/vcl/widgets/message_box.h"
#include "platform/vcl/widgets/qt_color.h"
#include "core/data/query_tags.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>
#include <algorithm>

namespace
{

// Background of every other block of three data rows; see DrawCell.
constexpr TColor kBandColor = 0xFFFDEE;
constexpr TColor kSelectedColor = 0xEACAB6;
// With QelSelectDelay on, a user move within 200 ms of the last accepted one is refused.
constexpr qint64 kSelectDelayMs = 200;

// Surrounding spaces are ignored; empty or non-numeric text gives 0, which DrawCell and the
// dictionary readers treat as off or unset.
int IntOr0(const QString &s)
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// The field types FloatField lets QelFloatFormat apply to.
bool IsFloatType(int t)
{
    return t == adDouble || t == adCurrency || t == adSingle;
}

} // namespace

// ---- TkivGridView

TkivGridView::TkivGridView(TkivButtonedEdit *edit)
    : TStringGrid(nullptr), m_edit(edit)
{
    // The grid has no parent widget; the edit that made it deletes it in its destructor.
    setObjectName(QStringLiteral("SubGridView"));
    // A tool window above the others that never takes the activation from the form being
    // typed in.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                   Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // One fixed title row and two rows in all, so row 1 exists to select even before any data is
    // filled.
    setFixedRows(1);
    setFixedCols(0);
    setRowCount(2);
    setColCount(1);
    setDefaultRowHeight(20);
    setOptions(Options() | goRowSelect);
}

bool TkivGridView::SelectCell(int col, int row)
{
    // Only moves wrapped in userMove are timed; moves the code makes itself always pass.
    if (m_userMove) {
        const qint64 now = TickCountMs();
        // The first user move always passes and records its time. Example: moves at 0, 150 and 260
        // ms pass, fail, pass: 150 is under 200 after 0, and a refused move records nothing, so
        // 260 is measured from 0.
        if (m_edit->QelSelectDelay && m_moved && now - m_lastMoveMs < kSelectDelayMs)
            return false;
        m_moved = true;
        m_lastMoveMs = now;
    }
    return TStringGrid::SelectCell(col, row);
}

void TkivGridView::KeySelectRow(int row)
{
    userMove([&] { setRow(row); });
}

void TkivGridView::CheckAllChecked()
{
    // Only a multi-select grid has a title check cell, and it needs at least one data row.
    if (!m_edit->QelMultiSelect || RowCount() < 2)
        return;
    int on = 0;
    const int rows = RowCount() - 1;
    for (int r = 1; r < RowCount(); ++r)
        if (Cells(0, r) == QLatin1String("1"))
            ++on;
    // Title state: 0 when no data row is checked, 1 when all are, 2 (mixed) otherwise. Example: 3
    // of 5 checked gives 2.
    setCells(0, 0, on == 0 ? QStringLiteral("0") : on == rows ? QStringLiteral("1") : QStringLiteral("2"));
}

void TkivGridView::DrawCell(int col, int row, const QRect &rect, TGridDrawState state)
{
    QPainter *p = Canvas();
    const bool title = row < FixedRows();
    if (title) {
        TColor end = FixedColor();
        // The title gradient ends in the skin's main colour when a skin is set, else in the fixed
        // colour.
        if (m_edit->QelSkinData())
            end = m_edit->QelSkinData()->MainColor();
        QLinearGradient g(rect.topLeft(), rect.bottomLeft());
        g.setColorAt(0, ToQColor(ColorToRGB(m_gradStart)));
        g.setColorAt(1, ToQColor(ColorToRGB(end)));
        p->fillRect(rect, g);
    } else if (state & gdSelected) {
        p->fillRect(rect, ToQColor(kSelectedColor));
    } else {
        // (row - 1) / 3 groups data rows in threes: rows 1 to 3 plain, 4 to 6 banded, 7 to 9
        // plain.
        p->fillRect(rect, ToQColor(ColorToRGB(((row - 1) / 3) % 2 == 1 ? kBandColor : clWindow)));
    }
    p->setPen(ToQColor(clSilver));
    // The rectangle is moved up and left by one so neighbouring cells share their border lines.
    p->drawRect(rect.adjusted(-1, -1, 0, 0));
    // In multi-select, column 0 shows only a check box read from its cell text: "1" on, "2" mixed,
    // anything else off.
    if (m_edit->QelMultiSelect && col == 0) {
        QStyleOptionButton o;
        o.rect = QRect(rect.center() - QPoint(6, 6), QSize(13, 13));
        const int s = IntOr0(Cells(col, row));
        o.state = QStyle::State_Enabled
                  | (s == 1 ? QStyle::State_On : s == 2 ? QStyle::State_NoChange : QStyle::State_Off);
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &o, p, this);
        return;
    }
    p->setPen(palette().color(QPalette::Text));
    // Titles centred; data as its dictionary column says, or numbers to the right.
    int align = title ? Qt::AlignHCenter : Qt::AlignLeft;
    // Grid columns are shifted by the check column, so dictionary column i sits at grid column i +
    // 1 in multi-select.
    const int i = col - (m_edit->QelMultiSelect ? 1 : 0);
    if (!title && m_edit->HasDictColumns()) {
        if (i >= 0 && i < int(m_edit->DictColumns().size()))
            align = m_edit->DictColumns()[i].Align == 1   ? Qt::AlignRight
                    : m_edit->DictColumns()[i].Align == 2 ? Qt::AlignHCenter
                                                          : Qt::AlignLeft;
    } else if (!title && col >= 0 && col < int(RightAlignedCols.size()) &&
               RightAlignedCols[size_t(col)]) {
        align = Qt::AlignRight;
    }
    p->drawText(rect.adjusted(3, 0, -3, 0), align | Qt::AlignVCenter, Cells(col, row));
}

void TkivGridView::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter takes the row and moves on; the modifiers pass through so Shift moves back.
        m_edit->CloseUp(true, true, e->modifiers());
        return;
    case Qt::Key_Escape:
        m_edit->CloseUp(false, false, Qt::NoModifier);
        return;
    case Qt::Key_Space:
        // Space toggles the current row's check; the title row is left to the mouse.
        if (m_edit->QelMultiSelect && Row() > 0) {
            setCells(0, Row(), Cells(0, Row()) == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1"));
            CheckAllChecked();
            Invalidate();
            return;
        }
        break;
    default:
        break;
    }
    // Other keys move the selection as the user, so the select delay applies to them.
    userMove([&] { TStringGrid::keyPressEvent(e); });
}

void TkivGridView::mouseReleaseEvent(QMouseEvent *e)
{
    // The base handler runs first so the click has already moved the current cell.
    TStringGrid::mouseReleaseEvent(e);
    int col = 0, row = 0;
    if (!MouseToCell(int(e->position().x()), int(e->position().y()), col, row))
        return;
    if (!m_edit->QelMultiSelect || col != 0)
        return;
    if (e->button() == Qt::LeftButton) {
        const QString v = Cells(0, row) == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1");
        // A title click sets every data row to the opposite of the title's value; a mixed title
        // ("2") is not "1", so it checks them all.
        if (row == 0) {
            for (int r = 1; r < RowCount(); ++r)
                setCells(0, r, v);
        }
        setCells(0, row, v);
        CheckAllChecked();
        // With QelReadRealTime each check click rewrites the edit's text and value at once,
        // without moving the focus.
        if (m_edit->QelReadRealTime)
            m_edit->ReadData(false, Qt::NoModifier);
        Invalidate();
    }
}

void TkivGridView::mousePressEvent(QMouseEvent *e)
{
    // A right click takes the checked rows and leaves the focus where it is.
    if (e->button() == Qt::RightButton && e->buttons() == Qt::RightButton
        && m_edit->QelMultiSelect) {
        m_edit->CloseUp(true, false, Qt::NoModifier);
        return;
    }
    userMove([&] { TStringGrid::mousePressEvent(e); });
}

void TkivGridView::mouseMoveEvent(QMouseEvent *e)
{
    userMove([&] { TStringGrid::mouseMoveEvent(e); });
}

void TkivGridView::SetVisible(int ACol, int ARow, bool Selected)
{
    // Nothing to show in a grid without cells.
    if (ColCount() == 0 || RowCount() == 0)
        return;
    // With Selected the current cell itself is moved, within the non-fixed cells, instead of only
    // scrolling.
    if (Selected) {
        setCol(std::clamp(ACol, FixedCols(), ColCount() - 1));
        setRow(std::clamp(ARow, FixedRows(), RowCount() - 1));
        return;
    }
    ACol = std::clamp(ACol, FixedCols(), ColCount() - 1);
    ARow = std::clamp(ARow, FixedRows(), RowCount() - 1);
    const QSize client = ClientSize();
    if (ARow < TopRow()) {
        setTopRow(ARow);
    } else if (ARow >= TopRow() + VisibleRowCount()) {
        // The smallest top row from which the rows up to ARow fit.
        int h = 0;
        // Fixed rows always stay on screen, so their height is counted first; hidden rows
        // (negative heights) count as 0.
        for (int r = 0; r < FixedRows(); ++r)
            h += std::max(0, RowHeights(r)) + GridLineWidth();
        int top = ARow;
        int used = h + std::max(0, RowHeights(ARow)) + GridLineWidth();
        while (top - 1 >= FixedRows()
               && used + std::max(0, RowHeights(top - 1)) + GridLineWidth() <= client.height())
            used += std::max(0, RowHeights(--top)) + GridLineWidth();
        setTopRow(top);
    }
    if (ACol < LeftCol()) {
        setLeftCol(ACol);
    } else if (ACol >= LeftCol() + VisibleColCount()) {
        // The same walk for columns, without fixed columns counted.
        int left = ACol;
        int used = ColWidths(ACol) + GridLineWidth();
        while (left - 1 >= FixedCols() && used + ColWidths(left - 1) + GridLineWidth() <= client.width())
            used += ColWidths(--left) + GridLineWidth();
        setLeftCol(left);
    }
}

void TkivGridView::wheelEvent(QWheelEvent *e)
{
    if (QelScrollSelect) {
        // The selection follows the wheel, one row a notch.
        const int step = e->angleDelta().y() < 0 ? 1 : e->angleDelta().y() > 0 ? -1 : 0;
        const int r = Row() + step;
        if (step != 0 && r >= FixedRows() && r < RowCount())
            KeySelectRow(r);
        e->accept();
        return;
    }
    e->accept();
    const int dy = e->angleDelta().y();
    if (dy < 0) {
        // Without scroll-select the wheel scrolls one row; at the last row it scrolls one column
        // right when QelHorzWheel is on, and likewise up and left below.
        const int below = TopRow() + VisibleRowCount();
        if (below < RowCount())
            SetVisible(LeftCol(), below, false);
        else if (m_edit->QelHorzWheel && LeftCol() + VisibleColCount() < ColCount())
            SetVisible(LeftCol() + VisibleColCount(), TopRow(), false);
    } else if (dy > 0) {
        if (TopRow() > FixedRows())
            SetVisible(LeftCol(), TopRow() - 1, false);
        else if (m_edit->QelHorzWheel && LeftCol() > FixedCols())
            SetVisible(LeftCol() - 1, TopRow(), false);
    }
}

void TkivGridView::mouseDoubleClickEvent(QMouseEvent *e)
{
    // An OnDblClick handler replaces the default action entirely.
    if (OnDblClick) {
        OnDblClick(this);
        return;
    }
    int col = 0, row = 0;
    // A double click on a data row outside the check column takes the row and moves on.
    if (MouseToCell(int(e->position().x()), int(e->position().y()), col, row) && row > 0
        && !(m_edit->QelMultiSelect && col == 0))
        m_edit->CloseUp(true, true, Qt::NoModifier);
}

// ---- TkivButtonedEdit

TkivButtonedEdit::TkivButtonedEdit(QWidget *parent)
    : TkivButtonedEditBase(parent), m_dataSet(std::make_unique<TADOQuery>()),
      m_dataDict(std::make_unique<TADOQuery>())
{
    // The tag marks the dictionary query for the cache the opening handler keeps.
    m_dataDict->setTag(kDictCacheTag);
    // EnterPressed compares the typed text's byte length with this minimum.
    setQelMinLength(5);
    m_button = new QToolButton(this);
    m_button->setCursor(Qt::ArrowCursor);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setAutoRaise(true);
    connect(m_button, &QToolButton::clicked, this, [this] { QelButtonClick(true); });
    connect(m_button, &QToolButton::pressed, this, [this] {
        // Button state 3 is pressed; released goes back to 0 when enabled and 1 when disabled,
        // each indexing m_buttonImages.
        m_buttonState = 3;
        UpdateButtonImage();
    });
    connect(m_button, &QToolButton::released, this, [this] {
        m_buttonState = isEnabled() ? 0 : 1;
        UpdateButtonImage();
    });
    // The right margin keeps typed text clear of the button drawn over the edit's right end.
    setTextMargins(0, 0, 20, 0);
    m_timer.setInterval(m_searchWaitMs);
    m_timer.setEnabled(false);
    // A timed search uses the typed text as its search text; see RunSearch.
    m_timer.OnTimer = [this] { StartSearch(TSearchSource::Timer); };
    OnDblClick = [this](QObject *sender) { DoDblClickNext(sender); };
    // With Ctrl or Alt held the Tab is the form's (page controls switch pages).
    m_tabNeedsNoCtrlAlt = true;
    // Starts with empty text.
    clear();
}

TkivButtonedEdit::~TkivButtonedEdit()
{
    // The timer is stopped so no timed search runs while the edit is destroyed; the grid has no
    // parent, so it is deleted here.
    m_timer.setEnabled(false);
    delete m_grid;
}

void TkivButtonedEdit::setQelSkinData(TkivSkinData *skin)
{
    m_skin = skin;
    // The stored height is reset so LoadButtonImages reloads for the new skin even at the same
    // size.
    m_imageHeight = 0;
    LoadButtonImages();
}

void TkivButtonedEdit::setQelHeight(int h)
{
    m_qelHeight = h;
    resize(width(), h);
}

void TkivButtonedEdit::setQelHasButton(bool on)
{
    m_hasButton = on;
    UpdateButtonVisible();
}

void TkivButtonedEdit::setQelHideIcon(bool on)
{
    m_hideIcon = on;
    UpdateButtonVisible();
}

void TkivButtonedEdit::UpdateButtonVisible()
{
    // With QelHideIcon the button shows only while the edit has focus or the mouse is over it.
    m_button->setVisible(m_hasButton && (!m_hideIcon || hasFocus() || underMouse()));
}

void TkivButtonedEdit::enterEvent(QEnterEvent *e)
{
    TkivButtonedEditBase::enterEvent(e);
    UpdateButtonVisible();
}

void TkivButtonedEdit::leaveEvent(QEvent *e)
{
    TkivButtonedEditBase::leaveEvent(e);
    UpdateButtonVisible();
}

void TkivButtonedEdit::Loaded()
{
    TkivButtonedEditBase::Loaded();
    UpdateButtonVisible();
    if (m_qelHeight > 0)
        resize(width(), m_qelHeight);
    // Grids made after loading get the look in QelDropDownGrid.
    m_gridLooksLoaded = true;
    if (m_grid)
        giveLoadedLook(m_grid);
}

void TkivButtonedEdit::giveLoadedLook(TkivGridView *grid)
{
    grid->setGradientStartColor(clWhite);
    grid->setOptions(grid->Options() | goRowSelect | goColSizing);
}

TkivGridView *TkivButtonedEdit::QelDropDownGrid() const
{
    if (!m_grid) {
        // The grid is made on first use, so this const getter has to write m_grid.
        auto *self = const_cast<TkivButtonedEdit *>(this);
        self->m_grid = new TkivGridView(self);
        m_grid->resize(QelDropDownWidth, QelDropDownHeight);
        if (m_gridLooksLoaded)
            giveLoadedLook(m_grid);
    }
    return m_grid;
}

void TkivButtonedEdit::setQelSearchWaitMs(int ms)
{
    m_searchWaitMs = ms;
    // Zero or less keeps the timer's interval; m_searchWaitMs 0 makes TextChanged search at once
    // instead.
    if (ms > 0)
        m_timer.setInterval(ms);
}

void TkivButtonedEdit::LoadButtonImages()
{
    // The pictures are four pixels shorter than the edit.
    const int h = height() - 4;
    // Missing pictures are not looked for again at every resize: each look searches the
    // program folder.
    if (h <= 0 || (h == m_imageHeight && QelButtonImage == m_imageName))
        return;
    m_imageHeight = h;
    m_imageName = QelButtonImage;
    // Earlier pictures are dropped so a state whose picture is missing shows no icon.
    for (QImage &img : m_buttonImages)
        img = QImage();
    if (!QelButtonImage.isEmpty())
        for (int i = 0; i < 4; ++i) {
            QImage pic;
            // Pictures are named QelButtonImage followed by the state number 0 to 3.
            if (!LoadSkinBitmap(pic, m_skin, QelButtonImage + QString::number(i)))
                continue;
            // Each picture sits centred on a white square of the list's size.
            QImage tile(h, h, QImage::Format_RGB32);
            tile.fill(Qt::white);
            QPainter painter(&tile);
            // Example: h 18 and a 16 by 16 picture give an offset of 1 on each axis.
            painter.drawImage((h - pic.width()) / 2, (h - pic.height()) / 2, pic);
            painter.end();
            m_buttonImages[i] = tile;
        }
    m_button->setIconSize(QSize(h, h));
    UpdateButtonImage();
}

void TkivButtonedEdit::UpdateButtonImage()
{
    // m_buttonState indexes the four pictures; a null picture clears the icon.
    const QImage &img = m_buttonImages[m_buttonState];
    m_button->setIcon(img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img)));
}

void TkivButtonedEdit::resizeEvent(QResizeEvent *e)
{
    TkivButtonedEditBase::resizeEvent(e);
    const int s = height() - 2;
    // A square button, two pixels shorter than the edit, inset one pixel from the right and top.
    m_button->setGeometry(width() - s - 1, 1, s, s);
    // Heights of 4 or less leave no room for a picture.
    if (height() > 4)
        LoadButtonImages();
}

void TkivButtonedEdit::mouseDoubleClickEvent(QMouseEvent *e)
{
    TkivButtonedEditBase::mouseDoubleClickEvent(e);
    if (OnDblClick)
        OnDblClick(this);
}

void TkivButtonedEdit::DoDblClickNext(QObject *)
{
    if (!QelDbClickNext)
        return;
    // Takes the row after the current one without moving focus; with no rows open it first
    // searches with empty text, so row 1 (0 + 1) is taken.
    int start = 0;
    if (m_dataSet->Active())
        start = QelDropDownGrid()->Row();
    else
        RunSearch(TSearchSource::None, true, false);
    if (TkivGridView *g = QelDropDownGrid(); start + 1 < g->RowCount()) {
        g->setRow(start + 1);
        ReadData(true, Qt::NoModifier);
    }
}

void TkivButtonedEdit::changeEvent(QEvent *e)
{
    TkivButtonedEditBase::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) {
        // The button picture follows the enabled state: 0 enabled, 1 disabled.
        m_buttonState = isEnabled() ? 0 : 1;
        UpdateButtonImage();
    }
}

void TkivButtonedEdit::hideEvent(QHideEvent *e)
{
    m_timer.setEnabled(false);
    // A hidden edit closes its list without taking a row.
    CloseUp(false, false, Qt::NoModifier);
    TkivButtonedEditBase::hideEvent(e);
}

bool TkivButtonedEdit::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_watchedForm && m_gridVisible) {
        const QEvent::Type t = e->type();
        // The drop-down is a window of its own: it would stay behind where the form was.
        if (t == QEvent::Move || t == QEvent::Hide ||
            (t == QEvent::WindowStateChange && m_watchedForm->isMinimized()))
            CloseUp(false, false, Qt::NoModifier);
    }
    return TkivButtonedEditBase::eventFilter(watched, e);
}

bool TkivButtonedEdit::HasDictColumns() const
{
    // A cache in use counts as having dictionary columns even when the dictionary query is closed.
    return m_dataDict->Active() || m_dictCache.UseCacheData;
}

void TkivButtonedEdit::SyncCacheParam(TQelCacheParam &p) const
{
    // A reloaded cache carries a new stamp: take this edit's block again.
    if (p.CacheData && p.RefreshTS != p.CacheData->RefreshTS())
        p.Assign(p.CacheData->GetCacheParam(p.FilterValue));
}

// ---- dictionary

void TkivButtonedEdit::RebuildDictFromCache()
{
    SyncCacheParam(m_dictCache);
    TQelCacheData *cache = m_dictCache.CacheData;
    if (!cache || cache->DataList().empty())
        return;
    // Cache row 0 names the columns; the five attributes are located in it ignoring case.
    const auto &head = cache->DataList()[0]->AValues;
    const QStringList want = {QStringLiteral("f_UseState"), QStringLiteral("f_Name"),
                              QStringLiteral("f_DisplayName"), QStringLiteral("f_ShowLen"),
                              QStringLiteral("f_Align")};
    int at[5];
    for (int k = 0; k < 5; ++k) {
        at[k] = -1;
        for (int c = 0; c < head.Count(); ++c)
            if (head[c].compare(want[k], Qt::CaseInsensitive) == 0)
                at[k] = c;
        // A header lacking any of the five attributes gives no dictionary columns at all.
        if (at[k] < 0)
            return;
    }
    const auto &rows = cache->DataList();
    // Only this edit's slice, from row 1 at least and within the cache.
    for (int r = std::max(1, m_dictCache.StartNo);
         r <= m_dictCache.EndNo && r < int(rows.size()); ++r) {
        const auto &v = rows[r]->AValues;
        auto val = [&](int k) { return at[k] < v.Count() ? v[at[k]] : QString(); };
        // Rows whose f_UseState is 0 or no number are not shown.
        if (IntOr0(val(0)) <= 0)
            continue;
        // Names are lowered; FillDropDownGrid matches them to list fields ignoring case.
        m_dict.push_back({val(1).toLower(), val(2), IntOr0(val(3)), IntOr0(val(4))});
    }
}

void TkivButtonedEdit::RebuildDictFromQuery()
{
    TADOQuery *q = m_dataDict.get();
    const char *names[] = {"f_UseState", "f_Name", "f_DisplayName", "f_ShowLen", "f_Align"};
    for (const char *n : names)
        if (!q->FindField(QLatin1String(n)))
            return;
    // Reads from the cursor's present position: UpdateDict calls First before it, OpenDict relies
    // on the query just opened.
    for (; !q->Eof(); q->Next()) {
        if (IntOr0(q->FieldByName(QStringLiteral("f_UseState"))->AsString()) <= 0)
            continue;
        m_dict.push_back({q->FieldByName(QStringLiteral("f_Name"))->AsString().toLower(),
                          q->FieldByName(QStringLiteral("f_DisplayName"))->AsString(),
                          IntOr0(q->FieldByName(QStringLiteral("f_ShowLen"))->AsString()),
                          IntOr0(q->FieldByName(QStringLiteral("f_Align"))->AsString())});
    }
}

bool TkivButtonedEdit::OpenDict(const QString &sql)
{
    if (!OnQelOpenData)
        return false;
    QString s = sql;
    if (OnQelSetDictSQL)
        OnQelSetDictSQL(this, s);
    m_dataDict->setSQL(s);
    OnQelOpenData(this, m_dataDict.get());
    // With cache use on, the dictionary is built from the cache even when the query did not open.
    if (!m_dataDict->Active() && !m_dictCache.UseCacheData)
        return false;
    // Columns are rebuilt from scratch each time, so repeated opens never duplicate them.
    m_dict.clear();
    if (m_dictCache.UseCacheData)
        RebuildDictFromCache();
    else
        RebuildDictFromQuery();
    FillDropDownGrid(text());
    return true;
}

bool TkivButtonedEdit::CopyRecordset(TADOQuery *from, TADOQuery *target)
{
    if (!from || !from->Active())
        return false;
    // The recordset is copied through a stream, so the target gets rows of its own.
    TMemoryStream stream;
    QString error;
    if (!SaveRecordsetToStream(from->Recordset(), stream, error))
        return false;
    TRecordsetPtr rs;
    LoadRecordsetFromStream(stream, error, rs);
    if (!rs)
        return false;
    target->setRecordset(rs);
    return target->Active();
}

bool TkivButtonedEdit::UpdateDict(TADOQuery *DataSet)
{
    // If the copy fails, a dictionary already open is rebuilt from its own rows.
    if (DataSet && DataSet->Active())
        CopyRecordset(DataSet, m_dataDict.get());
    if (!m_dataDict->Active())
        return false;
    m_dict.clear();
    m_dataDict->First();
    RebuildDictFromQuery();
    FillDropDownGrid(text());
    return true;
}

bool TkivButtonedEdit::UpdateData(TADOQuery *DataSet)
{
    if (DataSet && DataSet->Active())
        CopyRecordset(DataSet, m_dataSet.get());
    return m_dataSet->Active();
}

void TkivButtonedEdit::CopyData(TkivButtonedEdit *From)
{
    if (!From)
        return;
    UpdateData(From->DataSet());
    QelHideColCount = From->QelHideColCount;
    QelShowTitle = From->QelShowTitle;
    QelInputPara()->setQelFieldSQL(From->QelInputPara()->QelFieldSQL());
}

void TkivButtonedEdit::CloseDict()
{
    if (m_dataDict->Active())
        m_dataDict->Close();
    m_dict.clear();
}

// ---- rows

bool TkivButtonedEdit::OpenData(const QString &sql, bool ASQLCache)
{
    // With cache use on nothing is opened; the rows come from the cache in LoadListData.
    if (m_dataCache.UseCacheData)
        return m_dataSet->Active();
    if (!OnQelOpenData)
        return false;
    // The tag marks the rows for the handler's SQL cache only when asked.
    m_dataSet->setTag(ASQLCache ? kSqlCacheTag : 0);
    OpenRows(sql, text());
    return m_dataSet->Active();
}

bool TkivButtonedEdit::OpenRows(const QString &sql, const QString &searchText)
{
    QString s = sql;
    if (OnQelSetDataSQL)
        OnQelSetDataSQL(this, s);
    // Unless KeepsRowsBetweenSearches says otherwise, the previous rows are closed before the
    // handler opens the new SQL.
    if (!KeepsRowsBetweenSearches())
        m_dataSet->Close();
    m_dataSet->setSQL(s);
    OnQelOpenData(this, m_dataSet.get());
    if (!m_dataSet->Active())
        return false;
    bool go = true;
    // OnQelOpenedData sees the rows already loaded and a current row within them; it may set go
    // false.
    if (OnQelOpenedData) {
        LoadListData(searchText);
        TkivGridView *g = QelDropDownGrid();
        if (g->Row() > int(m_rows.size()) && g->RowCount() > 1)
            g->setRow(1);
        OnQelOpenedData(this, go);
    }
    return go;
}

QString TkivButtonedEdit::LookupSQL(const QString &searchText, QString *error) const
{
    TInputPara *p = const_cast<TkivButtonedEdit *>(this)->QelInputPara();
    QString sql;
    QString misplaced;
    // FillLookupSql refuses SQL whose placeholder sits in the wrong place and names where it was
    // found.
    if (FillLookupSql(p->QelFieldSQL(), searchText, sql, &misplaced))
        return sql;
    if (error) {
        // The row is named "field(label)", or by whichever of the two exists, or by the edit's
        // object name.
        QString row = p->FieldName;
        if (!p->DisplayName.isEmpty())
            row += (row.isEmpty() ? p->DisplayName
                                  : QLatin1Char('(') + p->DisplayName + QLatin1Char(')'));
        if (row.isEmpty())
            row = objectName();
        *error = QStringLiteral("字典行“%1”的查询语句把%2写在%3，已拒绝执行")
                     .arg(row, LookupPlaceholder(), misplaced);
    }
    return QString();
}

bool TkivButtonedEdit::SearchSql(const QString &searchText, QString &sql)
{
    m_lookupError.clear();
    sql = LookupSQL(searchText, &m_lookupError);
    if (m_lookupError.isEmpty())
        return true;
    // A refused SQL closes the rows, so no earlier result is offered, and shows the error.
    m_dataSet->Close();
    SetError(true, m_lookupError);
    return false;
}

void TkivButtonedEdit::LoadListData(const QString &SearchText)
{
    m_rows.clear();
    m_listNames.clear();
    if (m_dataCache.UseCacheData) {
        SyncCacheParam(m_dataCache);
        TQelCacheData *cache = m_dataCache.CacheData;
        if (!cache || cache->DataList().empty())
            return;
        const auto &rows = cache->DataList();
        const auto &head = rows[0]->AValues;
        // Cache column names are taken as they stand, in cache order.
        for (int c = 0; c < head.Count(); ++c)
            m_listNames << head[c];
        const QString needle = SearchText.toLower();
        // Filter columns the cache lacks are skipped.
        std::vector<int> filterCols;
        // Filter fields are split on "|"; each is matched exactly first, else ignoring case, where
        // the last matching column wins.
        for (const QString &f : QelFilterField.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            const int i = m_listNames.indexOf(f.trimmed(), 0);
            int found = i;
            if (found < 0)
                for (int c = 0; c < m_listNames.size(); ++c)
                    if (m_listNames[c].compare(f.trimmed(), Qt::CaseInsensitive) == 0)
                        found = c;
            if (found >= 0)
                filterCols.push_back(found);
        }
        // A button click lists the whole slice unfiltered.
        const bool filter = !needle.isEmpty() && !m_buttonClicking;
        for (int r = std::max(1, m_dataCache.StartNo);
             r <= m_dataCache.EndNo && r < int(rows.size()); ++r) {
            const auto &v = rows[r]->AValues;
            if (filter) {
                bool hit = false;
                // A row passes when any filter column contains the text, ignoring case; with no
                // filter columns found, every row is skipped while filtering.
                for (int c : filterCols)
                    if (c < v.Count() && v[c].contains(needle, Qt::CaseInsensitive)) {
                        hit = true;
                        break;
                    }
                if (!hit)
                    continue;
            }
            TQelListRow row;
            row.reserve(m_listNames.size());
            // Each row is padded to the header's length, so row[c] is valid for every c below
            // m_listNames.size(); later loops rely on this.
            for (int c = 0; c < m_listNames.size(); ++c)
                row << (c < v.Count() ? v[c] : QString());
            m_rows.push_back(std::move(row));
        }
        return;
    }
    TADOQuery *q = m_dataSet.get();
    if (!q->Active() || q->IsEmpty())
        return;
    for (int c = 0; c < q->FieldCount(); ++c)
        m_listNames << q->Fields(c)->FieldName();
    // Query rows are not filtered here: the search text is already in the SQL.
    for (q->First(); !q->Eof(); q->Next()) {
        TQelListRow row;
        for (int c = 0; c < q->FieldCount(); ++c)
            row << ADOFieldValueToText(*q->Fields(c));
        m_rows.push_back(std::move(row));
    }
}

QString TkivButtonedEdit::RowValue(const TQelListRow &row, int index) const
{
    return index >= 0 && index < row.size() ? row[index] : QString();
}

bool TkivButtonedEdit::AskBeforeSet(const QString &value)
{
    bool cancel = false;
    if (OnQelBeforeSetValue)
        OnQelBeforeSetValue(this, value, cancel);
    return !cancel;
}

void TkivButtonedEdit::WriteText(const QString &t)
{
    // The previous flag is restored rather than cleared, so nested writes keep their outer state.
    const bool was = m_selecting;
    m_selecting = true;
    setText(t);
    m_selecting = was;
}

void TkivButtonedEdit::Selected()
{
    if (OnQelSelected)
        OnQelSelected(this);
}

void TkivButtonedEdit::SetText(const QString &sText)
{
    TInputPara *p = QelInputPara();
    QString sql;
    // Auto-open lists all rows, with empty search text, before the lookup.
    if (QelAutoOpen && !m_dataSet->Active() && SearchSql(QString(), sql))
        OpenData(sql, false);
    TADOQuery *q = m_dataSet.get();
    if (!q->Active() || q->IsEmpty())
        return;
    for (q->First(); !q->Eof(); q->Next()) {
        // Fields may return null for an index outside the data set; such rows never match.
        TField *show = q->Fields(p->ShowIndex);
        if (!show || show->AsString() != sText)
            continue;
        TField *keyField = q->Fields(p->DataIndex);
        const QString key = keyField ? keyField->AsString() : QString();
        // A vetoed value stops the search; nothing changes.
        if (!AskBeforeSet(key))
            return;
        m_values.clear();
        for (int c = 0; c < q->FieldCount(); ++c)
            m_values << q->Fields(c)->FieldName() + QLatin1Char('=') + ADOFieldValueToText(*q->Fields(c));
        TakeFoundText(p, sText, key);
        return;
    }
}

void TkivButtonedEdit::TakeFoundText(TInputPara *p, const QString &sText, const QString &key)
{
    SetError(false, m_oldHint);
    Selected();
    // m_dropDowning keeps TextChanged from treating this write as typing.
    const bool was = m_dropDowning;
    m_dropDowning = true;
    setText(sText);
    m_dropDowning = was;
    p->DataValue = sText;
    p->FieldValue = key;
}

void TkivButtonedEdit::SetValue(const QString &value, bool ForceOpen)
{
    const bool was = m_dropDowning;
    m_dropDowning = true;
    // Rows are opened only without a cache, when auto-open finds none open or ForceOpen asks.
    if (!m_dataCache.UseCacheData && ((QelAutoOpen && !m_dataSet->Active()) || ForceOpen)) {
        const bool click = m_buttonClicking;
        // m_buttonClicking marks the open as a button click, so the rows load unfiltered.
        m_buttonClicking = ForceOpen || click;
        QString sql;
        if (SearchSql(QString(), sql))
            OpenData(sql, false);
        m_buttonClicking = click;
    }
    LocateValue(value);
    m_dropDowning = was;
}

void TkivButtonedEdit::LocateValue(const QString &value)
{
    TInputPara *p = QelInputPara();
    // Loaded with empty search text, so every row can be matched.
    LoadListData(QString());
    QString shown;
    if (m_dataSet->Active() && !m_rows.empty()) {
        // Cleared before the search, so a key no row holds leaves value and text empty.
        p->FieldValue.clear();
        p->DataValue.clear();
        m_values.clear();
        p->DataNull = true;
        if (!QelMultiSelect) {
            for (size_t r = 0; r < m_rows.size(); ++r) {
                if (RowValue(m_rows[r], p->DataIndex) != value)
                    continue;
                if (!AskBeforeSet(value))
                    break;
                p->FieldValue = value;
                shown = RowValue(m_rows[r], p->ShowIndex);
                for (int c = 0; c < m_listNames.size(); ++c)
                    m_values << m_listNames[c] + QLatin1Char('=') + m_rows[r][c];
                SetError(false, m_oldHint);
                // Grid rows are one past list rows because row 0 is the title.
                if (TkivGridView *g = QelDropDownGrid(); int(r) + 1 < g->RowCount())
                    g->setRow(int(r) + 1);
                Selected();
                break;
            }
        } else if (AskBeforeSet(value)) {
            // Keys are matched as whole items of the joined value.
            const QString wrapped = QelSplitChar + value + QelSplitChar;
            QStringList texts;
            bool any = false;
            FillDropDownGrid(QString());
            TkivGridView *g = QelDropDownGrid();
            for (size_t r = 0; r < m_rows.size(); ++r) {
                // Rows past the grid's row count are still counted for the text, though no check
                // cell is set for them.
                const bool on = wrapped.contains(QelSplitChar + RowValue(m_rows[r], p->DataIndex) + QelSplitChar);
                if (int(r) + 1 < g->RowCount())
                    g->setCells(0, int(r) + 1, on ? QStringLiteral("1") : QStringLiteral("0"));
                if (on) {
                    texts << RowValue(m_rows[r], p->ShowIndex);
                    any = true;
                }
            }
            // The shown text lists checked rows in list order, not in the value's order.
            shown = texts.join(QelSplitChar);
            if (any)
                SetError(false, m_oldHint);
            g->CheckAllChecked();
            p->FieldValue = value;
            Selected();
        }
    }
    // After a miss, both the display value and the text become empty.
    p->DataValue = shown;
    WriteText(shown);
}

void TkivButtonedEdit::SetValueByField(const QString &value, const QString &AField)
{
    const bool was = m_dropDowning;
    m_dropDowning = true;
    if (!m_dataCache.UseCacheData) {
        const bool click = m_buttonClicking;
        m_buttonClicking = true;
        // AField is the form's own column name; the value is quoted.
        QString sql;
        if (SearchSql(QString(), sql))
            OpenData(sql + QStringLiteral(" and ") + AField + QLatin1Char('=') + SqlQuoted(value),
                     false);
        m_buttonClicking = click;
    }
    LocateValue(value);
    m_dropDowning = was;
}

void TkivButtonedEdit::InitValue(const QString &AValue, const QString &AText)
{
    // Both flags suppress searching, so the text and key are taken as given without a lookup.
    const bool search = QelAutoSearch;
    QelAutoSearch = false;
    m_selecting = true;
    setText(AText);
    m_values.clear();
    QelInputPara()->FieldValue = AValue;
    SetError(false, m_oldHint);
    m_selecting = false;
    QelAutoSearch = search;
}

void TkivButtonedEdit::SetDefaultValue()
{
    TInputPara *p = QelInputPara();
    bool go = true;
    if (!m_dataCache.UseCacheData && OnQelOpenData) {
        QString sql;
        // go turns false when the SQL is refused or OnQelOpenedData cancels; rows still not open
        // end it.
        go = SearchSql(QString(), sql) && OpenRows(sql, QString());
        if (!m_dataSet->Active())
            return;
    }
    LoadListData(QString());
    if (!go || !m_dataSet->Active() || m_rows.empty())
        return;
    // The default is the first row of the list.
    const TQelListRow &row = m_rows.front();
    const QString key = RowValue(row, p->DataIndex);
    if (!AskBeforeSet(key))
        return;
    p->FieldValue = key;
    p->DataValue = RowValue(row, p->ShowIndex);
    m_values.clear();
    for (int c = 0; c < m_listNames.size(); ++c)
        m_values << m_listNames[c] + QLatin1Char('=') + row[c];
    const bool was = m_dropDowning;
    m_dropDowning = true;
    // Written with m_dropDowning so no search starts.
    WriteText(p->DataValue);
    m_dropDowning = was;
    p->Modified = true;
    SetError(false, m_oldHint);
    Selected();
}

void TkivButtonedEdit::ReadData(bool bNext, Qt::KeyboardModifiers Shift)
{
    TInputPara *p = QelInputPara();
    TkivGridView *g = QelDropDownGrid();
    const int r = g->Row();
    // Grid row r stands for m_rows[r - 1], so the row must lie within the list.
    if (!m_dataSet->Active() || r <= 0 || int(m_rows.size()) < r)
        return;
    const bool was = m_updating;
    m_updating = true;
    QString keys, texts;
    QStringList values;
    if (QelMultiSelect) {
        for (size_t i = 0; i < m_rows.size(); ++i) {
            // Only checked rows are joined, in list order; rows with an empty key or text are left
            // out of that join.
            if (int(i) + 1 >= g->RowCount() || g->Cells(0, int(i) + 1) != QLatin1String("1"))
                continue;
            const QString k = RowValue(m_rows[i], p->DataIndex);
            const QString t = RowValue(m_rows[i], p->ShowIndex);
            if (!k.isEmpty())
                keys += (keys.isEmpty() ? QString() : QString(QelSplitChar)) + k;
            if (!t.isEmpty())
                texts += (texts.isEmpty() ? QString() : QString(QelSplitChar)) + t;
        }
    } else {
        const TQelListRow &row = m_rows[r - 1];
        texts = RowValue(row, p->ShowIndex);
        keys = RowValue(row, p->DataIndex);
        // With QelReadSameText the row's text must equal the edit's text ignoring case; otherwise
        // the key is emptied and no field values are kept.
        if (QelReadSameText && texts.compare(text(), Qt::CaseInsensitive) != 0)
            keys.clear();
        else
            for (int c = 0; c < m_listNames.size(); ++c)
                values << m_listNames[c] + QLatin1Char('=') + row[c];
    }
    // A veto leaves the text and the value as they were.
    if (AskBeforeSet(keys)) {
        WriteText(texts);
        p->DataValue = text();
        p->FieldValue = keys;
        p->DataNull = false;
        m_values = values;
        p->Modified = true;
        if (!keys.isEmpty())
            SetError(false, m_oldHint);
        Selected();
        // Focus moves on only for edits that are neither in a grid cell nor taking tabs.
        if (bNext && !m_wantTabs && !m_kivGrid) {
            const bool previous = Shift == Qt::ShiftModifier;
            bool cancel = false;
            if (OnQelNextCtrl)
                OnQelNextCtrl(this, !previous, cancel);
            if (!cancel) {
                // Focus is set first so SelectNextDlgControl steps from this edit.
                if (isEnabled() && isVisible())
                    setFocus();
                SelectNextDlgControl(this, previous);
            }
        }
    }
    m_updating = was;
}

QString TkivButtonedEdit::GetValue(const QString &Default) const
{
    // An empty key gives Default.
    const QString v = const_cast<TkivButtonedEdit *>(this)->QelInputPara()->FieldValue;
    return v.isEmpty() ? Default : v;
}

QString TkivButtonedEdit::getFieldByName(const QString &sName, const QString &Default) const
{
    // The first entry whose name matches ignoring case is used; an empty value gives Default.
    const QString prefix = sName + QLatin1Char('=');
    for (const QString &line : m_values)
        if (line.startsWith(prefix, Qt::CaseInsensitive)) {
            const QString v = line.mid(prefix.size());
            return v.isEmpty() ? Default : v;
        }
    return Default;
}

// ---- drop-down

bool TkivButtonedEdit::FloatField(const QString &name) const
{
    if (QelFloatFormat.isEmpty())
        return false;
    // The float format applies only to fields of the three float types.
    TField *f = m_dataSet->FindField(name);
    return f && IsFloatType(f->DataType());
}

bool TkivButtonedEdit::NumberField(const QString &name) const
{
    const TField *f = m_dataSet->Active() ? m_dataSet->FindField(name) : nullptr;
    if (!f)
        return false;
    switch (f->DataType()) {
    case adSmallInt:
    case adInteger:
    case adUnsignedSmallInt:
    case adSingle:
    case adDouble:
    case adCurrency:
    case adBigInt:
    case adUnsignedInt:
    case adTinyInt:
        return true;
    default:
        return false;
    }
}

QString TkivButtonedEdit::FloatText(const QString &value) const
{
    // A format that does not take exactly one number leaves the text as it is ("%d" would
    // show 12.75 as 13), as in the grid.
    if (!FormatTakesOneFloat(QelFloatFormat))
        return value;
    // Text Currency can parse is formatted exactly; other numbers go through double, and text that
    // is no number shows as 0.
    Currency exact;
    if (Currency::tryParse(value, exact))
        return Format(QelFloatFormat, {exact});
    bool ok = false;
    const double d = value.toDouble(&ok);
    return Format(QelFloatFormat, {ok ? d : 0.0});
}

void TkivButtonedEdit::FillDropDownGrid(const QString &SearchText)
{
    PrepareRows();
    TkivGridView *g = QelDropDownGrid();
    g->setFont(font());
    // The title row and the first data row are cleared here. The rows past them are
    // written whole by the fill or dropped, so a fill reuses the rows the last one made.
    for (int r = 0; r < std::min(2, g->RowCount()); ++r)
        for (int c = 0; c < g->ColCount(); ++c)
            g->setCells(c, r, QString());
    if (!m_dataSet->Active()) {
        g->setRowCount(2);
        return;
    }
    TInputPara *p = QelInputPara();
    const int C = QelMultiSelect ? 1 : 0;
    const int fc = m_dataSet->FieldCount();
    // The key and shown field names are empty when their index is outside the data set.
    QelDataFieldName = p->DataIndex >= 0 && p->DataIndex < fc ? m_dataSet->Fields(p->DataIndex)->FieldName() : QString();
    QelShowFieldName = p->ShowIndex >= 0 && p->ShowIndex < fc ? m_dataSet->Fields(p->ShowIndex)->FieldName() : QString();
    const QFontMetrics fm(g->font());
    const bool oneCol = g->ColCount() == 1;
    // The list field shown in each grid column from C on.
    QStringList colFields;
    if (HasDictColumns()) {
        // Dictionary columns set the count, headings and widths; a width of 0 or less takes the
        // default width.
        g->setColCount(int(m_dict.size()) + C);
        for (size_t i = 0; i < m_dict.size(); ++i) {
            g->setCells(C + int(i), 0, m_dict[i].DisplayName);
            g->setColWidths(C + int(i), m_dict[i].ShowLen > 0 ? m_dict[i].ShowLen : g->DefaultColWidth());
            colFields << m_dict[i].Name;
        }
    } else {
        QStringList names;
        if (!QelShowField.isEmpty())
            names = QelShowField.split(QLatin1Char('|'), Qt::SkipEmptyParts);
        else
            for (int j = QelHideColCount; j < fc; ++j)
                names << m_dataSet->Fields(j)->FieldName();
        // At least one column remains even with no names, so the grid keeps a cell.
        g->setColCount(std::max(1, int(names.size()) + C));
        for (int i = 0; i < names.size(); ++i) {
            g->setCells(C + i, 0, names[i]);
            // Headings set the width only for a one-column grid or with auto width; the cells may
            // widen it further below.
            if (oneCol || QelGridAutoWidth)
                g->setColWidths(C + i, fm.horizontalAdvance(names[i]) + 5);
            colFields << names[i];
        }
    }
    if (QelMultiSelect && g->ColCount() > 0)
        g->setColWidths(0, g->DefaultRowHeight());
    LoadListData(SearchText);
    if (m_rows.empty()) {
        g->setRowCount(2);
        return;
    }
    const int n = int(m_rows.size());
    // QelShowTopCount caps the rows shown. Example: 500 rows and a cap of 100 give 101 grid rows,
    // title included.
    const int shown = QelShowTopCount >= 1 ? std::min(n, QelShowTopCount) : n;
    g->setRowCount(shown + 1);
    const QStringList chosen = QelMultiSelect ? p->FieldValue.split(QelSplitChar) : QStringList();
    // Per shown column: the list field it takes and whether the float format applies.
    struct Column {
        int field = -1;
        bool formatted = false;
    };
    std::vector<Column> cols;
    g->RightAlignedCols.assign(size_t(g->ColCount()), false);
    for (const QString &f : colFields) {
        Column col;
        // A column takes the first list field whose name matches ignoring case; no match leaves it
        // empty.
        for (int c = 0; c < m_listNames.size(); ++c)
            if (m_listNames[c].compare(f, Qt::CaseInsensitive) == 0) {
                col.field = c;
                col.formatted = FloatField(m_listNames[c]);
                break;
            }
        const int at = C + int(cols.size());
        if (at < int(g->RightAlignedCols.size()))
            g->RightAlignedCols[size_t(at)] = NumberField(f);
        cols.push_back(col);
    }
    // Columns no field fills (only the one column of a grid without fields) are cleared.
    const int firstSpare = C + int(cols.size());
    // Measuring every cell is the cost of a fill. A text measures at most the rounded sum
    // of its characters' advances (kerning narrows, it does not widen): a text whose sum
    // fits is skipped, only the rest are measured whole. Summed unrounded, the estimate
    // is exact for text without kerning. Widths are kept here and set once at the end.
    const bool autoWidth = QelGridAutoWidth && !HasDictColumns();
    std::vector<int> widths(g->ColCount());
    for (int c = 0; c < g->ColCount(); ++c)
        widths[c] = g->ColWidths(c);
    const QFontMetricsF fmf(g->font());
    // One cached advance per UTF-16 code unit, -1 until measured; the table exists only with auto
    // width.
    std::vector<float> advance(autoWidth ? 0x10000 : 0, -1.0f);
    auto widen = [&](int col, const QString &v) {
        int &w = widths[col];
        // Example: width 60 gives room 55.5; a text whose advances sum to 50 is skipped, one
        // reaching 56 is measured whole.
        const qreal room = w - 5 + 0.5; // a sum rounding to more than w - 5 does not fit
        qreal estimate = 0;
        for (QChar ch : v) {
            float &a = advance[ch.unicode()];
            if (a < 0)
                // A surrogate alone has no advance of its own: such texts are measured whole.
                a = ch.isSurrogate() ? 1e6f : float(fmf.horizontalAdvance(ch));
            estimate += a;
            if (estimate >= room)
                break;
        }
        if (estimate >= room)
            w = std::max(w, fm.horizontalAdvance(v) + 5);
    };
    const QString none;
    int select = -1;
    for (int s = 1; s <= shown; ++s) {
        const TQelListRow &row = m_rows[s - 1];
        for (size_t i = 0; i < cols.size(); ++i) {
            const int f = cols[i].field;
            const QString &raw = f >= 0 && f < row.size() ? row[f] : none;
            const int col = C + int(i);
            if (cols[i].formatted && !raw.isEmpty()) {
                const QString v = FloatText(raw);
                g->setCells(col, s, v);
                if (autoWidth)
                    widen(col, v);
            } else {
                g->setCells(col, s, raw);
                if (autoWidth)
                    widen(col, raw);
            }
        }
        for (int c = firstSpare; c < g->ColCount(); ++c)
            g->setCells(c, s, QString());
        // Auto-locate selects the row whose key equals FieldValue, else the first whose text
        // equals DataValue.
        if (QelAutoLocate) {
            const QString key = RowValue(row, p->DataIndex);
            if (QelMultiSelect)
                g->setCells(0, s, chosen.contains(key) ? QStringLiteral("1") : QStringLiteral("0"));
            else if (!p->FieldValue.isEmpty() && key == p->FieldValue)
                select = s;
            else if (select < 0 && RowValue(row, p->ShowIndex) == p->DataValue)
                select = s;
        } else if (QelMultiSelect) {
            g->setCells(0, s, QStringLiteral("0"));
        }
    }
    if (autoWidth)
        for (int c = C; c < g->ColCount(); ++c)
            if (widths[c] != g->ColWidths(c))
                g->setColWidths(c, widths[c]);
    if (QelMultiSelect)
        g->CheckAllChecked();
    // A new list starts at its top, as a grid that dropped its rows would.
    g->setTopRow(g->FixedRows());
    // Row 1 is taken when nothing was located.
    g->setRow(select > 0 ? select : 1);
}

void TkivButtonedEdit::DropDown()
{
    // A hidden or read-only edit shows no list.
    if (!isVisible() || isReadOnly())
        return;
    TkivGridView *g = QelDropDownGrid();
    g->setColor(clWindow);
    g->setFont(font());
    const int line = g->GridLineWidth();
    int S = 0;
    // Hidden columns (width 0 or less) are not counted.
    for (int c = 0; c < g->ColCount(); ++c)
        if (g->ColWidths(c) > 0)
            S += g->ColWidths(c) + line;
    int W = 10 + S;
    if (!QelFillWidth && W > QelDropDownWidth)
        W = QelDropDownWidth;
    else
        W += g->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, g);
    W = std::max(W, width());
    // Spare room beyond the columns is shared out evenly with QelAvergeWidth, or given wholly to
    // the last column.
    if (W - 4 > S + 26 && g->ColCount() > 0) {
        const int spare = W - S - 30;
        if (QelAvergeWidth)
            for (int c = 0; c < g->ColCount(); ++c)
                g->setColWidths(c, g->ColWidths(c) + spare / g->ColCount());
        else
            g->setColWidths(g->ColCount() - 1, g->ColWidths(g->ColCount() - 1) + spare);
    }
    // A row height of -1 hides the title.
    g->setRowHeights(0, QelShowTitle ? g->DefaultRowHeight() : -1);
    int H = QelDropDownHeight;
    // Auto height adds rows, a scroll bar when columns overflow the width, and stops at
    // QelDropDownHeight.
    if (QelGridAutoHeight) {
        H = 10;
        if (S > W)
            H += g->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, g);
        for (int r = 0; r < g->RowCount() && H <= QelDropDownHeight; ++r)
            H += std::max(0, g->RowHeights(r)) + (g->RowHeights(r) < 0 ? 0 : line);
        H = std::min(H, QelDropDownHeight);
    }
    if (OnShowDropDown)
        OnShowDropDown(this);
    const QPoint P = mapToGlobal(QPoint(0, 0));
    bool cancel = false;
    if (OnQelShowGrid && isVisible())
        OnQelShowGrid(this, cancel);
    if (!cancel) {
        QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 15, 1 << 15);
        if (QelFillWidth)
            W = std::min(W, work.x() + work.width() - P.x());
        if (OnQelShowGridSize)
            OnQelShowGridSize(this, W, H);
        // Near the bottom of the work area the grid opens above the edit.
        const int top = P.y() + height() + H > work.y() + work.height() ? P.y() - H : P.y() + height();
        // With QelTopIme the default layout is active while the grid shows, and the typed-in
        // layout is restored afterwards.
        const QString layout = QelTopIme ? qel::win::GetKeyboardLayout() : QString();
        if (QelTopIme)
            qel::win::ActivateKeyboardLayout(qel::win::DefaultKeyboardLayout());
        g->setGeometry(P.x(), top, W, H);
        if (!m_gridVisible)
            g->ForgetMoves();
        g->show();
        // The form is watched from the first showing until CloseUp removes the filter.
        if (QWidget *form = window(); form && form != this && !m_watchedForm) {
            m_watchedForm = form;
            form->installEventFilter(this);
        }
        g->setOptions(g->Options() | goRowSelect);
        if (QelTopIme)
            qel::win::ActivateKeyboardLayout(layout);
    }
    // Set even when a handler cancelled the showing, so the next CloseUp still runs.
    m_gridVisible = true;
}

void TkivButtonedEdit::CloseUp(bool Accept, bool bNext, Qt::KeyboardModifiers Shift)
{
    if (!m_gridVisible)
        return;
    // Cleared first, so a CloseUp reached again from the handlers below returns at once.
    m_gridVisible = false;
    if (m_watchedForm)
        m_watchedForm->removeEventFilter(this);
    m_watchedForm = nullptr;
    m_timer.setEnabled(false);
    bool cancel = false;
    if (OnQelHideGrid && isVisible())
        OnQelHideGrid(this, cancel);
    if (!cancel) {
        if (m_grid)
            m_grid->hide();
        if (OnQelFormFocus)
            OnQelFormFocus(this, QelFocusForm);
        QWidget *form = window();
        if (QelFocusForm && !bNext && form && form != this && form->isVisible() && form->isEnabled())
            form->setFocus();
    }
    // The row is read after the grid is hidden, so focus moves happen with the list closed.
    if (Accept)
        ReadData(bNext, Shift);
}

void TkivButtonedEdit::StartSearch(TSearchSource Source)
{
    m_timer.setEnabled(false);
    // With QelOnlyFocusDropDown an edit without focus does not search.
    if (!isVisible() || (QelOnlyFocusDropDown && !hasFocus()))
        return;
    if (OnQelDelayChange && Source == TSearchSource::Timer)
        OnQelDelayChange(this);
    if (!QelAutoSearch)
        return;
    bool cancel = false;
    QString value, txt;
    if (OnQelDropDown)
        OnQelDropDown(this, x(), y() + height(), txt, value, cancel);
    if (cancel) {
        if (!value.isEmpty() && AskBeforeSet(value)) {
            TInputPara *p = QelInputPara();
            WriteText(txt);
            p->FieldValue = value;
            p->DataNull = false;
            m_values.clear();
            p->Modified = true;
            SetError(false, m_oldHint);
            Selected();
        }
        return;
    }
    RunSearch(Source, true, true);
}

void TkivButtonedEdit::RunSearch(TSearchSource Source, bool Open, bool Show)
{
    // Only a timed search uses the typed text; the button, arrow keys and None list all rows.
    const QString search = Source == TSearchSource::Timer ? text() : QString();
    bool go = true;
    if (!m_dataCache.UseCacheData && OnQelOpenData && Open) {
        QString sql;
        // A refused SQL closes the list and opens nothing.
        if (!SearchSql(search, sql)) {
            CloseUp(false, false, Qt::NoModifier);
            return;
        }
        go = OpenRows(sql, search);
    }
    if (!go) {
        // A failed search shows and offers nothing.
        if (!m_dataSet->Active())
            CloseUp(false, false, Qt::NoModifier);
        return;
    }
    TkivGridView *g = QelDropDownGrid();
    g->setColor(QelDropBoxColor);
    FillDropDownGrid(search);
    if (m_dataSet->Active()) {
        g->setFont(font());
        // Source None fills the grid without showing it.
        if (Source != TSearchSource::None && Show)
            DropDown();
    } else {
        CloseUp(false, false, Qt::NoModifier);
    }
}

void TkivButtonedEdit::QelButtonClick(bool withSender)
{
    // The button toggles: a shown list closes without taking a row.
    if (m_gridVisible) {
        CloseUp(false, false, Qt::NoModifier);
        return;
    }
    // A multi-select grid still on screen has its checked rows taken first.
    if (m_grid && m_grid->isVisible() && QelMultiSelect)
        ReadData(false, Qt::NoModifier);
    if (isEnabled())
        setFocus();
    QString value, txt;
    bool cancel = false;
    if (OnQelButtonClick)
        OnQelButtonClick(this, x(), y() + height(), txt, value, cancel);
    // A key from OnQelButtonClick wins over a search, and focus moves on.
    if (!value.isEmpty()) {
        TInputPara *p = QelInputPara();
        WriteText(txt);
        p->DataValue = text();
        p->FieldValue = value;
        p->DataNull = false;
        p->Modified = true;
        m_values.clear();
        SetError(false, m_oldHint);
        Selected();
        if (!m_wantTabs && !m_kivGrid) {
            bool stop = false;
            if (OnQelNextCtrl)
                OnQelNextCtrl(this, true, stop);
            if (!stop)
                SelectNextDlgControl(this, false);
        }
        return;
    }
    if (cancel)
        return;
    if (withSender) {
        const bool was = m_buttonClicking;
        m_buttonClicking = true;
        // m_buttonClicking marks the search as a button click, so the rows load unfiltered.
        StartSearch(TSearchSource::Self);
        m_buttonClicking = was;
    } else {
        StartSearch(TSearchSource::Timer);
    }
}

void TkivButtonedEdit::CheckTextInList()
{
    TInputPara *p = QelInputPara();
    // Text is checked only when the edit opens and searches by itself and its value is needed.
    if (!QelAutoOpen || !QelAutoSearch || !QelNeeded())
        return;
    // In a grid cell without rows open, nothing is searched.
    if (!m_dataSet->Active() && !m_kivGrid)
        RunSearch(TSearchSource::None, true, false);
    TADOQuery *q = m_dataSet.get();
    if (q->Active())
        for (q->First(); !q->Eof(); q->Next()) {
            TField *show = q->Fields(p->ShowIndex);
            if (show && show->AsString() == text()) {
                // A key already set is kept; only an empty one is filled from the matching row.
                if (p->FieldValue.isEmpty()) {
                    TField *k = q->Fields(p->DataIndex);
                    p->FieldValue = k ? k->AsString() : QString();
                    m_values.clear();
                    for (int c = 0; c < q->FieldCount(); ++c)
                        m_values << q->Fields(c)->FieldName() + QLatin1Char('=')
                                        + ADOFieldValueToText(*q->Fields(c));
                }
                return;
            }
        }
    RefuseUnmatchedText(p);
}

void TkivButtonedEdit::RefuseUnmatchedText(TInputPara *p)
{
    // Unmatched text is cleared, as is empty text with no key; edits in a grid cell keep their
    // text.
    if ((!text().isEmpty() || p->FieldValue.isEmpty()) && !m_kivGrid) {
        p->FieldValue.clear();
        WriteText(QString());
        m_values.clear();
        SetError(true, toolTip());
    }
}

// ---- typing and keys

void TkivButtonedEdit::TextChanged()
{
    // Text the code writes while locating starts nothing.
    if (m_dropDowning)
        return;
    TInputPara *p = QelInputPara();
    m_timer.setEnabled(false);
    if (text().isEmpty()) {
        // Emptied text clears the value; with QelTextChange the veto may keep it.
        if (!QelTextChange || AskBeforeSet(p->FieldValue)) {
            p->FieldValue.clear();
            p->Modified = true;
            p->DataNull = true;
            m_values.clear();
            if (QelTextChange)
                Selected();
        }
    }
    // Text the code selected fires OnQelChange only with QelSelectedChangeEvent.
    if (!m_selecting || QelSelectedChangeEvent) {
        SetError(false, m_oldHint);
        if (OnQelChange)
            OnQelChange(this);
    }
    if (m_selecting || !isVisible())
        return;
    // Text shorter than QelMinSearchLen closes the list without searching.
    if (QelMinSearchLen > 0 && text().size() < QelMinSearchLen) {
        CloseUp(false, false, Qt::NoModifier);
        return;
    }
    // With a wait the timer starts the search; without one it runs at once.
    if (m_searchWaitMs != 0)
        m_timer.setEnabled(QelAutoSearch || bool(OnQelDelayChange));
    else
        StartSearch(TSearchSource::Timer);
}

bool TkivButtonedEdit::EnterPressed(QKeyEvent *e)
{
    // Length is in ANSI bytes, so two Chinese characters count 4 against the minimum.
    if (!m_kivGrid && e->modifiers() == Qt::NoModifier && m_timer.Enabled()
        && qel::ansi::byteLength(text()) >= QelMinLength()) {
        // A pending search with a whole code typed: search now and take the row.
        CloseUp(false, false, Qt::NoModifier);
        RunSearch(TSearchSource::Timer, true, false);
        ReadData(false, Qt::NoModifier);
        if (OnQelDelayChange)
            OnQelDelayChange(this);
        m_timer.setEnabled(false);
    }
    // The keypad flag is dropped so Enter on the keypad with Shift still moves back.
    const Qt::KeyboardModifiers shift = e->modifiers() & ~Qt::KeypadModifier;
    // With the list shown, in a grid cell, or when taking tabs, Enter takes the current row.
    if (m_gridVisible || m_wantTabs || m_kivGrid) {
        CloseUp(true, true, shift);
    } else {
        bool cancel = false;
        if (OnQelNextCtrl)
            OnQelNextCtrl(this, true, cancel);
        if (!cancel)
            SelectNextDlgControl(this, shift == Qt::ShiftModifier);
    }
    e->accept();
    return true;
}

void TkivButtonedEdit::keyPressEvent(QKeyEvent *e)
{
    const int k = e->key();
    if (k == Qt::Key_Tab || k == Qt::Key_Backtab) {
        // Tab is only passed to OnQelTabKeyDown, with whether Shift is held.
        if (OnQelTabKeyDown)
            OnQelTabKeyDown(this, e->modifiers() & Qt::ShiftModifier);
        e->accept();
        return;
    }
    if (k == Qt::Key_Up || k == Qt::Key_Down) {
        // With the list closed, an arrow key lists all rows and shows them.
        if (!m_gridVisible && !m_kivGrid) {
            StartSearch(TSearchSource::Self);
            e->accept();
            return;
        }
        if (m_gridVisible) {
            TkivGridView *g = QelDropDownGrid();
            const int r = g->Row() + (k == Qt::Key_Down ? 1 : -1);
            // The selection moves as the user's, so the select delay applies.
            if (r >= 1 && r < g->RowCount())
                g->KeySelectRow(r);
        }
        // In a grid cell with the list closed the grid moves on the key's release; the press
        // must not reach the grid as well, or the cell moves twice.
        e->accept();
        return;
    }
    if (k == Qt::Key_Escape && m_gridVisible) {
        CloseUp(false, false, Qt::NoModifier);
        e->accept();
        return;
    }
    if (e->modifiers() == Qt::ControlModifier && k == Qt::Key_F1) {
        QelMessageBox(QStringLiteral("控件版本：7"), QStringLiteral("提示"), MB_OK, this);
        e->accept();
        return;
    }
    if (e->modifiers() == Qt::ControlModifier && k == Qt::Key_F2) {
        // Clears the value whatever the rows hold.
        TInputPara *p = QelInputPara();
        const bool was = m_selecting;
        // m_selecting keeps the emptied text from starting a search.
        m_selecting = true;
        setText(QString());
        p->FieldValue.clear();
        p->Modified = true;
        p->DataNull = true;
        m_values.clear();
        m_selecting = was;
        m_timer.setEnabled(false);
        Selected();
        e->accept();
        return;
    }
    // Space toggles the check of the current row, not the title.
    if (k == Qt::Key_Space && m_gridVisible && QelMultiSelect && QelDropDownGrid()->Row() > 0) {
        TkivGridView *g = QelDropDownGrid();
        const int r = g->Row();
        g->setCells(
            0, r, g->Cells(0, r) == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1"));
        g->CheckAllChecked();
        g->Invalidate();
        e->accept();
        return;
    }
    TkivButtonedEditBase::keyPressEvent(e);
}

void TkivButtonedEdit::focusInEvent(QFocusEvent *e)
{
    TkivButtonedEditBase::focusInEvent(e);
    UpdateButtonVisible();
    // Coming back from a menu or another window is not entering the edit.
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason)
        return;
    // Entering the edit selects its text, and with QelEnterClick also acts as a button click.
    selectAll();
    if (QelEnterClick)
        QelButtonClick(true);
}

void TkivButtonedEdit::focusOutEvent(QFocusEvent *e)
{
    TkivButtonedEditBase::focusOutEvent(e);
    // A context menu or another window taking the keyboard (the drop-down itself, where the
    // window system activates it) is not leaving the edit.
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason)
        return;
    // QelExitRead decides whether leaving the edit takes the current row.
    if (m_gridVisible)
        CloseUp(QelExitRead, false, Qt::NoModifier);
    // Typed text must match a row or is cleared.
    CheckTextInList();
    UpdateButtonVisible();
    m_timer.setEnabled(false);
}
