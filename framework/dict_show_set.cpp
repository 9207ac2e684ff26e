/*
 * Two modal dialogs that edit how grid columns are shown. TfDictShowSet loads the t_sys_DataDict
 * rows of one display name into an editable grid (caption, width, alignment, state, order) and
 * saves them as update statements run together by TransSQL; in full mode, granted by an ini value
 * matching a local parameter, it also shows a tree of categories, lets the category and
 * explanation be edited and can save the values as defaults. TfSetSGDictByApp builds a per-user
 * layout: it loads the system title of a grid's application scene, overlays the user's own title,
 * drops and reorders rows, and saves the layout as a title record in t_sys_appDetail_Def under
 * prefix + scene name + "_Title". Both share the row-moving helpers and guarded actions, and are
 * opened by ShowDictShowSet and ShowSetSGDictByApp.
 */
#include "framework/dict_show_set.h"

#include "core/session/app_para.h"
#include "core/session/form_messages.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/sysutils.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>
#include <memory>

namespace
{

// Default of the local parameter DictShowSetCode that FullModeAllowed compares the user's ini
// value with.
const QString kDefaultAccessValue = QStringLiteral("4172906538");

// Name of the dictionary that gives SG its columns in showEvent.
const QString kGridColumns = QStringLiteral("t_showcol");

// The codes 0, 1 and 2 with the same names DictAlignName answers, as the drop-down list of the
// alignment column.
const QString kAlignListSQL =
    QStringLiteral("select 0 f_Align,'左对齐' f_AlignName  union all select 1 f_Align,'右对齐' "
                   "f_AlignName  union all select 2 f_Align,'居中' f_AlignName");

QString rowsSQL(const QString &name, bool withHidden)
{
    // f_UseState is read twice: save writes f_State back as f_usestate, while the edit lock in the
    // constructor tests f_UseState. Negative states are never listed; withHidden adds state 0.
    return QStringLiteral(
               "select id,t_Name,explain,f_ShowOrder, f_DisplayName, f_Align, "
               "f_ShowLen,f_UseState,f_UseState f_State,f_DefaultName,case when f_Align =0 then "
               "'左对齐' when f_Align =1 then '右对齐' else '居中' end f_AlignName  , case when "
               "f_UseState =0 then '隐藏' when f_UseState =10 then '系统'  when f_UseState =1 "
               "then '编辑' else '显示'  end f_StateName  from t_sys_DataDict where "
               "t_DisplayName=") +
           SqlQuoted(name) +
           (withHidden ? QStringLiteral(" and f_usestate >=0")
                       : QStringLiteral(" and f_usestate >0")) +
           QStringLiteral(" order by f_ShowOrder");
}

QString defaultsSQL(const QString &name)
{
    // The default columns are renamed to the working names, so openRows, the edit lock and save
    // treat restored defaults like the current values.
    return QStringLiteral(
               "select id,t_Name,explain,f_DefaultOrder f_ShowOrder, f_DefaultName "
               "f_DisplayName, f_DefaultAlign f_Align, f_Len f_ShowLen,f_DefaultState "
               "f_UseState,f_DefaultState f_State,f_DefaultName,case when f_DefaultAlign =0 then "
               "'左对齐' when f_DefaultAlign =1 then '右对齐' else '居中' end f_AlignName  , case "
               "when f_DefaultState =0 then '隐藏' when f_DefaultState =10 then '系统'  when "
               "f_DefaultState =1 then '编辑' else '显示'  end f_StateName  from t_sys_DataDict "
               "where t_DisplayName=") +
           SqlQuoted(name) + QStringLiteral(" and f_DefaultState >=0 order by f_DefaultOrder");
}

int yesNo(const QString &text)
{
    TAppPara *para = GetAppPara();
    // Without application parameters the answer is IDNO, so nothing is confirmed.
    return para ? para->qelMessageBox(text, MB_YESNO | MB_ICONQUESTION) : IDNO;
}

// The grid's popup with "上移一行" and "下移一行" and the tool bar of the dialogs.
QToolBar *makeToolBar(QWidget *form, const QList<QAction *> &actions)
{
    auto *bar = new QToolBar(form);
    bar->setObjectName(QStringLiteral("tlbMain"));
    for (QAction *a : actions)
        bar->addAction(a);
    // Fixed to the form's width at the time of the call and 30 pixels high.
    bar->setGeometry(0, 0, form->width(), 30);
    return bar;
}

// Integer texts stay numbers in SQL; anything else is left out.
bool sqlInt(const QString &text, QString &out)
{
    bool ok = false;
    // " 007 " becomes "7"; "12a" or an empty text answer false and leave out unchanged.
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (ok)
        out = QString::number(v);
    return ok;
}

// A control of the dialog's design: made on parent, named and placed.
template <typename W, typename... Args>
W *placed(QWidget *parent, const char *name, const QRect &r, Args &&...args)
{
    // The parent goes last, so W must take its other arguments before the parent.
    auto *w = new W(std::forward<Args>(args)..., parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(r);
    return w;
}

// The last row holding a value of the key field (0: none).
int lastKeyRow(const TkivInputGrid *g, const QString &keyField)
{
    int last = 0;
    // Gaps are allowed: with ids in rows 1, 2 and 4 and row 3 empty, the answer is 4.
    for (int row = 1; row < g->GetUseRowCount(); ++row)
        if (!g->GetValue(keyField, QString(), row).isEmpty())
            last = row;
    return last;
}

// Moves a row within rows 1 .. last and makes the target current.
bool moveKeyRow(TkivInputGrid *g, int fromRow, int toRow, int last)
{
    // Both ends must lie in 1 .. last, so Up on row 1 (target 0) or Down on the last data row does
    // nothing and answers false.
    if (fromRow < 1 || fromRow > last || toRow < 1 || toRow > last)
        return false;
    if (fromRow != toRow) {
        g->HideEditor();
        g->MoveRow(fromRow, toRow);
    }
    g->setRow(toRow);
    return true;
}

// What both dialogs add to the base form's actions: "置顶", "置底" and "恢复".
void makeOwnActions(QObject *form, TQelAction *&top, TQelAction *&bottom, TQelAction *&restore)
{
    // Parented by the form, so they are deleted with it.
    top = new TQelAction(QStringLiteral("ac_Top"), QStringLiteral("置顶"), QKeySequence(), form);
    bottom =
        new TQelAction(QStringLiteral("ac_Bottom"), QStringLiteral("置底"), QKeySequence(), form);
    restore =
        new TQelAction(QStringLiteral("ac_Restore"), QStringLiteral("恢复"), QKeySequence(), form);
}

// The actions of both dialogs run once at a time (the companion's event lock).
void bindGuarded(TQelForm *form, TQelAction *a, std::function<void()> fn)
{
    a->OnExecute = [form, a, fn = std::move(fn)](QObject *) {
        // When the lock reports Skipped, the action does nothing; otherwise the lock is held while
        // fn runs.
        TQelFormEx::TEventLock lock(form->QelFormEx1, a);
        if (!lock.Skipped())
            fn();
    };
}

} // namespace

QString DictStateName(int state)
{
    switch (state) {
    case 0:
        return QStringLiteral("隐藏");
    case 10:
        return QStringLiteral("系统");
    case 1:
        return QStringLiteral("编辑");
    // Every other state, such as 2, 9 or a negative one, is shown as displayed; the CASE in
    // rowsSQL maps the same way.
    default:
        return QStringLiteral("显示");
    }
}

QString DictAlignName(int align)
{
    return align == 0   ? QStringLiteral("左对齐")
           : align == 1 ? QStringLiteral("右对齐")
                        : QStringLiteral("居中");
}

int DictAlignCode(const QString &name)
{
    if (name == QStringLiteral("左对齐"))
        return 0;
    if (name == QStringLiteral("右对齐"))
        return 1;
    // Any other or empty text gives 2, so an unknown alignment name saves as centred.
    return 2;
}

// ---- display settings ----

TfDictShowSet::TfDictShowSet(QWidget *parent) : TQelForm(parent)
{
    setObjectName(QStringLiteral("fDictShowSet"));
    setWindowTitle(QStringLiteral("显示设置"));
    resize(860, 560);
    makeOwnActions(this, ac_Top, ac_Bottom, ac_Restore);
    // ac_Up and ac_Down are not made here; makeOwnActions adds only top, bottom and restore.
    makeToolBar(this,
                {act_Refresh, ac_Top, ac_Up, ac_Down, ac_Bottom, act_Save, ac_Restore, act_Close});

    fdLeft = placed<QWidget>(this, "fdLeft", QRect(0, 32, 250, 500));
    placed<QLabel>(fdLeft, "lblRange", QRect(5, 0, 240, 20), QStringLiteral("使用范围"));
    placed<QLabel>(fdLeft, "lblSearch", QRect(5, 24, 40, 21), QStringLiteral("检索："));
    edtSearch = placed<QLineEdit>(fdLeft, "edtSearch", QRect(45, 24, 110, 21));
    btnNext = placed<QPushButton>(fdLeft, "btnNext", QRect(160, 23, 85, 23),
                                  QStringLiteral("下一条(&N)"));
    tvDict = placed<QTreeWidget>(fdLeft, "tvDict", QRect(5, 50, 240, 445));
    tvDict->setHeaderHidden(true);

    auto *right = placed<QWidget>(this, "pnlRight", QRect(255, 32, 600, 500));
    placed<QLabel>(right, "lblTName", QRect(5, 2, 40, 21), QStringLiteral("分类："));
    edtTName = placed<QLineEdit>(right, "edtTName", QRect(45, 2, 150, 21));
    placed<QLabel>(right, "lblExplain", QRect(205, 2, 40, 21), QStringLiteral("说明："));
    edtExplain = placed<QLineEdit>(right, "edtExplain", QRect(245, 2, 200, 21));
    chkDef =
        placed<QCheckBox>(right, "chkDef", QRect(5, 28, 110, 21), QStringLiteral("保存为默认值"));
    chkHide =
        placed<QCheckBox>(right, "chkHide", QRect(125, 28, 110, 21), QStringLiteral("显示隐藏列"));
    SG = new TkivInputGrid(right);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setGeometry(5, 54, 590, 440);
    SG->setQelEdit(true);
    SG->Loaded();
    pmSG = new QMenu(SG);
    pmSG->setObjectName(QStringLiteral("pmSG"));
    QAction *up = pmSG->addAction(QStringLiteral("上移一行"));
    QAction *down = pmSG->addAction(QStringLiteral("下移一行"));
    SG->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SG, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmSG->popup(SG->viewport()->mapToGlobal(p)); });
    // The popup items move rows directly, without the event lock the tool bar actions use.
    connect(up, &QAction::triggered, this, [this] { MoveDataRow(SG->Row(), SG->Row() - 1); });
    connect(down, &QAction::triggered, this, [this] { MoveDataRow(SG->Row(), SG->Row() + 1); });

    sbMain = new QStatusBar(this);
    sbMain->setObjectName(QStringLiteral("sbMain"));
    sbMain->setGeometry(0, 536, 860, 22);
    sbPanel1 = new QLabel(sbMain);
    // An unnamed empty label takes the first place, then sbPanel1 takes the stretch.
    sbMain->addWidget(new QLabel(sbMain));
    sbMain->addWidget(sbPanel1, 1);

    // Only the system and edit states are locked outside the full mode.
    SG->OnQelCanEdit = [this](QObject *, int col, int row, bool &canEdit) {
        // Only the state column is locked, and only outside full mode. The state comes from
        // f_UseState as loaded (2 when not a number), so a row loaded with state 1, 9 or 10 keeps
        // its state even after other edits.
        if (m_isFullMode ||
            SG->GetFieldName(col).compare(QLatin1String("f_StateName"), Qt::CaseInsensitive) != 0)
            return;
        const int state =
            StrToIntDef(SG->GetValue(QStringLiteral("f_UseState"), QString(), row), 2);
        if (state == 1 || state == 9 || state == 10)
            canEdit = false;
    };

    auto guarded = [this](TQelAction *a, std::function<void()> fn) {
        bindGuarded(this, a, std::move(fn));
    };
    guarded(act_Refresh, [this] { InitSG(); });
    guarded(ac_Top, [this] { MoveDataRow(SG->Row(), 1); });
    guarded(ac_Up, [this] { MoveDataRow(SG->Row(), SG->Row() - 1); });
    guarded(ac_Down, [this] { MoveDataRow(SG->Row(), SG->Row() + 1); });
    guarded(ac_Bottom, [this] { MoveDataRow(SG->Row(), LastDataRow()); });
    guarded(act_Save, [this] { act_SaveExecute(act_Save); });
    guarded(ac_Restore, [this] { ac_RestoreExecute(ac_Restore); });
    // Toggling the hidden-column box reloads the rows with or without state 0.
    connect(chkHide, &QCheckBox::toggled, this, [this] { InitSG(); });
    connect(btnNext, &QPushButton::clicked, this, [this] { SearchNext(); });
    connect(edtSearch, &QLineEdit::returnPressed, this, [this] { SearchNext(); });
    connect(tvDict, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { treeItemChosen(item); });

    // Outside full mode the tree is hidden, the right panel moves to the left edge and the form
    // and grid shrink to a fixed size.
    m_isFullMode = FullModeAllowed();
    fdLeft->setVisible(m_isFullMode);
    edtTName->setReadOnly(!m_isFullMode);
    edtExplain->setReadOnly(!m_isFullMode);
    chkDef->setVisible(m_isFullMode);
    if (!m_isFullMode) {
        right->move(0, 32);
        resize(606, 482);
        setFixedSize(606, 482);
        sbMain->setGeometry(0, 460, 606, 22);
        SG->resize(590, 370);
    }
}

bool TfDictShowSet::FullModeAllowed()
{
    TqelINI *ini = GetQelParam()->qelIni();
    // No ini or an empty expected value refuses full mode; a missing ini key reads as empty, which
    // then cannot equal the expected value.
    const QString expected =
        TqelParam::getLocalParam(QStringLiteral("DictShowSetCode"), kDefaultAccessValue);
    if (!ini || expected.isEmpty())
        return false;
    return ini->readIni(QStringLiteral("user"), QStringLiteral("DictShowSet"), QString()) ==
           expected;
}

bool TfDictShowSet::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    // Answers true whatever the base form does.
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    return true;
}

void TfDictShowSet::showEvent(QShowEvent *e)
{
    TQelForm::showEvent(e);
    // Runs its work only on the first show; later shows only call the base.
    if (m_shown)
        return;
    m_shown = true;
    // Grids read their dictionaries from the client's dictionary cache.
    if (SG->OpenDict(kGridColumns)) {
        SG->SetDict(QStringLiteral("f_AlignName"), QStringLiteral("f_SQL"), kAlignListSQL);
        SG->SetDict(QStringLiteral("f_StateName"), QStringLiteral("f_SQL"), StateListSQL());
    }
    InitSG();
    if (m_isFullMode)
        InitTree();
    sbPanel1->setText(QStringLiteral("编辑、系统是不可操作"));
}

QString TfDictShowSet::StateListSQL() const
{
    QString sql = QStringLiteral("select 0 f_State,'隐藏' f_StateName  union all select 2 "
                                 "f_State,'显示' f_StateName");
    // Outside full mode only hidden and displayed can be chosen.
    if (m_isFullMode)
        sql += QStringLiteral("  union all select 10 f_State,'系统' f_StateName  union all "
                              "select 1 f_State,'编辑' f_StateName");
    return sql;
}

void TfDictShowSet::openRows(const QString &sql)
{
    SG->OpenData(sql);
    // Category and explanation come from row 1; a name with no rows leaves both fields empty.
    const QString tName = SG->GetValue(QStringLiteral("t_Name"), QString(), 1);
    const QString explain = SG->GetValue(QStringLiteral("explain"), QString(), 1);
    edtTName->setText(tName);
    edtExplain->setText(explain);
    SG->setToolTip(explain);
}

void TfDictShowSet::InitSG(const QString &sDisplayName)
{
    // An empty argument reloads the last display name; nothing happens before any name is known.
    if (!sDisplayName.isEmpty())
        m_sInitValues = sDisplayName;
    if (m_sInitValues.isEmpty())
        return;
    openRows(rowsSQL(m_sInitValues, chkHide->isChecked()));
}

void TfDictShowSet::InitTree()
{
    TDM *dm = GetDM();
    if (!dm)
        return;
    // A row with an unreadable state must not take the whole tree down.
    const QString kUsable =
        QStringLiteral("(case when isnumeric(f_usestate)=1 then f_usestate else -1 end) >=0 ");
    // Roots are the distinct t_name values with pID '0'; children are the distinct display names,
    // captioned by explain or, when that is null, the name itself, with their t_name as parent.
    const QString sql =
        QStringLiteral("select * from (select distinct t_name ID,t_name name ,'0' pID from "
                       "t_sys_DataDict where ") +
        kUsable +
        QStringLiteral(" union all select distinct t_displayname, isnull(explain,t_displayname),"
                       "t_name from t_sys_DataDict where ") +
        kUsable + QStringLiteral(")a order by pid,id");
    tvDict->clear();
    // The tree is cleared before the query, so a failed query leaves it empty.
    if (!OpenSQL(sql, dm->qry1))
        return;
    TADOQuery *q = dm->qry1;
    QHash<QString, QTreeWidgetItem *> roots;
    QList<std::tuple<QString, QString, QString>> children;
    for (q->First(); !q->Eof(); q->Next()) {
        const QString id = dm->getFieldByName(QStringLiteral("ID"));
        const QString name = dm->getFieldByName(QStringLiteral("name"));
        const QString pid = dm->getFieldByName(QStringLiteral("pID"));
        if (pid == QLatin1String("0")) {
            auto *item = new QTreeWidgetItem(tvDict, {name});
            item->setData(0, Qt::UserRole, id);
            item->setData(0, Qt::UserRole + 1, true);
            // Root keys are lower-cased, so children find their parent without regard to case.
            roots.insert(id.toLower(), item);
        } else {
            children.append({id, name, pid});
        }
    }
    // Children are attached only after every root exists, so the row order of the query does not
    // matter; a child whose parent is missing goes to the top level.
    for (const auto &[id, name, pid] : children) {
        QTreeWidgetItem *parent = roots.value(pid.toLower());
        auto *item =
            parent ? new QTreeWidgetItem(parent, {name}) : new QTreeWidgetItem(tvDict, {name});
        item->setData(0, Qt::UserRole, id);
        item->setData(0, Qt::UserRole + 1, false);
    }
}

void TfDictShowSet::treeItemChosen(QTreeWidgetItem *item)
{
    // Category nodes (flag true) load nothing; a child loads its display name kept in UserRole.
    if (!item || item->data(0, Qt::UserRole + 1).toBool())
        return;
    InitSG(item->data(0, Qt::UserRole).toString());
}

void TfDictShowSet::SearchNext()
{
    const QString text = edtSearch->text().trimmed().toLower();
    if (text.isEmpty())
        return;
    QList<QTreeWidgetItem *> nodes;
    for (QTreeWidgetItemIterator it(tvDict); *it; ++it)
        nodes << *it;
    // Starts after the current node and searches to the end without wrapping; a current item that
    // is not in the list gives index 0.
    const int start = tvDict->currentItem() ? nodes.indexOf(tvDict->currentItem()) + 1 : 0;
    for (int i = start; i < nodes.size(); ++i)
        if (nodes[i]->text(0).toLower().contains(text)) {
            tvDict->setCurrentItem(nodes[i]);
            return;
        }
}

int TfDictShowSet::LastDataRow() const
{
    return lastKeyRow(SG, QStringLiteral("id"));
}

bool TfDictShowSet::MoveDataRow(int fromRow, int toRow)
{
    const int last = LastDataRow();
    if (!moveKeyRow(SG, fromRow, toRow, last))
        return false;
    // After a move the show order is renumbered by row position, so moving row 3 to row 1 leaves
    // orders 1, 2, 3 in the new grid order.
    for (int row = 1; row <= last; ++row)
        SG->SetValue(QStringLiteral("f_ShowOrder"), QString::number(row), row);
    return true;
}

TStringList TfDictShowSet::SaveStatements()
{
    TStringList sqls;
    SG->HideEditor();
    // In full mode an empty category stops the save with an empty list, which act_SaveExecute
    // treats as nothing to do.
    if (m_isFullMode && edtTName->text().trimmed().isEmpty()) {
        edtTName->setFocus();
        edtTName->setToolTip(QStringLiteral("分类不能为空"));
        ShowHintMessage(QStringLiteral("分类不能为空"), true, 1500);
        return sqls;
    }
    const int last = LastDataRow();
    for (int row = 1; row <= last; ++row) {
        QString id;
        // Rows whose id is not an integer are skipped; the id then goes into the statement
        // unquoted, as sqlInt's normalised digits.
        if (!sqlInt(SG->GetValue(QStringLiteral("id"), QString(), row), id))
            continue;
        // For a row 3 with id 12, caption Name, width 80, empty alignment and state 2, the
        // statement sets the caption, width 80, alignment 0, show order 3 and state 2 where id =
        // 12; an empty caption or a non-numeric width or state is left out, and the show order is
        // always the row number.
        QStringList sets;
        const QString caption = SG->GetValue(QStringLiteral("f_DisplayName"), QString(), row);
        if (!caption.isEmpty())
            sets << QStringLiteral("f_DisplayName=") + SqlQuoted(caption);
        QString width;
        if (sqlInt(SG->GetValue(QStringLiteral("f_ShowLen"), QString(), row), width))
            sets << QStringLiteral("f_ShowLen=") + SqlQuoted(width);
        QString align;
        if (!sqlInt(SG->GetValue(QStringLiteral("f_Align"), QString(), row), align))
            align = QStringLiteral("0");
        sets << QStringLiteral("f_Align=") + SqlQuoted(align);
        sets << QStringLiteral("f_ShowOrder=") + QString::number(row);
        QString state;
        if (sqlInt(SG->GetValue(QStringLiteral("f_State"), QString(), row), state))
            sets << QStringLiteral("f_usestate=") + SqlQuoted(state);
        sqls.Add(QStringLiteral("update T_Sys_DataDict set ") + sets.join(QLatin1Char(',')) +
                 QStringLiteral(" where  id = ") + id);
    }
    // Listed after the row updates, so when the list runs in order the defaults take the values
    // just saved; rows with a negative state keep their defaults.
    if (m_isFullMode) {
        sqls.Add(QStringLiteral("update t_sys_DataDict set t_name=") +
                 SqlQuoted(edtTName->text().trimmed()) + QStringLiteral(",explain=") +
                 SqlQuoted(edtExplain->text().trimmed()) + QStringLiteral(" where t_DisplayName=") +
                 SqlQuoted(m_sInitValues));
        if (chkDef->isChecked())
            sqls.Add(QStringLiteral("update t_sys_DataDict set f_DefaultOrder=f_ShowOrder,"
                                    "f_DefaultName=f_DisplayName, f_DefaultAlign=f_Align,"
                                    "f_Len=f_ShowLen,f_DefaultState=f_usestate where "
                                    "t_DisplayName=") +
                     SqlQuoted(m_sInitValues) + QStringLiteral(" and f_usestate >=0 "));
    }
    return sqls;
}

void TfDictShowSet::act_SaveExecute(QObject *)
{
    const TStringList sqls = SaveStatements();
    // Nothing more happens when there is nothing to save or the transaction fails.
    if (sqls.Count() == 0 || !TransSQL(sqls))
        return;
    // After a successful save, other windows are sent the reload-cache message with this form's
    // privilege id, and the grid reloads from the database.
    SetHisMainMess(qel::fmmess::kReloadCache, m_iPrivilegeID);
    ShowHintMessage(QStringLiteral("修改成功，重新打开窗体生效"), false, 1500);
    m_isOK = true;
    InitSG();
}

void TfDictShowSet::ac_RestoreExecute(QObject *)
{
    if (m_sInitValues.isEmpty() || yesNo(QStringLiteral("确定要恢复默认配置？")) != IDYES)
        return;
    // Only the grid shows the defaults; nothing is written until Save.
    openRows(defaultsSQL(m_sInitValues));
}

void ShowDictShowSet(TkivInputGrid *grid, const QString &sDisplayName, TQelForm *form)
{
    if (!grid || sDisplayName.isEmpty())
        return;
    // Owned here and destroyed when the modal loop returns.
    auto dialog = std::make_unique<TfDictShowSet>();
    dialog->Loaded();
    if (form)
        dialog->m_ParentScaleSize = form->m_ScaleSize;
    // Without a calling form the privilege id is 0 and no scale size is taken.
    dialog->initFm(1, sDisplayName, form ? form->m_iPrivilegeID : 0);
    dialog->qelShowModal(wsNormal);
}

// ---- per-user layouts ----

namespace
{

// The layout grid's fields.
const QString fField = QStringLiteral("field");
const QString fSeqno = QStringLiteral("seqno");
const QString fName = QStringLiteral("sysName");
const QString fUserName = QStringLiteral("userName");
const QString fShow = QStringLiteral("isShow");
// The system title's state: rows at 0 or below are dropped by TidyRows, and 9 or 10 lock the show
// column.
const QString fSysState = QStringLiteral("sysState");
const QString fDefWidth = QStringLiteral("defWidth");
const QString fWidth = QStringLiteral("width");
const QString fDefAlign = QStringLiteral("defAlign");
const QString fAlign = QStringLiteral("align");

// The scene of the layout grid's own dictionary; kAlignScene is the SQL template that lists the
// alignment choices.
const QString kLayoutScene = QStringLiteral("fDictShowSet_SGTitle");
const QString kAlignScene = QStringLiteral("fDictShowSet_Align");

// A typed caption inside a column record: the record separators escaped, so the text reads
// back as written; "<" as its full-width form, since the records end at "</title>".
QString layoutCaption(QString caption)
{
    // For example a:b<c becomes a\:b＜c.
    caption.replace(QLatin1Char('<'), QChar(0xFF1C));
    for (const QChar sep : {QLatin1Char(':'), QLatin1Char(','), QLatin1Char(';')})
        caption.replace(sep, QStringLiteral("\\") + sep);
    return caption;
}

} // namespace

TfSetSGDictByApp::TfSetSGDictByApp(QWidget *parent) : TQelForm(parent)
{
    setObjectName(QStringLiteral("fSetSGDictByApp"));
    setWindowTitle(QStringLiteral("显示设置"));
    resize(760, 520);
    makeOwnActions(this, ac_Top, ac_Bottom, ac_Restore);
    makeToolBar(this, {ac_Restore, ac_Top, ac_Up, ac_Down, ac_Bottom, act_Save, act_Close});
    SG = new TkivInputGrid(this);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setGeometry(5, 34, 750, 480);
    SG->setDefaultRowHeight(28);
    SG->setQelEdit(true);
    SG->Loaded();
    SG->OnQelCanEdit = [this](QObject *, int col, int row, bool &canEdit) {
        // Only the show column is locked, for system states 9 and 10; a non-numeric state counts
        // as 2 and stays editable, and there is no full mode here.
        if (SG->GetFieldName(col).compare(fShow, Qt::CaseInsensitive) != 0)
            return;
        const int state = StrToIntDef(SG->GetValue(fSysState, QString(), row), 2);
        if (state == 9 || state == 10)
            canEdit = false;
    };
    auto guarded = [this](TQelAction *a, std::function<void()> fn) {
        bindGuarded(this, a, std::move(fn));
    };
    guarded(ac_Top, [this] { MoveDataRow(SG->Row(), 1); });
    guarded(ac_Up, [this] { MoveDataRow(SG->Row(), SG->Row() - 1); });
    guarded(ac_Down, [this] { MoveDataRow(SG->Row(), SG->Row() + 1); });
    guarded(ac_Bottom, [this] { MoveDataRow(SG->Row(), LastDataRow()); });
    guarded(act_Save, [this] { act_SaveExecute(act_Save); });
    guarded(ac_Restore, [this] { ac_RestoreExecute(ac_Restore); });
}

QString TfSetSGDictByApp::OverrideKey() const
{
    // A prefix P_ and scene Orders give the key P_Orders_Title.
    return FsPrefix + AppEnvName + QStringLiteral("_Title");
}

bool TfSetSGDictByApp::InitSG(TkivInputGrid *g, const QString &ShowName, const QString &sPrefix)
{
    m_gDict = g;
    setToolTip(ShowName);
    SG->setToolTip(ShowName);
    AppEnvName = g ? g->QelAppEnvName() : QString();
    FsPrefix = sPrefix;
    TqelParam *session = GetQelParam();
    // The layout grid's dictionary is loaded only while SG has none, so a second InitSG keeps it.
    if (TDM *dm = GetDM(); dm && SG->GetDictCount() < 1) {
        dm->LoadSGDictByApp(SG, kLayoutScene, 2);
        // The alignment drop-down lists the session template's rows.
        if (SG->GetDictCount() > 0 && session->setSqlAppCodeByID(kAlignScene, true))
            SG->SetDict(fAlign, QStringLiteral("f_SQL"), session->qelResSql()->getsql());
    }
    // The grid is emptied before the titles are read, so rows never carry over from an earlier
    // call.
    SG->ClearGrid(RowLimit);
    m_sSYSTitle =
        AppEnvName.isEmpty() ? QString() : session->GetTitleByAppDetail(AppEnvName, QString(), 2);
    // Without a system title the dialog answers false and ShowSetSGDictByApp does not show it.
    if (m_sSYSTitle.isEmpty())
        return false;
    LoadTitle(m_sSYSTitle, true);
    // The user's title is read second, so it overlays the system rows it names.
    LoadTitle(session->GetTitleByAppDetail(AppEnvName, FsPrefix, 1), false);
    TidyRows();
    OrderRows();
    return true;
}

void TfSetSGDictByApp::LoadTitle(const QString &title, bool isSystem)
{
    m_uQelResolve.init(title);
    while (m_uQelResolve.next()) {
        const QString f = m_uQelResolve.getValue(QStringLiteral("F"));
        if (f.isEmpty())
            continue;
        int row = -1;
        int firstEmpty = -1;
        // A row is matched by field name without regard to case, else the first empty row is
        // taken.
        for (int r = 1; r < SG->GetUseRowCount(); ++r) {
            const QString have = SG->GetValue(fField, QString(), r);
            if (have.compare(f, Qt::CaseInsensitive) == 0) {
                row = r;
                break;
            }
            if (have.isEmpty() && firstEmpty < 0)
                firstEmpty = r;
        }
        if (row < 0)
            row = firstEmpty;
        if (row < 0)
            continue; // every row is taken
        SG->SetValue(fField, f, row);
        SG->SetValue(fSeqno, m_uQelResolve.getValue(QStringLiteral("seqno"), QString::number(row)),
                     row);
        const QString w = m_uQelResolve.getValue(QStringLiteral("W"));
        const QString a = m_uQelResolve.getValue(QStringLiteral("A"));
        if (isSystem) {
            QString caption = m_uQelResolve.getValue(QStringLiteral("N"));
            // A blank caption or a lone full-width space falls back to DefN.
            if (caption.isEmpty() || caption == QStringLiteral("　"))
                caption = m_uQelResolve.getValue(QStringLiteral("DefN"));
            int state = StrToIntDef(m_uQelResolve.getValue(QStringLiteral("State")), 2);
            // A width below 10, missing included, forces state 0; for example W:8 makes the row
            // hidden, and TidyRows then drops it because its system state is 0.
            if (StrToIntDef(w, 0) < 10)
                state = 0;
            SG->SetValue(fName, caption, row);
            SG->SetValue(fShow, state != 0 ? QStringLiteral("1") : QStringLiteral("0"), row);
            SG->SetValue(fSysState, QString::number(state), row);
            SG->SetValue(fDefWidth, w, row);
            SG->SetValue(fWidth, w, row);
            SG->SetValue(fDefAlign, DictAlignName(StrToIntDef(a, 0)), row);
            SG->SetValue(fAlign, DictAlignName(StrToIntDef(a, 0)), row);
        } else {
            // A user record for a field missing from the system title fills an empty row with no
            // system state, so TidyRows removes it.
            SG->SetValue(fUserName, m_uQelResolve.getValue(QStringLiteral("N")), row);
            if (!w.isEmpty())
                SG->SetValue(fWidth, w, row);
            if (!a.isEmpty())
                SG->SetValue(fAlign, DictAlignName(StrToIntDef(a, 0)), row);
            SG->SetValue(fShow,
                         m_uQelResolve.getValue(QStringLiteral("State"), QStringLiteral("1")), row);
        }
    }
}

void TfSetSGDictByApp::TidyRows()
{
    // Walks bottom-up so deleting a row does not shift rows still to be visited; with only the
    // header and one row left the row is cleared instead of deleted.
    for (int row = SG->GetUseRowCount() - 1; row >= 1; --row) {
        if (SG->GetValue(fField, QString(), row).isEmpty() ||
            StrToIntDef(SG->GetValue(fSysState, QString(), row), 0) <= 0) {
            if (SG->RowCount() > 2)
                SG->DeleteRow(row);
            else
                SG->ClearRow(row);
            continue;
        }
        // A user caption equal to the system caption is cleared, so the user column shows only
        // captions that differ; LayoutRecords falls back to the system caption anyway.
        if (SG->GetValue(fUserName, QString(), row) == SG->GetValue(fName, QString(), row))
            SG->SetValue(fUserName, QString(), row);
    }
}

void TfSetSGDictByApp::OrderRows()
{
    struct Entry {
        int seqno;
        TStringList values;
    };
    std::vector<Entry> rows;
    const int last = LastDataRow();
    for (int row = 1; row <= last; ++row) {
        Entry e;
        bool ok = false;
        // A non-numeric seqno sorts by the row's position instead; empty rows within 1 .. last are
        // sorted too.
        e.seqno = SG->GetValue(fSeqno, QString(), row).trimmed().toInt(&ok);
        if (!ok)
            e.seqno = row;
        SG->GetValueList(e.values, row);
        rows.push_back(std::move(e));
    }
    // The sort is stable, so seqnos 3, 1, 3 put the second row first and keep the other two in
    // their order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Entry &a, const Entry &b) { return a.seqno < b.seqno; });
    for (int i = 0; i < int(rows.size()); ++i) {
        SG->ClearRow(i + 1);
        SG->SetValueList(rows[size_t(i)].values, i + 1);
    }
}

int TfSetSGDictByApp::LastDataRow() const
{
    return lastKeyRow(SG, fField);
}

bool TfSetSGDictByApp::MoveDataRow(int fromRow, int toRow)
{
    return moveKeyRow(SG, fromRow, toRow, LastDataRow());
}

QString TfSetSGDictByApp::LayoutRecords() const
{
    QString records;
    bool anyShown = false;
    for (int row = 1; row < SG->GetUseRowCount(); ++row) {
        const QString f = SG->GetValue(fField, QString(), row);
        if (f.isEmpty())
            continue;
        QString caption = SG->GetValue(fUserName, QString(), row);
        if (caption.isEmpty())
            caption = SG->GetValue(fName, QString(), row);
        const bool shown = SG->GetValue(fShow, QString(), row) == QLatin1String("1");
        anyShown = anyShown || shown;
        // Seqno is the row number, so the saved order is the grid order; every field ends with ","
        // and every record with ";\r\n", for example F:name,Seqno:1,N:Name,state:1,W:80,A:0,;
        QString r = QStringLiteral("F:") + f + QStringLiteral(",Seqno:") + QString::number(row) +
                    QStringLiteral(",N:") + layoutCaption(caption) + QStringLiteral(",state:") +
                    (shown ? QStringLiteral("1") : QStringLiteral("0")) + QLatin1Char(',');
        const QString w = SG->GetValue(fWidth, QString(), row);
        if (!w.isEmpty())
            r += QStringLiteral("W:") + w + QLatin1Char(',');
        const QString a = SG->GetValue(fAlign, QString(), row);
        if (!a.isEmpty())
            r += QStringLiteral("A:") + QString::number(DictAlignCode(a)) + QLatin1Char(',');
        records += r + QStringLiteral(";\r\n");
    }
    // With no column shown the answer is empty, which makes the save refuse.
    return anyShown ? records : QString();
}

void TfSetSGDictByApp::act_SaveExecute(QObject *)
{
    SG->HideEditor();
    const QString records = LayoutRecords();
    if (records.isEmpty()) {
        ShowHintMessage(QStringLiteral("没有找到自定义的数据"), true, 1500);
        return;
    }
    TAppPara *para = GetAppPara();
    const QString key = OverrideKey();
    const QString content =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\"?><sql><title>") + records +
        QStringLiteral("</title></sql>");
    TStringList sqls;
    // Delete and insert go through one TransSQL call, so the key keeps a single stored layout; the
    // id is 0 without application parameters.
    sqls.Add(QStringLiteral("delete from t_sys_appDetail_Def where appDetailID=") + SqlQuoted(key));
    sqls.Add(QStringLiteral("insert into t_sys_appDetail_Def(id, appDetailID, content) values(") +
             QString::number(para ? para->GetKeyID() : 0) + QLatin1Char(',') + SqlQuoted(key) +
             QLatin1Char(',') + SqlQuoted(content) + QLatin1Char(')'));
    if (TransSQL(sqls))
        ShowHintMessage(QStringLiteral("保存成功,重启程序后生效"), false, 1500);
}

void TfSetSGDictByApp::ac_RestoreExecute(QObject *)
{
    // Rebuilds the grid from the system title alone; nothing is written until Save.
    SG->ClearGrid(RowLimit);
    LoadTitle(m_sSYSTitle, true);
    TidyRows();
    OrderRows();
}

bool ShowSetSGDictByApp(TkivInputGrid *grid, const QString &ShowName, const QString &sPrefix)
{
    if (!grid)
        return false;
    auto dialog = std::make_unique<TfSetSGDictByApp>();
    dialog->Loaded();
    if (dialog->InitSG(grid, ShowName, sPrefix))
        dialog->qelShowModal(wsNormal);
    // True whenever a grid is given, even when no system title kept the dialog from showing.
    return true;
}
