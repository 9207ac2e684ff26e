/*
 * Edits the interface catalogue tables one row at a time, for the chosen interface and tab. The
 * constructor builds the toolbar, filter strip, tab strip and editable grid, then wires the grid
 * callbacks and actions. It fills the interface combo and, when an interface exists, builds the
 * tabs and class lookup and loads the grid; otherwise initFm refuses the window. m_sflag (from the
 * interface combo) and m_app and m_code (from the current tab) choose the table and the list
 * template that LoadGrid opens, and m_EditRow marks the single row the grid lets the user edit.
 * Each filter or tab change runs OfferSave before reloading, and m_loading mutes those handlers
 * while combos and tabs are filled by code. Save turns the modified rows into inserts or updates
 * and runs them together through TransSQL; delete, enable, disable and class delete each run one
 * statement after a confirmation and then reload.
 */
#include "modules/startup/interfaces/yb_contents.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/connector.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/startup/admin/admin_windows.h"
#include "modules/startup/interfaces/yb_common.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"

#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace qel::startup
{
namespace
{
// Prompt shown by OfferSave. Yes saves; No only drops the grid's modified flag, so the edits are
// lost at the next reload.
const QString kContentsAskSave =
    QStringLiteral("数据有更改，是否保存数据？\r\n是：保存\r\n否：不保存 ");
// Placed after each searchable column in SetDropDownSQL, so every drop-down filter carries the
// same {QELHISV3} placeholder that setClassLookup writes into the class lookup SQL.
const QString kContentsLike = QStringLiteral(" like '%{QELHISV3}%' ");

// The t_yb columns copied from the row's fields of the same names.
const char *const kContentsItemColumns[] = {
    "spec",        "unit",  "uprice", "druglevel", "ifybitem", "ifrecipe", "ifprice", "basecode",
    "producearea", "tname", "zfbl1",  "zfbl2",     "zfbl3",    "memo",     "memo1",   "memo2"};
} // namespace

// The order matters. Widgets are created and Loaded() before their callbacks are installed, and
// the interface combo is filled before its change signal is connected, so that first fill cannot
// reach OfferSave or LoadGrid.
TfmybContents::TfmybContents(QWidget *parent) : TQelForm(parent, kPrivilegeID)
{
    setObjectName(QStringLiteral("fmybContents"));
    setWindowTitle(QStringLiteral("接口目录修改"));
    resize(1000, 640);
    qry2 = new TADOQuery(this);
    SetComponentTag(act_Add, kAddID);
    SetComponentTag(act_Modify, kModifyID);
    SetComponentTag(act_Save, kSaveID);
    SetComponentTag(act_Delete, kDeleteID);
    QList<QToolButton *> buttons;
    // AdminToolBarLayout hands the buttons back in the order listed, and the indexed assignments
    // below depend on that order.
    QVBoxLayout *layout = AdminToolBarLayout(this,
                                             {{"btnAdd", act_Add},
                                              {"btnModify", act_Modify},
                                              {"btnSave", act_Save},
                                              {"btnDelete", act_Delete},
                                              {"btnClose", act_Close}},
                                             buttons);
    btnAdd = buttons[0];
    btnModify = buttons[1];
    btnSave = buttons[2];
    btnDelete = buttons[3];
    btnClose = buttons[4];
    // The drop-down of the delete button holds class delete, enable and disable. MenuButtonPopup
    // keeps a click on the button itself bound to act_Delete.
    pmDelete = new QMenu(this);
    auto item = [this](const char *name, const char *caption) {
        QAction *a = pmDelete->addAction(QString::fromUtf8(caption));
        a->setObjectName(QLatin1String(name));
        return a;
    };
    NDelClass = item("NDelClass", "删除分类");
    NStart = item("NStart", "启用");
    NStop = item("NStop", "停用");
    btnDelete->setMenu(pmDelete);
    btnDelete->setPopupMode(QToolButton::MenuButtonPopup);

    auto *filter = new QWidget(this);
    filter->setObjectName(QStringLiteral("pnlFilter"));
    filter->setFixedHeight(30);
    cbbesflag = AdminLabelled(new TkivComboEdit(filter), "cbbesflag", QStringLiteral("接口类型："));
    cbbesflag->setGeometry(76, 4, 170, 22);
    btneclass = AdminLabelled(new TkivButtonedEdit(filter), "btneclass", QStringLiteral("分类："));
    btneclass->setGeometry(300, 4, 140, 22);
    // The class lookup waits 500 ms after typing before it searches; the free-text search below
    // waits 300 ms before its delayed change reloads the grid.
    btneclass->setQelSearchWaitMs(500);
    btneclass->QelHideColCount = 1;
    btneclass->QelShowTitle = false;
    cbbeSearchfrom = AdminLabelled(new TkivComboEdit(filter), "cbbeSearchfrom", QString());
    cbbeSearchfrom->setGeometry(450, 4, 80, 22);
    btnFromSearch = AdminSearchEdit(filter);
    btnFromSearch->setObjectName(QStringLiteral("btnFromSearch"));
    btnFromSearch->setGeometry(580, 4, 200, 22);
    btnFromSearch->setQelSearchWaitMs(300);
    cbbeFromState =
        AdminLabelled(new TkivComboEdit(filter), "cbbeFromState", QStringLiteral("在用状态："));
    cbbeFromState->setGeometry(860, 4, 80, 22);
    layout->addWidget(filter);
    TC = new TkivTabControl(this);
    TC->setObjectName(QStringLiteral("TC"));
    TC->setFixedHeight(TC->StripHeight());
    layout->addWidget(TC);
    SG = new TkivInputGrid(this);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setQelEdit(true);
    layout->addWidget(SG, 1);
    // Each control is Loaded() once, after all are created and before any of their callbacks are
    // set.
    for (TkivComboEdit *c : {cbbesflag, cbbeSearchfrom, cbbeFromState})
        c->Loaded();
    btneclass->Loaded();
    btnFromSearch->Loaded();
    SG->Loaded();

    // Only the row chosen by Add or Modify can be edited, and never a fixed header row. The
    // FixedRows check also keeps the -1 "no edit row" value from matching anything. Refreshing the
    // drop-down SQL on each edit check keeps the lookups in step with the row's current kindid.
    SG->OnQelCanEdit = [this](QObject *, int, int row, bool &canEdit) {
        canEdit = row == m_EditRow && m_EditRow >= SG->FixedRows();
        if (canEdit)
            SetDropDownSQL(row);
    };
    // Columns with no declared input type are edited as plain strings.
    SG->OnQelInputType = [](QObject *, TInputType &it, int, int) {
        if (it == itUnknow)
            it = itString;
    };
    // Each edit rebuilds the lookups, so filling or clearing kindid switches the kindname
    // drop-down off or on at once.
    SG->OnQelEditChange = [this](QObject *, QWidget *) {
        if (m_EditRow >= SG->FixedRows())
            SetDropDownSQL(m_EditRow);
    };
    // Draws the edit row in red. A null canvas is tolerated.
    SG->OnQelDrawCell = [this](QObject *, int, int row, QString &, QPainter *canvas) {
        if (row == m_EditRow && canvas)
            canvas->setPen(Qt::red);
    };
    act_Add->OnExecute = [this](QObject *) { act_AddExecute(); };
    act_Modify->OnExecute = [this](QObject *) { act_ModifyExecute(); };
    act_Save->setWrites(true);
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    act_Delete->setWrites(true);
    act_Delete->OnExecute = [this](QObject *) { act_DeleteExecute(); };
    // All three menu items share the delete privilege tag with act_Delete.
    SetComponentTag(NDelClass, kDeleteID);
    SetComponentTag(NStart, kDeleteID);
    SetComponentTag(NStop, kDeleteID);
    connect(NDelClass, &QAction::triggered, this, [this] { DeleteClass(); });
    connect(NStart, &QAction::triggered, this, [this] { SetState(0); });
    connect(NStop, &QAction::triggered, this, [this] { SetState(1); });
    TC->OnChange = [this](QObject *) { tabChanged(); };
    // Closing always goes ahead. A declined or failed save only means the edits are lost.
    OnCloseQuery = [this](TQelForm *) {
        OfferSave();
        return true;
    };
    Loaded();

    // m_loading stays true while the combos and tabs are filled, so tabChanged, which is already
    // hooked to TC, ignores the tab switch that buildTabs makes.
    m_loading = true;
    TConnectorList::GetInstance()->SetCbbValues(cbbesflag, false, false);
    // With no interface the constructor stops here, leaving no tabs, no filters and an empty grid.
    // initFm then shows a message and returns false.
    if (cbbesflag->count() == 0) {
        m_loading = false;
        return; // initFm refuses the window
    }
    cbbesflag->setCurrentIndex(0);
    // The interface number becomes m_sflag. It is placed into every query of this form, and
    // LoadGrid does nothing while it is empty.
    m_sflag = YbNumber(cbbesflag->QelValue());
    TqelParam *session = GetQelParam();
    const std::pair<TkivComboEdit *, const char *> combos[] = {{cbbeSearchfrom, "yb_searchflag"},
                                                               {cbbeFromState, "yb_state"}};
    // A combo is filled only when its template exists and the session can select it. Its SQL is
    // read from the session's shared qelResSql right after the selection, before the next pass
    // selects another template.
    for (const auto &[combo, id] : combos) {
        if (!YbHasTemplate(QLatin1String(id)) ||
            !session->setSqlAppCodeByID(QLatin1String(id), true))
            continue;
        const QString sql = session->qelResSql()->getsql();
        if (!sql.isEmpty())
            combo->OpenData(sql, false);
    }
    // The tabs and the class lookup need m_sflag and m_code. They must come before LoadGrid, which
    // reads m_app, m_code and the chosen class.
    buildTabs();
    setClassLookup();
    // m_loading is cleared before the first load so that LoadGrid's own work is not muted.
    m_loading = false;
    LoadGrid();

    // Shared by the secondary filters: offer to save the current rows, then reload with the new
    // filter. The m_loading check skips any later change made under m_loading.
    auto reload = [this] {
        if (m_loading)
            return;
        OfferSave();
        LoadGrid();
    };
    // A new interface changes m_sflag, which the class lookup SQL contains, so setClassLookup runs
    // before the reload. The tabs are not rebuilt, so the same tab set serves every interface.
    connect(cbbesflag, &QComboBox::currentIndexChanged, this, [this] {
        if (m_loading)
            return;
        OfferSave();
        m_sflag = YbNumber(cbbesflag->QelValue());
        setClassLookup();
        LoadGrid();
    });
    connect(cbbeSearchfrom, &QComboBox::currentIndexChanged, this, reload);
    connect(cbbeFromState, &QComboBox::currentIndexChanged, this, reload);
    // The search text and the class selection reload through the same path as the combos.
    btnFromSearch->OnQelDelayChange = [reload](QObject *) { reload(); };
    btneclass->OnQelSelected = [reload](QObject *) { reload(); };
}

TfmybContents::~TfmybContents() = default;

// Refuses to open when the constructor found no interface, after telling the user why. Otherwise
// it defers to the base form.
bool TfmybContents::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    if (cbbesflag->count() == 0) {
        if (TAppPara *para = GetAppPara())
            para->qelMessageBox(QStringLiteral("未找到相关接口"), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    return TQelForm::initFm(iOpt, sValue, iPrivilegeID);
}

// YbAppRows fills m_TCAppCode and names in the same order. Each entry pairs an app code (Names)
// with a code (value) that YbTable maps to a table name, and names holds the matching tab
// captions.
void TfmybContents::buildTabs()
{
    m_TCAppCode.Clear();
    QStringList names;
    YbAppRows(QStringLiteral("Contents"), m_TCAppCode, names);
    // m_loading is saved and restored rather than cleared, because the constructor calls this
    // inside its own m_loading block. Setting the tabs must not reach tabChanged.
    const bool was = m_loading;
    m_loading = true;
    TC->setTabs(names);
    if (!names.isEmpty())
        TC->SetTabIndex(0);
    m_loading = was;
    // m_Tabindex starts at the tab shown, so tabChanged ignores a repeat of it. With no tabs,
    // m_app stays empty and LoadGrid leaves the grid cleared.
    m_Tabindex = names.isEmpty() ? -1 : 0;
    m_app = names.isEmpty() ? QString() : m_TCAppCode.Names(0);
    m_code = names.isEmpty() ? QString() : m_TCAppCode.ValueFromIndex(0);
}

// For the t_yb table the class list is a fixed three-row union whose codes 0 to 2 match the
// typename drop-down. Otherwise it lists the distinct kinds in this interface's code dictionary.
// An empty m_sflag becomes sflag=null, which in SQL matches no row, so the list is empty.
void TfmybContents::setClassLookup()
{
    TInputPara *p = btneclass->QelInputPara();
    const QString table = YbTable(m_code);
    if (table == QLatin1String("t_yb"))
        p->s_SQL = QStringLiteral("select * from (  select '0' code,'药品' name   union all "
                                  "select '1' code,'项目' name   union all select '2' "
                                  "code,'卫材' name ) A  where name like '%{QELHISV3}%' ");
    else
        p->s_SQL = QStringLiteral(" select distinct kindid code ,kindname name from "
                                  "t_yb_codedict where  sflag=") +
                   (m_sflag.isEmpty() ? QStringLiteral("null") : m_sflag) +
                   QStringLiteral(" and kindname like '%{QELHISV3}%'   ");
    // Clears any chosen class, because a class from the previous table or interface would not
    // belong to the new list.
    btneclass->InitValue(QString(), QString());
}

// Ignored while loading, and when the index did not really change (for example, a repeat of the
// current tab).
void TfmybContents::tabChanged()
{
    if (m_loading || TC->TabIndex() == m_Tabindex)
        return;
    const int now = TC->TabIndex();
    // YbOfferLeftTab is given the old and new index, m_loading and an OfferSave callback.
    // m_loading is cleared right after, whatever state the call leaves it in.
    YbOfferLeftTab(TC, m_Tabindex, now, m_loading, [this] { OfferSave(); });
    m_loading = false;
    m_Tabindex = now;
    // The new tab's entry gives the app code and table code that LoadGrid and YbTable use.
    m_app = m_TCAppCode.Names(now);
    m_code = m_TCAppCode.ValueFromIndex(now);
    setClassLookup();
    // The search text belongs to the old table, so it is cleared before the reload.
    btnFromSearch->setText(QString());
    LoadGrid();
}

// Case-insensitive, over the kinds that the last LoadGrid found for the current interface.
bool TfmybContents::hasKind(const QString &kind) const
{
    return m_kinds.contains(kind, Qt::CaseInsensitive);
}

// Works in two stages. First the interface's distinct dictionary kinds fill m_kinds and the grid's
// app-env name. Then the tab's list template, given the filters as parameters, loads the column
// dictionary by its title and finally the rows.
void TfmybContents::LoadGrid()
{
    m_kinds.clear();
    // With no interface number, only m_kinds is emptied; the grid keeps whatever it showed.
    if (m_sflag.isEmpty())
        return;
    if (!OpenSQL(QStringLiteral("select distinct kindid code ,kindname name from t_yb_codedict "
                                "where  sflag=") +
                     m_sflag + QStringLiteral(" order by kindname "),
                 qry2))
        return;
    QString env;
    // The env string lists each kind as SqlQuoted output followed by a comma, including a trailing
    // comma after the last kind.
    for (qry2->First(); !qry2->Eof(); qry2->Next()) {
        const QString kind = qry2->Fields(0)->AsString();
        m_kinds << kind;
        env += SqlQuoted(kind) + QLatin1Char(',');
    }
    SG->setQelAppEnvName(env);
    // m_EditRow is reset as soon as the rows are gone, so no stale row index stays editable.
    SG->ClearGrid(2);
    m_EditRow = -1;
    if (m_app.isEmpty())
        return;
    // The template id joins the app code and table code with an underscore; app X with code t_yb
    // gives X_t_yb.
    const QString id = m_app + QLatin1Char('_') + m_code;
    TResSql *res = YbListTemplate(id);
    if (!res)
        return;
    const QString title = res->QelSTitle();
    res->AddParam(QStringLiteral("sflag"), m_sflag, qelStrQuoted);
    res->AddParam(QStringLiteral("state"), cbbeFromState->QelValue(), qelStrQuoted);
    res->AddParam(QStringLiteral("SearchFlag"), cbbeSearchfrom->QelValue(), qelStrQuoted);
    res->AddParam(QStringLiteral("Condition"), btnFromSearch->text().trimmed(), qelStrQuoted);
    res->AddParam(QStringLiteral("Class"), btneclass->QelValue(), qelStrQuoted);
    const QString sql = res->getsql();
    TDM *dm = GetDM();
    // The column dictionary must load before the rows. If it fails, the grid stays cleared and
    // m_EditRow stays -1.
    if (!dm || !dm->LoadSGDict(SG, title)) {
        ShowHintMessage(QStringLiteral("加载表格字段失败！"), true, 1500);
        return;
    }
    if (!sql.isEmpty())
        SG->OpenData(sql, true);
    // Freshly loaded rows are not edits, so the modified flag is reset and OfferSave stays quiet
    // until the user changes something.
    SG->setQelModified(false);
    m_EditRow = -1;
}

// Each lookup is set only for a field the grid knows, either as a column or as a named dictionary
// entry, so tabs without that field are left alone.
void TfmybContents::SetDropDownSQL(int row)
{
    const QString s = m_sflag.isEmpty() ? QStringLiteral("null") : m_sflag;
    const QString L = kContentsLike;
    auto set = [this](const char *field, const QString &sql) {
        if (SG->GetFieldCol(QLatin1String(field)) >= 0 ||
            !SG->GetDict(QLatin1String(field), QStringLiteral("f_Name")).isEmpty())
            SG->SetDict(QLatin1String(field), QStringLiteral("f_SQL"), sql, false);
    };
    set("typename", QStringLiteral(" select 0 type,'药品' typename   union all select 1 "
                                   "type,'项目' typename   union all select 2 type,'卫材' "
                                   "typename  "));
    // One Y/N list serves all three yes/no columns.
    const QString yn = QStringLiteral(" select 'Y' ifybitem union all select 'N' ifybitem ");
    set("ifybitem", yn);
    set("ifrecipe", yn);
    set("ifprice", yn);
    // kindname gets a drop-down only while the row has no kindid. Once a kindid is present, its
    // drop-down SQL is cleared.
    if (SG->GetValue(QStringLiteral("kindid"), QString(), row).isEmpty())
        set("kindname", QStringLiteral("select kindid ,kindname from t_yb_codedict where  "
                                       "sflag=") +
                            s + QStringLiteral(" and kindname  ") + L +
                            QStringLiteral(" group by kindid,kindname order by kindname "));
    else
        set("kindname", QString());
    // Builds the lookup for one dictionary kind, searchable by name, pinyin or wb. For form it
    // selects name as formname and code as form where kindid='form', with each searched column
    // followed by the placeholder filter.
    auto kindSql = [&](const char *name, const char *code, const char *kind) {
        return QStringLiteral("select name %1,code %2 from t_yb_codedict where  sflag=")
                   .arg(QLatin1String(name), QLatin1String(code)) +
               s + QStringLiteral(" and kindid='") + QLatin1String(kind) +
               QStringLiteral("' and ( name  ") + L + QStringLiteral(" or pinyin  ") + L +
               QStringLiteral(" or wb  ") + L + QLatin1Char(')');
    };
    const struct {
        const char *kind, *display, *code;
    } lookups[] = {{"feeclass", "invoiceitemname", "invoiceitem"},
                   {"invoicetype", "invoicetypename", "invoicetype"},
                   {"servicenetcode", "servicenetcodename", "servicenetcode"},
                   {"form", "formname", "form"}};
    // Only kinds that the interface actually has in t_yb_codedict (m_kinds from LoadGrid) get a
    // lookup; the others keep whatever SQL their column dictionary brought.
    for (const auto &l : lookups)
        if (hasKind(QLatin1String(l.kind)))
            set(l.display, kindSql(l.display, l.code, l.kind));
}

// Needs a tab, because without a table code there is nothing to add to.
void TfmybContents::act_AddExecute()
{
    if (m_code.isEmpty())
        return;
    int row = SG->Row();
    // A cursor on the header is moved to the first data row.
    if (row < SG->FixedRows())
        row = SG->FixedRows();
    // A row is inserted only when the first data row already holds a code. Otherwise the chosen
    // row is edited as it stands, with no insert.
    if (!SG->GetValue(QStringLiteral("code"), QString(), SG->FixedRows()).isEmpty()) {
        SG->InsertRow(row);
    }
    m_EditRow = row;
    // Focus goes to typename on tables that have it, otherwise to kindid. If neither column
    // exists, GetFieldCol gives -1 and FixedCols is the floor.
    QString field = QStringLiteral("typename");
    if (SG->GetFieldCol(field) < 0)
        field = QStringLiteral("kindid");
    SetDropDownSQL(row);
    SG->SetCellFocus(std::max(SG->GetFieldCol(field), SG->FixedCols()), row);
    SG->viewport()->update();
}

// Only a saved row, one with an id, can be modified; new rows come through Add.
void TfmybContents::act_ModifyExecute()
{
    const int row = SG->Row();
    if (row < SG->FixedRows() || SG->GetValue(QStringLiteral("id"), QString(), row).isEmpty())
        return;
    m_EditRow = row;
    QString field = QStringLiteral("typename");
    if (SG->GetFieldCol(field) < 0)
        field = QStringLiteral("kindname");
    SetDropDownSQL(row);
    SG->SetCellFocus(std::max(SG->GetFieldCol(field), SG->FixedCols()), row);
    SG->viewport()->update();
}

// Flags the first missing field on its column, shows it as a hint and returns false. t_yb rows
// need a type and a service net code or name, t_yb_codedict rows need a kindid and a kindname, and
// every table needs a code and a name.
bool TfmybContents::checkRow(int row)
{
    auto value = [&](const char *f) {
        return SG->GetValue(QLatin1String(f), QString(), row).trimmed();
    };
    auto fail = [&](const char *field, const char *text) {
        const QString hint = QString::fromUtf8(text);
        SG->SetError(true, hint, SG->GetFieldCol(QLatin1String(field)), row);
        ShowHintMessage(hint, true, 1500);
        return false;
    };
    const QString table = YbTable(m_code);
    if (table == QLatin1String("t_yb")) {
        // type is the value tested, but the error marks typename, the column the user fills.
        if (value("type").isEmpty())
            return fail("typename", "目录大类不能为空");
        if (value("servicenetcode").isEmpty() && value("servicenetcodename").isEmpty())
            return fail("servicenetcodename", "中心目录大类不能为空");
    } else if (table == QLatin1String("t_yb_codedict")) {
        if (value("kindid").isEmpty())
            return fail("kindid", "分类代码不能为空");
        if (value("kindname").isEmpty())
            return fail("kindname", "分类名称不能为空");
    }
    if (value("code").isEmpty())
        return fail("code", "中心编码不能为空");
    if (value("name").isEmpty())
        return fail("name", "中心名称不能为空");
    return true;
}

// Gathers every modified data row, checks each one, and builds one insert (no id) or update (by
// id) per row into m_sqlList. It then runs them all in one TransSQL call. A failed check returns
// before anything is written.
bool TfmybContents::act_SaveExecute()
{
    // When the lock reports Skipped, the save does nothing and returns false.
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    // Rows with no code are dropped first. m_EditRow is reset if the deletion left it beyond the
    // used rows.
    SG->DeleteEmptyRow(QStringLiteral("code"));
    if (m_EditRow >= SG->GetUseRowCount())
        m_EditRow = -1;
    QList<int> rows;
    for (int row = SG->FixedRows(); row < SG->GetUseRowCount(); ++row)
        if (SG->GetModified(row))
            rows << row;
    if (rows.isEmpty()) {
        ShowHintMessage(QStringLiteral("无修改数据，无需保存！"), true, 1500);
        return false;
    }
    const QString table = YbTable(m_code);
    // A tab whose code maps to no table cannot be saved. The rows stay modified.
    if (table.isEmpty())
        return false;
    SG->ClearError();
    TqelParam *session = GetQelParam();
    TResSql *res = session->qelResSql();
    m_sqlList->Clear();
    for (int row : rows) {
        if (!checkRow(row))
            return false;
        auto value = [&](const QString &f) { return SG->GetValue(f, QString(), row); };
        QString wb;
        // The pinyin is returned and the wb initials come back through the out parameter, both
        // from the row's name.
        const QString pinyin = session->getPinyin(value(QStringLiteral("name")), wb);
        // A row without a numeric id is new: setTable gets no condition and the row becomes an
        // insert. Otherwise the condition is id=<number>, so id 12 gives id=12 and an update.
        const QString id = YbNumber(value(QStringLiteral("id")));
        res->setTable(table, id.isEmpty() ? QString() : QStringLiteral("id=") + id, true);
        auto add = [&](const QString &name, const QString &v) {
            res->AddParam(name, v, qelStrQuoted);
        };
        if (table == QLatin1String("t_yb_codedict")) {
            add(QStringLiteral("sflag"), m_sflag);
            for (const char *f :
                 {"kindid", "kindname", "code", "name", "memo1", "memo2", "memo3", "memo4"})
                add(QLatin1String(f), value(QLatin1String(f)));
        } else {
            add(QStringLiteral("type"), value(QStringLiteral("type")));
            add(QStringLiteral("sflag"), m_sflag);
            add(QStringLiteral("code"), value(QStringLiteral("code")));
            add(QStringLiteral("name"), value(QStringLiteral("name")));
            const QString net = value(QStringLiteral("servicenetcode"));
            // When no code was picked from the lookup, the servicenetcodename text is saved as
            // servicenetcode.
            add(QStringLiteral("servicenetcode"),
                net.isEmpty() ? value(QStringLiteral("servicenetcodename")) : net);
            // A code column comes from its lookup when the display column drops one down.
            for (const auto &[code, display] :
                 {std::pair<const char *, const char *>{"invoiceitem", "invoiceitemname"},
                  {"invoicetype", "invoicetypename"},
                  {"form", "formname"}}) {
                // When the display column has a lookup, the code column was filled by it. Without
                // one, the typed display text is saved as the code.
                const bool lookup =
                    !SG->GetDict(QLatin1String(display), QStringLiteral("f_SQL")).isEmpty();
                add(QLatin1String(code),
                    lookup ? value(QLatin1String(code)) : value(QLatin1String(display)));
            }
            for (const char *f : kContentsItemColumns)
                add(QLatin1String(f), value(QLatin1String(f)));
        }
        add(QStringLiteral("pinyin"), pinyin);
        add(QStringLiteral("wb"), wb);
        m_sqlList->Add(id.isEmpty() ? res->getInsert(0) : res->getUpdate(0));
    }
    // On failure the rows stay modified and m_EditRow is unchanged, so the user can correct the
    // data and save again.
    if (!TransSQL(*m_sqlList))
        return false;
    ShowHintMessage(QStringLiteral("保存成功！"), false, 1500);
    m_EditRow = -1;
    // Reloads the grid first, then clears the flag, so the reloaded rows start unmodified.
    LoadGrid();
    SG->setQelModified(false);
    return true;
}

// Only an explicit Yes counts. A missing app para counts as No.
bool TfmybContents::ask(const QString &text, int flags)
{
    TAppPara *para = GetAppPara();
    return para && para->qelMessageBox(text, flags) == IDYES;
}

// Returns whether a save ran and succeeded. Answering No drops the modified flag while the rows
// stay on screen until the next reload; answering Yes saves only when TypedNumbersStored allows.
bool TfmybContents::OfferSave()
{
    if (!SG->QelModified())
        return false;
    if (!ask(kContentsAskSave, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2)) {
        SG->setQelModified(false);
        return false;
    }
    if (!TypedNumbersStored())
        return false;
    return act_SaveExecute();
}

// table and id are assigned before any check, so callers may use them only when true comes back.
// The question names the row's typename, or its kindname on dictionary tables, followed by its
// code and name.
bool TfmybContents::confirmRowAction(const QString &verb, const QString &yes, const QString &no,
                                     QString &table, QString &id)
{
    // OfferSave may save and reload the grid, so the current row is read only after it.
    OfferSave();
    table = YbTable(m_code);
    const int row = SG->Row();
    id = YbNumber(SG->GetValue(QStringLiteral("id"), QString(), row));
    if (table.isEmpty() || row < SG->FixedRows() || id.isEmpty())
        return false;
    QString kind = SG->GetValue(QStringLiteral("typename"), QString(), row);
    if (kind.isEmpty())
        kind = SG->GetValue(QStringLiteral("kindname"), QString(), row);
    return ask(QStringLiteral("是否") + verb + kind + QStringLiteral("记录") +
                   QStringLiteral("\r\n") + QStringLiteral("中心编号为【") +
                   SG->GetValue(QStringLiteral("code"), QString(), row) + QStringLiteral("】") +
                   QStringLiteral(" 中心名称为【") +
                   SG->GetValue(QStringLiteral("name"), QString(), row) + QStringLiteral("】") +
                   QStringLiteral("\r\n") + QStringLiteral("是：") + yes +
                   QStringLiteral("\r\n") + QStringLiteral("否：") + no + QStringLiteral(" "),
               MB_YESNO | MB_ICONQUESTION);
}

// Deletes the current row by id from the tab's table. The grid reloads and the hint shows only
// when the statement succeeds.
void TfmybContents::act_DeleteExecute()
{
    QString table, id;
    if (!confirmRowAction(QStringLiteral("删除"), QStringLiteral("删除"), QStringLiteral("保留"),
                          table, id))
        return;
    if (!ExecSQL(QStringLiteral("delete ") + table + QStringLiteral(" where id=") + id))
        return;
    LoadGrid();
    ShowHintMessage(QStringLiteral("删除成功！"), false, 1500);
}

// State 0 gets the enable caption and every other value the disable caption; the number itself is
// written as given.
void TfmybContents::SetState(int state)
{
    const QString verb = state == 0 ? QStringLiteral("启用") : QStringLiteral("停用");
    QString table, id;
    if (!confirmRowAction(verb, verb, QStringLiteral("不操作"), table, id))
        return;
    // Whatever the state was: running it twice leaves the same row.
    if (!ExecSQL(QStringLiteral("update ") + table + QStringLiteral(" set state =") +
                 QString::number(state) + QStringLiteral("  where id=") + id))
        return;
    LoadGrid();
    ShowHintMessage(verb + QStringLiteral("成功！"), false, 1500);
}

// Deletes every row of the current interface in the chosen class: by type on t_yb (the fixed codes
// 0 to 2) or by kindid on code dictionaries.
void TfmybContents::DeleteClass()
{
    OfferSave();
    const QString cls = btneclass->QelValue();
    const QString text = btneclass->text();
    // With no class chosen, the hint quotes the edit's text and nothing is deleted.
    if (cls.isEmpty()) {
        ShowHintMessage(QStringLiteral("分类为【") + text + QStringLiteral("】不能删除!"), true,
                        1500);
        return;
    }
    const QString table = YbTable(m_code);
    // Returns silently when the tab has no table or no interface is chosen.
    if (table.isEmpty() || m_sflag.isEmpty())
        return;
    const QString column =
        table == QLatin1String("t_yb") ? QStringLiteral("type") : QStringLiteral("kindid");
    if (!ask(QStringLiteral("是否删除分类为【") + text + QStringLiteral("】记录") +
                 QStringLiteral("\r\n") + QStringLiteral("是：删除") + QStringLiteral("\r\n") +
                 QStringLiteral("否：保留 "),
             MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2))
        return;
    if (!ExecSQL(QStringLiteral("delete ") + table + QStringLiteral(" where sflag=") + m_sflag +
                 QStringLiteral(" and ") + column + QLatin1Char('=') + SqlQuoted(cls)))
        return;
    // The class list is rebuilt because the deleted class may no longer appear in it. Rebuilding
    // also clears the chosen class before the reload.
    setClassLookup();
    LoadGrid();
    ShowHintMessage(QStringLiteral("删除成功！"), false, 1500);
}

} // namespace qel::startup
