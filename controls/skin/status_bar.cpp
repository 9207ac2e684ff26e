/*
 * Paints a status bar of text panels into an off-screen image on each paint. Image buttons run
 * right to left in the last panel, and a group of navigation tool buttons sits over one chosen
 * panel. Panel positions come from the summed widths in m_panels. Painting the last panel records
 * each image's rectangle as name/value strings in m_rectList, which the hint, click and
 * double-click hit tests read back. A timer toggles a flash phase; while it is on, images marked
 * in m_flashList get the m_imageChange picture drawn over them. Navigation buttons are created
 * lazily and are hidden unless the navigate index names an existing panel.
 */
#include "controls/skin/status_bar.h"

#include "controls/skin/hint_popup.h"
#include "controls/skin/skin_data.h"
#include "core/ui/picture_draw.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/image_list.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace
{

constexpr int kNavButtonSize = 24;

const char *const kTagProperty = "Tag";
const char *const kEnabledProperty = "HelpKeyword"; // "1", "0"; empty counts as enabled

int buttonTag(const QToolButton *b) { return b->property(kTagProperty).toInt(); }
// A button never given SetEnable has no such property, which converts to an empty string, so it
// reads as enabled.
bool buttonMarkedDisabled(const QToolButton *b)
{
    return b->property(kEnabledProperty).toString() == QLatin1String("0");
}

} // namespace

TkivStatusBar::TkivStatusBar(QWidget *parent)
    : QWidget(parent), m_flashTimer(std::make_unique<TTimer>()),
      m_enableImages(std::make_unique<TImageList>(kNavButtonSize, kNavButtonSize)),
      m_disableImages(std::make_unique<TImageList>(kNavButtonSize, kNavButtonSize)),
      m_hint(new TkivHintPopup()), m_flashList(std::make_unique<TStringList>()),
      m_rectList(std::make_unique<TStringList>()), m_hintList(std::make_unique<TStringList>())
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedHeight(fontMetrics().height() + 10);
    // The timer runs from construction, but a tick leaves it off unless both image lists are set;
    // imageListsChanged starts it again.
    m_flashTimer->setInterval(700);
    m_flashTimer->OnTimer = [this] { flashTick(); };
    m_flashTimer->setEnabled(true);
    // There are five button slots by default, but with the navigate index still -1 none are
    // created yet.
    setQelNavigateCount(5);
}

TkivStatusBar::~TkivStatusBar()
{
    // The timer is a member destroyed only after this body, so its callback is detached first.
    m_flashTimer->OnTimer = nullptr;
    // The balloon has no parent, so Qt would not delete it with the bar.
    delete m_hint;
}

// ---- panels

TStatusPanel &TkivStatusBar::AddPanel(const QString &text, int width)
{
    m_panels.push_back({text, width, spaLeftJustify});
    // A navigate index past the old panel count may become valid now: index 2 with two panels
    // shows its buttons once a third panel is added.
    setQelNavigateIndex(m_navigateIndex);
    // The reference is valid only until the next AddPanel or ClearPanels, since the vector may
    // reallocate.
    return m_panels.back();
}

void TkivStatusBar::ClearPanels()
{
    m_panels.clear();
    // With no stored rectangles, hit tests find no image until the next paint.
    m_rectList->Clear();
    setQelNavigateIndex(m_navigateIndex);
}

void TkivStatusBar::setPanelText(int index, const QString &text)
{
    if (index < 0 || index >= PanelCount() || m_panels[index].Text == text)
        return;
    m_panels[index].Text = text;
    update();
}

void TkivStatusBar::setPanelWidth(int index, int width)
{
    if (index < 0 || index >= PanelCount())
        return;
    m_panels[index].Width = width;
    // A width change moves every later panel, so the buttons are repositioned as well.
    placeNavigateButtons();
    update();
}

void TkivStatusBar::setPanelAlignment(int index, TStatusPanelAlignment alignment)
{
    if (index < 0 || index >= PanelCount())
        return;
    m_panels[index].Alignment = alignment;
    update();
}

QRect TkivStatusBar::PanelRect(int index) const
{
    if (index < 0 || index >= PanelCount())
        return {};
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += m_panels[i].Width;
    // The last panel reaches the widget's right edge whatever its own width: widths 100, 150, 80
    // in a 300-wide bar give it 250..299. If earlier panels already pass the edge, it has zero
    // width.
    const int right = index == PanelCount() - 1 ? qMax(left, width()) : left + m_panels[index].Width;
    // Below the top band with its engraved line, as the platform bar places its panels.
    return QRect(QPoint(left, 2), QPoint(right - 1, height() - 1));
}

void TkivStatusBar::setColor(TColor c)
{
    if (m_color == c)
        return;
    m_color = c;
    update();
}

// ---- image lists, hints and flashing

bool TkivStatusBar::imageIndexValid(int index) const
{
    // Hints and flash marks for indexes outside the current image list read as absent.
    return m_imageList && index >= 0 && index < m_imageList->Count();
}

void TkivStatusBar::setQelImageList(TImageList *list)
{
    m_imageList = list;
    imageListsChanged();
}

void TkivStatusBar::setQelImageChange(TImageList *list)
{
    m_imageChange = list;
    imageListsChanged();
}

void TkivStatusBar::imageListsChanged()
{
    m_flashTimer->setEnabled(false);
    // Marks and hints are keyed by image index, so they are dropped whenever either list changes.
    ClearImageFlash();
    ClearImageHint();
    if (m_imageList && m_imageChange)
        m_flashTimer->setEnabled(true);
    update();
}

int TkivStatusBar::QelFlashInterval() const { return m_flashTimer->Interval(); }

void TkivStatusBar::setQelFlashInterval(int ms) { m_flashTimer->setInterval(ms); }

void TkivStatusBar::SetImageHint(int index, const QString &hint)
{
    if (index < 0)
        return;
    // A hint can be stored before any image list is set, but assigning either list afterwards
    // clears it.
    m_hintList->setValues(QStringLiteral("Hint_%1").arg(index), hint);
}

QString TkivStatusBar::GetImageHint(int index) const
{
    if (!imageIndexValid(index))
        return {};
    return m_hintList->Values(QStringLiteral("Hint_%1").arg(index));
}

void TkivStatusBar::ClearImageHint() { m_hintList->Clear(); }

void TkivStatusBar::SetImageFlash(bool flash, int index)
{
    // Unflashing stores an empty value, and only "1" reads back as flashing.
    m_flashList->setValues(QString::number(index), flash ? QStringLiteral("1") : QString());
}

bool TkivStatusBar::GetImageFlash(int index) const
{
    return imageIndexValid(index) &&
           m_flashList->Values(QString::number(index)) == QLatin1String("1");
}

void TkivStatusBar::ClearImageFlash() { m_flashList->Clear(); }

// Used only to decide whether a tick needs a repaint; which images actually flash is decided while
// painting.
bool TkivStatusBar::anyFlashMark() const { return m_flashList->Count() > 0; }

void TkivStatusBar::flashTick()
{
    m_flashTimer->setEnabled(false);
    // The phase flips on every tick, even when nothing repaints.
    m_flashPhase = !m_flashPhase;
    if (m_imageList && anyFlashMark() && PanelCount() > 0)
        repaint();
    if (m_imageList && m_imageChange)
        m_flashTimer->setEnabled(true);
}

QRect TkivStatusBar::ImageRect(int index) const
{
    const QString n = QString::number(index);
    // Without a Left_ entry the image was not laid out in the last paint, and the empty rectangle
    // tells hit tests to skip it.
    const int l = m_rectList->IndexOfName(QStringLiteral("Left_") + n);
    if (l < 0)
        return {};
    const int left = m_rectList->Values(QStringLiteral("Left_") + n).toInt();
    const int right = m_rectList->Values(QStringLiteral("Right_") + n).toInt();
    const int top = m_rectList->Values(QStringLiteral("Top_") + n).toInt();
    const int bottom = m_rectList->Values(QStringLiteral("Bottom_") + n).toInt();
    // The stored right and bottom are exclusive: Left 262 and Right 288 become a QRect spanning
    // 262..287.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

int TkivStatusBar::GetImageIndex(const QPoint &pt) const
{
    if (!m_imageList)
        return -1;
    // Ascending order, so if rectangles ever overlapped, the lower index would win.
    for (int i = 0; i < m_imageList->Count(); ++i) {
        const QRect r = ImageRect(i);
        if (!r.isEmpty() && r.contains(pt))
            return i;
    }
    return -1;
}

// ---- navigation buttons

QToolButton *TkivStatusBar::NavigateButton(int index) const
{
    if (index < 0 || index >= QelNavigateCount())
        return nullptr;
    // Asking for a button creates all slots, even while they stay hidden, so the const getter
    // casts away constness.
    const_cast<TkivStatusBar *>(this)->makeNavigateButtons();
    return m_navButtons[index];
}

void TkivStatusBar::makeNavigateButtons()
{
    if (static_cast<int>(m_navButtons.size()) >= m_navCount)
        return;
    const bool shown = navigateShown();
    while (static_cast<int>(m_navButtons.size()) < m_navCount) {
        auto *b = new QToolButton(this);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(kNavButtonSize, kNavButtonSize);
        b->setIconSize(QSize(kNavButtonSize - 2, kNavButtonSize - 2));
        // The tag is the slot index, used both as the click index and as the picture index in the
        // glyph lists.
        b->setProperty(kTagProperty, static_cast<int>(m_navButtons.size()));
        connect(b, &QToolButton::clicked, this, [this, b] {
            // Disabling only sets a property and swaps the glyph; the button still takes clicks,
            // and this check drops them.
            if (!buttonMarkedDisabled(b) && OnQelNavigateClick)
                OnQelNavigateClick(this, buttonTag(b));
        });
        m_navButtons.push_back(b);
        drawNavigateGlyph(b);
        b->setVisible(shown);
    }
    // New buttons take the current visibility and are moved onto the navigate panel straight away.
    placeNavigateButtons();
}

bool TkivStatusBar::navigateShown() const
{
    return m_navCount > 0 && m_navigateIndex >= 0 && m_navigateIndex < PanelCount();
}

void TkivStatusBar::setQelNavigateCount(int count)
{
    m_navCount = qMax(0, count);
    // Surplus buttons are deleted from the end, so the remaining tags stay 0..count-1.
    while (static_cast<int>(m_navButtons.size()) > m_navCount) {
        delete m_navButtons.back();
        m_navButtons.pop_back();
    }
    setQelNavigateIndex(m_navigateIndex);
}

void TkivStatusBar::setQelNavigateIndex(int index)
{
    m_navigateIndex = index;
    const bool shown = navigateShown();
    if (shown)
        makeNavigateButtons();
    for (QToolButton *b : m_navButtons)
        b->setVisible(shown);
    placeNavigateButtons();
    update();
}

void TkivStatusBar::placeNavigateButtons()
{
    // With no valid navigate panel the buttons keep their last positions; they are hidden in that
    // case.
    if (m_navigateIndex < 0 || m_navigateIndex >= PanelCount())
        return;
    const QRect r = PanelRect(m_navigateIndex);
    for (std::size_t i = 0; i < m_navButtons.size(); ++i)
        m_navButtons[i]->move(r.left() + int(i) * m_navButtons[i]->width(), r.top());
}

void TkivStatusBar::drawNavigateGlyph(QToolButton *button)
{
    const TImageList &list = buttonMarkedDisabled(button) ? *m_disableImages : *m_enableImages;
    const int tag = buttonTag(button);
    // A list with fewer pictures than buttons leaves the rest blank: with three pictures, buttons
    // 3 and 4 get no icon.
    if (tag >= list.Count()) {
        button->setIcon(QIcon());
        return;
    }
    // Two pixels smaller than the list, matching the icon size set on the buttons while the list
    // keeps the button size.
    QImage glyph(qMax(1, list.Width() - 2), qMax(1, list.Height() - 2), QImage::Format_ARGB32);
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    list.Draw(p, 0, 0, tag);
    p.end();
    button->setIcon(QIcon(QPixmap::fromImage(glyph)));
}

void TkivStatusBar::SetEnable(int index, bool enabled)
{
    QToolButton *b = NavigateButton(index);
    if (!b)
        return;
    b->setProperty(kEnabledProperty, enabled ? QStringLiteral("1") : QStringLiteral("0"));
    drawNavigateGlyph(b);
}

void TkivStatusBar::applyPicName(bool enabled)
{
    // Without skin data nothing loads; names set earlier are applied when setQelSkinData or Loaded
    // runs.
    if (!m_skinData)
        return;
    TImageList &list = enabled ? *m_enableImages : *m_disableImages;
    list.SetSize(kNavButtonSize, kNavButtonSize);
    m_skinData->LoadImageList(enabled ? m_enablePicName : m_disablePicName, list, clBlack);
    // Each existing button is redrawn, since each draws from whichever list matches its own mark.
    for (QToolButton *b : m_navButtons)
        drawNavigateGlyph(b);
}

void TkivStatusBar::setQelEnablePicName(const QString &name)
{
    m_enablePicName = name;
    applyPicName(true);
}

void TkivStatusBar::setQelDisablePicName(const QString &name)
{
    m_disablePicName = name;
    applyPicName(false);
}

void TkivStatusBar::setQelSkinData(TkivSkinData *skin)
{
    m_skinData = skin;
    applyPicName(true);
    applyPicName(false);
}

void TkivStatusBar::Loaded()
{
    if (parentWidget())
        setPalette(parentWidget()->palette());
    applyPicName(true);
    applyPicName(false);
    // Re-applying the count rechecks visibility and creates the buttons if the navigate panel is
    // now valid.
    setQelNavigateCount(QelNavigateCount());
}

// ---- edges

void TkivStatusBar::setQelTopLine(bool on)
{
    m_topLine = on;
    update();
}

void TkivStatusBar::setQelLeftLine(bool on)
{
    m_leftLine = on;
    update();
}

void TkivStatusBar::setQelRightLine(bool on)
{
    m_rightLine = on;
    update();
}

void TkivStatusBar::setQelBottomLine(bool on)
{
    m_bottomLine = on;
    update();
}

// ---- painting

void TkivStatusBar::drawPanel(QPainter &p, int index, const QRect &rect)
{
    if (index == m_navigateIndex)
        placeNavigateButtons();
    if (OnDrawPanel)
        OnDrawPanel(this, index, rect);

    p.fillRect(rect, ToQColor(m_color));
    const TStatusPanel &panel = m_panels[index];
    // Text keeps two pixels clear of each side of the panel.
    const QRect textRect = rect.adjusted(2, 0, -2, 0);
    int align = Qt::AlignVCenter;
    align |= panel.Alignment == spaRightJustify ? Qt::AlignRight
             : panel.Alignment == spaCenter     ? Qt::AlignHCenter
                                                : Qt::AlignLeft;
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(textRect, align,
               p.fontMetrics().elidedText(panel.Text, Qt::ElideRight, qMax(0, textRect.width())));

    // Every panel clears the list, so after a paint only the last panel's images, drawn next,
    // remain recorded.
    m_rectList->Clear();
    if (index != PanelCount() - 1 || !m_imageList)
        return;
    const int top = rect.top();
    const int bottom = rect.bottom() + 1;
    const int h = bottom - top;
    const int narrowedRight = textRect.right() + 1;
    // Images are squares as tall as the panel, stepping h + 2 leftward from 10 pixels short of the
    // text area. With a 28-pixel bar and a panel right edge of 299, h = 26, the highest index sits
    // at 262 and the next at 234.
    int x = narrowedRight - h - 10;
    for (int i = m_imageList->Count() - 1; i >= 0; --i, x -= h + 2) {
        QImage bmp(m_imageList->Width(), m_imageList->Height(), QImage::Format_ARGB32);
        bmp.fill(Qt::white);
        {
            QPainter bp(&bmp);
            m_imageList->Draw(bp, 0, 0, i);
            // The overlay needs the on phase, a change list that has this index, and a flash mark.
            if (m_flashPhase && m_imageChange && i < m_imageChange->Count() && GetImageFlash(i))
                m_imageChange->Draw(bp, 0, 0, i);
        }
        const QRect imageRect(QPoint(x, top), QPoint(x + h - 1, bottom - 1));
        DrawBitmapFitted(bmp, p, imageRect, false, true, clWhite);
        const QString n = QString::number(i);
        m_rectList->setValues(QStringLiteral("Left_") + n, QString::number(x));
        // Right and bottom are stored exclusive; ImageRect converts them back.
        m_rectList->setValues(QStringLiteral("Right_") + n, QString::number(x + h));
        m_rectList->setValues(QStringLiteral("Top_") + n, QString::number(top));
        m_rectList->setValues(QStringLiteral("Bottom_") + n, QString::number(bottom));
    }
}

void TkivStatusBar::paintEvent(QPaintEvent *)
{
    // One bitmap of the client size, copied in one step: flashing does not flicker.
    const qreal dpr = devicePixelRatioF();
    // The buffer holds device pixels, so text and images stay sharp on scaled screens.
    QImage buffer(size() * dpr, QImage::Format_ARGB32_Premultiplied);
    buffer.setDevicePixelRatio(dpr);
    const QColor color = ToQColor(m_color);
    buffer.fill(color);
    QPainter p(&buffer);
    p.setFont(font());
    for (int i = 0; i < PanelCount(); ++i)
        drawPanel(p, i, PanelRect(i));
    // With no panels drawPanel never runs, so stale image rectangles are cleared here.
    if (PanelCount() == 0)
        m_rectList->Clear();

    const int left = 0, top = 0, right = width() - 1, bottom = height() - 1;
    const QColor shadow = ToQColor(clBtnShadow);
    const QColor window = ToQColor(clWindow);
    p.setPen(color);
    // The border and rows 1..2 are first painted in the bar colour, so a switched-off line leaves
    // no trace of the panel drawing.
    p.drawRect(QRect(QPoint(left, top), QPoint(right, bottom)));
    p.fillRect(QRect(QPoint(left, top + 1), QPoint(right, top + 2)), color);
    if (m_topLine) {
        p.setPen(shadow);
        // A shadow row with a window-coloured row next to it gives the engraved look; the bottom
        // and side lines mirror this.
        p.drawLine(left, top, right, top);
        p.setPen(window);
        p.drawLine(left, top + 1, right, top + 1);
    }
    if (m_bottomLine) {
        p.setPen(shadow);
        p.drawLine(left, bottom, right, bottom);
        p.setPen(window);
        p.drawLine(left, bottom - 1, right, bottom - 1);
    }
    if (m_leftLine) {
        p.setPen(shadow);
        // Side lines start one row down so they do not cross the top shadow line.
        p.drawLine(left, top + 1, left, bottom);
        p.setPen(window);
        p.drawLine(left + 1, top + 1, left + 1, bottom);
    }
    if (m_rightLine) {
        p.setPen(shadow);
        p.drawLine(right, top + 1, right, bottom);
        p.setPen(window);
        p.drawLine(right - 1, top + 1, right - 1, bottom);
    }
    int x = 0;
    // Separators go only between panels: widths 100 and 150 put them at x = 100 and 250, clearing
    // 99..102 and drawing shadow at 101 and highlight at 102.
    for (int i = 0; i + 1 < PanelCount(); ++i) {
        x += m_panels[i].Width;
        p.fillRect(QRect(QPoint(x - 1, top + 2), QPoint(x + 2, bottom - 1)), color);
        p.setPen(shadow);
        p.drawLine(x + 1, top + 2, x + 1, bottom - 1);
        p.setPen(window);
        p.drawLine(x + 2, top + 2, x + 2, bottom - 1);
    }
    p.end();
    // One copy of the finished image to the widget.
    QPainter(this).drawImage(0, 0, buffer);
}

void TkivStatusBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeNavigateButtons();
}

// ---- mouse

void TkivStatusBar::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    const QPoint pos = event->position().toPoint();
    // Hit tests use the rectangles from the last paint.
    const int index = GetImageIndex(pos);
    if (index >= 0) {
        QString text = GetImageHint(index);
        // The callback can rewrite the text; an empty result hides the balloon instead.
        if (OnQelImageHint)
            OnQelImageHint(this, index, text);
        if (!text.isEmpty()) {
            QPoint pt = mapToGlobal(pos);
            // The callback can move the balloon's screen position.
            if (OnQelImageHintPos)
                OnQelImageHintPos(this, index, pt);
            m_hint->ShowHint(pt, text);
            return;
        }
    }
    m_hint->HideHint();
}

void TkivStatusBar::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    m_clickArmed = event->button() == Qt::LeftButton;
}

void TkivStatusBar::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    const bool armed = m_clickArmed;
    m_clickArmed = false;
    // A release counts only if a left press began on the bar and the release lands inside it.
    if (!armed || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // The index is -1 when the release lands on no image, and the callback still runs with it.
    const int index = GetImageIndex(event->position().toPoint());
    if (OnQelImageClick)
        OnQelImageClick(this, index);
}

void TkivStatusBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
    // Disarms the click, so the release that ends a double click does not also report a single
    // click.
    m_clickArmed = false;
    if (event->button() != Qt::LeftButton)
        return;
    const int index = GetImageIndex(event->position().toPoint());
    if (OnQelImageDblClick)
        OnQelImageDblClick(this, index);
}

void TkivStatusBar::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hint->HideHint();
}
