/*
 * Gives every open form one look and fingerprints the values entered in a form. InitFormFrame
 * colours a form, sets its font and makes its menus owner-drawn, then visits its components:
 * frames recursively, every other component through styleComponent, which matches it against a
 * table of control classes and hands on background, gradient and skin values. Each setter stores
 * its value and restyles all forms from OpenForms, while BeginUpdate and EndUpdate use
 * m_updateStyle to make InitFormFrame return at once. Menus draw through TkivMenuStyle, which
 * calls each item's TMenuItemHandlers, and balloon hints go through an application-wide event
 * filter. GetFromValue lists entered values as name=value lines, which GetMD5ByFromValue sorts and
 * digests.
 */
#include "framework/form_style.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/input_box.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/edits/plain_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_combo_edit.h"
#include "controls/skin/button_group.h"
#include "controls/skin/crm_controls.h"
#include "controls/skin/dock_tab_set.h"
#include "controls/skin/form_bar.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/navigate.h"
#include "controls/skin/rgn_button.h"
#include "controls/skin/page_control.h"
#include "controls/skin/panel.h"
#include "controls/skin/skin_data.h"
#include "controls/skin/skinned_controls.h"
#include "controls/skin/status_bar.h"
#include "controls/skin/tool_bar.h"
#include "core/text/md5_digest.h"
#include "core/ui/canvas_draw.h"
#include "framework/change_scale.h"
#include "framework/class_rows.h"
#include "framework/dm.h"
#include "framework/qel_form.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/widgets/image_list.h"
#include "platform/vcl/widgets/qt_color.h"
#include "platform/vcl/widgets/string_grid.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QRadioButton>
#include <QStyleOptionMenuItem>
#include <QTextEdit>

#include <cmath>

namespace
{

// A QPointer, so ApplicationMainForm returns null once the main form is destroyed rather than a
// dangling pointer.
QPointer<QWidget> g_mainForm;

// Dynamic property on each styled form: the balloon hint object, or null when custom hints are
// off. InitFormFrame writes it and THintFilter reads it.
const char *const kCustomHintProperty = "qelCustomHint";
// Dynamic property on a QMenu holding its image list as an untyped pointer that is not owned;
// MenuImages casts it back.
const char *const kMenuImagesProperty = "qelMenuImages";

// The classes the style rows below test, each control's answers kept per class.
using TStyleRows =
    TClassRows<TkivFormBar, TkivToolBar, TkivInputBox, TStringGrid, TkivPanel, TkivGroupbox,
               TkivImage, TkivInputGrid, TkivSpeedButton, TkivButtonedEdit, TkivTreeComboEdit,
               TkivStatusBar, TkivTabControl, TkivPageControl, TkivRGNButton, TkivNavigate,
               TkivButtonGroup, TCrmFolderBox, TCrmFlagPanel, TkivDockTabSet, TkivPopupPanel,
               TkivRadioButton, TkivCheckBox, TDePageControl>;

// A menu item's own handlers live on a child object of the action.
class TMenuItemHandlers : public QObject
{
public:
    // Parented to the action, so it is deleted along with it; handlersOf finds it by this fixed
    // object name.
    explicit TMenuItemHandlers(QAction *item) : QObject(item) { setObjectName(QStringLiteral("qelMenuItemHandlers")); }
    TMenuDrawItemEvent draw;
    TMenuMeasureItemEvent measure;
};

// Only direct children of the action are searched. A null item, or an action with no handler
// object, yields null, so every caller tests the result.
TMenuItemHandlers *handlersOf(const QAction *item)
{
    return item ? item->findChild<TMenuItemHandlers *>(QStringLiteral("qelMenuItemHandlers"),
                                                       Qt::FindDirectChildrenOnly)
                : nullptr;
}

// Creates at most one handler object per action. Later calls return the existing one, so setting
// the draw handler leaves the measure handler in place.
TMenuItemHandlers *ensureHandlers(QAction *item)
{
    TMenuItemHandlers *h = handlersOf(item);
    return h ? h : new TMenuItemHandlers(item);
}

// Returns the first QMenu the action is attached to. An action that sits only in a menu bar yields
// null, and callers then fall back to the default font and no images.
QMenu *menuOf(const QAction *item)
{
    for (QObject *w : item->associatedObjects())
        if (auto *m = qobject_cast<QMenu *>(w))
            return m;
    return nullptr;
}

// The form a widget belongs to: the nearest base form, else its window (menus are windows
// of their own, so they are passed through).
QWidget *formOf(QWidget *w)
{
    // The nearest TQelForm wins even inside another window, so a form hosted in a tab counts as
    // its own form. A popup menu is a window, so it is skipped and the walk goes on to its parent.
    for (QWidget *p = w; p; p = p->parentWidget()) {
        if (dynamic_cast<TQelForm *>(p))
            return p;
        if (p->isWindow() && !qobject_cast<QMenu *>(p))
            return p;
    }
    // Reached only when the chain holds no window except menus, as with a parentless QMenu.
    return nullptr;
}

// True if any QMenuBar holds the action. DrawMenuItem then leaves out the gradient band and starts
// the text at the left edge.
bool topLevelInMenuBar(const QAction *item)
{
    for (QObject *w : item->associatedObjects())
        if (qobject_cast<QMenuBar *>(w))
            return true;
    return false;
}

// Both measuring and drawing use this one text form, so the widths they work out agree.
QString shortcutText(const QAction *item)
{
    return item->shortcut().toString(QKeySequence::NativeText);
}

void setWindowColor(QWidget *w, TColor c)
{
    // ColorToRGB turns the TColor into RGB before it is converted to a QColor.
    const QColor colour = ToQColor(ColorToRGB(c));
    // Without auto-fill the widget does not paint its own Window colour, and its parent's
    // background shows through.
    w->setAutoFillBackground(true);
    // An unchanged palette is not set again: that would send change events down the tree.
    if (w->palette().color(QPalette::Window) == colour && w->palette().isBrushSet(QPalette::Active, QPalette::Window))
        return;
    // palette() returns a copy. The changed copy must be set back for the colour to take effect.
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    w->setPalette(pal);
}

// Owner-drawn menus: items with a handler draw and measure through it.
class TkivMenuStyle : public QProxyStyle
{
public:
    explicit TkivMenuStyle(const TkivFormStyle *style) : m_style(style) {}

    // Replaces only menu items whose action has a draw handler; every other element goes to the
    // base style. save/restore keeps the handler's pen, brush and font from carrying over into
    // later drawing.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if (element == CE_MenuItem) {
            if (auto *menu = qobject_cast<const QMenu *>(widget)) {
                // The item is found at the centre of its own rectangle, since the option does not
                // carry the action.
                QAction *item = menu->actionAt(option->rect.center());
                TMenuItemHandlers *h = handlersOf(item);
                if (h && h->draw) {
                    const bool selected = option->state & State_Selected;
                    painter->save();
                    h->draw(item, *painter, option->rect, selected);
                    painter->restore();
                    return;
                }
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    // The measure handler gets the base size as its starting values and may change either one.
    // Items without a measure handler keep the base size.
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        if (type == CT_MenuItem) {
            auto *menu = qobject_cast<const QMenu *>(widget);
            auto *mi = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
            if (menu && mi) {
                if (QAction *item = actionFor(menu, *mi)) {
                    TMenuItemHandlers *h = handlersOf(item);
                    if (h && h->measure) {
                        int w = size.width(), hgt = size.height();
                        h->measure(item, w, hgt);
                        return QSize(w, hgt);
                    }
                }
            }
        }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        // The items fill the menu: no frame or margins around them.
        if (qobject_cast<const QMenu *>(widget) &&
            (metric == PM_MenuPanelWidth || metric == PM_MenuHMargin || metric == PM_MenuVMargin))
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    // The option carries no action: the item is found by its text ("caption\tshortcut").
    static QAction *actionFor(const QMenu *menu, const QStyleOptionMenuItem &mi)
    {
        // A separator option matches the first visible separator action. A text option matches the
        // first visible non-separator action whose text equals the caption before the tab:
        // "Open\tCtrl+O" matches an action whose text is "Open". Two items with the same caption
        // both resolve to the first.
        const bool separator = mi.menuItemType == QStyleOptionMenuItem::Separator;
        for (QAction *a : menu->actions()) {
            if (!a->isVisible())
                continue;
            if (separator ? a->isSeparator() : (!a->isSeparator() && a->text() == mi.text.section(QLatin1Char('\t'), 0, 0)))
                return a;
        }
        return nullptr;
    }
    const TkivFormStyle *m_style;
};

// Tool tips of windows whose custom hint is the form style's balloon.
class THintFilter : public QObject
{
public:
    using QObject::QObject;
    // Installed on the application, so it sees tool-tip and leave events for every widget. It acts
    // only for forms whose custom-hint property holds a TkivHint; otherwise Qt's own tool tip
    // runs.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip && event->type() != QEvent::Leave)
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w)
            return false;
        QWidget *form = formOf(w);
        auto *hint = form ? qobject_cast<TkivHint *>(form->property(kCustomHintProperty).value<QObject *>())
                          : nullptr;
        if (!hint)
            return false;
        if (event->type() == QEvent::Leave) {
            // Hides the balloon only if it is showing for this widget. Returning false lets the
            // leave event reach the widget as usual.
            if (hint->HintControl() == w)
                hint->HideHint();
            return false;
        }
        // A widget with no tool-tip text gets no balloon, and Qt handles the event.
        if (w->toolTip().isEmpty())
            return false;
        // Returning true consumes the event, so Qt's own tool tip does not appear as well.
        hint->ShowHint(w, static_cast<QHelpEvent *>(event)->globalPos());
        return true;
    }
};

} // namespace

// ---- menu item handlers

void SetMenuItemDrawHandler(QAction *item, TMenuDrawItemEvent handler)
{
    // A null item is ignored. The new handler replaces any earlier draw handler and leaves the
    // measure handler alone.
    if (item)
        ensureHandlers(item)->draw = std::move(handler);
}

void SetMenuItemMeasureHandler(QAction *item, TMenuMeasureItemEvent handler)
{
    if (item)
        ensureHandlers(item)->measure = std::move(handler);
}

bool HasMenuItemDrawHandler(const QAction *item)
{
    const TMenuItemHandlers *h = handlersOf(item);
    return h && h->draw;
}

bool HasMenuItemMeasureHandler(const QAction *item)
{
    const TMenuItemHandlers *h = handlersOf(item);
    return h && h->measure;
}

void SetMenuImages(QMenu *menu, TImageList *images)
{
    // Only the pointer is stored. The menu does not own the list, which must outlive the menu's
    // drawing.
    if (menu)
        menu->setProperty(kMenuImagesProperty, QVariant::fromValue(static_cast<void *>(images)));
}

TImageList *MenuImages(const QMenu *menu)
{
    return menu ? static_cast<TImageList *>(menu->property(kMenuImagesProperty).value<void *>()) : nullptr;
}

QWidget *ApplicationMainForm() { return g_mainForm; }

void SetApplicationMainForm(QWidget *form) { g_mainForm = form; }

// ---- the component

TkivFormStyle::TkivFormStyle(QObject *owner)
    : QObject(owner), m_hint(std::make_unique<TkivHint>()),
      m_menuStyle(std::make_unique<TkivMenuStyle>(this)), m_hintFilter(std::make_unique<THintFilter>())
{
    // The default font is this family at 10 points, until setQelDefaultFont changes it.
    m_defaultFont = QFont(QStringLiteral("宋体"));
    m_defaultFont.setPointSize(10);
    m_hint->setHideAfter(3000);
    // Without an application object no filter is installed, and no balloon hints are intercepted.
    if (qApp)
        qApp->installEventFilter(m_hintFilter.get());
}

TkivFormStyle::~TkivFormStyle()
{
    // The filter comes off before its object is destroyed along with the members.
    if (qApp)
        qApp->removeEventFilter(m_hintFilter.get());
    // Menus still styled by this component fall back to the application's style.
    for (QWidget *w : QApplication::allWidgets())
        if (w->style() == m_menuStyle.get())
            w->setStyle(nullptr);
    // Hides any balloon that is still showing before the hint object is deleted.
    m_hint->HideHint();
}

TkivHint::TOnQelShowHint TkivFormStyle::OnQelShowHint() const { return m_hint ? m_hint->OnQelShowHint : nullptr; }

void TkivFormStyle::setOnQelShowHint(TkivHint::TOnQelShowHint handler) { m_hint->OnQelShowHint = std::move(handler); }

TkivHint::TOnQelPrepareHint TkivFormStyle::OnQelPrepareHint() const
{
    return m_hint ? m_hint->OnQelPrepareHint : nullptr;
}

void TkivFormStyle::setOnQelPrepareHint(TkivHint::TOnQelPrepareHint handler)
{
    m_hint->OnQelPrepareHint = std::move(handler);
}

// Top-level windows come first, leaving out menus, the balloon hint and tool-tip, popup or desktop
// windows. A main window with two module forms in tabs gives three entries. The second loop takes
// only widgets that are not windows, so no form is listed twice.
QList<QWidget *> TkivFormStyle::OpenForms()
{
    QList<QWidget *> forms;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMenu *>(w) || qobject_cast<TkivHint *>(w))
            continue;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::ToolTip || type == Qt::Popup || type == Qt::Desktop)
            continue;
        forms.append(w);
    }
    // A form hosted in a tab is no window of its own, yet it is a form.
    for (QWidget *w : QApplication::allWidgets())
        if (!w->isWindow() && dynamic_cast<TQelForm *>(w))
            forms.append(w);
    return forms;
}

// InitFormStyle leads to InitFormFrame, which does nothing between BeginUpdate and EndUpdate. The
// stored values still apply at the next restyle.
void TkivFormStyle::restyleAll()
{
    for (QWidget *form : OpenForms())
        InitFormStyle(form);
}

void TkivFormStyle::setQelBackGroundColor(TColor c)
{
    m_backGroundColor = c;
    restyleAll();
}

void TkivFormStyle::setQelGradientStartColor(TColor c)
{
    // Passing the unchanged background through its setter is what restyles every form with the new
    // gradient start.
    m_gradientStartColor = c;
    setQelBackGroundColor(m_backGroundColor);
}

void TkivFormStyle::setQelSelectedColor(TColor c)
{
    m_selectedColor = c;
    setQelBackGroundColor(m_backGroundColor);
}

void TkivFormStyle::setQelCustomHint(bool on)
{
    m_customHint = on;
    setQelBackGroundColor(m_backGroundColor);
}

void TkivFormStyle::setQelSkinData(TkivSkinData *skin)
{
    m_skinData = skin;
    setQelBackGroundColor(m_backGroundColor);
}

void TkivFormStyle::setQelDefaultFont(const QFont &font)
{
    const QFont old = m_defaultFont;
    m_defaultFont = font;
    // Each form is restyled with the stored font before any of its navigation bars are rescaled.
    for (QWidget *form : OpenForms()) {
        InitFormStyle(form);
        // The main window's navigation bars follow the new size, keeping their steps.
        if (QelChangeNavigate && form == ApplicationMainForm())
            for (TkivNavigate *bar : form->findChildren<TkivNavigate *>())
                ChangeNavigateFonts(*bar, font);
    }
}

// Replays the current font, which restyles every open form once after loading.
void TkivFormStyle::Loaded() { setQelDefaultFont(m_defaultFont); }

void TkivFormStyle::EndUpdate()
{
    // The flag must be set first, or InitFormFrame would still return at once. One restyle then
    // covers every value changed during the update.
    m_updateStyle = true;
    setQelDefaultFont(m_defaultFont);
}

void TkivFormStyle::InitFormFrame(QWidget *form)
{
    if (!m_updateStyle || !form)
        return;
    // The skin's face colour is set before the components are visited, so styleComponent's
    // container colour matches the background when a skin is present.
    if (m_skinData)
        m_skinData->setFaceColor(m_backGroundColor);
    setWindowColor(form, m_backGroundColor);
    // A form that only inherits its font also gets the font set on itself, which sets WA_SetFont
    // and stops it following its parent's font.
    if (form->font() != m_defaultFont || !form->testAttribute(Qt::WA_SetFont))
        form->setFont(m_defaultFont);
    // Frames skip this step. setDrawMenu on a form searches all of its descendants.
    if (!IsFrame(form))
        setDrawMenu(form);
    ForEachComponent(
        form,
        [this, form](QObject *c) {
            // A frame is styled through a recursive call, which also gives it its own custom-hint
            // property.
            if (IsFrame(c))
                InitFormFrame(static_cast<QWidget *>(c));
            else
                styleComponent(c, form);
        },
        false);
    // Written last, after every component has been styled. The filter reads it from the form that
    // formOf finds.
    form->setProperty(kCustomHintProperty,
                      QVariant::fromValue<QObject *>(m_customHint ? m_hint.get() : nullptr));
}

void TkivFormStyle::InitFormColor(QWidget *form)
{
    // Same colour step as InitFormFrame, with the same update check.
    if (m_updateStyle && form)
        setWindowColor(form, m_backGroundColor);
}

void TkivFormStyle::styleComponent(QObject *c, QWidget *form)
{
    const TColor back = m_backGroundColor;
    TkivSkinData *skin = m_skinData;
    // The cache is per thread, because it has no locking. rows holds c's answers for all listed
    // classes, and cast yields null where a row does not match.
    thread_local TStyleRows styleRows;
    const std::uint64_t rows = styleRows.of(c);
    // Every row that matches applies.
    if (auto *bar = TStyleRows::cast<TkivFormBar>(c, rows)) {
        // A form bar matches again further down, where it gets the skin.
        bar->SetBarColor(back);
        bar->setQelCaptionFont(bar->QelCaptionFont());
    }
    if (auto *bar = TStyleRows::cast<TkivToolBar>(c, rows)) {
        // The main form's tool bars start from the background and other forms' from white. The
        // gradient ends at the background offset by QelDeltaColor in each of red, green and blue.
        bar->setGradientStartColor(form == ApplicationMainForm() ? back : clWhite);
        const int d = bar->QelDeltaColor();
        bar->setGradientEndColor(OffsetColorRGB(back, d, d, d));
        bar->update();
    }
    if (auto *box = TStyleRows::cast<TkivInputBox>(c, rows))
        GiveSkin(box, skin);
    if (auto *grid = TStyleRows::cast<TStringGrid>(c, rows)) {
        grid->setGradientStartColor(m_gradientStartColor);
        grid->setGradientEndColor(back);
    }
    // The skin style repaints at once: only a new colour is handed over.
    const auto gradientStart = [this](TkivSkinStyle *style) {
        if (style->QelGradientStartColor() != m_gradientStartColor)
            style->setQelGradientStartColor(m_gradientStartColor);
    };
    // Normally the skin's face colour, which InitFormFrame set to the background. Through
    // InitLateControl the skin keeps whatever face colour it had last.
    const TColor containerColor = skin ? skin->FaceColor() : back;
    if (auto *panel = TStyleRows::cast<TkivPanel>(c, rows)) {
        gradientStart(panel->QelSkinStyle());
        if (panel->Color() != containerColor)
            panel->setColor(containerColor);
    }
    if (auto *box = TStyleRows::cast<TkivGroupbox>(c, rows)) {
        gradientStart(box->QelSkinStyle());
        if (!box->ParentBackground())
            box->setParentBackground(true);
        if (box->Color() != containerColor)
            box->setColor(containerColor);
    }
    // Menus and menu bars are found with qobject_cast, not the class table, and drawn by the proxy
    // style.
    if (auto *menu = qobject_cast<QMenu *>(c))
        menu->setStyle(m_menuStyle.get());
    if (auto *menuBar = qobject_cast<QMenuBar *>(c))
        menuBar->setStyle(m_menuStyle.get());
    if (auto *image = TStyleRows::cast<TkivImage>(c, rows))
        GiveSkin(image, skin);
    if (auto *grid = TStyleRows::cast<TkivInputGrid>(c, rows))
        GiveSkin(grid, skin);
    if (auto *button = TStyleRows::cast<TkivSpeedButton>(c, rows))
        GiveSkin(button, skin);
    if (auto *edit = TStyleRows::cast<TkivButtonedEdit>(c, rows))
        GiveSkin(edit, skin);
    if (auto *edit = TStyleRows::cast<TkivTreeComboEdit>(c, rows))
        GiveSkin(edit, skin);
    if (auto *bar = TStyleRows::cast<TkivFormBar>(c, rows))
        GiveSkin(bar, skin);
    if (auto *bar = TStyleRows::cast<TkivStatusBar>(c, rows)) {
        GiveSkin(bar, skin);
        bar->setColor(back);
    }
    if (auto *tabs = TStyleRows::cast<TkivTabControl>(c, rows)) {
        // The tab control's own colour changes only when there is a skin. Its tab colour always
        // follows the background.
        if (skin && tabs->Color() != skin->FaceColor())
            tabs->setColor(skin->FaceColor());
        if (tabs->QelTabColor() != back)
            tabs->setQelTabColor(back);
    }
    if (auto *pages = TStyleRows::cast<TkivPageControl>(c, rows)) {
        if (pages->QelTabColor() != back)
            pages->setQelTabColor(back);
        GiveSkin(pages, skin);
    }
    if (auto *button = TStyleRows::cast<TkivRGNButton>(c, rows))
        GiveSkin(button, skin);
    if (auto *bar = TStyleRows::cast<TkivNavigate>(c, rows)) {
        gradientStart(bar->QelSkinStyle());
        if (bar->Color() != containerColor)
            bar->setColor(containerColor);
        GiveSkin(bar, skin);
        // Repaints only after the colour and skin are in place.
        bar->PaintModule(true);
    }
    if (auto *group = TStyleRows::cast<TkivButtonGroup>(c, rows))
        GiveSkin(group, skin);
    if (auto *box = TStyleRows::cast<TCrmFolderBox>(c, rows))
        GiveSkin(box, skin);
    if (auto *flags = TStyleRows::cast<TCrmFlagPanel>(c, rows))
        GiveSkin(flags, skin);
    if (auto *dock = TStyleRows::cast<TkivDockTabSet>(c, rows))
        GiveSkin(dock, skin);
    if (auto *panel = TStyleRows::cast<TkivPopupPanel>(c, rows))
        panel->setColor(back);
    if (auto *radio = TStyleRows::cast<TkivRadioButton>(c, rows))
        radio->setColor(back);
    // These two get the colour through the palette, unlike the setColor used for the other
    // controls.
    if (auto *check = TStyleRows::cast<TkivCheckBox>(c, rows))
        setWindowColor(check, back);
    if (auto *pages = TStyleRows::cast<TDePageControl>(c, rows))
        setWindowColor(pages, back);
}

// ---- menus

void TkivFormStyle::setDrawMenu(QWidget *form)
{
    if (!form)
        return;
    const QList<QMenu *> menus = form->findChildren<QMenu *>();
    for (QMenu *menu : menus) {
        // A menu is kept if its parent, or the menu itself when it has no parent, resolves to this
        // form, or if it is a direct child of the form. Menus under a nested TQelForm are left to
        // that form's own call.
        if (formOf(menu->parentWidget() ? menu->parentWidget() : menu) != form && menu->parentWidget() != form)
            continue;
        menu->setStyle(m_menuStyle.get());
        for (QAction *item : menu->actions()) {
            // Every item gets a handler object. Draw or measure handlers set earlier on an item
            // are kept, so per-item drawing wins over the style's.
            TMenuItemHandlers *h = ensureHandlers(item);
            if (!h->draw)
                h->draw = [this](QAction *a, QPainter &p, const QRect &r, bool sel) { DrawMenuItem(a, p, r, sel); };
            if (!h->measure)
                h->measure = [this](QAction *a, int &w, int &hgt) {
                    const QSize s = MeasureMenuItem(a);
                    w = s.width();
                    hgt = s.height();
                };
        }
    }
}

int TkivFormStyle::itemScale(const QAction *item) const
{
    QMenu *menu = menuOf(item);
    QWidget *form = menu ? formOf(menu->parentWidget() ? menu->parentWidget() : menu) : nullptr;
    // Starts at 100. The handler is asked only when the item's menu resolves to a form.
    int scale = 100;
    if (form && OnQelItemSize)
        OnQelItemSize(const_cast<TkivFormStyle *>(this), form, scale);
    return scale;
}

QSize TkivFormStyle::MeasureMenuItem(QAction *item) const
{
    QMenu *menu = menuOf(item);
    const TImageList *images = MenuImages(menu);
    QFont font = menu ? menu->font() : m_defaultFont;
    // With an image list of 16-pixel height and FMenuDeltaX 4 the height is 24; without images it
    // is FMenuBarHeight.
    int height = images ? images->Height() + 2 * FMenuDeltaX : FMenuBarHeight;
    const int scale = itemScale(item);
    if (scale != 100) {
        // A scaled item measures its text in the form's font instead of the menu's.
        if (QWidget *form = formOf(menu->parentWidget() ? menu->parentWidget() : menu))
            font = form->font();
    }
    const QFontMetrics fm(font);
    // Example: text 50 pixels wide gives 58. At scale 150 the height 24 becomes 36 and the width
    // round(87.0) = 87.
    int width = fm.horizontalAdvance(item->text()) + 2 * FMenuDeltaX;
    if (scale != 100) {
        height = int(std::lround(height * scale / 100.0));
        width = int(std::lround(width * scale / 100.0));
    }
    // Halved after scaling, so a separator at scale 100 with no images is 12 high.
    if (item->isSeparator())
        height /= 2;
    if (!images) {
        // Without images a square band as wide as the item is tall is reserved on the left. A
        // submenu adds 16. Unscaled: 58 + 24 + 16 = 98.
        width += height;
        if (item->menu())
            width += 16;
    }
    if (!item->shortcut().isEmpty())
        width += fm.horizontalAdvance(shortcutText(item)) + 10;
    return QSize(width, height);
}

void TkivFormStyle::DrawMenuItem(QAction *item, QPainter &canvas, const QRect &rect, bool selected) const
{
    QMenu *menu = menuOf(item);
    const TImageList *images = MenuImages(menu);
    const bool topLevel = topLevelInMenuBar(item);
    if (QWidget *form = menu ? formOf(menu->parentWidget() ? menu->parentWidget() : menu) : nullptr)
        canvas.setFont(form->font());
    canvas.fillRect(rect, ToQColor(ColorToRGB(m_backGroundColor)));
    // A separator's rectangle is half height, so doubling it gives the same band width as the text
    // items.
    const int band = item->isSeparator() ? rect.height() * 2 : rect.height();
    if (!topLevel)
        DrawGradient(canvas, QRect(rect.left(), rect.top(), band, band), m_gradientStartColor, false,
                     m_backGroundColor);
    QColor ink = ToQColor(ColorToRGB(clWindowText));
    if (selected) {
        // Inset by 2. The 1-pixel black outline is drawn inside this rectangle and the selected
        // colour fills the rest, with the text turned white.
        const QRect frame = rect.adjusted(2, 2, -2, -2);
        canvas.setPen(QPen(Qt::black, 1));
        canvas.setBrush(Qt::NoBrush);
        canvas.drawRect(frame.adjusted(0, 0, -1, -1));
        canvas.fillRect(frame.adjusted(1, 1, -1, -1), ToQColor(ColorToRGB(m_selectedColor)));
        ink = Qt::white;
    }
    if (item->isSeparator()) {
        const int y = rect.top() + rect.height() / 2;
        // Two lines at mid height, shadow colour then window colour one pixel lower, starting past
        // the band plus 2 * FMenuDeltaX.
        const int x = rect.left() + band + 2 * FMenuDeltaX;
        canvas.setPen(ToQColor(ColorToRGB(clBtnShadow)));
        canvas.drawLine(x, y, rect.right() - 2, y);
        canvas.setPen(ToQColor(ColorToRGB(clWindow)));
        canvas.drawLine(x, y + 1, rect.right(), y + 1);
        return;
    }
    QRect imageBox;
    if (images) {
        imageBox = QRect(rect.left() + FMenuDeltaX, rect.top() + FMenuDeltaX, images->Width(), images->Height());
        // An item without an ImageIndex property uses -1 and draws no image. A checked item shows
        // its check mark there instead of its image.
        const int index = item->property("ImageIndex").isValid() ? item->property("ImageIndex").toInt() : -1;
        if (index >= 0 && !item->isChecked())
            images->Draw(canvas, imageBox.left(), imageBox.top(), index);
    } else {
        imageBox = QRect(rect.left(), rect.top(), band, band);
    }
    if (item->isChecked()) {
        // Items of an exclusive action group get a bullet, other checked items a check mark,
        // centred in the image box.
        const bool radio = item->actionGroup() && item->actionGroup()->isExclusive();
        canvas.setPen(ink);
        canvas.drawText(imageBox, Qt::AlignCenter, radio ? QStringLiteral("●") : QStringLiteral("√"));
    }
    QFont f = canvas.font();
    if (menu && menu->defaultAction() == item)
        f.setBold(true);
    canvas.setFont(f);
    // Disabled text is silver, even on a selected item.
    if (!item->isEnabled())
        ink = ToQColor(clSilver);
    canvas.setPen(ink);
    // Top-level menu-bar items start at 2 * FMenuDeltaX. The others start past the band as well.
    const int x = rect.left() + 2 * FMenuDeltaX + (topLevel ? 0 : band);
    canvas.drawText(QRect(x, rect.top(), rect.right() - x, rect.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    item->text());
    if (item->shortcut().isEmpty() || !menu)
        return;
    // All shortcuts of a menu start in one column, set by the longest.
    QString longest;
    for (QAction *sibling : menu->actions()) {
        const QString s = shortcutText(sibling);
        // The longest shortcut is chosen by its length in local 8-bit encoding, not by pixel
        // width.
        if (s.toLocal8Bit().size() > longest.toLocal8Bit().size())
            longest = s;
    }
    // The column starts the longest shortcut's width plus 10 from the right edge, the same 10 that
    // MeasureMenuItem adds.
    const int sx = rect.right() + 1 - canvas.fontMetrics().horizontalAdvance(longest) - 10;
    canvas.drawText(QRect(sx, rect.top(), rect.right() + 1 - sx, rect.height()),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shortcutText(item));
}

// ---- value fingerprints

void TkivFormStyle::GetFromValue(QObject *form, TStringList &strList, QWidget *parent, const QString &prefix) const
{
    if (!form)
        return;
    std::function<void(QObject *)> visit;
    visit = [&](QObject *c) {
        auto *w = qobject_cast<QWidget *>(c);
        if (!w)
            return;
        // Labels are not windowed controls: never filtered by the parent.
        if (parent && !qobject_cast<QLabel *>(w)) {
            bool inside = false;
            for (QWidget *p = w->parentWidget(); p && !inside; p = p->parentWidget())
                inside = p == parent;
            if (!inside)
                return;
        }
        // Keys nest through frames: a frame "fr1" holding edit "ed" gives the line "fr1_ed_=abc".
        const QString key = prefix + w->objectName() + QLatin1Char('_');
        const auto add = [&](const QString &value) { strList.Add(key + QLatin1Char('=') + value); };
        // The first matching type decides how the value is read, so a type tested early is read
        // its own way even if it also derives from a later one. A widget matching no type adds no
        // line.
        if (IsFrame(w))
            GetFromValue(w, strList, parent, key);
        else if (auto *e = dynamic_cast<TkivLabeledEdit *>(w))
            add(e->text());
        else if (auto *e = dynamic_cast<TkivTreeComboEdit *>(w))
            add(e->QelValue());
        else if (auto *e = dynamic_cast<TkivButtonedEdit *>(w))
            add(e->QelValue());
        else if (auto *e = dynamic_cast<QDateTimeEdit *>(w))
            add(e->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        else if (auto *e = dynamic_cast<TkivComboEdit *>(w))
            add(QString::number(e->currentIndex()) + QLatin1Char('_') + e->QelValue());
        else if (auto *e = dynamic_cast<TkivComboBox *>(w))
            add(e->currentText());
        else if (auto *e = dynamic_cast<TkivCheckBox *>(w))
            add(e->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        else if (auto *e = dynamic_cast<TkivCheckListBox *>(w))
            add(e->GetSelectItem(0));
        else if (auto *e = dynamic_cast<QLineEdit *>(w))
            add(e->text());
        else if (auto *e = dynamic_cast<QPlainTextEdit *>(w))
            add(e->toPlainText());
        else if (auto *e = dynamic_cast<QTextEdit *>(w))
            add(e->toPlainText());
        else if (auto *e = dynamic_cast<TkivSpinEdit *>(w))
            add(QString::number(e->value()));
        else if (auto *e = dynamic_cast<QCheckBox *>(w))
            add(e->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        else if (auto *e = dynamic_cast<QRadioButton *>(w))
            add(e->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    };
    // Frames are listed through their own call, with their name as prefix.
    ForEachComponent(form, visit, false);
}

QString TkivFormStyle::GetMD5ByFromValue(QObject *form, QWidget *parent) const
{
    TStringList lines;
    GetFromValue(form, lines, parent, QString());
    // Sorting makes the digest independent of the order in which components were visited.
    lines.Sort();
    return GetStringMD5(lines.Text());
}
