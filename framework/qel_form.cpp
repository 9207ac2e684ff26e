/*
 * Implements the base window of the modules: its standard actions, privilege and shortcut checks,
 * the wiring of data controls, SQL sending with retries, hints, modal showing and keeping the
 * zoom. The constructor builds the actions and the companion QelFormEx1 and installs an
 * application-wide key filter, which routes key presses inside the form to previewKey and
 * FormKeyDown. Loaded runs once, on the first show or modal show: it styles the form, hooks data
 * controls to DoQelOpenData, applies privileges and strips the keys of actions that have no
 * handler. FormShow then applies the stored zoom once, and FormDestroy stores it back. Every SQL
 * call goes through runSql.
 */
#include "framework/qel_form.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/edits/plain_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_combo_edit.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/page_control.h"
#include "core/data/query_cache.h"
#include "core/data/query_tags.h"
#include "core/session/app_para.h"
#include "core/session/form_messages.h"
#include "core/sql/res_sql.h"
#include "core/system/system_functions.h"
#include "core/text/text_utils.h"
#include "core/text/token_text.h"
#include "core/transport/tcp_client.h"
#include "framework/class_rows.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/format.h"
#include "platform/vcl/safe_path.h"
#include "platform/vcl/sysutils.h"
#include "platform/win/desktop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <cmath>
#include <exception>

namespace
{

// The form a widget belongs to: its nearest base-form ancestor (itself included).
TQelForm *owningForm(QObject *o)
{
    // Walks up the parents and answers the first TQelForm. A top-level widget other than a menu,
    // met before any form, ends the walk with null. So keys typed in a separate window (a dialog,
    // a pane) do not reach the form behind it, while menus opened from the form still count as
    // inside.
    for (; o; o = o->parent()) {
        if (auto *f = dynamic_cast<TQelForm *>(o))
            return f;
        if (auto *w = qobject_cast<QWidget *>(o); w && w->isWindow() && !qobject_cast<QMenu *>(w))
            return nullptr;
    }
    return nullptr;
}

// Operator ids enter SQL only as numbers.
QString sqlInteger(const QString &id)
{
    // Whitespace is trimmed and the id is printed again from its number: " 42 " gives 42, while
    // "42; x" or an empty id gives the literal null.
    bool ok = false;
    const qint64 v = id.trimmed().toLongLong(&ok);
    return ok ? QString::number(v) : QStringLiteral("null");
}

bool isEditInError(QObject *c, QString &hint)
{
    // True only for a widget that implements IQelEdit and reports the error state; hint then gets
    // its tooltip as the error text.
    auto *edit = dynamic_cast<IQelEdit *>(c);
    auto *w = qobject_cast<QWidget *>(c);
    if (!edit || !w || !edit->QelErrorState())
        return false;
    hint = w->toolTip();
    return true;
}

} // namespace

// ---- TQelAction ----

TQelAction::TQelAction(const QString &name, const QString &caption, const QKeySequence &shortcut,
                       QObject *parent)
    : QAction(caption, parent)
{
    setObjectName(name);
    setShortcut(shortcut);
    // The form dispatches its shortcuts itself (key preview), also inside a tab.
    setShortcutContext(Qt::WidgetShortcut);
    // triggered also goes through Execute, so menus and tool buttons meet the same enabled,
    // privilege and save checks as keys.
    connect(this, &QAction::triggered, this, [this] { Execute(this); });
}

// A non-zero component tag wins; act_PrintPreview and act_PrintDesign are tagged 1 and 2 in
// createActions. Otherwise only a writing action needs a privilege, the parent form's
// m_iPrivilegeID. An answer of 0 means no check.
qint64 TQelAction::RequiredPrivilege() const
{
    if (const qint64 tag = ComponentTag(this))
        return tag;
    if (!m_writes)
        return 0;
    auto *form = dynamic_cast<TQelForm *>(parent());
    return form ? form->m_iPrivilegeID : 0;
}

// True only when the handler ran. That needs a handler, the enabled state, a privilege granted
// with the value 1 when one is needed, and, for a saving action, all typed numbers stored. A
// refused privilege shows a hint on the parent form. Sender falls back to the action itself.
bool TQelAction::Execute(QObject *Sender)
{
    if (!OnExecute || !isEnabled())
        return false;
    // Code may have enabled the action again since the privilege walk: the privilege is
    // asked once more, right before the handler runs.
    if (const qint64 id = RequiredPrivilege(); id != 0 && GetQelParam()->getPrivilege(id) != 1) {
        if (auto *form = dynamic_cast<TQelForm *>(parent()))
            form->ShowHintMessage(QStringLiteral("没有相关【") + text() +
                                      QStringLiteral("】功能权限"),
                                  true, 1500);
        return false;
    }
    // A saving action stops while a grid still holds a typed number it has not stored;
    // TypedNumbersStored has already shown the cell and the hint.
    if (m_saves)
        if (auto *form = dynamic_cast<TQelForm *>(parent()); form && !form->TypedNumbersStored())
            return false;
    OnExecute(Sender ? Sender : this);
    return true;
}

// ---- creation ----

// Application-wide key preview of one form (a child of the form, gone with it).
class TQelFormKeyPreview : public QObject
{
public:
    // Parented to the form so that it dies with it; Qt removes an event filter from the
    // application when the filter object is destroyed.
    explicit TQelFormKeyPreview(TQelForm *form) : QObject(form), m_form(form) {}

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        // Only key presses are offered to the form, and a true answer eats the key before the
        // target widget sees it.
        return e->type() == QEvent::KeyPress && m_form->previewKey(watched, e);
    }

private:
    TQelForm *m_form;
};

TQelForm::TQelForm(QWidget *parent, qint64 tag) : QWidget(parent), m_tag(tag)
{
    setWindowTitle(QStringLiteral("公共窗体"));
    setMinimumSize(200, 100);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(13);
    setFont(f);
    m_sqlList = std::make_unique<TStringList>();
    // Only the tag's low 32 bits are kept: a tag of 4294967301 (2^32+5) gives 5. Loaded sets the
    // id the same way, and initFm from the host replaces it.
    m_iPrivilegeID = qint32(tag);
    SetComponentTag(this, tag);
    createActions();
    createFormEx();
    // The filter is installed on the whole application, so every key press in every window passes
    // previewKey, which keeps only those whose widget belongs to this form.
    qApp->installEventFilter(new TQelFormKeyPreview(this));
}

TQelForm::~TQelForm()
{
    // Stores the zoom under the form's object name and sets m_isFormDestroy, which stops
    // previewKey from handling keys during teardown.
    FormDestroy();
}

void TQelForm::createFormEx()
{
    // The companion's hint scrolling, hint interval and wait-form delay are fixed here; its
    // wait-form and popup-pane events come back to this form's handlers.
    QelFormEx1 = new TQelFormEx(this);
    QelFormEx1->setQelScrollMethod(ssLeftToRight);
    QelFormEx1->setQelFormHintInterval(300);
    QelFormEx1->setQelShowWaitTimes(150);
    QelFormEx1->OnQelShowWaitForm = [this](bool &isShow, int times, const QString &hint) {
        QelFormEx1QelShowWaitForm(isShow, times, hint);
    };
    QelFormEx1->onPopupForm = [this](QObject *) { QelFormEx1PopupForm(); };
}

// The popup pane was zoomed when it was made: bring it to the form's present zoom.
void TQelForm::QelFormEx1PopupForm()
{
    // Skips when there is no pane, when the pane already matches, or when the companion's zoom is
    // not positive (it is the divisor). A pane made at 100 with the form now at 125 is scaled by
    // 125; one made at 125 with the form at 100 is scaled by round(80) = 80. The new zoom is then
    // recorded so the pane is not scaled twice.
    QWidget *pane = QelFormEx1 ? QelFormEx1->FmPopupPane() : nullptr;
    if (!pane || QelFormEx1->ScaleSize() == m_ScaleSize || QelFormEx1->ScaleSize() <= 0)
        return;
    if (TDM *dm = GetDM())
        dm->ScaleFrame(pane, int(std::lround(m_ScaleSize * 100.0 / QelFormEx1->ScaleSize())));
    QelFormEx1->setScaleSize(m_ScaleSize);
}

void TQelForm::createActions()
{
    // Each action is a child of the form, so Actions() finds it and it is freed with the form.
    auto make = [this](const char *name, const QString &caption,
                       const QKeySequence &key = QKeySequence()) {
        return new TQelAction(QLatin1String(name), caption, key, this);
    };
    act_Close = make("act_Close", QStringLiteral("退出"));
    act_Add = make("act_Add", QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_N));
    act_Modify = make("act_Modify", QStringLiteral("修改"), QKeySequence(Qt::CTRL | Qt::Key_E));
    act_Delete = make("act_Delete", QStringLiteral("删除"), QKeySequence(Qt::CTRL | Qt::Key_D));
    act_Disable = make("act_Disable", QStringLiteral("停用"));
    act_Enable = make("act_Enable", QStringLiteral("启用"));
    act_Search = make("act_Search", QStringLiteral("检索"));
    act_Refresh = make("act_Refresh", QStringLiteral("刷新"), QKeySequence(Qt::Key_F5));
    act_Save = make("act_Save", QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S));
    act_Save->setToolTip(QStringLiteral("CTRL+S"));
    ac_Up = make("ac_Up", QStringLiteral("上移"));
    ac_Down = make("ac_Down", QStringLiteral("下移"));
    ac_Reload = make("ac_Reload", QStringLiteral("重载"), QKeySequence(Qt::CTRL | Qt::Key_R));
    ac_Select = make("ac_Select", QStringLiteral("选择"));
    ac_ShowCol = make("ac_ShowCol", QStringLiteral("设置"), QKeySequence(Qt::Key_F11));
    ac_Export = make("ac_Export", QStringLiteral("导出"), QKeySequence(Qt::CTRL | Qt::Key_F7));
    ac_First = make("ac_First", QString());
    ac_First->setToolTip(QStringLiteral("第一条"));
    ac_Prev = make("ac_Prev", QString());
    ac_Prev->setToolTip(QStringLiteral("上一条"));
    ac_Next = make("ac_Next", QString());
    ac_Next->setToolTip(QStringLiteral("下一条"));
    ac_Last = make("ac_Last", QString());
    ac_Last->setToolTip(QStringLiteral("最后一条"));
    act_Print = make("act_Print", QStringLiteral("打印"), QKeySequence(Qt::CTRL | Qt::Key_P));
    act_PrintPreview =
        make("act_PrintPreview", QStringLiteral("预览"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // These two tags become the privilege ids RequiredPrivilege answers for the two actions,
    // whatever their writes flag.
    SetComponentTag(act_PrintPreview, 1);
    act_PrintDesign = make("act_PrintDesign", QStringLiteral("设计"));
    SetComponentTag(act_PrintDesign, 2);
    ac_Verify = make("ac_Verify", QStringLiteral("审核"), QKeySequence(Qt::CTRL | Qt::Key_C));
    ac_drug = make("ac_drug", QStringLiteral("药品"));
    ac_Edit = make("ac_Edit", QStringLiteral("编辑"));
    ac_NewBill = make("ac_NewBill", QStringLiteral("新单"));
    ac_Call = make("ac_Call", QStringLiteral("调用"));
    ac_relative = make("ac_relative", QStringLiteral("相关"));
    ac_Browse = make("ac_Browse", QStringLiteral("浏览"));
    ac_import = make("ac_import", QStringLiteral("导入"), QKeySequence(Qt::CTRL | Qt::Key_F8));
    ac_help = make("ac_help", QStringLiteral("帮助"), QKeySequence(Qt::Key_F1));
    ac_Expand = make("ac_Expand", QStringLiteral("展开"));
    ac_Collapse = make("ac_Collapse", QStringLiteral("收起"));
    ac_sysFMSet = make("ac_sysFMSet", QStringLiteral("设置窗体"),
                       QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F12));
    ac_Log = make("ac_Log", QStringLiteral("日志"));
    act_PFormRefresh = make("act_PFormRefresh", QStringLiteral("父窗体刷新"));
    act_tsQelAction = make("act_tsQelAction", QStringLiteral("TabSheet得到焦点时触发"));
    ac_AdvQuery = make("ac_AdvQuery", QStringLiteral("综合查询"));
    ac_ReadCard = make("ac_ReadCard", QStringLiteral("读卡"), QKeySequence(Qt::Key_F2));
    act_Message = make("act_Message", QStringLiteral("消息"));
    act_FormZoom_Orig = make("act_FormZoom_Orig", QStringLiteral("恢复"),
                             QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F9));
    act_FormZoom_In = make("act_FormZoom_In", QStringLiteral("缩小"),
                           QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F10));
    act_FormZoom_Out = make("act_FormZoom_Out", QStringLiteral("放大"),
                            QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F11));

    // Handlers that change data ask the window's privilege again when they run.
    for (TQelAction *a : {act_Add, act_Modify, act_Delete, act_Disable, act_Enable, act_Save,
                          ac_Up, ac_Down, ac_Verify, ac_import, ac_NewBill})
        a->setWrites(true);
    // Only Save checks for unstored typed numbers before its handler runs.
    act_Save->setSaves(true);

    // Only these six actions get handlers here. When Loaded runs, ClearUnusedShortCuts removes the
    // keys of any action still without one.
    act_Close->OnExecute = [this](QObject *s) { act_CloseExecute(s); };
    ac_help->OnExecute = [this](QObject *s) { ac_helpExecute(s); };
    ac_sysFMSet->OnExecute = [this](QObject *s) { ac_sysFMSetExecute(s); };
    act_FormZoom_Out->OnExecute = [this](QObject *s) { act_FormZoom_OutExecute(s); };
    act_FormZoom_In->OnExecute = [this](QObject *s) { act_FormZoom_InExecute(s); };
    act_FormZoom_Orig->OnExecute = [this](QObject *s) { act_FormZoom_OrigExecute(s); };
}

QList<TQelAction *> TQelForm::Actions() const
{
    // Every TQelAction below the form, since findChildren searches recursively by default,
    // including those of child widgets.
    return findChildren<TQelAction *>();
}

qint64 TQelForm::Tag() const
{
    return m_tag;
}

// The object's tag and its component tag change together; m_iPrivilegeID is left as it is.
void TQelForm::setTag(qint64 tag)
{
    m_tag = tag;
    SetComponentTag(this, tag);
}

// Runs once per form; showEvent and qelShowModal call it when it has not run. It sets the zoom to
// 100, the option to 1 and the privilege id from the tag, overwriting any values given to these
// before it.
void TQelForm::Loaded()
{
    if (m_loaded)
        return;
    m_loaded = true;
    // No request may leave while the window is being built.
    struct SqlSleep {
        QPointer<TkivTCPClient> client;
        explicit SqlSleep(TkivTCPClient *c) : client(c)
        {
            if (client)
                client->BeginSQLSleep();
        }
        ~SqlSleep()
        {
            if (client)
                client->EndSQLSleep();
        }
    } sleep(tcpClient());
    // The SqlSleep guard lives to the end of Loaded, so the client's sleep ends on every way out;
    // its QPointer keeps the end call from reaching a freed client.
    m_ParentScaleSize = 0;
    m_ScaleSize = 100;
    m_iOpt = 1;
    m_iPrivilegeID = qint32(m_tag);
    TDM *dm = GetDM();
    // The form-settings action is available only where the DM allows editing the layout.
    ac_sysFMSet->setEnabled(dm && dm->m_isLayout);
    if (dm)
        dm->InitFormStyle(this);
    InitDataControls();
    // m_sFileName is the base that FormShow and ac_helpExecute put help file names under.
    if (TAppPara *para = GetAppPara())
        m_sFileName = para->AppPath;
    else
        m_sFileName = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    // Privileges are applied first, and then the shortcuts of actions with no handler are removed.
    SetPrivilege();
    ClearUnusedShortCuts();
}

void TQelForm::ClearUnusedShortCuts()
{
    for (TQelAction *a : Actions())
        if (!a->OnExecute)
            a->setShortcut(QKeySequence());
}

// The base version stores the host's option, initial values and privilege id and accepts. A
// subclass answering false refuses, and the window table reacts to that refusal.
bool TQelForm::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    m_iOpt = iOpt;
    m_sInitValues = sValue;
    m_iPrivilegeID = iPrivilegeID;
    return true;
}

// The base form answers 0 to every host message.
int TQelForm::GetFmMess(QObject *, TQelfmMess &)
{
    return 0;
}

// The title with the privilege id in brackets, e.g. X【1203】; it is passed with every SQL call as
// the sender's name.
QString TQelForm::GetFromCaption() const
{
    return windowTitle() + QStringLiteral("【") + QString::number(m_iPrivilegeID) +
           QStringLiteral("】");
}

// Null when there are no app parameters or they hold no client.
TkivTCPClient *TQelForm::tcpClient() const
{
    TAppPara *para = GetAppPara();
    return para ? para->ATCPClient.data() : nullptr;
}

// ---- data binding ----

void TQelForm::InitDataControls(QObject *root)
{
    TqelParam *session = GetQelParam();
    using TDataRows =
        TClassRows<TkivButtonedEdit, TkivInputGrid, TkivComboEdit, TkivTreeView, TkivTreeComboEdit>;
    // One TDataRows per thread, shared by the walks of every form; 0 from of() means the component
    // is none of the five classes.
    thread_local TDataRows dataRows;
    ForEachComponent(
        root ? root : this,
        [this, session](QObject *c) {
            const std::uint64_t rows = dataRows.of(c);
            if (!rows)
                return;
            if (auto *edit = TDataRows::cast<TkivButtonedEdit>(c, rows)) {
                const QString key = edit->QelInputPara()->QelTag();
                if (edit->QelValue().isEmpty() && !key.isEmpty() &&
                    session->findBasicParamByKey(key))
                    edit->InitValue(session->getBasicParam(QStringLiteral("I")),
                                    session->getBasicParam(QStringLiteral("N")));
                if (!edit->OnQelOpenData)
                    edit->OnQelOpenData = [this](QObject *s, TADOQuery *q) {
                        return DoQelOpenData(s, q);
                    };
            } else if (auto *grid = TDataRows::cast<TkivInputGrid>(c, rows)) {
                if (!grid->OnQelOpenData)
                    grid->OnQelOpenData = [this](QObject *s, TADOQuery *q) {
                        return DoQelOpenData(s, q);
                    };
                if (!grid->OnQelOpenedData)
                    grid->OnQelOpenedData = [this](QObject *s) { DoQelOpenedData(s); };
                if (!grid->OnQelEditEnter)
                    grid->OnQelEditEnter = [this](QObject *s, QWidget *e) { DoQelEditEnter(s, e); };
            } else if (auto *combo = TDataRows::cast<TkivComboEdit>(c, rows)) {
                combo->OnQelOpenData = [this](QObject *s, TADOQuery *q) {
                    return DoQelOpenData(s, q);
                };
            } else if (auto *tree = TDataRows::cast<TkivTreeView>(c, rows)) {
                if (!tree->OnQelOpenData)
                    tree->OnQelOpenData = [this](QObject *s, TADOQuery *q) {
                        return DoQelOpenData(s, q);
                    };
            } else if (auto *treeCombo = TDataRows::cast<TkivTreeComboEdit>(c, rows)) {
                if (!treeCombo->OnQelOpenData())
                    treeCombo->setOnQelOpenData([this](QObject *s, TADOQuery *q) {
                        return DoQelOpenData(s, q);
                    });
            }
        },
        true);
}

bool TQelForm::DoQelOpenData(QObject *Sender, TADOQuery *Query)
{
    if (!Query)
        return false;
    auto *grid = dynamic_cast<TkivInputGrid *>(Sender);
    auto *edit = dynamic_cast<TkivButtonedEdit *>(Sender);
    // Dictionary-cache queries from grids and buttoned edits are answered from the client's
    // DataDict cache with no server call; the slice found goes into the control's dictionary cache
    // parameter.
    if (Query->Tag() == kDictCacheTag && (grid || edit)) {
        TkivTCPClient *client = tcpClient();
        TQelCacheData *cache = client ? client->GetCacheData(QStringLiteral("DataDict")) : nullptr;
        if (!cache) {
            ShowHintMessage(QStringLiteral("找不到字典记录【") + Query->SQL() +
                                QStringLiteral("】"),
                            true, 1500);
            return false;
        }
        // The cache key is the SQL text's first line, trimmed: "abc \nselect …" gives "abc".
        const QString key = Query->SQL().section(QLatin1Char('\n'), 0, 0).trimmed();
        const TQelCacheParam *slice = cache->GetCacheParam(key);
        (grid ? grid->QelDictCacheParam() : edit->QelDictCacheParam())->Assign(slice);
        return true;
    }
    // All other queries go to the server, cached when tagged kSqlCacheTag, or kDictCacheTag from a
    // control other than a grid or buttoned edit.
    return OpenSQL(Query->SQL(), Query,
                   Query->Tag() == kSqlCacheTag || Query->Tag() == kDictCacheTag);
}

void TQelForm::DoQelOpenedData(QObject *Sender)
{
    // A grid's columns are widened again for the zoom each time its data opens.
    if (auto *grid = dynamic_cast<TkivInputGrid *>(Sender))
        ReScaleSize(grid);
}

void TQelForm::DoQelEditEnter(QObject *, QWidget *Editor)
{
    // With the local setting SGResetIME at "1", entering a grid cell whose editor is a buttoned
    // edit resets the keyboard layout.
    if (dynamic_cast<TkivButtonedEdit *>(Editor) &&
        TqelParam::getLocalParam(QStringLiteral("SGResetIME"), QStringLiteral("0")) ==
            QLatin1String("1"))
        ResetKeyboardLayout();
}

void TQelForm::ReScaleSize(QWidget *c)
{
    auto *grid = dynamic_cast<TkivInputGrid *>(c);
    if (!grid || m_ScaleSize == 100)
        return;
    // From the dictionary's width, not the present one: rows appended to a grid open it
    // again without resetting its widths, and scaling those would widen them every time.
    for (int col = grid->GetSysColCount(); col < grid->ColCount(); ++col) {
        const QString field = grid->GetFieldName(col);
        if (field.isEmpty())
            continue;
        // Width from f_ShowLen (the grid's default width when missing or not a number), capped by
        // QelMaxColWidth when that is set, times the zoom. f_ShowLen 120 at zoom 125 gives 150;
        // with a cap of 100 it gives 125.
        int width = StrToIntDef(grid->GetDict(field, QStringLiteral("f_ShowLen")),
                                grid->DefaultColWidth());
        if (grid->QelMaxColWidth() > 0 && width > grid->QelMaxColWidth())
            width = grid->QelMaxColWidth();
        grid->setColWidths(col, int(std::lround(double(width) * m_ScaleSize / 100)));
    }
}

void TQelForm::SetPrivilege()
{
    // DisableUngranted disables what the session does not grant. Each action's resulting state is
    // then passed through the companion, or set directly when there is none.
    DisableUngranted(this);
    for (TQelAction *a : Actions())
        formExSetActionEnabled(a, a->isEnabled());
}

// ---- SQL ----

bool TQelForm::runSql(const std::function<bool(TkivTCPClient *)> &send, bool hideRetryNotice)
{
    // Sends once, then again while canExeSql, given the last result and a counter starting at 1,
    // allows it. With hideRetryNotice the hint is cleared after each retry. A final failure stores
    // the client's last error and shows it, unless it is empty or a deadlock. An exception from
    // the send becomes a hint and false. Without a client or parameters nothing is sent.
    TkivTCPClient *client = tcpClient();
    TAppPara *para = GetAppPara();
    if (!client || !para) {
        ShowHintMessage(QStringLiteral("没有连接应用服务器"), true, 1500);
        return false;
    }
    try {
        bool ok = send(client);
        int times = 1;
        while (para->canExeSql(ok, times)) {
            ok = send(client);
            if (hideRetryNotice)
                ShowHintMessage(QString());
        }
        if (!ok) {
            FLastError = client->LastError();
            // A second deadlock has been shown by the retry rule already.
            if (!TAppPara::IsDeadlockError(FLastError) && !FLastError.isEmpty())
                ShowHintMessage(FLastError, true, 1500);
        }
        return ok;
    } catch (const std::exception &e) {
        ShowHintMessage(QString::fromLocal8Bit(e.what()), true, 1500);
        return false;
    }
}

bool TQelForm::OpenSQL(const QString &sql, TADOQuery *Query, bool SQLCache)
{
    // An empty SQL text is refused without a hint. A client without an OpenSQL handler counts as a
    // failed send and still passes through the retry rule.
    if (sql.isEmpty())
        return false;
    return runSql(
        [&](TkivTCPClient *c) {
            return c->OpenSQL && c->OpenSQL(sql, Query, GetFromCaption(), SQLCache);
        },
        true);
}

bool TQelForm::ExecSQL(const QString &sql)
{
    if (sql.isEmpty())
        return false;
    // Same as OpenSQL, except that retries leave the current hint in place.
    return runSql([&](TkivTCPClient *c) { return c->ExecSQL && c->ExecSQL(sql, GetFromCaption()); },
                  false);
}

bool TQelForm::TransSQL(const TStringList &sqls, quint16 ASQLTimeOut)
{
    // The list goes out in one TransSQL call. An ASQLTimeOut above 0 replaces the client's timeout
    // for this call, and the Restore guard puts the old one back on every way out unless the
    // client is gone; 0 keeps the client's timeout.
    TkivTCPClient *client = tcpClient();
    const quint16 old = client ? client->SQLTimeOut() : 0;
    const bool change = client && ASQLTimeOut > 0;
    struct Restore {
        QPointer<TkivTCPClient> c;
        quint16 old;
        bool change;
        ~Restore()
        {
            if (change && c)
                c->setSQLTimeOut(old);
        }
    } restore{client, old, change};
    if (change)
        client->setSQLTimeOut(ASQLTimeOut);
    return runSql(
        [&](TkivTCPClient *c) { return c->TransSQL && c->TransSQL(sqls, GetFromCaption()); }, true);
}

bool TQelForm::exeCommProc(const QString &sql, bool isAddOPterId, TStringList *sqlList)
{
    // With isAddOPterId the operator id (a number or null) and the key id from GetKeyID are
    // appended: "exec p 1" with operator 7 and key 55 becomes "exec p 1 ,7,55". m_sCurrentKeyID
    // holds the key id in either case.
    TAppPara *para = GetAppPara();
    const qint64 key = para ? para->GetKeyID() : 0;
    m_sCurrentKeyID = QString::number(key);
    QString text = sql;
    if (isAddOPterId)
        text += QStringLiteral(" ,") + sqlInteger(GetQelParam()->m_opterID) + QLatin1Char(',') +
                m_sCurrentKeyID;
    // With a list the text is only queued, and true is answered without running it.
    if (sqlList) {
        sqlList->Add(text);
        return true;
    }
    TDM *dm = GetDM();
    if (!dm || !OpenSQL(text, dm->qry1, false))
        return false;
    TADOQuery *q = dm->qry1;
    const int count = q->RecordCount();
    q->First();
    // Each answer row's type decides. 0 succeeds at once. 2 asks the user with the err text and
    // goes on only on Yes. Any other type shows err and fails. No rows, or only confirmed type-2
    // rows, succeed.
    for (int i = 0; i < count && !q->Eof(); ++i, q->Next()) {
        const int type = StrToIntDef(dm->getFieldByName(QStringLiteral("type")), 0);
        const QString err = dm->getFieldByName(QStringLiteral("err"));
        if (type == 0)
            return true;
        if (type == 2) {
            if (!para || para->qelMessageBox(err, MB_YESNO | MB_ICONINFORMATION) != IDYES)
                return false;
            continue;
        }
        ShowHintMessage(err, true, 1500);
        return false;
    }
    return true;
}

QString TQelForm::OptLogInsert(const QString &sLog, const QString &KeyID, int iPrivilegeID) const
{
    TqelParam *session = GetQelParam();
    // A negative iPrivilegeID means the form's own. The message is cut to 500 characters and the
    // key to 2500, loglevel is 0 and the key goes in dblog, and each text is quoted by SqlQuoted.
    const int id = iPrivilegeID < 0 ? m_iPrivilegeID : iPrivilegeID;
    return QStringLiteral("insert into T_Sys_Opt_Log(optdate,optcode, opterid, message, mcode, "
                          "loglevel, dblog)values(") +
           SqlQuoted(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), Now())) +
           QLatin1Char(',') + QString::number(id) + QLatin1Char(',') +
           sqlInteger(session->m_opterID) + QLatin1Char(',') + SqlQuoted(sLog.left(500)) +
           QLatin1Char(',') + SqlQuoted(session->m_sysCode) + QStringLiteral(",0,") +
           SqlQuoted(KeyID.left(2500)) + QLatin1Char(')');
}

void TQelForm::SetLogByDB(const QString &sLog, const QString &KeyID, TStringList *sqlList,
                          int iPrivilegeID)
{
    const QString sql = OptLogInsert(sLog, KeyID, iPrivilegeID);
    TkivTCPClient *client = tcpClient();
    // Servers at version 1.0.24 or later take the log at once through SendBusinessLog, even when
    // sqlList is given. Older ones get it queued on sqlList or executed now.
    if (client && IsVersionAtLeast(client->FetchServVersion(), QStringLiteral("1.0.24."))) {
        client->SendBusinessLog(sql);
        return;
    }
    if (sqlList)
        sqlList->Add(sql);
    else
        ExecSQL(sql);
}

void TQelForm::setShortMessage(const QString &sCode, const QString &sMessType)
{
    // Three steps through the session's SQL resources: the template memo for sMessType, then that
    // type's data query for sCode, then an insert into t_bas_ShortMessage with state 0 and the
    // server time as plan and operation time. A missing step, an empty template or an empty phone
    // number ends it with no hint.
    TDM *dm = GetDM();
    TqelParam *session = GetQelParam();
    TResSql *res = session->qelResSql();
    if (!dm || !res)
        return;
    const QString scene = QStringLiteral("fMessageTemplate");
    if (!session->setSqlAppCode(QStringLiteral("SQL"), scene))
        return;
    res->AddParam(QStringLiteral("classid"), sMessType, qelStrQuoted);
    if (!OpenSQL(res->getsql(), dm->qry1) || dm->qry1->IsEmpty())
        return;
    QString text = dm->getFieldByName(QStringLiteral("memo"));
    if (text.isEmpty())
        return;
    if (!session->setSqlAppCode(QStringLiteral("sql_") + sMessType, scene))
        return;
    res->AddParam(QStringLiteral("code"), sCode, qelStrQuoted);
    if (!OpenSQL(res->getsql(), dm->qry1))
        return;
    const QString patientId = dm->getFieldByName(QStringLiteral("患者ID"));
    const QString phone = dm->getFieldByName(QStringLiteral("联系电话"));
    TADOQuery *q = dm->qry1;
    // Every field of the data row fills its bracketed placeholder: a memo holding [name] and a
    // field name valued X reads X there.
    for (int i = 0; i < q->FieldCount(); ++i) {
        TField *f = q->Fields(i);
        text.replace(QLatin1Char('[') + f->FieldName() + QLatin1Char(']'), f->AsString());
    }
    if (text.isEmpty() || phone.isEmpty())
        return;
    const QString serverTime = session->getSrcDateTime(false, true);
    res->setTable(QStringLiteral("t_bas_ShortMessage"), QString(), true);
    res->AddParam(QStringLiteral("MessType"), sMessType, qelStrQuoted);
    res->AddParam(QStringLiteral("PatientID"), patientId, qelStrQuoted);
    res->AddParam(QStringLiteral("SendNum"), phone, qelStrQuoted);
    res->AddParam(QStringLiteral("Content"), text, qelStrQuoted);
    res->AddParam(QStringLiteral("opterID"), session->m_opterID, qelStrQuoted);
    res->AddParam(QStringLiteral("PlanTime"), serverTime, qelStrQuoted);
    res->AddParam(QStringLiteral("state"), QStringLiteral("0"), qelStrQuoted);
    res->AddParam(QStringLiteral("optDate"), serverTime, qelStrQuoted);
    const QString insert = res->getInsert(false);
    if (!insert.isEmpty() && ExecSQL(insert))
        ShowHintMessage(QStringLiteral("写入发送短信"), false, 1500);
}

// ---- code lists ----

bool TQelForm::LoadCodeDetail(TkivComboEdit *Ctrl, const QString &ClassID)
{
    // Fills the combo from the CodeDetail cache slice for ClassID: an optional root line first,
    // then name=code lines for rows StartNo to EndNo inclusive (4 to 6 gives three lines), bounded
    // by the row count. The name and code columns are looked up in the cache's first row. Without
    // a cache, a slice or those columns, the list stays as it was and false is answered, but the
    // control is still repainted.
    if (!Ctrl)
        return false;
    TkivTCPClient *client = tcpClient();
    TQelCacheData *cache = client ? client->GetCacheData(QStringLiteral("CodeDetail")) : nullptr;
    const TQelCacheParam *slice = cache ? cache->GetCacheParam(ClassID) : nullptr;
    TStringList lines;
    if (!Ctrl->QelRootText().isEmpty() && !Ctrl->QelRootValue().isEmpty())
        lines.Add(Ctrl->QelRootText() + QLatin1Char('=') + Ctrl->QelRootValue());
    bool ok = false;
    if (slice && !cache->DataList().empty()) {
        const THashObject *head = cache->DataList().front().get();
        const int nameCol = head->AValues.IndexOf(QStringLiteral("name"));
        const int codeCol = head->AValues.IndexOf(QStringLiteral("code"));
        if (nameCol >= 0 && codeCol >= 0) {
            for (int i = slice->StartNo; i <= slice->EndNo && i < int(cache->DataList().size());
                 ++i) {
                const THashObject *row = cache->DataList()[size_t(i)].get();
                lines.Add(row->AValues.Strings(nameCol) + QLatin1Char('=') +
                          row->AValues.Strings(codeCol));
            }
            ok = true;
        }
    }
    if (ok) {
        Ctrl->setQelValueList(lines);
        Ctrl->UpdateItems();
    }
    Ctrl->update();
    return ok;
}

bool TQelForm::LoadCodeDetail(TkivButtonedEdit *Ctrl, const QString &ClassID)
{
    if (!Ctrl)
        return false;
    // Tags the edit with the class id and shows only the name field without titles. The filter
    // fields are set after the cache is bound; the answer is LoadCacheData's.
    Ctrl->QelInputPara()->setQelTag(ClassID);
    Ctrl->QelShowField = QStringLiteral("name");
    Ctrl->QelShowTitle = false;
    const bool ok = LoadCacheData(Ctrl, QStringLiteral("CodeDetail"), ClassID);
    Ctrl->QelFilterField = QStringLiteral("Name|pinyin|wb");
    return ok;
}

bool TQelForm::LoadCacheData(TkivButtonedEdit *Ctrl, const QString &ACachName,
                             const QString &AFilter)
{
    TkivTCPClient *client = tcpClient();
    TQelCacheData *cache = client ? client->GetCacheData(ACachName) : nullptr;
    if (!cache || !Ctrl)
        return false;
    // Binds the slice for AFilter and keeps the filter, then opens the cache data into the edit's
    // dataset; the answer is whether that dataset became active.
    Ctrl->QelDataCacheParam()->Assign(cache->GetCacheParam(AFilter));
    Ctrl->QelCacheFilter = AFilter;
    cache->OpenData(Ctrl->DataSet());
    return Ctrl->DataSet()->Active();
}

namespace
{
// The lookup SQL over a code table: from names the table and its class condition; the typed
// text fills {QELHISV3} through the edit, which doubles its quotes.
QString codeLookupSql(const QString &from, bool isSearch)
{
    // The from text must end in a where clause, because the search part starts with "and"; with
    // isSearch the name, pinyin and wb columns are matched against the typed text.
    QString sql = QStringLiteral("select code 编号,name 名称 from ") + from;
    if (isSearch)
        sql += QStringLiteral(" and (name  like '%{QELHISV3}%'  or pinyin  like "
                              "'%{QELHISV3}%'  or wb  like '%{QELHISV3}%' )");
    return sql + QStringLiteral("  order by orderno");
}
} // namespace

bool TQelForm::LoadComboCodeDetail(TkivComboEdit *Ctrl, const QString &ClassID)
{
    return LoadCodeDetail(Ctrl, ClassID);
}

void TQelForm::InitHisCodeLookupEdit(TkivButtonedEdit *Edit, const QString &ClassCode,
                                     bool isSearch)
{
    if (!Edit)
        return;
    // The class code enters the SQL only through SqlQuoted.
    Edit->QelInputPara()->setQelTag(ClassCode);
    Edit->QelHideColCount = 1;
    Edit->QelShowTitle = false;
    Edit->QelInputPara()->s_SQL = codeLookupSql(
        QStringLiteral("t_his_code_record  where state = 0  and classcode = ") +
            SqlQuoted(ClassCode),
        isSearch);
}

void TQelForm::InitCodeLookupEdit(TkivButtonedEdit *Edit, const QString &ClassID, bool isSearch)
{
    if (!Edit)
        return;
    // Two ways. A positive number (12), or @sys_ followed by one (@sys_12 becomes 12), uses the
    // code-detail cache and table. Anything else names a ParamSql_ lookup among the session's
    // application details. A basic parameter keyed by the resulting class id sets the edit's
    // starting value and text. The edit's SQL is replaced only when some SQL resulted.
    Edit->QelInputPara()->setQelTag(ClassID);
    Edit->QelHideColCount = 1;
    Edit->QelShowTitle = false;
    QString classId = ClassID;
    bool ok = false;
    // "0" or "-3" counts as not numeric and takes the ParamSql_ way. "@sys_ab" loads the cache for
    // "ab" but leaves the SQL as it was.
    const bool numeric = ClassID.trimmed().toInt(&ok) > 0 && ok;
    const bool sysPrefixed = ClassID.startsWith(QLatin1String("@sys_"));
    QString sql;
    TqelParam *session = GetQelParam();
    if (numeric || sysPrefixed) {
        if (sysPrefixed)
            classId = ClassID.mid(5);
        bool idOk = false;
        const qint64 id = classId.trimmed().toLongLong(&idOk);
        LoadCodeDetail(Edit, classId);
        // The class id is a number by now; anything else would reach the SQL text.
        if (idOk)
            sql = codeLookupSql(QStringLiteral("t_bas_code_detail  where state = 0  and classid = ") +
                                    QString::number(id),
                                isSearch);
    } else {
        sql = session->getSqlAppDetailByID(QStringLiteral("ParamSql_") + ClassID);
        // A named lookup kept as a template: the lookup runs its SQL text, not the XML.
        if (sql.trimmed().startsWith(QLatin1Char('<'))) {
            TResSql named;
            sql = named.setValue(sql, true, false) ? named.getsql().trimmed() : QString();
        }
    }
    if (session->findBasicParamByKey(classId))
        Edit->InitValue(session->getBasicParam(QStringLiteral("I")),
                        session->getBasicParam(QStringLiteral("N")));
    if (!sql.isEmpty())
        Edit->QelInputPara()->s_SQL = sql;
}

// ---- hints and errors ----

void TQelForm::ShowHintMessage(const QString &text, bool isErr, int ms)
{
    // An empty text only clears the DM's hint. Otherwise the focused widget is remembered when it
    // lies inside the form, and the hint goes to the DM (level 1 for errors) and to the companion.
    // Focus then returns to the first cell with an error hint in a focused input grid, or to the
    // remembered control or the form. A grid with no error cell keeps its focus. Any exception is
    // swallowed.
    TDM *dm = GetDM();
    if (text.isEmpty()) {
        if (dm)
            dm->ShowHint(QString(), 0, ms);
        return;
    }
    try {
        m_FocusControl = QApplication::focusWidget();
        if (m_FocusControl && !isAncestorOf(m_FocusControl))
            m_FocusControl = nullptr;
        if (dm)
            dm->ShowHint(text, isErr ? 1 : 0, ms);
        formExShowHint(text);
        if (auto *grid = dynamic_cast<TkivInputGrid *>(m_FocusControl.data())) {
            QString hint;
            for (int row = 1; row < grid->RowCount(); ++row)
                for (int col = 1; col < grid->ColCount(); ++col)
                    if (grid->isErrorCell(col, row, hint) && !hint.isEmpty()) {
                        grid->GoToCell(col, row);
                        return;
                    }
            return;
        }
        SetControlFocus(m_FocusControl ? m_FocusControl.data() : this);
    } catch (...) {
    }
}

namespace
{
// Whether the widget lies on the form itself or on a part of it (a frame, a form placed
// inside it), not on a window of its own.
bool onForm(const QWidget *w, const QWidget *form)
{
    // A grid in a frame on the form gives true. One in a dialog parented to the form meets the
    // dialog window first and gives false.
    for (; w && w != form; w = w->parentWidget())
        if (w->isWindow())
            return false;
    return w == form;
}

// Brings every page the widget lies on to the front, up to the form.
void showPagesOf(QWidget *w, const QWidget *form)
{
    // From the widget up to the form, each tab sheet becomes its page control's active page. Each
    // widget held in a stacked widget becomes current, through the tab widget when the stack
    // belongs to one.
    for (QWidget *child = w; child && child != form; child = child->parentWidget()) {
        if (auto *sheet = dynamic_cast<TQelTabSheet *>(child); sheet && sheet->PageControl()) {
            sheet->PageControl()->setActivePage(sheet);
        } else if (auto *stack = qobject_cast<QStackedWidget *>(child->parentWidget())) {
            if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()))
                tabs->setCurrentWidget(child);
            else
                stack->setCurrentWidget(child);
        }
    }
}
} // namespace

bool TQelForm::TypedNumbersStored()
{
    // Stops at the first grid on the form (not in a window of its own) that holds a number typed
    // but not stored. It shows that grid's pages, focuses the editor open on that cell or enters
    // the cell again when the grid is visible, shows the grid's hint and answers false. True when
    // no grid holds one.
    for (TkivInputGrid *grid : findChildren<TkivInputGrid *>()) {
        int col = -1, row = -1;
        QString hint;
        if (!onForm(grid, this) || !grid->FindUnstoredNumber(col, row, hint))
            continue;
        showPagesOf(grid, this);
        // The editor still open on the cell keeps the text as typed; otherwise the cell is
        // entered again and its editor shows the text.
        QWidget *editor = grid->ActiveEditor();
        if (editor && grid->EditorCol() == col && grid->EditorRow() == row)
            SetControlFocus(editor);
        else if (grid->QWidget::isVisible()) {
            grid->setFocus(Qt::OtherFocusReason);
            grid->GoToCell(col, row);
        }
        ShowHintMessage(hint, true, 1500);
        return false;
    }
    return true;
}

void TQelForm::SetControlFocus(QWidget *control)
{
    // Nothing happens while the form is hidden, or for a control that is null, hidden, disabled,
    // unfocusable or already focused. Only a real focus change updates m_FocusControl.
    if (!control || !isVisible())
        return;
    if (control->isVisible() && control->isEnabled() && control->focusPolicy() != Qt::NoFocus &&
        !control->hasFocus()) {
        control->setFocus(Qt::OtherFocusReason);
        m_FocusControl = control;
    }
}

void TQelForm::ShowFormErrors(const QString &text)
{
    // Collects at most four lines. Input grids are read cell by cell as a row number plus the
    // hint, and other components count when they are edits in the error state, with their tooltip.
    // Errors on rows 2 and 5 of a grid give two row lines joined by \r after the heading and text.
    m_sFMErrorHint.clear();
    int lines = 0;
    const int maxLines = 4;
    ForEachComponent(
        this,
        [&](QObject *c) {
            if (lines >= maxLines)
                return;
            if (auto *grid = dynamic_cast<TkivInputGrid *>(c)) {
                for (int row = 1; row < grid->RowCount() && lines < maxLines; ++row)
                    for (int col = 1; col < grid->ColCount() && lines < maxLines; ++col) {
                        QString hint;
                        if (grid->isErrorCell(col, row, hint)) {
                            m_sFMErrorHint += QStringLiteral("第【") + QString::number(row) +
                                              QStringLiteral("】行") + hint + QLatin1Char('\r');
                            ++lines;
                        }
                    }
                return;
            }
            QString hint;
            if (isEditInError(c, hint)) {
                m_sFMErrorHint += hint + QLatin1Char('\r');
                ++lines;
            }
        },
        true);
    ShowHintMessage(QStringLiteral("界面上有错误\r") + text + m_sFMErrorHint, true, 1500);
}

void TQelForm::LoadControlHint(const QString &sFromName, const QString &sFromCaption)
{
    // Without a given name, the object name up to its last underscore is the key base: fmA_2 gives
    // fmA. A name with no underscore, or with one only at its start, is kept whole.
    m_sFromName = sFromName;
    if (m_sFromName.isEmpty()) {
        const QString name = objectName();
        const int cut = name.lastIndexOf(QLatin1Char('_'));
        m_sFromName = cut > 0 ? name.left(cut) : name;
    }
    m_sFromCaption = sFromCaption.isEmpty() ? windowTitle() : sFromCaption;
    TqelParam *session = GetQelParam();
    m_ControlHintRange = session->GetControlHintRange(m_sFromName);
    // A range of (0, 0) means the session holds no hints for this form.
    if (m_ControlHintRange.x() == 0 && m_ControlHintRange.y() == 0)
        return;
    ForEachComponent(
        this,
        [&](QObject *c) {
            QString prefix;
            for (QObject *p = c->parent(); p && p != this; p = p->parent())
                if (IsFrame(p))
                    prefix = p->objectName() + QLatin1Char('_') + prefix;
            // The key is the base, then the enclosing frames' names from outer to inner, then the
            // component's name, all joined by underscores: frame fr1 holding edt1 on fmA gives
            // fmA_fr1_edt1.
            const QString key = m_sFromName + QLatin1Char('_') + prefix + c->objectName();
            const QString hint =
                session->GetControlHintValue(key, QStringLiteral("hint"), m_ControlHintRange);
            const QString shortCut =
                session->GetControlHintValue(key, QStringLiteral("ShortCut"), m_ControlHintRange);
            if (!hint.isEmpty() || !shortCut.isEmpty())
                formExSetControlInfo(c, hint, shortCut);
        },
        true);
}

QString TQelForm::GetFormHint()
{
    TqelParam *session = GetQelParam();
    m_ControlHintRange = session->GetControlHintRange(m_sFromName);
    // The form's own hint is stored under base_base (fmA_fmA); the range is looked up again on
    // each call.
    return session->GetControlHintValue(m_sFromName + QLatin1Char('_') + m_sFromName,
                                        QStringLiteral("hint"), m_ControlHintRange);
}

void TQelForm::SetFormCaption(const QString &text)
{
    setWindowTitle(text);
    // While a modal bar exists, it shows the caption too.
    if (m_kivFormBar)
        m_kivFormBar->setQelCaption(text);
}

// ---- host messages ----

void TQelForm::SetHisMainMess(int AMessType, qint64 APrivilegeID)
{
    // Sends a message that carries only a type and an id to the main window through the session.
    TQelfmMess mess;
    mess.iMessType = AMessType;
    mess.iPrivilegeID = APrivilegeID;
    GetQelParam()->SendMessToMain(this, mess);
}

void TQelForm::SetHisMainUnEnabled(int iEventMs)
{
    // The number travels in the id field; qelShowModal passes -123 before showing and -120 after.
    SetHisMainMess(qel::fmmess::kDisableMain, iEventMs);
}

QObject *TQelForm::SendMainFormMess(qint64 APrivilegeID, int AMessType, const QString &AValue)
{
    TQelfmMess mess;
    mess.iMessType = AMessType;
    mess.iPrivilegeID = APrivilegeID;
    mess.sValue = AValue;
    GetQelParam()->SendMessToMain(this, mess);
    // The main window may put an object in outPr while handling the message; it is handed back as
    // a QObject.
    return static_cast<QObject *>(mess.outPr);
}

int TQelForm::SetMainPCActivePage(const QString &ATabSheetName)
{
    // Finds the main page control's sheet by caption. Answers 1 when found and made active, 0 when
    // no sheet has that caption, and -1 with a hint when there is no main page control.
    TDM *dm = GetDM();
    TDePageControl *pages = dm ? dm->m_MainPageControl.data() : nullptr;
    if (!pages) {
        ShowHintMessage(QStringLiteral("MainPageControl有问题,请联系供应商"), true, 1500);
        return -1;
    }
    for (int i = 0; i < pages->PageCount(); ++i) {
        TQelTabSheet *sheet = pages->Pages(i);
        if (sheet && sheet->Caption() == ATabSheetName) {
            pages->setActivePage(sheet);
            return 1;
        }
    }
    return 0;
}

void TQelForm::SetTabSheet(TDeTabSheet *ts, int ATag)
{
    // Links the hosting sheet both ways and gives it the tag as text. The sheet's callback holds a
    // QPointer, so a sheet that outlives the form calls nothing.
    QelTabSheet = ts;
    if (!ts)
        return;
    ts->QelTag = QString::number(ATag);
    ts->setQelForm(this);
    QPointer<TQelForm> self(this);
    ts->AOnQelAction = [self](QObject *sender) {
        if (self)
            self->DoTabAction(sender);
    };
}

void TQelForm::DoTabAction(QObject *Sender)
{
    try {
        // Goes through Execute, so the tab action needs a handler, the enabled state and the
        // privilege like any other; exceptions are swallowed.
        act_tsQelAction->Execute(Sender);
    } catch (...) {
    }
}

void TQelForm::RefreshParentForm()
{
    try {
        // The parent form, if it still exists, runs its act_PFormRefresh with this form as sender,
        // under the same Execute checks.
        if (m_ParentForm)
            m_ParentForm->act_PFormRefresh->Execute(this);
    } catch (...) {
    }
}

void TQelForm::SetHisMainText(const QString &text, int number)
{
    TQelfmMess mess;
    // number travels in the id field of a kPushGrid message.
    mess.iMessType = qel::fmmess::kPushGrid;
    mess.iPrivilegeID = number;
    mess.sValue = text;
    GetQelParam()->SendMessToMain(this, mess);
}

TQelForm *TQelForm::OpenHisMainForm(qint64 APrivilegeID, bool activate)
{
    // The answer is the object the main window reports back, null when that is not a TQelForm.
    return dynamic_cast<TQelForm *>(SendMainFormMess(
        APrivilegeID, activate ? qel::fmmess::kOpenTab : qel::fmmess::kOpenTabQuietly, QString()));
}

QToolButton *TQelForm::GetActionButton(QAction *action) const
{
    if (!action)
        return nullptr;
    // The first tool button under the form whose default action is the one given.
    for (QToolButton *b : findChildren<QToolButton *>())
        if (b->defaultAction() == action)
            return b;
    return nullptr;
}

bool TQelForm::IsFrontForm()
{
    // A top-level form is in front when it is the active window. A hosted form asks the main
    // window whether its sheet is the active tab (an answer of 1). A form that is neither active
    // nor hosted is not in front.
    if (isWindow() && isActiveWindow())
        return true;
    if (!QelTabSheet)
        return false;
    TQelfmMess mess;
    mess.iMessType = qel::fmmess::kIsActiveTab;
    return GetQelParam()->SendMessToMain(QelTabSheet.data(), mess) == 1;
}

// ---- modal showing ----

int TQelForm::qelShowModal(TWindowState wState)
{
    // wsNormal means keep the present state, so a maximised form stays maximised and a minimised
    // one minimised.
    const TWindowState state = wState == wsNormal
                                   ? (windowState() & Qt::WindowMaximized   ? wsMaximized
                                      : windowState() & Qt::WindowMinimized ? wsMinimized
                                                                            : wsNormal)
                                   : wState;
    if (!m_loaded)
        Loaded();
    // Pending events run before the bar is added.
    QCoreApplication::processEvents();
    // The bar moves the controls below itself and gives the room back when it goes.
    m_kivFormBar = new TkivFormBar(this, true);
    // On every way out, the guard removes the bar and sends -120, through the form when it still
    // exists and with no sender when the form was freed while shown.
    struct BarAndHost {
        QPointer<TQelForm> form; // a form freed while shown took its bar with it
        ~BarAndHost()
        {
            if (form) {
                form->m_showingModal = false;
                delete form->m_kivFormBar;
                form->m_kivFormBar = nullptr;
                form->SetHisMainUnEnabled(-120);
                return;
            }
            TQelfmMess mess;
            mess.iMessType = qel::fmmess::kDisableMain;
            mess.iPrivilegeID = -120;
            GetQelParam()->SendMessToMain(nullptr, mess);
        }
    };
    if (TDM *dm = GetDM())
        dm->InitFormStyle(this);
    m_kivFormBar->setQelCaption(windowTitle());
    m_kivFormBar->setQelWindowState(state);
    m_kivFormBar->setQelActive(true);
    SetHisMainUnEnabled(-123);
    m_modalResult = 0;
    QPointer<TQelForm> self(this);
    {
        BarAndHost guard{self};
        m_showingModal = true;
        m_kivFormBar->ShowModal(state);
    }
    // A form freed while shown answers 2; otherwise the answer is the result setModalResult left,
    // or 2 when none was set.
    if (!self)
        return 2;
    if (m_modalResult == 0)
        m_modalResult = 2;
    return m_modalResult;
}

void TQelForm::setModalResult(int result)
{
    // A non-zero result closes the form only while it is shown modally and visible; 0 only clears
    // the result.
    m_modalResult = result;
    if (result != 0 && m_showingModal && isVisible())
        close();
}

// ---- events ----

void TQelForm::showEvent(QShowEvent *e)
{
    // The first show runs Loaded before the widget is shown; FormShow then applies the zoom.
    if (!m_loaded)
        Loaded();
    QWidget::showEvent(e);
    FormShow();
}

void TQelForm::FormShow()
{
    // Runs once. F1 on the hosting page control reads these properties. A form given a parent zoom
    // is scaled to it while m_ScaleSize keeps its own value. Otherwise the local value
    // <objectName>_ScaleSize is used, with 100 when it is missing or not a number.
    if (m_zoomApplied)
        return;
    m_zoomApplied = true;
    // F1 on the hosting page control finds the topic through these.
    setProperty("HelpFile", HelpFile.isEmpty() ? QString() : m_sFileName + HelpFile);
    setProperty("HelpKeyword", objectName());
    TDM *dm = GetDM();
    if (!dm)
        return;
    if (m_ParentScaleSize > 0) {
        const int keep = m_ScaleSize;
        dm->ScaleForm(this, m_ParentScaleSize, true);
        m_ScaleSize = keep;
    } else {
        TAppPara *para = GetAppPara();
        const QString stored =
            para ? para->GetLocalValue(objectName() + QStringLiteral("_ScaleSize")) : QString();
        dm->ScaleForm(this, StrToIntDef(stored, 100), false);
    }
    // The zoom the form kept, so that a refused one (outside 90 to 300) reaches the popup
    // pane as little as the form.
    formExSetZoom(m_ScaleSize);
}

void TQelForm::closeEvent(QCloseEvent *e)
{
    // OnCloseQuery may refuse the close. The Esc flag that FormKeyDown set is cleared before the
    // base handler, and only an accepted close frees the hosting sheet.
    if (OnCloseQuery && !OnCloseQuery(this)) {
        e->ignore();
        return;
    }
    formExSetEsc(false);
    QWidget::closeEvent(e);
    if (!e->isAccepted())
        return;
    try {
        if (QelTabSheet) {
            // QelTabSheet is cleared before FreeTabSheet runs, so a close reached again during
            // that call finds no sheet.
            TDeTabSheet *sheet = QelTabSheet;
            QelTabSheet = nullptr;
            FreeTabSheet(sheet);
        }
    } catch (...) {
    }
}

void TQelForm::FormDestroy()
{
    // A zoom from 99 to 102 is stored as 100. It is stored with the DM and as a local value, and
    // only for a form with an object name.
    if (m_ScaleSize >= 99 && m_ScaleSize <= 102)
        m_ScaleSize = 100;
    if (!objectName().isEmpty()) {
        if (TDM *dm = GetDM())
            dm->SaveScaleSize(objectName(), m_ScaleSize);
        if (TAppPara *para = GetAppPara())
            para->SetLocalValue(objectName() + QStringLiteral("_ScaleSize"),
                                QString::number(m_ScaleSize));
    }
    m_isFormDestroy = true;
    // m_isFormDestroy stops previewKey from handling keys. The SQL list is freed here rather than
    // with the other members.
    m_isLock = true;
    m_sqlList.reset();
}

bool TQelForm::event(QEvent *e)
{
    // Focus goes back to the remembered control only for a form hosted in a sheet; the event is
    // eaten either way.
    if (e->type() == RefocusEventType) {
        if (QelTabSheet)
            SetControlFocus(m_FocusControl);
        return true;
    }
    return QWidget::event(e);
}

bool TQelForm::eventFilter(QObject *watched, QEvent *e)
{
    return QWidget::eventFilter(watched, e);
}

bool TQelForm::previewKey(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::KeyPress && watched->isWidgetType() && !m_isFormDestroy &&
        owningForm(watched) == this) {
        // An open menu, drop-down list or popup pane owns the keys: Esc closes it, not
        // the form, and the form's shortcuts wait until it is gone.
        if (QApplication::activePopupWidget())
            return false;
        auto *key = static_cast<QKeyEvent *>(e);
        // Esc first closes an open tree drop-down; a lookup edit with an open list gets the key
        // itself.
        if (key->key() == Qt::Key_Escape && closeDropDown(static_cast<QWidget *>(watched)))
            return true;
        if (key->key() == Qt::Key_Escape && hasOpenDropDown(static_cast<QWidget *>(watched)))
            return false;
        return FormKeyDown(key);
    }
    return false;
}

// Lookup edits close their own list on Esc; the key goes to them.
bool TQelForm::hasOpenDropDown(QWidget *receiver) const
{
    // Walks from the receiver up to the form, looking for a lookup edit whose list is open.
    for (QWidget *w = receiver; w && w != this; w = w->parentWidget())
        if (auto *edit = dynamic_cast<TkivButtonedEdit *>(w); edit && edit->QelDropVisible())
            return true;
    return false;
}

// A tree drop-down keeps the keyboard in its edit and leaves Esc alone: the form closes it.
bool TQelForm::closeDropDown(QWidget *receiver)
{
    // The first tree combo edit with an open list, from the receiver up to the form, is closed and
    // the key is taken.
    for (QWidget *w = receiver; w && w != this; w = w->parentWidget())
        if (auto *edit = dynamic_cast<TkivTreeComboEdit *>(w); edit && edit->ListVisible()) {
            edit->CloseUp();
            return true;
        }
    return false;
}

bool TQelForm::FormKeyDown(QKeyEvent *e)
{
    // Modifiers are compared without the keypad and group-switch flags.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                         Qt::AltModifier | Qt::MetaModifier);
    if (e->key() == Qt::Key_R && mods == Qt::AltModifier && ac_ReadCard->OnExecute) {
        // Through Execute, so a read-card action the privileges disabled stays silent.
        ac_ReadCard->Execute(this);
        return true;
    }
    // Esc is always eaten, but it closes the form only when the form is visible, in front and the
    // companion is not locked; the companion learns the close comes from Esc before act_Close
    // runs.
    if (e->key() == Qt::Key_Escape) {
        if (isVisible() && IsFrontForm() && !formExLocked()) {
            formExSetEsc(true);
            act_Close->Execute(act_Close);
        }
        return true;
    }
    // Only an F1 with no modifiers runs help; everything else tries the action shortcuts.
    if (e->key() == Qt::Key_F1 && mods == Qt::NoModifier) {
        ac_help->Execute(ac_help);
        return true;
    }
    return tryShortcut(e);
}

bool TQelForm::tryShortcut(QKeyEvent *e)
{
    // A bare modifier press matches nothing. The first action whose shortcut equals the key and
    // whose Execute runs its handler takes the key. A refused match lets the search go on, and a
    // key nobody takes reaches the widget.
    if (e->key() == Qt::Key_Control || e->key() == Qt::Key_Shift || e->key() == Qt::Key_Alt ||
        e->key() == Qt::Key_Meta)
        return false;
    const QKeySequence pressed(e->keyCombination());
    for (TQelAction *a : Actions())
        if (!a->shortcut().isEmpty() && a->shortcut() == pressed && a->Execute(a))
            return true;
    return false;
}

// ---- handlers ----

void TQelForm::act_CloseExecute(QObject *)
{
    // The close passes through closeEvent, so OnCloseQuery can refuse it.
    close();
}

void TQelForm::ac_helpExecute(QObject *)
{
    // Opens the DM's main help file resolved under m_sFileName, jumping to the topic stored under
    // help_<privilege id> when there is one. Without app parameters, a DM, a help file name or a
    // resolvable path, nothing happens.
    TAppPara *para = GetAppPara();
    TDM *dm = GetDM();
    if (!para || !dm || dm->MainHelpFile.isEmpty())
        return;
    const QString topic =
        para->m_ParamMap.getValue(QStringLiteral("help_") + QString::number(m_iPrivilegeID));
    const QString file = qel::path::ResolveUnder(m_sFileName, dm->MainHelpFile);
    if (file.isEmpty())
        return;
    QUrl url = QUrl::fromLocalFile(file);
    if (!topic.isEmpty())
        url.setFragment(topic);
    qel::win::openHelpUrl(url);
}

// The dialogs' own units (form_set.cpp, change_scale.cpp) open them unless a hook is set.
void OpenControlHintEditor(TQelForm *form);
void OpenZoomDialog(TQelForm *form);

void TQelForm::ac_sysFMSetExecute(QObject *)
{
    // A hook set on the form opens its own hint editor instead of the default one.
    if (OnOpenHintEditor)
        OnOpenHintEditor(this);
    else
        OpenControlHintEditor(this);
}

void TQelForm::act_FormZoom_OutExecute(QObject *)
{
    // A hook set on the form opens its own zoom dialog instead of the default one.
    if (OnOpenZoomDialog)
        OnOpenZoomDialog(this);
    else
        OpenZoomDialog(this);
}

void TQelForm::act_FormZoom_InExecute(QObject *) {}

void TQelForm::act_FormZoom_OrigExecute(QObject *) {}

void TQelForm::QelFormEx1QelShowWaitForm(bool isShow, int, const QString &)
{
    TAppPara *para = GetAppPara();
    if (!para)
        return;
    // Hiding always reaches the wait form; showing it happens only when this form is in front.
    if (!isShow)
        para->ShowWaitForm(false);
    else if (IsFrontForm())
        para->ShowWaitForm(true);
}

// ---- companion ----

bool TQelForm::formExLocked() const
{
    // False when there is no companion.
    return QelFormEx1 && QelFormEx1->isFMLockEvent();
}

void TQelForm::formExSetEsc(bool on)
{
    if (QelFormEx1)
        QelFormEx1->setQelIsProcEsc(on);
}

void TQelForm::formExSetZoom(int percent)
{
    if (QelFormEx1)
        QelFormEx1->setScaleSize(percent);
}

void TQelForm::formExShowHint(const QString &text)
{
    if (QelFormEx1 && QelFormEx1->OnQelShowHint)
        QelFormEx1->OnQelShowHint(text, QString());
}

void TQelForm::formExSetActionEnabled(QAction *action, bool enabled)
{
    // Without a companion the action's enabled state is set directly.
    if (QelFormEx1)
        QelFormEx1->SetActionEnabled(action, enabled);
    else if (action)
        action->setEnabled(enabled);
}

void TQelForm::formExSetControlInfo(QObject *c, const QString &hint, const QString &shortCut)
{
    if (!QelFormEx1 || !c)
        return;
    // Starts from the companion's present record for the control and replaces only the hint and
    // the shortcut.
    TQelControlInfo info = QelFormEx1->GetControlInfo(c);
    info.Control = c;
    info.sHint = hint;
    info.sShortCut = shortCut;
    QelFormEx1->SetControlInfo(info);
}

