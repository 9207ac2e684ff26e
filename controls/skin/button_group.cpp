/*
 * Implements a scrollable grid of equal-sized buttons backed by an item collection that the group
 * owns. Item edits notify the collection, which passes itemChanged or collectionChanged on to the
 * group unless an update is pending; the group then re-sizes its scroll bar and repaints. Layout
 * takes the column count from the viewport width divided by the button width and the row count
 * from the height divided by the button height, and every geometry function offsets by
 * m_hiddenRows, the first visible row. Mouse, key, wheel and pan input move the hot, down, focus
 * and selected indices and the hidden rows. With gboAllowReorder, a press followed by a long
 * enough move starts a Qt drag that only this group accepts; a drop moves the item through
 * DragDrop, and a timer scrolls while the pointer waits near the top or bottom edge.
 */
#include "controls/skin/button_group.h"

#include "core/ui/canvas_draw.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/image_list.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QGestureEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPanGesture>
#include <QRegion>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>

namespace
{
// The MIME format the group's drags carry; ownDrag accepts only drags with it, and DragData stores
// the dragged index as decimal text under it.
const char *const kDragMime = "application/x-qel-button-group";

// Converts c to a plain RGB value before lowering its brightness; PaintButton chains it to derive
// the frame and marker shades from the fill.
TColor darker(TColor c, int by)
{
    return AdjustColorBrightness(ColorToRGB(c), -by);
}
} // namespace

// ---- items ----

TGrpButtonItem::TGrpButtonItem(TGrpButtonItems *collection) : m_collection(collection) {}

void TGrpButtonItem::setCaption(const QString &text)
{
    // The collection gets this item, so only its rectangle is repainted (itemChanged), unless an
    // update is pending; a detached item just stores the text.
    m_caption = text;
    if (m_collection)
        m_collection->Changed(this);
}

void TGrpButtonItem::setImageIndex(int index)
{
    m_imageIndex = index;
    if (m_collection)
        m_collection->Changed(this);
}

TkivButtonGroup *TGrpButtonItem::ButtonGroup() const
{
    return m_collection ? m_collection->ButtonGroup() : nullptr;
}

int TGrpButtonItem::Index() const
{
    // Linear search through the collection; -1 for a detached item.
    return m_collection ? m_collection->IndexOf(this) : -1;
}

void TGrpButtonItem::ScrollIntoView()
{
    // A detached item gives index -1, which ScrollIntoView rejects.
    if (TkivButtonGroup *g = ButtonGroup())
        g->ScrollIntoView(Index());
}

TGrpButtonItem *TGrpButtonItems::Items(int index) const
{
    // Any out-of-range index, including the -1 used for "no selection", yields null;
    // ButtonClicked, PaintButton and the tooltip code rely on that.
    return index >= 0 && index < Count() ? m_items[index].get() : nullptr;
}

TGrpButtonItem *TGrpButtonItems::Add()
{
    return AddItem(nullptr, -1);
}

TGrpButtonItem *TGrpButtonItems::Insert(int Index)
{
    return AddItem(nullptr, Index);
}

TGrpButtonItem *TGrpButtonItems::AddItem(TGrpButtonItem *Item, int Index)
{
    // The unique_ptr owns a passed Item at once; otherwise the group's virtual NewButton builds it
    // so descendants supply their own item type, with a plain item when the collection has no
    // group.
    std::unique_ptr<TGrpButtonItem> item(
        Item ? Item : (m_group ? m_group->NewButton() : new TGrpButtonItem(this)));
    // A caller-made item is pointed at this collection whatever it was built with.
    item->m_collection = this;
    // IDs are never reused, even after Delete or Clear, so an ID recorded by BeginUpdate can only
    // match the same item.
    item->m_id = m_nextID++;
    // Out-of-range positions append: with 3 items, both 7 and -1 become 3.
    if (Index < 0 || Index > Count())
        Index = Count();
    TGrpButtonItem *raw = item.get();
    m_items.insert(m_items.begin() + Index, std::move(item));
    // A whole-collection change, because every later index shifted.
    Changed(nullptr);
    return raw;
}

void TGrpButtonItems::Delete(int index)
{
    // Invalid indices are ignored without a notification.
    if (index < 0 || index >= Count())
        return;
    m_items.erase(m_items.begin() + index);
    Changed(nullptr);
}

void TGrpButtonItems::Clear()
{
    m_items.clear();
    Changed(nullptr);
}

void TGrpButtonItems::Move(int from, int to)
{
    // to is the final index after removal: for A B C D, Move(0, 2) removes A giving B C D, then
    // inserts at 2 giving B C A D. Out-of-range or equal indices do nothing.
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to)
        return;
    auto item = std::move(m_items[from]);
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, std::move(item));
    Changed(nullptr);
}

int TGrpButtonItems::IndexOf(const TGrpButtonItem *item) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[i].get() == item)
            return i;
    return -1;
}

TGrpButtonItem *TGrpButtonItems::FindItemID(int id) const
{
    for (const auto &item : m_items)
        if (item->ID() == id)
            return item.get();
    return nullptr;
}

void TGrpButtonItems::Assign(const TGrpButtonItems &source)
{
    // Without this guard the clear below would destroy the source's own items.
    if (&source == this)
        return;
    // Records the selected item's ID; since the copies get new IDs, collectionChanged after
    // EndUpdate finds no match and clears selection and focus.
    BeginUpdate();
    m_items.clear();
    for (const auto &s : source.m_items) {
        // No notification here because the update count is above zero; IDs are not copied.
        TGrpButtonItem *item = AddItem(nullptr, -1);
        item->m_caption = s->m_caption;
        item->m_imageIndex = s->m_imageIndex;
        item->m_hint = s->m_hint;
        item->Action = s->Action;
        item->OnClick = s->OnClick;
        item->QelTag = s->QelTag;
    }
    EndUpdate();
}

void TGrpButtonItems::BeginUpdate()
{
    // Nested updates are counted; only the outermost records the selected ID.
    if (m_updateCount++ == 0) {
        m_originalID = -1;
        if (m_group)
            if (TGrpButtonItem *selected = Items(m_group->ItemIndex()))
                m_originalID = selected->ID();
    }
}

void TGrpButtonItems::EndUpdate()
{
    // A surplus EndUpdate at count zero is ignored; the last one sends a single whole-collection
    // change.
    if (m_updateCount > 0 && --m_updateCount == 0)
        Changed(nullptr);
}

void TGrpButtonItems::Changed(TGrpButtonItem *item)
{
    // Changes during an update are folded into the one sent by EndUpdate; without a group nothing
    // is told.
    if (m_updateCount > 0 || !m_group)
        return;
    if (item)
        m_group->itemChanged(item);
    else
        m_group->collectionChanged();
}

// ---- group ----

TkivButtonGroup::TkivButtonGroup(QWidget *parent) : QAbstractScrollArea(parent)
{
    // The collection is built with this group so its notifications and NewButton reach it.
    m_items = std::make_unique<TGrpButtonItems>(this);
    resize(100, 100);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setMouseTracking(true);
    // Pan gestures are handled in viewportEvent.
    viewport()->grabGesture(Qt::PanGesture);
    // The paint event fills every pixel of the viewport.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Starts hidden; ReScrollBar switches the policy when the items no longer fit.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setBorderSingle(true);
    m_edgeTimer = new TTimer(this);
    // The tick reads m_lastDragPos, which dragMoveEvent keeps current, so each tick scrolls for
    // the latest pointer position.
    m_edgeTimer->OnTimer = [this] { edgeScroll(m_lastDragPos); };
}

TkivButtonGroup::~TkivButtonGroup()
{
    // Clearing the vector frees only the list; the QObjects it points to are not deleted here.
    Objects.clear();
}

void TkivButtonGroup::setItems(const TGrpButtonItems &items)
{
    m_items->Assign(items);
}

void TkivButtonGroup::setButtonWidth(int v)
{
    // Rejecting non-positive sizes keeps the divisions in Columns, VisibleRows and IndexOfButtonAt
    // away from zero.
    if (v <= 0 || v == m_buttonWidth)
        return;
    m_buttonWidth = v;
    ReScrollBar();
    viewport()->update();
}

void TkivButtonGroup::setButtonHeight(int v)
{
    if (v <= 0 || v == m_buttonHeight)
        return;
    m_buttonHeight = v;
    ReScrollBar();
    viewport()->update();
}

void TkivButtonGroup::setButtonOptions(TGrpButtonOptions options)
{
    m_options = options;
    // Without group style no button can be selected, so the selection is dropped.
    if (!(options & gboGroupStyle))
        m_itemIndex = -1;
    ReScrollBar();
    viewport()->update();
}

void TkivButtonGroup::setBorderSingle(bool on)
{
    m_borderSingle = on;
    setFrameStyle(on ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame);
}

void TkivButtonGroup::setItemIndex(int index)
{
    // index is not checked against Count; InvalidateIndex simply skips one out of range. Focus
    // follows the selection.
    if (!(m_options & gboGroupStyle) || index == m_itemIndex)
        return;
    const int old = m_itemIndex;
    m_itemIndex = index;
    m_focusIndex = index;
    InvalidateIndex(old);
    InvalidateIndex(index);
}

void TkivButtonGroup::setImages(TImageList *images)
{
    m_images = images;
    viewport()->update();
}

void TkivButtonGroup::setQelColor(TColor c)
{
    m_color = c;
    viewport()->update();
}

void TkivButtonGroup::setQelSkinData(TkivSkinData *skin)
{
    m_skinData = skin;
    viewport()->update();
}

void TkivButtonGroup::setDragIndex(int index)
{
    m_dragIndex = index;
    m_dragStarted = true;
}

// ---- layout ----

int TkivButtonGroup::Columns() const
{
    // Full-size buttons form one column spanning the viewport width.
    if (m_options & gboFullSize)
        return 1;
    // At least one column even when the viewport is narrower than a button: width 50 with 24-pixel
    // buttons gives 2, width 10 gives 1.
    return qMax(1, viewport()->width() / m_buttonWidth);
}

int TkivButtonGroup::VisibleRows() const
{
    // Only whole rows count: height 60 with 24-pixel buttons gives 2, though a partial third row
    // is painted.
    return viewport()->height() / m_buttonHeight;
}

int TkivButtonGroup::totalRows() const
{
    const int c = Columns();
    // Ceiling division: 5 items in 2 columns give 3 rows; no items give 0.
    return (m_items->Count() + c - 1) / c;
}

int TkivButtonGroup::scrollMax() const
{
    const int t = totalRows();
    // The largest first visible row: 10 rows with 4 visible give 6; 0 when all rows fit.
    return qMax(0, t - qMin(VisibleRows(), t));
}

TkivButtonGroup::TScrollInfo TkivButtonGroup::ScrollInfo() const
{
    TScrollInfo info;
    info.Visible = m_scrollBarShown;
    const int t = totalRows();
    // Max is the last row index, Page the visible rows capped at the total.
    info.Max = qMax(0, t - 1);
    info.Page = qMin(VisibleRows(), t);
    info.Position = m_hiddenRows;
    return info;
}

void TkivButtonGroup::ReScrollBar()
{
    // Re-entry guard: changing the policy or range can resize the viewport, which would call back
    // here through viewportEvent, and setValue's echo into scrollContentsBy is ignored while it is
    // set.
    if (m_settingBar)
        return;
    m_settingBar = true;
    // Showing or hiding the bar changes the client width, so look once more after a change.
    for (int pass = 0; pass < 2; ++pass) {
        const int c = Columns();
        const int r = VisibleRows();
        const int t = totalRows();
        // Clamps the first visible row so growing the viewport or removing items leaves no empty
        // rows at the bottom.
        m_hiddenRows = qBound(0, m_hiddenRows, qMax(0, t - r));
        // The bar shows once the items fill every whole visible cell: with 3 visible rows and 2
        // columns, six or more items.
        const bool show = m_items->Count() > 0 && m_items->Count() >= r * c;
        if (show == m_scrollBarShown)
            break;
        m_scrollBarShown = show;
        // The policy change alters the viewport width and so the columns, which the next pass
        // rechecks.
        setVerticalScrollBarPolicy(show ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    }
    if (m_scrollBarShown) {
        const int t = totalRows();
        const int page = qMin(VisibleRows(), t);
        // The bar works in rows, so its value always equals m_hiddenRows.
        verticalScrollBar()->setRange(0, qMax(0, t - page));
        verticalScrollBar()->setPageStep(page);
        verticalScrollBar()->setSingleStep(1);
        verticalScrollBar()->setValue(m_hiddenRows);
    }
    m_settingBar = false;
}

QRect TkivButtonGroup::GetButtonRect(int Index) const
{
    const int c = Columns();
    // The position relative to the first visible row; buttons above it get negative rows and so
    // lie above the viewport.
    const int i = Index - c * m_hiddenRows;
    // Floor division for negative i: with 3 columns, i = -1 gives row (-1-3+1)/3 = -1 and column
    // 2.
    const int row = i >= 0 ? i / c : (i - c + 1) / c;
    const int col = i - row * c;
    const int top = row * m_buttonHeight;
    if (m_options & gboFullSize)
        return QRect(0, top, viewport()->width(), m_buttonHeight);
    return QRect(col * m_buttonWidth, top, m_buttonWidth, m_buttonHeight);
}

int TkivButtonGroup::IndexOfButtonAt(int X, int Y) const
{
    if (!viewport()->rect().contains(X, Y))
        return -1;
    const int c = Columns();
    const int col = (m_options & gboFullSize) ? 0 : X / m_buttonWidth;
    // Catches the strip right of the last column: width 80 with 24-pixel buttons gives 3 columns,
    // and X = 75 gives column 3.
    if (col >= c)
        return -1;
    // With 24-pixel rows, 2 hidden rows and 3 columns, Y = 30 in column 1 gives (1 + 2) * 3 + 1 =
    // 10.
    const int index = (Y / m_buttonHeight + m_hiddenRows) * c + col;
    return index < m_items->Count() ? index : -1;
}

int TkivButtonGroup::TargetIndexAt(int X, int Y) const
{
    const int index = IndexOfButtonAt(X, Y);
    if (index >= 0) {
        const QRect r = GetButtonRect(index);
        // A single column splits at the vertical middle, several columns at the horizontal middle.
        const bool beyond = Columns() == 1 ? Y > r.center().y() : X > r.center().x();
        return beyond ? index + 1 : index;
    }
    if (!viewport()->rect().contains(X, Y) || m_items->Count() == 0)
        return -1;
    const QRect last = GetButtonRect(m_items->Count() - 1);
    // Below the last row, or right of the last button on its row, means "after the last item".
    if (Y > last.bottom() || (Y >= last.top() && X > last.right()))
        return m_items->Count();
    return -1;
}

void TkivButtonGroup::setHiddenRows(int rows, bool fireEvent)
{
    // Clamping here lets ScrollCommand, the wheel and gestures overshoot freely.
    rows = qBound(0, rows, scrollMax());
    if (rows != m_hiddenRows) {
        m_hiddenRows = rows;
        // Marks the bar move as its own so scrollContentsBy does not handle it again.
        m_settingBar = true;
        verticalScrollBar()->setValue(rows);
        m_settingBar = false;
        viewport()->update();
    }
    // Fires when asked even if the row did not change.
    if (fireEvent)
        fireVScroll();
}

void TkivButtonGroup::fireVScroll()
{
    if (!OnQelVScroll)
        return;
    const int c = Columns();
    const int from = c * m_hiddenRows;
    // Includes the partly visible row, capped at the item count: 3 columns, 2 hidden rows, 2
    // visible rows and 20 items give 6 to 6 + 9 - 1 = 14.
    const int to = from + qMin(c * (VisibleRows() + 1), m_items->Count() - from) - 1;
    OnQelVScroll(this, from, to);
}

void TkivButtonGroup::ScrollCommand(TScrollCode code, int pos)
{
    // A page is the whole visible rows, capped at the total rows.
    const int page = qMin(VisibleRows(), totalRows());
    int rows = m_hiddenRows;
    switch (code) {
    case scLineUp:
        rows -= 1;
        break;
    case scLineDown:
        rows += 1;
        break;
    case scPageUp:
        rows -= page;
        break;
    case scPageDown:
        rows += page;
        break;
    case scPosition:
    case scTrack:
        rows = pos;
        break;
    case scTop:
        rows = 0;
        break;
    case scBottom:
        rows = scrollMax();
        break;
    }
    setHiddenRows(rows, true);
}

void TkivButtonGroup::scrollContentsBy(int, int)
{
    // The user moved the scroll bar.
    if (m_settingBar)
        return;
    // The arguments are ignored: the bar's value already counts rows, so it is read directly and
    // clamped.
    m_hiddenRows = qBound(0, verticalScrollBar()->value(), scrollMax());
    viewport()->update();
    fireVScroll();
}

void TkivButtonGroup::ScrollIntoView(int Index)
{
    if (Index < 0 || Index >= m_items->Count())
        return;
    const int row = Index / Columns();
    // Steps one row at a time through setHiddenRows, so the bar follows each step.
    while (row < m_hiddenRows)
        setHiddenRows(m_hiddenRows - 1, false);
    // qMax(1, ...) treats a viewport shorter than a row as showing one row; the scrollMax test
    // ends the loop at the last scroll position.
    while (row >= m_hiddenRows + qMax(1, VisibleRows()) && m_hiddenRows < scrollMax())
        setHiddenRows(m_hiddenRows + 1, false);
}

void TkivButtonGroup::MakeVisible(int Index)
{
    if (Index < 0 || Index >= m_items->Count())
        return;
    // Puts the item's row at the top; ReScrollBar then clamps it when fewer rows remain below than
    // fit.
    m_hiddenRows = Index / Columns();
    ReScrollBar();
    viewport()->update();
}

bool TkivButtonGroup::CanVisible(int Index) const
{
    if (Index < 0 || Index >= m_items->Count())
        return false;
    const int c = Columns();
    const int from = c * m_hiddenRows;
    // Only whole visible rows count, not the partial row under them.
    return Index >= from && Index <= from + VisibleRows() * c - 1;
}

void TkivButtonGroup::InvalidateIndex(int Index)
{
    if (Index >= 0 && Index < m_items->Count())
        viewport()->update(GetButtonRect(Index));
}

void TkivButtonGroup::SetInsertionPoints(int InsertionIndex)
{
    RemoveInsertionPoints();
    if (Columns() == 1) {
        // Marks both sides of the gap: for target 3 in one column, button 3 draws its top marker
        // and button 2 its bottom one; target 0 or Count marks one button only.
        m_insertTop = InsertionIndex;
        m_insertBottom = InsertionIndex - 1;
    } else {
        m_insertLeft = InsertionIndex;
        m_insertRight = InsertionIndex - 1;
    }
    viewport()->update();
}

void TkivButtonGroup::RemoveInsertionPoints()
{
    m_insertLeft = m_insertTop = m_insertRight = m_insertBottom = -1;
    viewport()->update();
}

bool TkivButtonGroup::acceptsDrop(int target) const
{
    // A target equal to the dragged index or one past it is the gap right before or after the
    // dragged button, so the order would not change; at least two items are needed.
    return m_dragIndex >= 0 && target >= 0 && m_items->Count() >= 2 && target != m_dragIndex &&
           target != m_dragIndex + 1;
}

void TkivButtonGroup::DragDrop(QObject *Source, int X, int Y)
{
    if (Source != this)
        return;
    // Stops edge scrolling before the move.
    m_edgeTimer->stop();
    RemoveInsertionPoints();
    int target = TargetIndexAt(X, Y);
    const int old = m_dragIndex;
    if (!acceptsDrop(target)) {
        m_dragIndex = -1;
        m_dragStarted = false;
        return;
    }
    // The target counts gaps before the removal, and gaps after the dragged button shift down once
    // it is taken out: dragging A of A B C D to gap 3 gives 2, so the result is B C A D.
    if (target > old)
        --target;
    // The selection is tracked by pointer across the move, since m_ignoreUpdates skips
    // collectionChanged and its ID lookup.
    TGrpButtonItem *selected = m_items->Items(m_itemIndex);
    m_ignoreUpdates = true;
    m_items->Move(old, target);
    m_ignoreUpdates = false;
    if (selected)
        m_itemIndex = m_items->IndexOf(selected);
    m_dragIndex = -1;
    m_dragStarted = false;
    ReScrollBar();
    viewport()->update();
    if (OnReorderButton)
        OnReorderButton(this, old, target);
}

void TkivButtonGroup::Assign(const TkivButtonGroup &source)
{
    m_items->Assign(*source.m_items);
    m_buttonHeight = source.m_buttonHeight;
    m_buttonWidth = source.m_buttonWidth;
    // Set last so scroll bar and repaint use the copied sizes.
    setButtonOptions(source.m_options);
}

TGrpButtonItem *TkivButtonGroup::NewButton()
{
    // The factory AddItem uses when it is not given an item.
    return new TGrpButtonItem(m_items.get());
}

void TkivButtonGroup::ButtonClicked(int Index)
{
    TGrpButtonItem *item = m_items->Items(Index);
    if (!item)
        return;
    // Only one handler runs, in this order: the item's OnClick, then its Action, then the group's
    // OnButtonClicked.
    if (item->OnClick) {
        item->OnClick(item);
    } else if (item->Action) {
        item->Action->trigger();
    } else if (OnButtonClicked) {
        OnButtonClicked(this, Index);
    }
}

void TkivButtonGroup::itemChanged(TGrpButtonItem *item)
{
    if (m_ignoreUpdates)
        return;
    ReScrollBar();
    // The item's index is found by linear search; a detached item gives -1 and repaints nothing.
    InvalidateIndex(item->Index());
}

void TkivButtonGroup::collectionChanged()
{
    if (m_ignoreUpdates)
        return;
    const int original = m_items->OriginalID();
    // Restores the selection recorded by BeginUpdate: with group style it follows the item to its
    // new index; if the item is gone, selection and focus are cleared.
    if (original >= 0) {
        TGrpButtonItem *selected = m_items->FindItemID(original);
        if (selected && (m_options & gboGroupStyle)) {
            m_itemIndex = m_items->IndexOf(selected);
        } else if (!selected) {
            m_itemIndex = -1;
            m_focusIndex = -1;
        }
    }
    // Drops indices left beyond the end by deletions.
    if (m_itemIndex >= m_items->Count())
        m_itemIndex = -1;
    if (m_focusIndex >= m_items->Count())
        m_focusIndex = -1;
    ReScrollBar();
    viewport()->update();
}

// ---- painting ----

void TkivButtonGroup::PaintButton(int Index, QPainter &Canvas, TButtonDrawState State,
                                  const QRect &Rect)
{
    // OnDrawButton replaces all default drawing, including the other hooks; PaintsWholeButton is
    // then false, so paintEvent fills behind the buttons.
    if (OnDrawButton) {
        OnDrawButton(this, Index, Canvas, Rect, State);
        return;
    }
    TGrpButtonItem *item = m_items->Items(Index);
    if (!item)
        return;
    Canvas.setFont(font());
    TColor brush = m_color;
    TColor text = clBtnText;
    // Selected takes precedence over pressed.
    if (State & bdsSelected) {
        brush = darker(clBtnFace, 25);
        text = clBtnText;
    } else if (State & bdsDown) {
        brush = clBtnShadow;
        text = clBtnFace;
    }
    if (OnBeforeDrawButton)
        OnBeforeDrawButton(this, Index, Canvas, Rect, State);
    Canvas.fillRect(Rect, ToQColorRGB(brush));
    TColor frame = darker(brush, 25);
    // The hot frame is darker, but not while the button is pressed.
    if ((State & bdsHot) && !(State & bdsDown))
        frame = darker(frame, 50);
    // Insets 2 pixels sideways and 1 vertically; the outline shrinks by one more because QPainter
    // draws a one-pixel rectangle one pixel wider and taller than its QRect.
    QRect r = Rect.adjusted(2, 1, -2, -1);
    Canvas.setPen(ToQColorRGB(frame));
    Canvas.drawRect(r.adjusted(0, 0, -1, -1));
    const int textHeight = Canvas.fontMetrics().height();
    int left = r.left() + 4;
    int top = r.top() + (r.height() - textHeight) / 2;
    // A pressed button shifts its content one pixel down and right.
    if (State & bdsDown) {
        ++left;
        ++top;
    }
    int textOffset = 0;
    // OnDrawIcon reports through textOffset how far to push the caption; the image list is used
    // only for an index inside it, and then the caption moves by the image width plus 1.
    if (OnDrawIcon) {
        OnDrawIcon(this, Index, Canvas, r, State, textOffset);
    } else if (m_images && item->ImageIndex() >= 0 && item->ImageIndex() < m_images->Count()) {
        m_images->Draw(Canvas, left - 1, r.top() + (r.height() - m_images->Height()) / 2,
                       item->ImageIndex());
        textOffset = m_images->Width() + 1;
    }
    // Insertion markers are 2-pixel bars on the inner rectangle's edges, a shade darker than the
    // frame.
    const QColor mark = ToQColorRGB(darker(frame, 50));
    if (State & bdsInsertLeft)
        Canvas.fillRect(QRect(r.left(), r.top(), 2, r.height()), mark);
    if (State & bdsInsertRight)
        Canvas.fillRect(QRect(r.right() - 1, r.top(), 2, r.height()), mark);
    if (State & bdsInsertTop)
        Canvas.fillRect(QRect(r.left(), r.top(), r.width(), 2), mark);
    if (State & bdsInsertBottom)
        Canvas.fillRect(QRect(r.left(), r.bottom() - 1, r.width(), 2), mark);
    if (m_options & gboShowCaptions) {
        // Width never goes below zero; the caption is elided at the right to fit.
        const QRect tr(left + textOffset, top, qMax(0, r.right() - left - textOffset), textHeight);
        Canvas.setPen(ToQColorRGB(text));
        Canvas.drawText(
            tr, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            Canvas.fontMetrics().elidedText(item->Caption(), Qt::ElideRight, tr.width()));
    }
    // The dotted focus rectangle uses the full rectangle inset, outside the frame.
    if (State & bdsFocused) {
        QPen dots(ToQColorRGB(clBtnText));
        dots.setStyle(Qt::DotLine);
        Canvas.setPen(dots);
        Canvas.drawRect(Rect.adjusted(2, 2, -3, -3));
    }
    if (OnAfterDrawButton)
        OnAfterDrawButton(this, Index, Canvas, Rect, State);
}

void TkivButtonGroup::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    const int c = Columns();
    const int first = c * m_hiddenRows;
    // Includes one extra row for the partial row under the whole ones: 3 columns, 1 hidden row and
    // 2 visible rows give buttons 3 through 11, capped at the item count.
    const int last = qMin(m_items->Count(), first + c * (VisibleRows() + 1)) - 1;
    // The background shows only where no button paints: right of the columns, under the
    // last row and after the last button.
    QRegion background(viewport()->rect());
    if (last >= first && PaintsWholeButton()) {
        const int count = last - first + 1;
        const int width = (m_options & gboFullSize) ? viewport()->width() : m_buttonWidth;
        // Removes the full rows, then the row of leftover buttons: 7 buttons in 3 columns of 24
        // pixels remove 72 by 48, then 24 by 24 below.
        background -= QRect(0, 0, width * c, m_buttonHeight * (count / c));
        background -= QRect(0, m_buttonHeight * (count / c), width * (count % c), m_buttonHeight);
    }
    for (const QRect &r : background)
        p.fillRect(r, ToQColorRGB(m_color));
    for (int i = first; i <= last; ++i) {
        TButtonDrawState state = 0;
        // Pressed shows only while the pointer is still over the pressed button.
        if (i == m_hotIndex) {
            state |= bdsHot;
            if (i == m_downIndex)
                state |= bdsDown;
        }
        if (i == m_itemIndex)
            state |= bdsSelected;
        if (i == m_insertLeft)
            state |= bdsInsertLeft;
        if (i == m_insertTop)
            state |= bdsInsertTop;
        if (i == m_insertRight)
            state |= bdsInsertRight;
        if (i == m_insertBottom)
            state |= bdsInsertBottom;
        // The focus rectangle appears only while the widget has keyboard focus.
        if (i == m_focusIndex && hasFocus())
            state |= bdsFocused;
        // Keeps pen and brush changes made by one button or its hooks from reaching the next.
        p.save();
        PaintButton(i, p, state, GetButtonRect(i));
        p.restore();
    }
}

QImage TkivButtonGroup::GetDragImages(QPoint *hotSpot)
{
    const QRect r = GetButtonRect(m_dragIndex);
    // expandedTo keeps the image non-empty even for an empty rectangle.
    QImage image(r.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32);
    image.fill(ToQColorRGB(m_color));
    QPainter p(&image);
    // bdsDragged tells hooks they are drawing the drag picture.
    TButtonDrawState state = bdsDragged;
    if (m_dragIndex == m_itemIndex)
        state |= bdsSelected;
    PaintButton(m_dragIndex, p, state, QRect(QPoint(0, 0), r.size()));
    p.end();
    if (hotSpot) {
        // The hot spot is the pressed point within the button, shifted up and left by the
        // start-drag distance.
        const int t = QApplication::startDragDistance();
        *hotSpot = m_dragPos - r.topLeft() - QPoint(t, t);
    }
    return image;
}

void TkivButtonGroup::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    ReScrollBar();
}

// ---- mouse and keys ----

void TkivButtonGroup::setHot(int index)
{
    if (index == m_hotIndex)
        return;
    const int old = m_hotIndex;
    m_hotIndex = index;
    // Repaints both the old and the new button; OnHotButton gets -1 when the pointer leaves all
    // buttons.
    InvalidateIndex(old);
    InvalidateIndex(index);
    if (OnHotButton)
        OnHotButton(this, index);
}

void TkivButtonGroup::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // Focus is taken even when the press misses every button.
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = e->position().toPoint();
    const int index = IndexOfButtonAt(pos.x(), pos.y());
    if (index < 0)
        return;
    m_dragPos = pos;
    // Only records a possible drag; mouseMoveEvent starts it after the threshold.
    if (m_options & gboAllowReorder) {
        m_dragIndex = index;
        m_dragStarted = false;
    }
    // The selected button is not pressed: its release clicks nothing.
    if (index != m_itemIndex) {
        m_downIndex = index;
        InvalidateIndex(index);
    }
}

QMimeData *TkivButtonGroup::DragData(int index)
{
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(kDragMime), QByteArray::number(index));
    return mime;
}

void TkivButtonGroup::startDrag()
{
    QPoint hot;
    const QImage image = GetDragImages(&hot);
    auto *drag = new QDrag(this);
    drag->setMimeData(DragData(m_dragIndex));
    drag->setPixmap(QPixmap::fromImage(image));
    drag->setHotSpot(hot);
    // exec runs its own loop until drop or cancel; a drop reaches DragDrop through dropEvent
    // meanwhile, and afterwards the drag state is reset whatever the outcome.
    drag->exec(Qt::MoveAction);
    m_dragIndex = -1;
    m_dragStarted = false;
    m_downIndex = -1;
    RemoveInsertionPoints();
}

void TkivButtonGroup::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    // While a reorderable press is held, hover tracking stops; movement on either axis of at least
    // the start-drag distance starts the drag once.
    if ((m_options & gboAllowReorder) && m_dragIndex >= 0 && (e->buttons() & Qt::LeftButton)) {
        const int t = QApplication::startDragDistance();
        if (!m_dragStarted &&
            (qAbs(pos.x() - m_dragPos.x()) >= t || qAbs(pos.y() - m_dragPos.y()) >= t)) {
            // Clears the hover highlight before the drag takes over the pointer.
            setHot(-1);
            m_dragStarted = true;
            startDrag();
        }
        return;
    }
    setHot(IndexOfButtonAt(pos.x(), pos.y()));
}

void TkivButtonGroup::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint pos = e->position().toPoint();
    const int down = m_downIndex;
    m_downIndex = -1;
    if (!m_dragStarted) {
        // A click needs release over the same button that was pressed; sliding off cancels it.
        if (down >= 0 && IndexOfButtonAt(pos.x(), pos.y()) == down) {
            InvalidateIndex(down);
            // Handlers run before the selection moves, so they still see the previous ItemIndex.
            ButtonClicked(down);
            if (m_options & gboGroupStyle)
                setItemIndex(down);
        }
        // The group's OnClick fires on every left release without a drag, also on empty space.
        if (OnClick)
            OnClick(this);
    }
    // Reset on each release so a later move cannot start a stale drag.
    m_dragIndex = -1;
    m_dragStarted = false;
}

void TkivButtonGroup::leaveEvent(QEvent *)
{
    setHot(-1);
    if (m_dragStarted)
        RemoveInsertionPoints();
}

void TkivButtonGroup::wheelEvent(QWheelEvent *e)
{
    setHot(-1);
    if (!m_scrollBarShown)
        return;
    // Only the direction counts: one step per wheel event, whatever the delta.
    const int steps = e->angleDelta().y() > 0 ? -1 : 1;
    // Ctrl scrolls a page of rows instead of one row.
    const int by = (e->modifiers() & Qt::ControlModifier) ? qMin(VisibleRows(), totalRows()) : 1;
    // Other modifiers without Ctrl do not scroll, but the event is still accepted.
    if (e->modifiers() == Qt::NoModifier || (e->modifiers() & Qt::ControlModifier))
        setHiddenRows(m_hiddenRows + steps * by, false);
    e->accept();
}

void TkivButtonGroup::moveSelection(int target)
{
    if (m_items->Count() == 0)
        return;
    // Clamped so arrows at either end stop instead of wrapping.
    target = qBound(0, target, m_items->Count() - 1);
    ScrollIntoView(target);
    if (m_options & gboGroupStyle) {
        setItemIndex(target);
    } else {
        // Without group style the keys move only the focus rectangle.
        const int old = m_focusIndex;
        m_focusIndex = target;
        InvalidateIndex(old);
        InvalidateIndex(target);
    }
}

void TkivButtonGroup::keyPressEvent(QKeyEvent *e)
{
    const int c = Columns();
    // The cursor is the selection with group style and the focus otherwise; with none, movement
    // starts from 0, so Right selects button 1.
    const int current = (m_options & gboGroupStyle) ? m_itemIndex : m_focusIndex;
    const int from = current < 0 ? 0 : current;
    switch (e->key()) {
    case Qt::Key_Left:
        moveSelection(from - 1);
        break;
    case Qt::Key_Right:
        moveSelection(from + 1);
        break;
    case Qt::Key_Up:
        moveSelection(from - c);
        break;
    case Qt::Key_Down:
        moveSelection(from + c);
        break;
    case Qt::Key_PageUp:
        // Page keys step by VisibleRows items.
        moveSelection(from - VisibleRows());
        break;
    case Qt::Key_PageDown:
        moveSelection(from + VisibleRows());
        break;
    case Qt::Key_Home:
        moveSelection(0);
        break;
    case Qt::Key_End:
        moveSelection(m_items->Count() - 1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_options & gboGroupStyle) {
            // Clicks the selection, or the focused button when nothing is selected; -1 clicks
            // nothing.
            ButtonClicked(m_itemIndex >= 0 ? m_itemIndex : m_focusIndex);
            break;
        }
        QAbstractScrollArea::keyPressEvent(e);
        return;
    default:
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    e->accept();
}

void TkivButtonGroup::focusInEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusInEvent(e);
    // The first focus lands on button 0.
    if (m_focusIndex < 0 && m_items->Count() > 0)
        m_focusIndex = 0;
    InvalidateIndex(m_focusIndex);
}

void TkivButtonGroup::focusOutEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusOutEvent(e);
    // Repaints the focused button, whose focus rectangle depends on hasFocus.
    InvalidateIndex(m_focusIndex);
}

// ---- reordering ----

bool TkivButtonGroup::ownDrag(const QMimeData *mime) const
{
    // Only this group sets a drag index, so a drag with one is its own.
    return (m_options & gboAllowReorder) && m_dragIndex >= 0 && mime &&
           mime->hasFormat(QString::fromLatin1(kDragMime));
}

void TkivButtonGroup::dragEnterEvent(QDragEnterEvent *e)
{
    // Foreign drags are ignored, so nothing else can be dropped here.
    if (ownDrag(e->mimeData()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TkivButtonGroup::edgeScroll(const QPoint &pos)
{
    const int h = viewport()->height();
    // Bands of 6 pixels at the bottom and top scroll one row per tick; within 3 pixels of the
    // bottom or 4 of the top the interval drops from 500 to 250 milliseconds. Leaving the band or
    // reaching the limit stops the timer.
    if (pos.y() >= h - 6 && m_hiddenRows < scrollMax()) {
        setHiddenRows(m_hiddenRows + 1, false);
        m_edgeTimer->setInterval(pos.y() >= h - 3 ? 250 : 500);
        m_edgeTimer->start();
    } else if (pos.y() < 6 && m_hiddenRows > 0) {
        setHiddenRows(m_hiddenRows - 1, false);
        m_edgeTimer->setInterval(pos.y() < 4 ? 250 : 500);
        m_edgeTimer->start();
    } else {
        m_edgeTimer->stop();
    }
}

void TkivButtonGroup::dragMoveEvent(QDragMoveEvent *e)
{
    if (!ownDrag(e->mimeData())) {
        e->ignore();
        return;
    }
    const QPoint pos = e->position().toPoint();
    // The timer is started only when it is not running yet, so steady pointer moves do not keep
    // postponing its first tick.
    const bool wasScrolling = m_edgeTimer->Enabled();
    m_lastDragPos = pos;
    const int h = viewport()->height();
    const bool inBand =
        (pos.y() >= h - 6 && m_hiddenRows < scrollMax()) || (pos.y() < 6 && m_hiddenRows > 0);
    if (inBand && !wasScrolling) {
        // The first row moves after the interval, as long as the pointer stays in the band.
        m_edgeTimer->setInterval((pos.y() >= h - 3 || pos.y() < 4) ? 250 : 500);
        m_edgeTimer->start();
    } else if (!inBand) {
        m_edgeTimer->stop();
    }
    // The markers follow the pointer; at a rejected spot they are cleared and the move is ignored.
    const int target = TargetIndexAt(pos.x(), pos.y());
    if (acceptsDrop(target)) {
        SetInsertionPoints(target);
        e->acceptProposedAction();
    } else {
        RemoveInsertionPoints();
        e->ignore();
    }
}

void TkivButtonGroup::dragLeaveEvent(QDragLeaveEvent *)
{
    m_edgeTimer->stop();
    RemoveInsertionPoints();
}

void TkivButtonGroup::dropEvent(QDropEvent *e)
{
    if (!ownDrag(e->mimeData())) {
        e->ignore();
        return;
    }
    const QPoint pos = e->position().toPoint();
    // Passes this group as the source, which DragDrop requires.
    DragDrop(this, pos.x(), pos.y());
    e->acceptProposedAction();
}

bool TkivButtonGroup::viewportEvent(QEvent *event)
{
    // The scroll bar coming or going changes the client: lay out again.
    if (event->type() == QEvent::Resize && !m_settingBar)
        ReScrollBar();
    // Tooltip precedence: the action's tooltip, then the item's hint, then its caption; the button
    // rectangle keeps it shown while the pointer stays inside.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int index = IndexOfButtonAt(help->pos().x(), help->pos().y());
        TGrpButtonItem *item = m_items->Items(index);
        if (!item) {
            QToolTip::hideText();
            // Consumed without a tooltip over empty space.
            return true;
        }
        QString hint = item->Hint().isEmpty() ? item->Caption() : item->Hint();
        if (item->Action && !item->Action->toolTip().isEmpty())
            hint = item->Action->toolTip();
        QToolTip::showText(help->globalPos(), hint, viewport(), GetButtonRect(index));
        return true;
    }
    if (event->type() == QEvent::Gesture) {
        auto *ge = static_cast<QGestureEvent *>(event);
        if (auto *pan = static_cast<QPanGesture *>(ge->gesture(Qt::PanGesture))) {
            if (pan->state() == Qt::GestureStarted)
                m_panLast = 0;
            if (pan->state() == Qt::GestureUpdated || pan->state() == Qt::GestureStarted) {
                const int dy = static_cast<int>(pan->delta().y());
                // Only the pan direction counts: one row per update, an upward or zero delta
                // scrolling down.
                setHiddenRows(m_hiddenRows + (dy <= 0 ? 1 : -1), false);
                m_panLast = dy;
            }
            // Accepting the gesture and returning true keeps it from reaching the base class.
            ge->accept(pan);
            return true;
        }
    }
    return QAbstractScrollArea::viewportEvent(event);
}
