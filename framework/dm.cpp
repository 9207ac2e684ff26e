/*
 * TDM is the program's shared data module: one instance is registered through SetDM and read back
 * with GetDM, and it owns the query, skin data and form style that forms share. Its style pass
 * walks a form's component tree and gives each control class its skin, colours, formats and row
 * heights. Its zoom pass rescales grids, edits, fonts and geometry and records each form's
 * percentage by object name. It also fills date-range drop-downs and limits them by session
 * privileges, shows the shared hint window, loads pictures and loads dictionary captions into
 * input grids.
 */
#include "framework/dm.h"
#include "framework/form_style.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/edits/plain_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/button_group.h"
#include "controls/skin/display_grid.h"
#include "controls/skin/hint_form.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/page_control.h"
#include "controls/skin/panel.h"
#include "controls/skin/rich_edit.h"
#include "controls/skin/skin_data.h"
#include "controls/skin/skinned_controls.h"
#include "controls/skin/tool_bar.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/text/text_utils.h"
#include "framework/class_rows.h"
#include "framework/control_ex.h"
#include "framework/qel_form.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/safe_path.h"
#include "platform/vcl/widgets/app_state.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTextEdit>
#include <cmath>

namespace
{
TDM *g_dm = nullptr;

const char *const kDmTagProperty = "Tag";

// The classes InitControlStyle tests, each control's answers kept per class.
using TDmStyleRows =
    TClassRows<TFrame, TkivDateRange, TkivCheckBox, TkivRichEdit, TkivPanel, TQelDisplayGrid,
               TkivInputGrid, TDePageControl, TkivTreeView, TkivSpeedButton, TkivButtonedEdit,
               TkivToolBar, TkivDateTimeEdit, TkivButtonGroup, TkivTabControl>;

// Rounds value × p / 100 to the nearest integer, halves away from zero: 13 at 125 gives 16.25, so
// 16; 75 at 150 gives 112.5, so 113.
int scaledBy(int value, int p)
{
    return int(std::lround(double(value) * p / 100.0));
}

// Calls fn on every child before deciding whether to descend into it. Controls that own parts
// (edits, grids, spin boxes, item views) are passed to fn but not entered. Frames are not entered
// when intoFrames is false.
void walk(QObject *parent, const std::function<void(QObject *)> &fn, bool intoFrames)
{
    const QObjectList children = parent->children();
    for (QObject *child : children) {
        // Menus are popups, yet their items are the form's components.
        if (auto *w = qobject_cast<QWidget *>(child);
            w && w->isWindow() && !qobject_cast<QMenu *>(w))
            continue;
        fn(child);
        if (OwnsParts(child) || (!intoFrames && IsFrame(child)))
            continue;
        walk(child, fn, intoFrames);
    }
}

// Pixel-sized fonts scale with rounding and never drop below 1 pixel, and point sizes scale
// fractionally. A font with neither size is set back unchanged.
void applyFont(QWidget *w, int p)
{
    QFont f = w->font();
    if (f.pixelSize() > 0)
        f.setPixelSize(std::max(1, scaledBy(f.pixelSize(), p)));
    else if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * p / 100.0);
    w->setFont(f);
}

// Geometry and fonts of the widget and everything inside, by p percent.
void scaleTree(QWidget *w, int p, bool self)
{
    // A widget's own font is scaled only when it was set explicitly or the widget is a window.
    // Widgets that inherit their font take it from the already scaled parent, so scaling them too
    // would apply the zoom twice.
    if (self) {
        if (w->testAttribute(Qt::WA_SetFont) || w->isWindow())
            applyFont(w, p);
        const QRect g = w->geometry();
        // A window keeps its position and only changes size; a child has its position scaled
        // together with its size.
        if (w->isWindow())
            w->resize(scaledBy(g.width(), p), scaledBy(g.height(), p));
        else
            w->setGeometry(scaledBy(g.x(), p), scaledBy(g.y(), p), scaledBy(g.width(), p),
                           scaledBy(g.height(), p));
    }
    // Recurses into child widgets only, leaving out child windows.
    for (QObject *o : w->children()) {
        auto *child = qobject_cast<QWidget *>(o);
        if (child && !child->isWindow())
            scaleTree(child, p, true);
    }
}

// "hh:nn:ss" (missing parts 0); false when it is not a time of day.
bool parseDayStart(const QString &text, int &h, int &m, int &s)
{
    // Only the seconds may be left out: "8:30" gives 8, 30, 0 and true, while "8" and "25:00" give
    // false.
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    bool ok1 = false, ok2 = false, ok3 = true;
    h = parts[0].toInt(&ok1);
    m = parts[1].toInt(&ok2);
    s = parts.size() == 3 ? parts[2].toInt(&ok3) : 0;
    return ok1 && ok2 && ok3 && h >= 0 && h < 24 && m >= 0 && m < 60 && s >= 0 && s < 60;
}

void styleDateTimeEdit(TkivDateTimeEdit *e)
{
    const QString format = e->Format();
    // Time editors always use "HH:mm:ss". A date-time editor keeps any format beginning
    // "yyyy-MM-dd HH", and a date editor keeps "yyyy-MM"; other formats are replaced.
    if (e->Kind() == dtkTime) {
        e->setFormat(QStringLiteral("HH:mm:ss"));
    } else if (e->isDateTime()) {
        if (!format.startsWith(QLatin1String("yyyy-MM-dd HH")))
            e->setFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // A full date-time editor is widened to 170 pixels unless its tag is 170.
        if (e->Format() == QLatin1String("yyyy-MM-dd HH:mm:ss") && ComponentTag(e) != 170)
            e->resize(170, e->height());
    } else if (format != QLatin1String("yyyy-MM")) {
        e->setFormat(QStringLiteral("yyyy-MM-dd"));
    }
}
} // namespace

TDM *GetDM()
{
    return g_dm;
}

void SetDM(TDM *dm)
{
    g_dm = dm;
}

qint64 ComponentTag(const QObject *c)
{
    // The tag is a dynamic property. Most components carry none: their dynamic names say so
    // without the search through every class's declared properties that property() makes
    // first (no class declares a "Tag" property).
    if (!c || !c->dynamicPropertyNames().contains(QByteArrayView(kDmTagProperty)))
        return 0;
    return c->property(kDmTagProperty).toLongLong();
}

void SetComponentTag(QObject *c, qint64 tag)
{
    // A null object is ignored.
    if (c)
        c->setProperty(kDmTagProperty, tag);
}

bool OwnsParts(const QObject *o)
{
    // The class test for each class is kept in a per-thread table, so the table needs no locking.
    thread_local TClassRows<IQelEdit, TStringGrid, QAbstractSpinBox, QComboBox, QTextEdit,
                            QPlainTextEdit, QAbstractItemView>
        partsRows;
    return partsRows.of(o) != 0;
}

bool IsFrame(const QObject *c)
{
    thread_local TClassRows<TFrame> frameRows;
    return frameRows.of(c) != 0;
}

void ForEachComponent(QObject *root, const std::function<void(QObject *)> &fn, bool intoFrames)
{
    if (root)
        walk(root, fn, intoFrames);
}

void DisableUngranted(QObject *root)
{
    TqelParam *session = GetQelParam();
    try {
        ForEachComponent(
            root,
            [session](QObject *c) {
                // A component whose tag the session grants with privilege 1 is left as it is.
                if (session->getPrivilege(ComponentTag(c)) == 1)
                    return;
                if (auto *a = qobject_cast<QAction *>(c)) {
                    // Framework actions are disabled, while other actions are hidden.
                    if (dynamic_cast<TQelAction *>(a)) {
                        if (a->isEnabled())
                            a->setEnabled(false);
                    } else if (a->isVisible()) {
                        a->setVisible(false);
                    }
                } else if (auto *w = qobject_cast<QWidget *>(c);
                           w && !w->testAttribute(Qt::WA_ForceDisabled)) {
                    // Its own flag: a window built while its host is disabled counts too.
                    w->setEnabled(false);
                }
            },
            true);
    } catch (...) {
    }
}

QString GetDataDictSQL(const QString &name, bool flag)
{
    // When flag is true the name is itself the query and is returned unchanged. Otherwise a name
    // such as "X" gives a select of t_sys_DataDict rows whose t_DisplayName is the quoted 'X',
    // ordered by f_ShowOrder.
    if (flag)
        return name;
    return QStringLiteral("select * from t_sys_DataDict where t_DisplayName=") + SqlQuoted(name) +
           QStringLiteral(" order by f_ShowOrder");
}

TDM::TDM(QObject *owner) : QObject(owner)
{
    qry1 = new TADOQuery(this);
    kivSkinData1 = new TkivSkinData(this);
    m_style = std::make_unique<TkivFormStyle>();
    kivFormStyle1 = m_style.get();
    // The font, background and skin settings are made between BeginUpdate and EndUpdate, so the
    // style applies them together.
    kivFormStyle1->BeginUpdate();
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(13);
    kivFormStyle1->setQelDefaultFont(font);
    kivFormStyle1->setQelBackGroundColor(14215660);
    kivFormStyle1->setQelSkinData(kivSkinData1);
    // A form's zoom scales its owner-drawn menus too.
    kivFormStyle1->OnQelItemSize = [this](QObject *, QWidget *form, int &scale) {
        // The zoom is looked up by the form's object name, which is the same key ScaleForm saves
        // under.
        scale = ReadScaleSize(form->objectName());
    };
    // Forms keep the plain hints unless a caller turns the balloon on.
    kivFormStyle1->setQelCustomHint(false);
    kivFormStyle1->EndUpdate();
    // AppPath ends in a slash, so names can be appended to it directly.
    AppPath = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    BindAppPara(GetAppPara());
}

TDM::~TDM()
{
    // The hint window has no owner, so it is deleted here. The app parameter's callback is then
    // cleared so it no longer points at this module.
    delete m_fHintForm;
    if (TAppPara *para = GetAppPara())
        para->OnShowHint = nullptr;
    // The global is cleared only when it still refers to this instance.
    if (g_dm == this)
        g_dm = nullptr;
}

bool TDM::FisAppActivate() const
{
    return ApplicationActive();
}

void TDM::BindAppPara(TAppPara *para)
{
    if (!para)
        return;
    // The callback holds a guarded pointer, so a hint sent after this module is destroyed is
    // dropped. A true isErr is passed as 1 and false as 0.
    QPointer<TDM> self(this);
    para->OnShowHint = [self](const QString &text, bool isErr, int ms) {
        if (self)
            self->ShowHint(text, isErr ? 1 : 0, ms);
    };
}

// ---- style ----

void TDM::InitFormStyle(QWidget *form)
{
    if (!form)
        return;
    // The form-level style is applied first, then InitControlStyle runs on each component without
    // entering frames. A frame is styled through InitControlStyle, which walks the frame's own
    // children.
    kivFormStyle1->InitFormStyle(form);
    ForEachComponent(
        form, [this](QObject *c) { InitControlStyle(c); }, false);
}

void TDM::InitFrameStyle(QWidget *frame)
{
    // A null frame does nothing, because ForEachComponent ignores a null root.
    ForEachComponent(
        frame, [this](QObject *c) { InitControlStyle(c); }, false);
}

void TDM::InitControlStyle(QObject *c)
{
    const QColor back = ToQColor(ColorToRGB(kivFormStyle1->QelBackGroundColor()));
    thread_local TDmStyleRows styleRows;
    // The class answers are computed once per component. The branches are tried in order and only
    // the first matching class is styled.
    const std::uint64_t rows = styleRows.of(c);
    if (auto *frame = TDmStyleRows::cast<TFrame>(c, rows)) {
        InitFrameStyle(frame);
    } else if (auto *range = TDmStyleRows::cast<TkivDateRange>(c, rows)) {
        InitDateRange(range);
    } else if (auto *check = TDmStyleRows::cast<TkivCheckBox>(c, rows)) {
        check->setQelkivStyle(true);
    } else if (auto *rich = TDmStyleRows::cast<TkivRichEdit>(c, rows)) {
        // Only read-only rich edits get the form background as their base colour.
        if (rich->isReadOnly()) {
            QPalette pal = rich->palette();
            pal.setColor(QPalette::Base, back);
            rich->setPalette(pal);
        }
    } else if (auto *panel = TDmStyleRows::cast<TkivPanel>(c, rows)) {
        panel->setColor(kivFormStyle1->QelBackGroundColor());
    } else if (auto *display = TDmStyleRows::cast<TQelDisplayGrid>(c, rows)) {
        display->ApplyStyle(kivSkinData1, kivFormStyle1->QelBackGroundColor(),
                            kivFormStyle1->QelDefaultFont());
    } else if (auto *grid = TDmStyleRows::cast<TkivInputGrid>(c, rows)) {
        GiveSkin(grid, kivSkinData1);
        // The "BackGround" image is given only to grids that have none and show no sum row.
        if (grid->QelBackGround().isEmpty() && !grid->QelSumVisible())
            grid->setQelBackGround(QStringLiteral("BackGround"));
        // The configured row height is applied only to grids whose tag reads as 0 and only when
        // that height is at least 20. Such grids first have their height lock removed.
        if (grid->QelTag().trimmed().toInt() == 0 && m_iSGRowHeight >= 20) {
            grid->setQelLockHeight(false);
            grid->setDefaultRowHeight(m_iSGRowHeight);
        }
    } else if (auto *pages = TDmStyleRows::cast<TDePageControl>(c, rows)) {
        GiveSkin(pages, kivSkinData1);
    } else if (auto *tree = TDmStyleRows::cast<TkivTreeView>(c, rows)) {
        GiveSkin(tree, kivSkinData1);
    } else if (auto *speed = TDmStyleRows::cast<TkivSpeedButton>(c, rows)) {
        GiveSkin(speed, kivSkinData1);
    } else if (auto *edit = TDmStyleRows::cast<TkivButtonedEdit>(c, rows)) {
        GiveSkin(edit, kivSkinData1);
        edit->setQelHideIcon(false);
    } else if (auto *bar = TDmStyleRows::cast<TkivToolBar>(c, rows)) {
        // A tool bar keeps any image list it already has.
        if (!bar->Images())
            bar->setImages(&ilToolBar32);
    } else if (auto *dt = TDmStyleRows::cast<TkivDateTimeEdit>(c, rows)) {
        styleDateTimeEdit(dt);
    } else if (auto *group = TDmStyleRows::cast<TkivButtonGroup>(c, rows)) {
        group->setQelColor(clWhite);
        GiveSkin(group, kivSkinData1);
    } else if (auto *tabs = TDmStyleRows::cast<TkivTabControl>(c, rows)) {
        // Room for the tab row and the line under it.
        if (tabs->height() < 27) {
            tabs->resize(tabs->width(), 27);
            tabs->setTabHeight(23);
        }
    }
}

// ---- zoom ----

void TDM::ScaleForm(QWidget *form, int p, bool absolute)
{
    // A null form, a percentage of 0 or less, and exactly 100 change nothing.
    if (!form || p <= 0 || p == 100)
        return;
    int keep = p;
    auto *qelForm = dynamic_cast<TQelForm *>(form);
    // For a framework form a relative zoom multiplies the form's current zoom: at 110, a p of 120
    // gives 132. A result below 90 or above 300 leaves the form untouched. For an absolute zoom,
    // or for other widgets, the saved value is p itself and m_ScaleSize is not updated.
    if (qelForm && !absolute) {
        keep = scaledBy(p, qelForm->m_ScaleSize);
        if (keep < 90 || keep > 300)
            return;
        qelForm->m_ScaleSize = keep;
    }
    const bool updates = form->updatesEnabled();
    // Painting is switched off during the resize and then set back to what it was before.
    form->setUpdatesEnabled(false);
    ScaleFrame(form, p);
    SaveScaleSize(form->objectName(), keep);
    if (QWidget *parent = form->parentWidget()) {
        // A child form fills its parent's contents rectangle in the parent's coordinates. A
        // top-level form is clipped to its screen's available area and centred on it.
        form->setGeometry(parent->contentsRect().translated(-parent->contentsRect().topLeft()));
    } else if (QScreen *screen =
                   form->screen() ? form->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        form->resize(std::min(form->width(), area.width()),
                     std::min(form->height(), area.height()));
        form->move(area.center() - QPoint(form->width() / 2, form->height() / 2));
    }
    form->setUpdatesEnabled(updates);
}

void TDM::ScaleFrame(QWidget *control, int p)
{
    // As in ScaleForm, a percentage of 0 or less or exactly 100 does nothing.
    if (!control || p <= 0 || p == 100)
        return;
    ForEachComponent(
        control,
        [this, p](QObject *c) {
            // A nested frame is scaled by its own call, since the walk does not enter frames. The
            // casts are tried in order and only the first match acts, so labeled edits are caught
            // before plain edits.
            if (auto *frame = dynamic_cast<TFrame *>(c)) {
                ScaleFrame(frame, p);
            } else if (auto *edit = dynamic_cast<TkivButtonedEdit *>(c)) {
                edit->setQelLockHeight(false);
                if (TkivGridView *drop = edit->QelDropDownGrid())
                    drop->setDefaultRowHeight(scaledBy(drop->DefaultRowHeight(), p));
            } else if (auto *grid = dynamic_cast<TStringGrid *>(c)) {
                // Every column width and row height is read before any of them is set. Negative
                // row heights are kept as they are rather than scaled.
                const int rowHeight = scaledBy(grid->DefaultRowHeight(), p);
                std::vector<int> widths, heights;
                for (int col = 0; col < grid->ColCount(); ++col)
                    widths.push_back(scaledBy(grid->ColWidths(col), p));
                for (int row = 0; row < grid->RowCount(); ++row)
                    heights.push_back(grid->RowHeights(row) < 0 ? grid->RowHeights(row)
                                                                : scaledBy(grid->RowHeights(row), p));
                grid->setDefaultRowHeight(rowHeight);
                for (int col = 0; col < grid->ColCount(); ++col)
                    grid->setColWidths(col, widths[size_t(col)]);
                for (int row = 0; row < grid->RowCount(); ++row)
                    grid->setRowHeights(row, heights[size_t(row)]);
                if (auto *display = dynamic_cast<TQelDisplayGrid *>(grid))
                    display->ScaleSizes(p);
            } else if (auto *l = dynamic_cast<TkivLabeledEdit *>(c)) {
                l->setQelLockHeight(false);
            } else if (auto *e = dynamic_cast<TkivEdit *>(c)) {
                e->setQelLockHeight(false);
            } else if (auto *cb = dynamic_cast<TkivCheckBox *>(c)) {
                cb->setQelLockHeight(false);
            } else if (auto *rb = dynamic_cast<TkivRadioButton *>(c)) {
                rb->setQelLockHeight(false);
            } else if (auto *dt = dynamic_cast<TkivDateTimeEdit *>(c)) {
                dt->setQelLockHeight(false);
            } else if (auto *sp = dynamic_cast<TkivSpinEdit *>(c)) {
                sp->setQelLockHeight(false);
            } else if (auto *co = dynamic_cast<TkivComboEdit *>(c)) {
                co->setQelLockHeight(false);
            } else if (auto *dr = dynamic_cast<TkivDateRange *>(c)) {
                dr->setQelLockHeight(false);
            }
        },
        false);
    // Geometry and fonts are scaled only from a window or a framework form. That pass descends
    // through nested frames too, so frames are not rescaled separately.
    if (control->isWindow() || dynamic_cast<TQelForm *>(control))
        scaleTree(control, p, true);
}

void TDM::SaveScaleSize(const QString &formName, int p)
{
    // A zoom of 100 or below 1 is stored as an empty value.
    if (p == 100 || p < 1)
        FScaleSizeList.setValues(formName, QString());
    else
        FScaleSizeList.setValues(formName, QString::number(p));
}

// ---- date ranges ----

QStringList TDM::DatePresetTexts()
{
    // The order of these seven texts matches the indexes 0 to 6 that DateRangeChangeIndex handles.
    return {QStringLiteral("今天"),   QStringLiteral("昨天"),   QStringLiteral("前天"),
            QStringLiteral("近一周"), QStringLiteral("上个月"), QStringLiteral("本月"),
            QStringLiteral("近一月")};
}

void TDM::DateRangeChangeIndex(QObject *, int index, TDateTime &from, TDateTime &to)
{
    const TDateTime today = Date();
    int y, m, d;
    DecodeDate(today, y, m, d);
    // Unless a case changes it, the range ends today. An unknown index also leaves from as it was.
    to = today;
    switch (index) {
    case 0:
        from = today;
        break;
    case 1:
        from = to = IncDay(today, -1);
        break;
    case 2:
        from = to = IncDay(today, -2);
        break;
    case 3:
        // The last week includes today: on the 15th it runs from the 9th to the 15th.
        from = IncDay(IncDay(today, -7), 1);
        break;
    case 4: {
        // Last month runs from the first of the previous month to the day before the first of this
        // month.
        const TDateTime firstOfThis = EncodeDate(y, m, 1);
        from = IncMonth(firstOfThis, -1);
        to = IncDay(firstOfThis, -1);
        break;
    }
    case 5:
        from = EncodeDate(y, m, 1);
        break;
    case 6:
        // The last month starts one day after the same day of the previous month: on the 15th it
        // starts on the 16th of the previous month.
        from = IncDay(IncMonth(today, -1), 1);
        break;
    default:
        break;
    }
}

void TDM::GetDayStartTime(int &h, int &m, int &s)
{
    const QString start =
        GetQelParam()->getSysParam(QStringLiteral("1"), QStringLiteral("00:00:00"));
    // An invalid system setting falls back to midnight.
    if (!parseDayStart(start, h, m, s))
        h = m = s = 0;
    const TDateTime startOfDay = EncodeTime(h, m, s, 0);
    // Before today's start time the day has not yet begun, so the offsets are moved back by a
    // total of 24 hours. A start of 08:00:00 checked at 07:00 gives −15 h, −59 min, −60 s, which
    // is 16 hours before midnight, the previous day's 08:00.
    if (startOfDay > TimeOf(Now())) {
        h -= 23;
        m -= 59;
        s -= 60;
    }
}

void TDM::InitDateRange(TkivDateRange *range)
{
    if (!range)
        return;
    TkivDateTimeEdit *to = range->QelToDateEdit();
    // Day-start offsets apply only to date-time ranges whose tag is not 100.
    if (to && to->isDateTime() && ComponentTag(range) != 100) {
        int h = 0, m = 0, s = 0;
        GetDayStartTime(h, m, s);
        range->setQelDeltaHours(h);
        range->setQelDeltaMinutes(m);
        range->setQelDeltaSeconds(s);
    }
    // The current index is taken before any list rebuild so it can be restored afterwards.
    const int index = range->currentIndex();
    if (range->QelShowCount() <= 0) {
        // When flow parameter "79" is 1, the range gets this module's seven presets and change
        // handler, with signals blocked while the list is rebuilt. Otherwise the range lists seven
        // of its own entries.
        if (GetQelParam()->GetFlowParam(QStringLiteral("79"), 0) == 1) {
            range->OnQelChangeIndex = &TDM::DateRangeChangeIndex;
            const QSignalBlocker block(range);
            range->clear();
            range->addItems(DatePresetTexts());
            range->setCurrentIndex(index < range->count() ? index : 0);
        } else {
            range->setQelInitListed(false);
            range->setQelShowCount(7);
        }
    }
    SetDateRangeByDatePri(range);
    // The saved index is restored only if the privilege limit kept that item. The dates are then
    // filled in for whichever item is current.
    if (index >= 0 && index < range->count())
        range->setCurrentIndex(index);
    if (range->currentIndex() >= 0)
        range->ChangeIndex(range->currentIndex(), false);
}

void TDM::SetDateRangeByDatePri(TkivDateRange *range)
{
    TqelParam *session = GetQelParam();
    // Nothing is limited when the session's m_datePri is set.
    if (!range || session->m_datePri)
        return;
    int allowed = session->GetFlowParam(QStringLiteral("119"), 0);
    // The allowed count comes from flow parameter "119". A count that is not positive or exceeds
    // the items falls back to 1; with 3 of 7 items, the first 3 remain.
    if (range->count() < allowed || allowed <= 0)
        allowed = 1;
    if (allowed != range->QelShowCount()) {
        // Ranges that use this module's presets lose their trailing items. Other ranges get the
        // allowed count as their show count.
        if (range->OnQelChangeIndex) {
            const QSignalBlocker block(range);
            while (range->count() > allowed)
                range->removeItem(range->count() - 1);
        } else {
            range->setQelInitListed(false);
            range->setQelShowCount(allowed);
        }
    }
    // The range stays usable only when more than one item is left, and its typed from and to dates
    // are always locked.
    range->setEnabled(range->count() > 1);
    if (range->QelFromDateEdit())
        range->QelFromDateEdit()->setEnabled(false);
    if (range->QelToDateEdit())
        range->QelToDateEdit()->setEnabled(false);
}

// ---- hints, fields, pictures, dictionaries ----

void TDM::ShowHint(const QString &text, quint8 isErr, int ms)
{
    // Empty text clears a hint that is already showing, even while the application is inactive.
    if (text.isEmpty()) {
        if (m_fHintForm)
            m_fHintForm->QelShowHint(QString(), false, ms);
        return;
    }
    if (!FisAppActivate())
        return;
    // The hint window is created on first use.
    if (!m_fHintForm) {
        m_fHintForm = new TfHintForm();
        m_fHintForm->QelInit(10, true);
    }
    m_fHintForm->QelShowHint(text, isErr == 1, ms);
    // Pending events are processed so the hint is drawn before the caller continues.
    QCoreApplication::processEvents();
}

QString TDM::getFieldByName(const QString &name, TADOQuery *ds) const
{
    // A null query means the module's own query. An inactive query or an unknown field gives an
    // empty string.
    TADOQuery *q = ds ? ds : qry1;
    if (!q || !q->Active())
        return QString();
    TField *field = q->FindField(name);
    return field ? field->AsString() : QString();
}

bool TDM::LoadPngFileByPicture(QImage &picture, const QString &name)
{
    QImage image;
    // The skin's pictures are tried first, then a file under the application folder. On failure
    // the picture is left unchanged.
    if (kivSkinData1 && kivSkinData1->LoadPngFile(image, name) && !image.isNull()) {
        picture = image;
        return true;
    }
    // Picture names are written the Windows way ("Images\btn_Page1.png").
    const QString file = qel::path::ResolveUnder(AppPath, name);
    if (!file.isEmpty() && QFileInfo::exists(file) && image.load(file)) {
        picture = image;
        return true;
    }
    return false;
}

bool TDM::LoadSGDict(TkivInputGrid *grid, const QString &text)
{
    QString result;
    // The result text is not checked, so this always returns true.
    QelControlEx().SetSGDataDict(grid, text, result, true);
    return true;
}

bool TDM::LoadSGDictByApp(TkivInputGrid *grid, const QString &appName, int type)
{
    const QString text = GetQelParam()->GetTitleByAppDetail(appName, QString(), type);
    // An empty title or a null grid gives false before the grid is touched. Otherwise the scene
    // name is stored on the grid before its columns are loaded.
    if (text.isEmpty() || !grid)
        return false;
    grid->setQelAppEnvName(appName);
    return LoadSGDict(grid, text);
}
