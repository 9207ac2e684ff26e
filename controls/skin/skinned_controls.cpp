/*
 * Provides skinned Qt controls that draw pictures from a skin pack or image list, keep a caption
 * label next to a combo box, and read or write checked items as comma lists. The speed button, bit
 * button and image control turn skin names, image-list indexes or picture files into images at
 * paint time or whenever a property changes. The check-list box, scroll box and popup panel share
 * a cancel-mode notice: the scroll box sends it to the focused control on a wheel scroll, and the
 * others fire OnQelCancelMode only while the mouse is outside them. Picture renderers for extra
 * file types live in a file-local table that RegisterPictureRenderer fills and QelLoadPicture
 * reads.
 */
#include "controls/skin/skinned_controls.h"

#include "charts/bitmap_filters.h"
#include "controls/skin/skin_data.h"
#include "core/text/field_text.h"
#include "core/text/token_text.h"
#include "core/ui/picture_draw.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/widgets/image_list.h"
#include "platform/vcl/widgets/qt_color.h"
#include "platform/win/widgets/system_widgets.h"

#include <QFileInfo>
#include <QHash>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWheelEvent>
#include <algorithm>

namespace
{

// Sizes in pixels: buttons start 33 high, a locked radio button is 19 high, a locked combo box's
// drop-down rows are 13 high, and a bit button's glyph is 24 square.
constexpr int kButtonHeight = 33;
constexpr int kRadioHeight = 19;
constexpr int kComboItemHeight = 13;
constexpr int kGlyphSize = 24;

// The table is a function-local static built on first call, so RegisterPictureRenderer works from
// any other static initializer; keys are lowercase extensions with their dot.
QHash<QString, TPictureRenderer> &pictureRenderers()
{
    static QHash<QString, TPictureRenderer> renderers;
    return renderers;
}

} // namespace

// ---- TkivSpeedButton

TkivSpeedButton::TkivSpeedButton(QWidget *parent) : QToolButton(parent) {}

void TkivSpeedButton::setQelTransparentColor(TColor c)
{
    m_transparent = c;
    update();
}

void TkivSpeedButton::setQelEnableImageName(const QString &name)
{
    m_enableName = name;
    update();
}

void TkivSpeedButton::setQelDisableImageName(const QString &name)
{
    m_disableName = name;
    update();
}

void TkivSpeedButton::setQelAutoFlat(bool on)
{
    m_autoFlat = on;
    update();
}

void TkivSpeedButton::setQelShowText(const QString &text)
{
    m_showText = text;
    update();
}

// With no picture names the stock tool button paints alone; otherwise the base paints first and
// the picture goes on top, inside a rect inset by 2 pixels.
void TkivSpeedButton::paintEvent(QPaintEvent *event)
{
    if (m_enableName.isEmpty() && m_disableName.isEmpty()) {
        QToolButton::paintEvent(event);
        return;
    }
    // Auto-flat raises the button only when it has no text, and the switch is made once, on the
    // first paint that finds autoRaise off.
    if (m_autoFlat && text().isEmpty() && !autoRaise())
        setAutoRaise(true);
    QToolButton::paintEvent(event);
    QPainter p(this);
    const QRect r = rect().adjusted(2, 2, -2, -2);
    // Stretch passes draw mode 0 to the picture helpers, otherwise 2.
    const int mode = m_stretch ? 0 : 2;
    bool drawn = false;
    if (isEnabled() && !m_enableName.isEmpty()) {
        drawn = DrawSkinPicture(m_skin, m_enableName, p, r, m_transparent, mode);
    } else if (!isEnabled() && !m_disableName.isEmpty()) {
        drawn = DrawSkinPicture(m_skin, m_disableName, p, r, m_transparent, mode);
    } else if (!isEnabled()) {
        QImage bmp;
        if (LoadSkinBitmap(bmp, m_skin, m_enableName)) {
            BitmapGrayLinear(bmp, true);
            drawn = DrawBitmapPicture(bmp, p, r, mode, m_transparent);
        }
    }
    // The text is a fallback, drawn only when no picture was drawn, for instance when the name is
    // missing from the skin.
    if (!drawn && !m_showText.isEmpty()) {
        p.setFont(font());
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                 QPalette::ButtonText));
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, m_showText);
    }
}

// ---- TkivButton, TkivBitBtn

TkivButton::TkivButton(QWidget *parent) : QPushButton(parent)
{
    // Only the height is set; the width stays whatever the button had.
    resize(width(), kButtonHeight);
}

TkivBitBtn::TkivBitBtn(QWidget *parent) : QPushButton(parent)
{
    resize(width(), kButtonHeight);
}

void TkivBitBtn::setQelImages(TImageList *list)
{
    m_images = list;
    rebuildGlyph();
}

void TkivBitBtn::setQelDisableImages(TImageList *list)
{
    m_disableImages = list;
    rebuildGlyph();
}

void TkivBitBtn::setQelImageIndex(int index)
{
    m_imageIndex = index;
    rebuildGlyph();
}

// Enabling or disabling switches between the two image lists, so the glyph is rebuilt.
void TkivBitBtn::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        rebuildGlyph();
}

// The list is chosen by the enabled state and the index checked against it; for a 3-image list,
// index 3 or -1 leaves a null glyph and clears the icon. A found image is scaled into 24 x 24 over
// white, and the icon size is set in either case.
void TkivBitBtn::rebuildGlyph()
{
    m_glyph = QImage();
    TImageList *list = isEnabled() ? m_images : m_disableImages;
    if (list && m_imageIndex >= 0 && m_imageIndex < list->Count()) {
        m_glyph = QImage(kGlyphSize, kGlyphSize, QImage::Format_RGB32);
        m_glyph.fill(Qt::white);
        QPainter p(&m_glyph);
        p.drawImage(QRect(0, 0, kGlyphSize, kGlyphSize), list->Image(m_imageIndex));
    }
    setIcon(m_glyph.isNull() ? QIcon() : QIcon(QPixmap::fromImage(m_glyph)));
    setIconSize(QSize(kGlyphSize, kGlyphSize));
}

// ---- TkivComboBox

TkivComboBox::TkivComboBox(QWidget *parent) : QComboBox(parent), m_label(new TkivLabel(parent))
{
    // The label is created on the combo box's parent, and it starts with the object name, which is
    // usually still empty at this point.
    m_label->setText(objectName());
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_label->setBuddy(this);
    // A later object name fills the caption only while the label is empty, so a caption set by
    // hand is never overwritten; the connection ends with the label.
    connect(this, &QObject::objectNameChanged, m_label, [this](const QString &name) {
        if (m_label->text().isEmpty())
            m_label->setCaption(name);
    });
    // Starts locked, which makes the box a non-editable list.
    setQelLockHeight(true);
    applyLabelVisibility();
    placeLabel();
}

// The label is not the combo box's child while it sits on the parent, so it is deleted here; the
// QPointer is null if it is already gone, and the delete then does nothing.
TkivComboBox::~TkivComboBox()
{
    // The label may live on the parent; it goes with the combo box.
    delete m_label.data();
}

// Empty once the label has been destroyed elsewhere.
QString TkivComboBox::QelCaption() const { return m_label ? m_label->text() : QString(); }

void TkivComboBox::setQelCaption(const QString &text)
{
    if (!m_label)
        return;
    m_label->setCaption(text);
    placeLabel();
}

void TkivComboBox::setQelLabelVisible(bool on)
{
    m_labelVisible = on;
    applyLabelVisibility();
    placeLabel();
}

void TkivComboBox::setQelLabelPosition(TLabelPosition p)
{
    m_labelPosition = p;
    placeLabel();
}

void TkivComboBox::setQelLabelSpacing(int s)
{
    m_labelSpacing = s;
    placeLabel();
}

void TkivComboBox::setQelLockHeight(bool on)
{
    m_lockHeight = on;
    // A locked box is a fixed list; unlocked it takes typed text.
    setEditable(!on);
    if (on)
        setStyleSheet(QStringLiteral("QComboBox QAbstractItemView::item { height: %1px; }")
                          .arg(kComboItemHeight));
    else
        setStyleSheet(QString());
}

// Locked, the first exact match is selected; a missing text is appended and selected, so with
// items "A" and "B", SetText("C") adds "C" at index 2. Unlocked, only the edit text changes and no
// item is added.
void TkivComboBox::SetText(const QString &text)
{
    if (!m_lockHeight) {
        setEditText(text);
        return;
    }
    int i = findText(text, Qt::MatchExactly);
    if (i < 0) {
        addItem(text);
        i = count() - 1;
    }
    setCurrentIndex(i);
}

// A visible label lives on the parent so it can sit outside the box's bounds; a hidden one is
// moved onto the box itself. setParent hides a widget, so visibility is set again afterwards, and
// the label shows only when a host exists and the box was not hidden on its own.
void TkivComboBox::applyLabelVisibility()
{
    if (!m_label)
        return;
    QWidget *host = m_labelVisible ? parentWidget() : this;
    if (m_label->parentWidget() != host)
        m_label->setParent(host);
    m_label->setVisible(m_labelVisible && host && !isHidden());
}

// Positions are parent coordinates, so the label is placed only while it shares the parent.
// Example: box at (100, 50), 120 x 21, label 40 x 13, spacing 3: left gives (57, 54); above with
// right alignment gives (180, 34).
void TkivComboBox::placeLabel()
{
    if (!m_label || m_label->parentWidget() != parentWidget())
        return;
    const int w = m_label->width(), h = m_label->height(), s = m_labelSpacing;
    const QRect g = geometry();
    int lx = 0, ly = 0;
    switch (m_labelPosition) {
    case lpAbove:
    case lpBelow: {
        const Qt::Alignment a = m_label->alignment() & Qt::AlignHorizontal_Mask;
        lx = a.testFlag(Qt::AlignRight)     ? g.x() + g.width() - w
             : a.testFlag(Qt::AlignHCenter) ? g.x() + (g.width() - w) / 2
                                            : g.x();
        ly = m_labelPosition == lpAbove ? g.y() - h - s : g.y() + g.height() + s;
        break;
    }
    case lpLeft:
        lx = g.x() - w - s;
        ly = g.y() + (g.height() - h) / 2;
        break;
    case lpRight:
        lx = g.x() + g.width() + s;
        ly = g.y() + (g.height() - h) / 2;
        break;
    }
    m_label->move(lx, ly);
}

void TkivComboBox::moveEvent(QMoveEvent *event)
{
    QComboBox::moveEvent(event);
    placeLabel();
}

void TkivComboBox::resizeEvent(QResizeEvent *event)
{
    QComboBox::resizeEvent(event);
    placeLabel();
}

void TkivComboBox::changeEvent(QEvent *event)
{
    QComboBox::changeEvent(event);
    // When the box changes parent, the label follows it and is placed again.
    if (event->type() == QEvent::ParentChange) {
        applyLabelVisibility();
        placeLabel();
    }
}

void TkivComboBox::showEvent(QShowEvent *event)
{
    QComboBox::showEvent(event);
    applyLabelVisibility();
}

void TkivComboBox::hideEvent(QHideEvent *event)
{
    QComboBox::hideEvent(event);
    // isHidden is true only when the box itself was hidden, not when an ancestor was.
    if (m_label && isHidden())
        m_label->hide();
}

// ---- TkivCheckListBox

TkivCheckListBox::TkivCheckListBox(QWidget *parent) : QListWidget(parent)
{
    InstallCancelModeNotice();
}

void TkivCheckListBox::setQelkivStyle(bool on)
{
    m_kivStyle = on;
    applyItemHeight();
}

void TkivCheckListBox::setQelVisibleRows(int rows)
{
    // qMax keeps rows at least 1, so the division in applyItemHeight never divides by zero or by a
    // negative count.
    m_visibleRows = qMax(1, rows);
    applyItemHeight();
}

// In kiv style the rows share the viewport height by integer division (100 pixels / 4 rows = 25
// each); otherwise an empty size hint gives back the default height. doItemsLayout applies the new
// hints.
void TkivCheckListBox::applyItemHeight()
{
    m_itemHeight = m_kivStyle ? viewport()->height() / m_visibleRows : 0;
    for (int i = 0; i < count(); ++i)
        item(i)->setSizeHint(m_itemHeight > 0 ? QSize(viewport()->width(), m_itemHeight) : QSize());
    doItemsLayout();
}

QListWidgetItem *TkivCheckListBox::AddItem(const QString &text)
{
    auto *it = new QListWidgetItem(text, this);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(Qt::Unchecked);
    // New items get the shared height so they match the existing rows.
    if (m_itemHeight > 0)
        it->setSizeHint(QSize(viewport()->width(), m_itemHeight));
    return it;
}

// An index outside the list answers Unchecked; setChecked ignores it.
Qt::CheckState TkivCheckListBox::State(int index) const
{
    const QListWidgetItem *it = item(index);
    return it ? it->checkState() : Qt::Unchecked;
}

void TkivCheckListBox::setChecked(int index, bool on)
{
    if (QListWidgetItem *it = item(index))
        it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Example: items 0 and 2 checked, deftInit 1 gives "1,3".
QString TkivCheckListBox::GetSelectItem(int deftInit) const
{
    QString s;
    for (int i = 0; i < count(); ++i) {
        if (item(i)->checkState() == Qt::Checked)
            AppendWithDelimiter(s, QString::number(deftInit + i), QStringLiteral(","));
    }
    return s;
}

// The notice is always consumed here, and the callback runs only when the mouse is outside the
// box.
bool TkivCheckListBox::event(QEvent *event)
{
    if (event->type() == CancelModeEventType()) {
        if (OnQelCancelMode && !IsMouseInControl(this, false))
            OnQelCancelMode();
        return true;
    }
    return QListWidget::event(event);
}

// In kiv style a left click on the item's text, which starts past the check indicator plus 4
// pixels and runs as wide as the text, cycles the check: Unchecked to PartiallyChecked when grayed
// is allowed, else to Checked; Checked to Unchecked; PartiallyChecked to Checked. The base handler
// still runs afterwards for selection.
void TkivCheckListBox::mousePressEvent(QMouseEvent *event)
{
    if (m_kivStyle && event->button() == Qt::LeftButton && isEnabled()) {
        QListWidgetItem *it = itemAt(event->position().toPoint());
        if (it && (it->flags() & Qt::ItemIsEnabled)) {
            const QRect r = visualItemRect(it);
            const int checkWidth = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + 4;
            const int textLeft = r.left() + checkWidth;
            const int textRight = textLeft + fontMetrics().horizontalAdvance(it->text());
            const int x = event->position().toPoint().x();
            if (x >= textLeft && x < textRight) {
                switch (it->checkState()) {
                case Qt::Unchecked:
                    it->setCheckState(m_allowGrayed ? Qt::PartiallyChecked : Qt::Checked);
                    break;
                case Qt::Checked:
                    it->setCheckState(Qt::Unchecked);
                    break;
                case Qt::PartiallyChecked:
                    it->setCheckState(Qt::Checked);
                    break;
                }
                if (OnClickCheck)
                    OnClickCheck(row(it));
            }
        }
    }
    QListWidget::mousePressEvent(event);
}

void TkivCheckListBox::resizeEvent(QResizeEvent *event)
{
    QListWidget::resizeEvent(event);
    if (m_kivStyle)
        applyItemHeight();
}

// ---- TkivListview

TkivListview::TkivListview(QWidget *parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
}

// Column 0 holds the caption and sub-items fill columns 1 to n. m_subCount only grows, and the
// column count grows with it so that every sub-item shows.
void TkivListview::AddItem(const QString &caption, const QStringList &subItems)
{
    auto *it = new QTreeWidgetItem(this);
    it->setText(0, caption);
    for (int i = 0; i < subItems.size(); ++i)
        it->setText(i + 1, subItems.at(i));
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(0, Qt::Unchecked);
    m_subCount = qMax(m_subCount, int(subItems.size()));
    if (columnCount() < m_subCount + 1)
        setColumnCount(m_subCount + 1);
}

// Every column after the first is listed, so an item with fewer sub-items than the widest one gets
// empty strings for the rest.
QStringList TkivListview::SubItems(int item) const
{
    QStringList out;
    const QTreeWidgetItem *it = topLevelItem(item);
    if (!it)
        return out;
    for (int c = 1; c < columnCount(); ++c)
        out << it->text(c);
    return out;
}

// Items are cleared first, so with no handler the list is left empty. The handler's return value
// is ignored; whether the query is active decides. Every field becomes a sub-item, the caption
// field included, and each item stores m_defaultImage under Qt::UserRole.
void TkivListview::OpenData(const QString &sql)
{
    clear();
    m_subCount = 0;
    TADOQuery query;
    query.setSQL(sql);
    if (!OnQelOpenData)
        return;
    OnQelOpenData(this, query);
    if (!query.Active())
        return;
    m_subCount = query.FieldCount();
    setColumnCount(m_subCount + 1);
    for (; !query.Eof(); query.Next()) {
        QStringList subs;
        for (int f = 0; f < m_subCount; ++f)
            subs << GetADOFieldTextByIndex(query, f);
        AddItem(GetADOFieldText(query, m_captionField), subs);
        // The image index for an owner's image list.
        topLevelItem(topLevelItemCount() - 1)->setData(0, Qt::UserRole, m_defaultImage);
    }
}

void TkivListview::SetCheckedValue(int subIndex, const QString &value)
{
    if (subIndex < 0 || subIndex >= m_subCount)
        return;
    // Both the list and each sub-item are wrapped in commas so only whole entries match: sub-item
    // "2" is not found in ",12,3,".
    const QString list = QLatin1Char(',') + value + QLatin1Char(',');
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *it = topLevelItem(i);
        const QString sub = it->text(subIndex + 1);
        if (sub.isEmpty())
            continue;
        const bool on = list.contains(QLatin1Char(',') + sub + QLatin1Char(','));
        it->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
}

QString TkivListview::GetCheckedValue(int subIndex) const
{
    QString s;
    if (subIndex < 0 || subIndex >= m_subCount)
        return s;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem *it = topLevelItem(i);
        if (it->checkState(0) == Qt::Checked)
            AppendWithDelimiter(s, it->text(subIndex + 1), QStringLiteral(","));
    }
    return s;
}

// ---- TkivScrollBox

TkivScrollBox::TkivScrollBox(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
}

// A positive delta moves the view up: value 50 with delta 120 gives 0, clamped at the top. The
// notice goes to the focused control only when the content has at least one direct child that is
// not a window.
void TkivScrollBox::QelMouseWheel(int wheelDelta)
{
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(qMax(0, bar->value() - wheelDelta));
    QWidget *content = widget();
    if (!content)
        return;
    // With controls on the box, the focused control hears of the scroll (an open drop-down or
    // popup panel closes).
    const auto children = content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    const bool any = std::any_of(children.begin(), children.end(),
                                 [](const QWidget *w) { return !w->isWindow(); });
    if (QWidget *focus = window()->focusWidget(); any && focus)
        SendCancelMode(focus);
}

void TkivScrollBox::wheelEvent(QWheelEvent *event)
{
    // The vertical angle delta, usually 120 per notch, is used directly as pixels; the event is
    // accepted so no parent scrolls as well.
    const int delta = event->angleDelta().y();
    if (OnMouseWheel)
        OnMouseWheel(delta);
    QelMouseWheel(delta);
    event->accept();
}

// QScrollArea's version also scrolls the newly focused child into view; with focus scroll off, the
// plain QWidget version moves focus without scrolling.
bool TkivScrollBox::focusNextPrevChild(bool next)
{
    if (m_focusScroll)
        return QScrollArea::focusNextPrevChild(next);
    return QWidget::focusNextPrevChild(next);
}

// ---- TkivRadioButton

TkivRadioButton::TkivRadioButton(QWidget *parent) : QRadioButton(parent)
{
    setQelLockHeight(true);
}

void TkivRadioButton::setColor(TColor c)
{
    m_color = c;
    update();
}

void TkivRadioButton::setQelkivStyle(bool on)
{
    m_kivStyle = on;
    update();
}

void TkivRadioButton::setQelDeltaWidth(int w)
{
    m_deltaWidth = w;
    update();
}

void TkivRadioButton::setQelLockHeight(bool on)
{
    m_lockHeight = on;
    if (on)
        setFixedHeight(kRadioHeight);
    else {
        // Unlocking lifts both limits that setFixedHeight set.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

// In kiv style the whole rect is filled with the colour, a 13 x 13 indicator is drawn at x = delta
// width and centred vertically (y = 3 at height 19), and the text starts 15 pixels to its right.
void TkivRadioButton::paintEvent(QPaintEvent *event)
{
    if (!m_kivStyle) {
        QRadioButton::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.fillRect(rect(), ToQColor(m_color));
    QStyleOptionButton opt;
    initStyleOption(&opt);
    opt.rect = QRect(m_deltaWidth, (height() - 13) / 2, 13, 13);
    style()->drawPrimitive(QStyle::PE_IndicatorRadioButton, &opt, &p, this);
    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                             QPalette::WindowText));
    p.drawText(QRect(m_deltaWidth + 15, 0, width() - m_deltaWidth - 15, height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

// ---- TkivPopupPanel

TkivPopupPanel::TkivPopupPanel(QWidget *parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and scroll bars are the memo's own, not controls placed on the panel.
    for (QWidget *w : findChildren<QWidget *>())
        w->setProperty("qelOwnPart", true);
    setColor(clBtnFace);
    InstallCancelModeNotice();
}

TkivPopupPanel::~TkivPopupPanel()
{
    // Ends every watch still alive before the panel goes.
    removeHooks();
}

// Base and Window are both set so the memo area and the panel background share the colour.
void TkivPopupPanel::setColor(TColor c)
{
    m_color = c;
    QPalette pal = palette();
    pal.setColor(QPalette::Base, ToQColor(c));
    pal.setColor(QPalette::Window, ToQColor(c));
    setPalette(pal);
}

void TkivPopupPanel::removeHooks()
{
    for (const QPointer<QWidget> &w : m_hooked) {
        if (w)
            w->removeEventFilter(this);
    }
    m_hooked.clear();
}

// Counts only watched controls that still exist.
int TkivPopupPanel::HookedCount() const
{
    int n = 0;
    for (const QPointer<QWidget> &w : m_hooked)
        n += w ? 1 : 0;
    return n;
}

// Any existing watches end first, so repeated calls never hook a control twice. Nested controls
// count too, but the upward walk stops at the first window, so controls inside a separate window
// parented to the panel are skipped.
int TkivPopupPanel::SetAllSubProc()
{
    removeHooks();
    const auto all = findChildren<QWidget *>();
    for (QWidget *w : all) {
        if (w->property("qelOwnPart").toBool())
            continue;
        // Only controls whose parent chain reaches the panel before a window.
        QWidget *p = w;
        while (p && p != this && !p->isWindow())
            p = p->parentWidget();
        if (p != this)
            continue;
        w->installEventFilter(this);
        m_hooked.emplace_back(w);
    }
    return int(m_hooked.size());
}

void TkivPopupPanel::DoCancelMode()
{
    if (m_ignoreCancel)
        return;
    if (OnQelCancelMode && !IsMouseInControl(this, false))
        OnQelCancelMode();
}

bool TkivPopupPanel::eventFilter(QObject *watched, QEvent *event)
{
    // The memo's own viewport events also reach this filter through the base class, so their
    // notices are skipped. The base result is returned, so the watched control still receives the
    // event.
    if (event->type() == CancelModeEventType() && watched != viewport())
        DoCancelMode();
    return QPlainTextEdit::eventFilter(watched, event);
}

bool TkivPopupPanel::event(QEvent *event)
{
    if (event->type() == CancelModeEventType()) {
        DoCancelMode();
        return true;
    }
    return QPlainTextEdit::event(event);
}

// After the base has handled any mouse or wheel event on the memo area, the caret width is set to
// 0 so no caret shows.
bool TkivPopupPanel::viewportEvent(QEvent *event)
{
    const bool handled = QPlainTextEdit::viewportEvent(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        setCursorWidth(0);
        break;
    default:
        break;
    }
    return handled;
}

void TkivPopupPanel::showEvent(QShowEvent *event)
{
    QPlainTextEdit::showEvent(event);
    // Watching starts at the first show with nothing watched, so controls added after construction
    // are included; once some are watched, a later show does not hook again.
    if (HookedCount() == 0)
        SetAllSubProc();
}

// ---- TkivImage

void RegisterPictureRenderer(const QString &extension, TPictureRenderer renderer)
{
    // Lowercasing the key makes ".QELECG" and ".qelecg" the same entry; QelLoadPicture lowercases
    // its lookup the same way.
    const QString key = extension.toLower();
    if (renderer)
        pictureRenderers().insert(key, std::move(renderer));
    else
        pictureRenderers().remove(key);
}

TkivImage::TkivImage(QWidget *parent) : QWidget(parent) {}

void TkivImage::setQelImageName(const QString &name)
{
    m_imageName = name;
    loadSkinPicture();
}

void TkivImage::setQelSkinData(TkivSkinData *skin)
{
    m_skin = skin;
    loadSkinPicture();
}

void TkivImage::loadSkinPicture()
{
    // An empty name or a failed load leaves the current picture unchanged.
    if (m_imageName.isEmpty())
        return;
    QImage bmp;
    if (LoadSkinBitmap(bmp, m_skin, m_imageName))
        takePicture(bmp);
}

void TkivImage::takePicture(const QImage &bitmap)
{
    // When stretched and the widget has a size, the bitmap is drawn once at the widget's size over
    // white; a later resize scales that copy in paintEvent.
    if (m_stretch && !size().isEmpty()) {
        QImage out(size(), QImage::Format_RGB32);
        out.fill(Qt::white);
        QPainter p(&out);
        DrawBitmapPicture(bitmap, p, out.rect(), 1, clWhite);
        m_picture = out;
    } else {
        m_picture = bitmap;
    }
    update();
}

bool TkivImage::QelLoadPicture(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists() || !info.isFile())
        return false;
    QImage bmp;
    // The lookup key is the lowercase suffix with a dot: "Scan.PNG" looks up ".png". A registered
    // renderer comes first, ".qelecg" with none registered fails, and any other file goes to
    // LoadPictureToBitmap.
    const QString ext = QLatin1Char('.') + info.suffix().toLower();
    const auto it = pictureRenderers().constFind(ext);
    if (it != pictureRenderers().constEnd()) {
        if (!it.value()(fileName, bmp))
            return false;
    } else if (ext == QLatin1String(".qelecg")) {
        return false; // no renderer registered yet
    } else if (!LoadPictureToBitmap(fileName, bmp)) {
        return false;
    }
    takePicture(bmp);
    return true;
}

void TkivImage::paintEvent(QPaintEvent *)
{
    // With no picture nothing is painted, so the parent shows through.
    if (m_picture.isNull())
        return;
    QPainter p(this);
    if (m_stretch)
        p.drawImage(rect(), m_picture);
    else
        p.drawImage(0, 0, m_picture);
}
