/*
 * Holds a zoomable graph page widget whose owned lists of groups, points, grid lines, values and
 * select areas each carry a page number, and draws the current page into the bitmap of a child
 * picture widget. The Add methods copy records into the lists, stamp the current page while
 * FInitImage is on, and several of them call InitImage, which clears records by a clear style and
 * renders again. Every removal passes through Forget, so cached pointers, the selection and the
 * load index never keep a freed record. ApplyConfig rebuilds every list from a read configuration
 * using a temporary hash index, and design-mode undo and redo reload whole snapshots from a stream
 * stack. Inserting or deleting a page moves records with the page of their graph area.
 */
#include "modules/startup/charts/graph_image.h"

#include "controls/grids/edits/plain_edits.h"
#include "core/data/stream_stack.h"
#include "modules/startup/charts/config_area.h"
#include "modules/startup/charts/graph_stream.h"
#include "platform/vcl/ansi_codec.h"
#include "platform/vcl/memory_stream.h"
#include "platform/vcl/safe_path.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QResizeEvent>
#include <QSaveFile>
#include <QSet>
#include <algorithm>

namespace
{

// Names compared as the look-ups do: trimmed or not, without letter case.
bool SameTrimmedName(const QString &a, const QString &b)
{
    // Both sides are trimmed before the case-insensitive compare, so " Temp " matches "temp".
    return QStringView(a).trimmed().compare(QStringView(b).trimmed(), Qt::CaseInsensitive) == 0;
}
// Untrimmed, so " a" and "a" differ; used where look-ups go by exact spacing.
bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
QString TrimmedKey(const QString &name)
{
    // Key form for the load index that follows SameTrimmedName, so a hash hit and a list scan pick
    // the same record.
    return name.trimmed().toCaseFolded();
}

// Keeps the earliest value for a key, as a forward scan returns the first match in list order.
template <typename V> void FirstWins(QHash<QString, V> &hash, const QString &key, V value)
{
    if (!hash.contains(key))
        hash.insert(key, value);
}

// The page of the first graph area of each name (without letter case, untrimmed).
QHash<QString, int> GraphAreaPages(const TGraphList<TSelectArea> &areas)
{
    // Keys are case-folded but not trimmed, as GetGraphArea compares; only the first stGraph area
    // of each name gives its page.
    QHash<QString, int> pages;
    for (const auto &a : areas)
        if (a->SelectType == stGraph)
            FirstWins(pages, a->sName.toCaseFolded(), a->PageNo);
    return pages;
}

// Group given in ApplyConfig to points whose group is blank and whose name is one of three fixed
// site names.
const QString kTemperatureGroup = QStringLiteral("体温");

} // namespace

// While a stream is read the page rules are fixed (all pages, page 0, nothing selected),
// so the look-ups the adding operations make can be answered from hashes; anything that
// frees a record, or a handler that could, ends the index and the look-ups scan again.
struct TGraphImage::LoadIndex {
    // Page the index was built for; each look-up uses the hashes only while FCurrentPage still
    // equals it.
    int page = 0;
    // Keyed by TrimmedKey of sName, first area wins; groups are keyed the same way.
    QHash<QString, PSelectArea> areas;
    QHash<QString, PGraphGroup> groups;
    QHash<QString, PGraphPoint> points; // on `page`
};

TGraphPicture::TGraphPicture(QWidget *parent) : QWidget(parent)
{
    // paintEvent paints every pixel itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGraphPicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Filling first keeps the area outside the bitmap, or the whole widget when the bitmap is
    // null, in the window colour.
    p.fillRect(rect(), palette().window());
    if (!m_bitmap.isNull())
        p.drawImage(0, 0, m_bitmap);
}

TGraphImage::TGraphImage(QWidget *parent) : QWidget(parent)
{
    FImage = new TGraphPicture(this);
    // Mouse tracking makes moves arrive without a button held; the picture's events are filtered
    // by this widget.
    FImage->setMouseTracking(true);
    FImage->installEventFilter(this);
    FCanvasPen = QPen(Qt::black, 1);
    FCanvasBrush = QBrush(Qt::white);
    setFocusPolicy(Qt::StrongFocus);
    // The widget's own size stays the unzoomed page until Loaded or SetPageSize sets another.
    FOrigWidth = width();
    FOrigHeight = height();
    ApplyPageSize();
}

TGraphImage::~TGraphImage()
{
    FInitImage = false;
    FLoadIndex.reset();
    // Filters are removed so the child picture and the input edit send no events back while the
    // widget is being destroyed.
    FImage->removeEventFilter(this);
    if (FInputEdit)
        FInputEdit->removeEventFilter(this);
}

void TGraphImage::Loaded()
{
    // Sets the folder for background pictures and a 798 x 1128 base page, then clears every record
    // inside an all-page bracket.
    FBmpPath = qel::path::ProgramDir();
    FOrigWidth = 798;
    FOrigHeight = 1128;
    ApplyPageSize();
    BeginAllPage();
    InitImage(csAll);
    EndAllPage();
}

// ---- Properties --------------------------------------------------------------------------

void TGraphImage::setSolidDraw(bool v)
{
    // The equality guard skips a render when nothing changed; the other setters below do the same.
    if (FSolidDraw == v)
        return;
    FSolidDraw = v;
    InitImage();
}

void TGraphImage::setBmpFileName(const QString &v)
{
    if (FBmpFileName == v)
        return;
    FBmpFileName = v;
    InitImage();
}

void TGraphImage::setDesignMode(bool v)
{
    if (FDesignMode == v)
        return;
    FDesignMode = v;
    InitImage();
}

void TGraphImage::setCurrentPage(int v)
{
    // An out-of-range page is ignored without a render; the area form is kept on the same page
    // number.
    if (v < 0 || v >= FPageCount)
        return;
    FCurrentPage = v;
    if (FAreaForm)
        FAreaForm->iPageNo = v;
    InitImage();
}

void TGraphImage::setUpdateImage(bool v)
{
    // FInitImage also decides whether Store stamps the current page and whether AddArea splits
    // areas into cells; only turning it on renders.
    if (FInitImage == v)
        return;
    FInitImage = v;
    if (v)
        InitImage();
}

bool TGraphImage::setQelZoomValue(int z)
{
    if (z < kMinZoom || z > kMaxZoom)
        return false;
    FZoomValue = z;
    ApplyPageSize();
    InitImage();
    if (OnQelGraphZoom)
        OnQelGraphZoom(this);
    return true;
}

void TGraphImage::setQelSkinData(TkivSkinData *v)
{
    FSkinData = v;
    InitImage();
}

void TGraphImage::setQelMakePoint(const QString &v)
{
    FMakePoint = v;
    if (FMakeValue)
        InitImage();
}

void TGraphImage::setQelMakeValue(bool v)
{
    // Renders whenever the flag is set, even when it already was, and when it is cleared after
    // being set; clearing an already clear flag does nothing.
    const bool changed = FMakeValue != v;
    FMakeValue = v;
    if (v || changed)
        InitImage();
}

void TGraphImage::SetStrData(const QString &sData)
{
    // Held as encoded bytes, the form CurrentConfig copies into the configuration.
    FStrData = qel::ansi::encode(sData);
}

QString TGraphImage::GetStrData() const
{
    return qel::ansi::decode(FStrData);
}

// ---- Size and zoom -----------------------------------------------------------------------

void TGraphImage::ResizeBitmap(const QSize &size)
{
    QImage &bmp = FImage->Bitmap();
    // An unchanged size keeps the drawn content and avoids a new allocation.
    if (bmp.size() == size)
        return;
    // A page beyond this many pixels is not rendered (kept empty).
    constexpr qint64 kMaxPixels = 64ll * 1024 * 1024;
    // Zero, negative or over-large sizes leave a null image, which paintEvent shows as plain
    // window colour; 798 x 1128 at 400 percent is 3192 x 4512, about 14.4 million pixels, and is
    // kept.
    if (size.width() > 0 && size.height() > 0 &&
        qint64(size.width()) * size.height() <= kMaxPixels) {
        bmp = QImage(size, QImage::Format_RGB32);
        bmp.setDotsPerMeterX(3780); // 96 dots per inch, as fonts are sized
        bmp.setDotsPerMeterY(3780);
        bmp.fill(Qt::white);
    } else {
        bmp = QImage();
    }
}

void TGraphImage::ApplyPageSize()
{
    // Zoom is a percentage of the unzoomed page: 150 percent of 798 x 1128 gives 1197 x 1692.
    const int w = qMax(0, RoundHalfUp(double(FZoomValue) * FOrigWidth / 100));
    const int h = qMax(0, RoundHalfUp(double(FZoomValue) * FOrigHeight / 100));
    ResizeBitmap(QSize(w, h));
    FImage->setGeometry(0, 0, w, h);
    // The resizeEvent this causes finds the bitmap already at that size and stops before a second
    // render.
    resize(w, h);
}

void TGraphImage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FImage->resize(event->size());
    // Only a size the bitmap does not already have, such as one set by a layout, gets a new bitmap
    // and a render.
    if (FImage->Bitmap().size() == event->size())
        return;
    ResizeBitmap(event->size());
    InitImage();
}

void TGraphImage::SetPageSize(int AWidth, int AHeight)
{
    // A side of zero or less leaves that side unchanged; larger sides are capped at
    // kMaxGraphPageSide.
    if (AWidth > 0)
        FOrigWidth = qMin(AWidth, kMaxGraphPageSide);
    if (AHeight > 0)
        FOrigHeight = qMin(AHeight, kMaxGraphPageSide);
    ApplyPageSize();
    InitImage();
}

int TGraphImage::ScaleLine(int Len, bool FromOrig) const
{
    if (FZoomValue == 100)
        return Len;
    // FromOrig maps unzoomed to screen, otherwise back; at 150 percent 7 becomes 11 (10.5 rounded
    // up), and 11 maps back to 7.
    return FromOrig ? RoundHalfUp(double(Len) * FZoomValue / 100)
                    : RoundHalfUp(double(Len) * 100 / FZoomValue);
}

TRectL TGraphImage::ScaleRectL(const TRectL &R, bool FromOrig) const
{
    return {ScaleLine(R.Left, FromOrig), ScaleLine(R.Top, FromOrig), ScaleLine(R.Right, FromOrig),
            ScaleLine(R.Bottom, FromOrig)};
}

QRect TGraphImage::ScaleRect(const TRectL &R, bool FromOrig) const
{
    const TRectL r = ScaleRectL(R, FromOrig);
    // TRectL's right and bottom are exclusive while this QRect constructor is inclusive, so
    // {0,0,10,10} becomes a 10 x 10 QRect ending at 9.
    return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1));
}

QPoint TGraphImage::ScalePoint(const QPoint &pt, bool FromOrig) const
{
    return QPoint(ScaleLine(pt.x(), FromOrig), ScaleLine(pt.y(), FromOrig));
}

void TGraphImage::ScaleFont(QFont &ft, bool FromOrig) const
{
    // Only the size the font actually uses is scaled, and never below 1, so tiny fonts at low zoom
    // remain valid.
    if (ft.pixelSize() > 0)
        ft.setPixelSize(qMax(1, ScaleLine(ft.pixelSize(), FromOrig)));
    else if (ft.pointSize() > 0)
        ft.setPointSize(qMax(1, ScaleLine(ft.pointSize(), FromOrig)));
}

// ---- Look-ups ----------------------------------------------------------------------------

PSelectArea TGraphImage::GetArea(const QString &saName, bool ExcludeSelect) const
{
    // The hash path is taken only when the selection is not excluded, every page counts and the
    // page is unchanged; otherwise the list is scanned and the first trimmed, case-insensitive
    // match wins.
    if (FLoadIndex && !ExcludeSelect && isAllPage() && FCurrentPage == FLoadIndex->page)
        return FLoadIndex->areas.value(TrimmedKey(saName));
    for (const auto &a : FQelAreaList) {
        if (!isAllPage() && a->PageNo != FCurrentPage)
            continue;
        if (ExcludeSelect && std::find(FQelSelectAreaList.begin(), FQelSelectAreaList.end(),
                                       a.get()) != FQelSelectAreaList.end())
            continue;
        if (SameTrimmedName(a->sName, saName))
            return a.get();
    }
    return nullptr;
}

PSelectArea TGraphImage::GetGraphArea(const QString &GraphAreaName) const
{
    // Ignores pages and compares untrimmed names; the first graph area of that name is returned.
    for (const auto &a : FQelAreaList)
        if (a->SelectType == stGraph && SameName(a->sName, GraphAreaName))
            return a.get();
    return nullptr;
}

PGraphGroup TGraphImage::GetGraphGroup(const QString &ggName) const
{
    if (FLoadIndex && isAllPage() && FCurrentPage == FLoadIndex->page)
        return FLoadIndex->groups.value(TrimmedKey(ggName));
    for (const auto &g : FGraphGroupList)
        if ((isAllPage() || g->PageNo == FCurrentPage) && SameTrimmedName(g->Name, ggName))
            return g.get();
    return nullptr;
}

PGraphPoint TGraphImage::GetGraphPoint(const QString &gpName) const
{
    // Points are always limited to the current page, even when every page counts, which is why the
    // index holds only its page's points.
    if (FLoadIndex && FCurrentPage == FLoadIndex->page)
        return FLoadIndex->points.value(TrimmedKey(gpName));
    for (const auto &p : FGraphPointList)
        if (p->PageNo == FCurrentPage && SameTrimmedName(p->Name, gpName))
            return p.get();
    return nullptr;
}

PGraphValue TGraphImage::GetNormalValue(const QString &ggName, double xValue) const
{
    // Scanning from the end makes the most recently added non-error value at exactly this x win.
    for (auto it = FGraphValueList.rbegin(); it != FGraphValueList.rend(); ++it) {
        const TGraphValue &v = **it;
        if (!v.isError && v.xValue == xValue && SameTrimmedName(v.GroupName, ggName))
            return it->get();
    }
    return nullptr;
}

PGraphValue TGraphImage::GetLastValue(const QString &ggName, double xValue) const
{
    // Finds the non-error value with the greatest x strictly below xValue; ties go to the later
    // one, so for values at 1, 3, 3 and x = 4 the second 3 is returned.
    PGraphValue best = nullptr;
    for (const auto &p : FGraphValueList) {
        const TGraphValue &v = *p;
        if (v.isError || !(v.xValue < xValue) || !SameTrimmedName(v.GroupName, ggName))
            continue;
        if (!best || v.xValue >= best->xValue)
            best = p.get();
    }
    return best;
}

int TGraphImage::GetXRangeValue(double xFrom, double xTo, const QString &ggName, bool isError) const
{
    int n = 0;
    // Both ends of the range are inclusive and the group name is compared untrimmed.
    for (const auto &v : FGraphValueList)
        if (v->isError == isError && xFrom <= v->xValue && v->xValue <= xTo &&
            SameName(v->GroupName, ggName))
            ++n;
    return n;
}

// Returns how many graph areas exist and sets GraphName to the first; with none, GraphName is left
// as passed in.
int TGraphImage::GetDefGraphName(QString &GraphName) const
{
    int n = 0;
    for (const auto &a : FQelAreaList) {
        if (a->SelectType != stGraph)
            continue;
        if (n++ == 0)
            GraphName = a->sName;
    }
    return n;
}

PSelectArea TGraphImage::GroupArea(const TGraphGroup &group) const
{
    return GetGraphArea(group.GraphAreaName);
}

// ---- Records -----------------------------------------------------------------------------

void TGraphImage::Forget(const void *record)
{
    // Must run while the record still exists: cached pointers that equal it are cleared, it leaves
    // the selection, and the index, whose hashes may hold it, is dropped.
    if (PArea == record)
        PArea = nullptr;
    if (PValue == record)
        PValue = nullptr;
    if (FEditArea == record) {
        // The editor never types into a freed cell.
        FEditArea = nullptr;
        HideInputEdit();
    }
    // The cast serves only to compare addresses with selection entries; nothing is read through
    // it.
    std::erase(FQelSelectAreaList, static_cast<PSelectArea>(const_cast<void *>(record)));
    FLoadIndex.reset();
    RecordFreed(record);
}

template <typename T> T *TGraphImage::Store(TGraphList<T> &list, const T &record)
{
    auto copy = std::make_unique<T>(record);
    // During a load FInitImage is off, so the page stored in the record is kept.
    if (FInitImage)
        copy->PageNo = FCurrentPage;
    list.push_back(std::move(copy));
    return list.back().get();
}

template <typename T> bool TGraphImage::Erase(TGraphList<T> &list, const T *record)
{
    const auto it = std::find_if(list.begin(), list.end(),
                                 [record](const auto &p) { return p.get() == record; });
    // A record not in the list is not forgotten and false is returned.
    if (it == list.end())
        return false;
    Forget(record);
    list.erase(it);
    return true;
}

PGraphGroup TGraphImage::AddGroup(const TGraphGroup &Group)
{
    // A group whose name already exists in look-up scope is returned as is and the new data is
    // dropped; adding a group does not render.
    if (PGraphGroup found = GetGraphGroup(Group.Name))
        return found;
    PGraphGroup p = Store(FGraphGroupList, Group);
    if (FLoadIndex)
        FirstWins(FLoadIndex->groups, TrimmedKey(p->Name), p);
    return p;
}

void TGraphImage::DeleteGroup(PGraphGroup PGroup)
{
    Erase(FGraphGroupList, PGroup);
}

PGraphPoint TGraphImage::AddPoint(const TGraphPoint &Point)
{
    if (PGraphPoint found = GetGraphPoint(Point.Name))
        return found;
    PGraphPoint p = Store(FGraphPointList, Point);
    // Indexed only on the index's page, to match GetGraphPoint's page limit.
    if (FLoadIndex && p->PageNo == FLoadIndex->page)
        FirstWins(FLoadIndex->points, TrimmedKey(p->Name), p);
    InitImage();
    return p;
}

void TGraphImage::DeletePoint(PGraphPoint PPoint)
{
    Erase(FGraphPointList, PPoint);
}

PGridLine TGraphImage::AddGrid(const TGridLine &GridLine)
{
    PGridLine p = Store(FGridLineList, GridLine);
    // Drawn straight onto the bitmap only when FBmpFileName is empty, without a full render.
    if (FBmpFileName.isEmpty())
        DrawGridNow(*p);
    return p;
}

void TGraphImage::DeleteGrid(PGridLine PGrid)
{
    Erase(FGridLineList, PGrid);
}

PGraphValue TGraphImage::AddValue(const TGraphValue &Value)
{
    BeginAllPage();
    PGraphValue stored = nullptr;
    // A value needs an existing group; its point is required only while FValuesNeedPointStyle is
    // set, and GetGraphPoint looks only on the current page.
    const bool hasGroup = GetGraphGroup(Value.GroupName) != nullptr;
    const PGraphPoint point = hasGroup ? GetGraphPoint(Value.PointName) : nullptr;
    if (hasGroup && (point || !FValuesNeedPointStyle)) {
        TGraphValue v = Value;
        if (FInitImage)
            v.PageNo = FCurrentPage;
        if (point)
            v.isError = point->isError;
        bool cancel = false;
        if (OnQelMakeValue) {
            // The handler may edit v or set cancel; what is stored and what OnQelAddedValue
            // receives is the edited copy.
            FLoadIndex.reset(); // the handler may change anything
            OnQelMakeValue(this, v, cancel);
        }
        if (!cancel) {
            FGraphValueList.push_back(std::make_unique<TGraphValue>(v));
            stored = FGraphValueList.back().get();
            ValueStored(stored);
            PValue = stored;
            InitImage();
            if (OnQelAddedValue)
                OnQelAddedValue(this, v);
        }
    }
    EndAllPage();
    // Null when the group or point is missing or the handler cancelled.
    return stored;
}

void TGraphImage::DeleteValue(PGraphValue P)
{
    // Renders only when the value was actually in the list.
    if (Erase(FGraphValueList, P))
        InitImage();
}

PSelectArea TGraphImage::AppendArea(const TSelectArea &area)
{
    auto copy = std::make_unique<TSelectArea>(area);
    if (FInitImage) {
        copy->PageNo = FCurrentPage;
        const int count = int(FQelAreaList.size());
        // An order equal to the count already means last; any other order is set to -1 first so
        // SetTabOrder treats it as new and shifts the rest, so with areas 0, 1, 2 a new area at 1
        // moves the old 1 and 2 to 2 and 3.
        if (copy->TabOrder != count) {
            const int order = copy->TabOrder;
            copy->TabOrder = -1;
            SetTabOrder(copy.get(), order, true);
        }
    }
    PSelectArea p = copy.get();
    FQelAreaList.push_back(std::move(copy));
    if (FLoadIndex)
        FirstWins(FLoadIndex->areas, TrimmedKey(p->sName), p);
    return p;
}

PSelectArea TGraphImage::AddArea(const TSelectArea &SelectArea)
{
    PSelectArea result = nullptr;
    // Graph and point areas are stored whole; other areas become one area per cell.
    if (SelectArea.SelectType == stGraph || SelectArea.SelectType == stPoint) {
        result = AppendArea(SelectArea);
    } else {
        const int cols = qMax(1, SelectArea.ColCount);
        const int rows = qMax(1, SelectArea.RowCount);
        // Over kMaxAreaCells nothing is stored and no render is made.
        if (qint64(cols) * rows > kMaxAreaCells)
            return nullptr;
        const TRectL &rr = SelectArea.rRect;
        // Cell size is the rectangle divided evenly and rounded; every cell but the last column or
        // row is one unit wider so neighbours share an edge: 0..90 in three columns gives 0-31,
        // 30-61, 60-90.
        const int w = RoundHalfUp((double(rr.Right) - rr.Left) / cols);
        const int h = RoundHalfUp((double(rr.Bottom) - rr.Top) / rows);
        const auto coord = [](qint64 v) {
            // Coordinates are clamped to plus or minus 2^30 so the sums above cannot overflow int.
            return int(std::clamp<qint64>(v, -(1ll << 30), 1ll << 30));
        };
        // While a stream is read every cell keeps the stored name, so only the first can be
        // stored (the others would find it): one cell, whatever the record claims.
        const int makeCols = FInitImage ? cols : 1;
        const int makeRows = FInitImage ? rows : 1;
        for (int c = 0; c < makeCols; ++c) {
            for (int r = 0; r < makeRows; ++r) {
                TSelectArea cell = SelectArea;
                if (FInitImage)
                    cell.sName = qel::ansi::leftBytes(
                        SelectArea.sName + QStringLiteral("[%1,%2]").arg(c + 1).arg(r + 1), 40);
                cell.RowCount = 1;
                cell.ColCount = 1;
                cell.rRect.Left = coord(qint64(rr.Left) + qint64(w) * c);
                cell.rRect.Top = coord(qint64(rr.Top) + qint64(h) * r);
                cell.rRect.Right = coord(qint64(cell.rRect.Left) + w + (c < cols - 1 ? 1 : 0));
                cell.rRect.Bottom = coord(qint64(cell.rRect.Top) + h + (r < rows - 1 ? 1 : 0));
                // An existing area with the cell's name is kept instead of a duplicate; the result
                // is the last cell handled, found or new.
                if (PSelectArea found = GetArea(cell.sName, false)) {
                    result = found;
                    continue;
                }
                result = AppendArea(cell);
            }
        }
    }
    InitImage();
    return result;
}

void TGraphImage::SetTabOrder(PSelectArea P, int NewOrder, bool Adding)
{
    if (!P || NewOrder == P->TabOrder)
        return;
    const int old = P->TabOrder;
    for (const auto &q : FQelAreaList) {
        if (q.get() == P)
            continue;
        int &order = q->TabOrder;
        // Adding moves every order at or above NewOrder up one; moving an area shifts only the
        // orders between old and new, so moving 1 to 3 in 0..4 turns 2 and 3 into 1 and 2.
        if (Adding) {
            if (order >= NewOrder)
                ++order;
        } else if (NewOrder < old) {
            if (NewOrder <= order && order < old)
                ++order;
        } else if (old < order && order <= NewOrder) {
            --order;
        }
    }
    P->TabOrder = NewOrder;
}

void TGraphImage::RemoveArea(size_t index, bool ChangeTabOrder)
{
    const PSelectArea p = FQelAreaList[index].get();
    const int order = p->TabOrder;
    Forget(p);
    FQelAreaList.erase(FQelAreaList.begin() + qsizetype(index));
    // Closes the gap: removing order 2 from 0..4 turns 3 and 4 into 2 and 3.
    if (ChangeTabOrder)
        for (const auto &q : FQelAreaList)
            if (q->TabOrder > order)
                --q->TabOrder;
}

bool TGraphImage::DeleteArea(PSelectArea P, bool ChangeTabOrder)
{
    for (size_t i = 0; i < FQelAreaList.size(); ++i) {
        if (FQelAreaList[i].get() == P) {
            RemoveArea(i, ChangeTabOrder);
            return true;
        }
    }
    return false;
}

void TGraphImage::AutoTabOrder()
{
    std::vector<PSelectArea> order;
    order.reserve(FQelAreaList.size());
    for (const auto &a : FQelAreaList)
        order.push_back(a.get());
    // Stable, so areas with equal page, top and left keep their list order; numbering runs from 0
    // across every page.
    std::stable_sort(order.begin(), order.end(), [](PSelectArea a, PSelectArea b) {
        if (a->PageNo != b->PageNo)
            return a->PageNo < b->PageNo;
        if (a->rRect.Top != b->rRect.Top)
            return a->rRect.Top < b->rRect.Top;
        return a->rRect.Left < b->rRect.Left;
    });
    for (size_t i = 0; i < order.size(); ++i)
        order[i]->TabOrder = int(i);
}

int TGraphImage::ClearSameArea(bool OnlyCheck, int PageNo)
{
    // From the end: an area is a repeat when its name was met later in the list.
    QSet<QString> later;
    std::vector<size_t> repeats;
    for (size_t i = FQelAreaList.size(); i-- > 0;) {
        const TSelectArea &a = *FQelAreaList[i];
        // A negative PageNo checks every page; names are case-folded but not trimmed.
        if (PageNo >= 0 && a.PageNo != PageNo)
            continue;
        const QString key = a.sName.toCaseFolded();
        if (later.contains(key))
            repeats.push_back(i);
        else
            later.insert(key);
    }
    if (!OnlyCheck)
        for (size_t i : repeats) // descending, so earlier indexes stay valid
            RemoveArea(i, false);
    return int(repeats.size());
}

bool TGraphImage::SetAreaData(const QString &sName, const QString &sValue)
{
    BeginAllPage();
    // A plain name addresses the first cell of a split area; the value is cut to 200 bytes in the
    // encoded form.
    const QString name = sName.contains(QLatin1Char('[')) ? sName : sName + QStringLiteral("[1,1]");
    PSelectArea a = GetArea(name, false);
    if (a)
        a->sValue = qel::ansi::leftBytes(sValue, 200);
    EndAllPage();
    if (a)
        InitImage();
    return a != nullptr;
}

void TGraphImage::InitGraphList(QComboBox *sce) const
{
    if (!sce)
        return;
    sce->clear();
    for (const auto &a : FQelAreaList)
        if (a->SelectType == stGraph)
            sce->addItem(a->sName);
    // Lists graph areas in list order and selects the first, or nothing when the list is empty.
    sce->setCurrentIndex(sce->count() > 0 ? 0 : -1);
}

void TGraphImage::InitGroupList(QComboBox *sce) const
{
    if (!sce)
        return;
    sce->clear();
    for (const auto &g : FGraphGroupList)
        sce->addItem(g->Name);
    sce->setCurrentIndex(sce->count() > 0 ? 0 : -1);
}

// ---- Clearing and updating ---------------------------------------------------------------

void TGraphImage::InitImage(TClearStyle ClearStyle)
{
    // A plain render waits while FUpdateConter is above zero; a request that clears records always
    // runs.
    if (ClearStyle == csNone && FUpdateConter > 0)
        return;
    ClearRecords(ClearStyle);
    RenderPage();
}

void TGraphImage::ClearRecords(TClearStyle cs)
{
    if (cs == csNone)
        return;
    const auto onPage = [this](int pageNo) { return isAllPage() || pageNo == FCurrentPage; };
    const auto clear = [this, &onPage](auto &list) {
        std::erase_if(list, [this, &onPage](const auto &p) {
            if (!onPage(p->PageNo))
                return false;
            Forget(p.get());
            return true;
        });
    };
    // Values go with any clear of groups, points or values.
    if (cs == csGroup || cs == csPoint || cs == csValue || cs == csAll)
        clear(FGraphValueList);
    if (cs == csGroup || cs == csAll)
        clear(FGraphGroupList);
    if (cs == csPoint || cs == csAll)
        clear(FGraphPointList);
    if (cs == csGrid || cs == csAll)
        clear(FGridLineList);
    if (cs == csArea || cs == csAll) {
        // With every page in scope all areas go at once without renumbering; otherwise the page's
        // areas are removed from the end so indexes stay valid, closing tab-order gaps.
        if (isAllPage()) {
            clear(FQelAreaList);
        } else {
            for (size_t i = FQelAreaList.size(); i-- > 0;)
                if (FQelAreaList[i]->PageNo == FCurrentPage)
                    RemoveArea(i, true);
        }
        FQelSelectAreaList.clear();
    }
    // csData keeps every record and only empties what the user entered.
    if (cs == csData || cs == csAll)
        ClearData();
}

void TGraphImage::ClearData()
{
    for (const auto &a : FQelAreaList) {
        // Text of ungrouped editable areas is cleared; grouped ones are only deselected, and a
        // negative group index is left alone.
        if (!a->CanEdit)
            continue;
        if (a->GroupIndex == 0)
            a->sValue.clear();
        else if (a->GroupIndex > 0)
            a->GroupSelected = false;
    }
}

void TGraphImage::EndUpdate()
{
    // The counter never stays below zero; reaching zero renders once.
    if (--FUpdateConter <= 0) {
        FUpdateConter = 0;
        InitImage();
    }
}

void TGraphImage::EndAllPage()
{
    if (FAllPageCounter > 0)
        --FAllPageCounter;
}

// ---- Pages -------------------------------------------------------------------------------

int TGraphImage::AppendPage()
{
    if (FPageCount >= kMaxGraphPages)
        return -1;
    // The new page becomes current; -1 is returned at kMaxGraphPages without a change.
    FCurrentPage = FPageCount++;
    InitImage();
    return FCurrentPage;
}

int TGraphImage::InsertPage(int PageNo)
{
    // A negative page means the current one; a page at or past the end is appended.
    if (PageNo < 0)
        PageNo = FCurrentPage;
    if (PageNo >= FPageCount)
        return AppendPage();
    if (FPageCount >= kMaxGraphPages)
        return -1;
    // Records follow their graph area as it stood before the areas move.
    const QHash<QString, int> pages = GraphAreaPages(FQelAreaList);
    const auto follow = [&pages, PageNo](auto &list) {
        for (const auto &r : list) {
            const auto it = pages.constFind(r->GraphAreaName.toCaseFolded());
            if (it != pages.constEnd() && *it >= PageNo)
                r->PageNo = *it + 1;
        }
    };
    follow(FGraphGroupList);
    follow(FGraphPointList);
    follow(FGridLineList);
    follow(FGraphValueList);
    for (const auto &a : FQelAreaList)
        if (a->PageNo >= PageNo)
            ++a->PageNo;
    FQelSelectAreaList.clear();
    ++FPageCount;
    FCurrentPage = PageNo;
    InitImage();
    return PageNo;
}

bool TGraphImage::DeletePage(int PageNo)
{
    if (PageNo < 0)
        PageNo = FCurrentPage;
    if (PageNo >= FPageCount)
        return false;
    // The only page is never removed: its records are cleared instead and the count stays 1.
    if (FPageCount == 1) {
        BeginAllPage();
        InitImage(csAll);
        EndAllPage();
        return true;
    }
    const QHash<QString, int> pages = GraphAreaPages(FQelAreaList);
    // A record whose graph area is on the deleted page is forgotten and freed; one on a later page
    // moves down, and one without a graph area stays.
    const auto follow = [this, &pages, PageNo](auto &list) {
        std::erase_if(list, [this, &pages, PageNo](const auto &r) {
            const auto it = pages.constFind(r->GraphAreaName.toCaseFolded());
            if (it == pages.constEnd() || *it < PageNo)
                return false;
            if (*it > PageNo) {
                r->PageNo = *it - 1;
                return false;
            }
            Forget(r.get());
            return true;
        });
    };
    follow(FGraphGroupList);
    follow(FGraphPointList);
    follow(FGridLineList);
    follow(FGraphValueList);
    // From the end, so removal keeps the remaining indexes valid.
    for (size_t i = FQelAreaList.size(); i-- > 0;)
        if (FQelAreaList[i]->PageNo == PageNo)
            RemoveArea(i, true);
    for (const auto &a : FQelAreaList)
        if (a->PageNo > PageNo)
            --a->PageNo;
    FQelSelectAreaList.clear();
    --FPageCount;
    // Keeps the current page in range when the last page was removed.
    if (FCurrentPage > FPageCount - 1)
        FCurrentPage = FPageCount - 1;
    InitImage();
    return true;
}

// ---- Configuration stream ----------------------------------------------------------------

TGraphConfig TGraphImage::CurrentConfig(bool HasValue) const
{
    TGraphConfig c;
    c.origWidth = FOrigWidth;
    c.origHeight = FOrigHeight;
    c.pageCount = FPageCount;
    // Records are copied by value; values are included only when HasValue is set.
    const auto copy = [](const auto &list, auto &out) {
        out.reserve(list.size());
        for (const auto &r : list)
            out.push_back(*r);
    };
    copy(FGraphGroupList, c.groups);
    copy(FGraphPointList, c.points);
    copy(FGridLineList, c.gridLines);
    copy(FQelAreaList, c.areas);
    if (HasValue)
        copy(FGraphValueList, c.values);
    c.strData = FStrData;
    return c;
}

QByteArray TGraphImage::ConfigBytes(bool HasValue) const
{
    return WriteGraphConfig(CurrentConfig(HasValue));
}

void TGraphImage::SaveConfigStream(TMemoryStream &stream, bool HasValue) const
{
    stream.setBytes(ConfigBytes(HasValue));
}

int TGraphImage::LoadConfigStream(TMemoryStream &stream, QString *error)
{
    stream.setPosition(0);
    return LoadConfigBytes(stream.Bytes(), error);
}

int TGraphImage::LoadConfigBytes(const QByteArray &bytes, QString *error)
{
    TGraphConfig config;
    QString why;
    // A configuration that cannot be read leaves the widget unchanged, since ApplyConfig runs only
    // after a successful read.
    if (!ReadGraphConfig(bytes, config, &why)) {
        if (error)
            *error = QStringLiteral("the graph configuration cannot be read: ") + why;
        return -1;
    }
    const bool current = config.currentLayout;
    ApplyConfig(config);
    // 0 for a current layout, 1 for an older layout that was upgraded, -1 on failure.
    return current ? 0 : 1;
}

void TGraphImage::ApplyConfig(TGraphConfig &config)
{
    BeginAllPage();
    // Zoom 100 maps stored sizes one to one; with FInitImage off, stored pages are kept and stored
    // cells are not split again.
    setQelZoomValue(100);
    FInitImage = false;
    InitImage(csAll);
    FOrigWidth = config.origWidth;
    FOrigHeight = config.origHeight;
    ApplyPageSize();
    FPageCount = config.pageCount;
    FCurrentPage = 0;
    FLoadIndex = std::make_unique<LoadIndex>();
    FAreaBudgetLogged = false;
    // Groups and points come before values, since AddValue rejects a value whose group or point is
    // not yet stored.
    for (const TGraphGroup &g : config.groups)
        AddGroup(g);
    for (TGraphPoint &p : config.points) {
        // Styles of the measurement sites belong to the temperature series.
        if (p.GroupName.trimmed().isEmpty()) {
            const QString name = p.Name.trimmed();
            p.GroupName = name == QStringLiteral("舌下") || name == QStringLiteral("腋下") ||
                                  name == QStringLiteral("肛门")
                              ? kTemperatureGroup
                              : p.Name;
        }
        AddPoint(p);
    }
    for (const TGridLine &l : config.gridLines)
        AddGrid(l);
    for (const TSelectArea &a : config.areas)
        AddArea(a);
    for (const TGraphValue &v : config.values)
        AddValue(v);
    FStrData = std::move(config.strData);
    if (!config.currentLayout)
        UpgradeLayout();
    FLoadIndex.reset();
    EndAllPage();
    // The index is dropped before rendering, and turning FInitImage back on makes one render of
    // the loaded page.
    setUpdateImage(true);
}

void TGraphImage::UpgradeLayout()
{
    QString first;
    const int graphAreas = GetDefGraphName(first);
    // Records go to the first graph area when there is exactly one, or when their own graph area
    // name is empty: with G1 and G2, a blank name becomes G1 and G2 stays.
    const auto takesFirst = [&](const QString &name) { return graphAreas == 1 || name.isEmpty(); };
    for (const auto &a : FQelAreaList) {
        a->VCenter = a->TextDirection == tdHorz;
        a->WordBreak = false;
        a->Left_Style = a->Right_Style = a->Top_Style = a->Bottom_Style = psSolid;
        a->GroupIndex = 0;
        a->GroupSelected = false;
        a->isPrintArea = true;
        if (takesFirst(a->GraphAreaName))
            a->GraphAreaName = first;
        // Point areas get vertical, vertically centred text.
        if (a->SelectType == stPoint) {
            a->VCenter = true;
            a->Center = false;
            a->TextDirection = tdVert;
        }
    }
    const auto upgrade = [&](auto &list) {
        for (const auto &r : list)
            if (takesFirst(r->GraphAreaName))
                r->GraphAreaName = first;
    };
    upgrade(FGraphGroupList);
    upgrade(FGraphPointList);
    upgrade(FGridLineList);
    upgrade(FGraphValueList);
}

bool TGraphImage::SaveConfig(const QString &FileName, bool HasValue, QString *error) const
{
    // QSaveFile writes elsewhere and replaces the target only on commit, so a failed write keeps
    // the old file.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(ConfigBytes(HasValue)) < 0 ||
        !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

int TGraphImage::LoadConfig(const QString &FileName, bool, QString *error)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return -1;
    }
    // The size is checked before reading, so a file over kMaxConfigFile is never read.
    if (file.size() > kMaxConfigFile) {
        if (error)
            *error = QStringLiteral("%1 is larger than a graph configuration").arg(FileName);
        return -1;
    }
    const int result = LoadConfigBytes(file.readAll(), error);
    // A successful load empties the undo stack and pushes the loaded state as its base.
    if (result >= 0 && FStreamStack) {
        FStreamStack->ClearStack();
        PushData();
    }
    return result;
}

// ---- Undo snapshots ----------------------------------------------------------------------

void TGraphImage::PushData()
{
    if (!FStreamStack || !FDesignMode)
        return;
    // Snapshots always include values, so undo restores entered data too.
    TMemoryStream snapshot(ConfigBytes(true));
    FStreamStack->PushData(snapshot);
}

bool TGraphImage::UndoData()
{
    if (!FStreamStack || !FDesignMode)
        return false;
    TMemoryStream snapshot;
    if (!FStreamStack->UndoData(snapshot))
        return false;
    // Loading a snapshot pushes nothing, so undo and redo move along the stack without adding to
    // it.
    return LoadConfigStream(snapshot) >= 0;
}

bool TGraphImage::RedoData()
{
    if (!FStreamStack || !FDesignMode)
        return false;
    TMemoryStream snapshot;
    if (!FStreamStack->RedoData(snapshot))
        return false;
    return LoadConfigStream(snapshot) >= 0;
}

QString TGraphImage::ConfigPicturePath(const QString &name) const
{
    if (FBmpPath.isEmpty() || name.trimmed().isEmpty())
        return QString();
    const QString path = qel::path::ResolveUnder(FBmpPath, name);
    // Empty when ResolveUnder gives nothing or the path is not an existing regular file.
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}
