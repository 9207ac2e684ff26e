/*
 * Feeds the doctor's order grids from side sources: the pick history, the favourites and agreed
 * prescriptions in T_Bas_Sf_Recipe, and outpatient prescriptions. It also keeps the operator's
 * favourite classes in that table. TDocOrderSources builds both panes, the move panel and the
 * menus on the view, then reloads its trees as pages and filters change. Every loading path ends
 * in AppendOrderRows, which appends a template's rows after the last kept row and then tidies
 * rows, quantities, groups, start times and sums. m_loading mutes the description while the
 * favourites tree fills, and m_treeRoots remembers which branches that tree shows.
 */
#include "modules/inpatient/orders/doctor/order_sources.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "core/session/app_para.h"
#include "core/session/flow_params.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/sql/sql_values.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/inpatient/orders/doctor/ihp_doc_view.h"
#include "modules/inpatient/orders/doctor/order_entry_amounts.h"
#include "modules/inpatient/orders/doctor/order_entry_tools.h"
#include "modules/inpatient/orders/doctor/order_sheet_save.h"
#include "modules/inpatient/orders/doctor/prescription_calls.h"
#include "modules/inpatient/orders/doctor/station_collect_dialogs.h"
#include "modules/inpatient/orders/recipes/treaty_recipe_view.h"
#include "modules/inpatient/form_table.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/shared/baseforms/radio_group.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/string_list.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <memory>

namespace qel::inpatient
{

namespace
{

// Answers the field's text, or an empty string when the query has no field of that name, so a
// template without that column reads as blank.
QString srcField(TADOQuery &q, const char *name)
{
    TField *f = q.FindField(QString::fromUtf8(name));
    return f ? f->AsString() : QString();
}

// Blanks around the flag are ignored, so " 1 " counts; any other text, the empty one included, is
// false.
bool isOne(const QString &s)
{
    return s.trimmed() == QLatin1String("1");
}

// An id of the session (operator, department) as an integer text; "0" when unset.
QString srcSessionId(const char *key)
{
    TqelParam *s = GetQelParam();
    QString v;
    // Any key other than "deptid" reads the operator's id.
    if (s)
        v = qstrcmp(key, "deptid") == 0 ? s->m_deptID : s->m_opterID;
    // Parsing through RowId makes the text fit for splicing into SQL as a bare number: an unset or
    // non-numeric id becomes "0".
    return QString::number(RowId(v).value_or(0));
}

TStringList srcList(const QStringList &sqls)
{
    TStringList list;
    for (const QString &s : sqls)
        list.Add(s);
    return list;
}

int srcInfo(const QString &text)
{
    TAppPara *para = GetAppPara();
    // Without the application parameters no box is shown and 0 comes back.
    return para ? para->qelMessageBox(text, MB_OK | MB_ICONINFORMATION) : 0;
}

int srcAsk(const QString &text, int flags)
{
    TAppPara *para = GetAppPara();
    // Without the application parameters the answer is 0, which callers comparing with IDOK or
    // IDYES take as a refusal.
    return para ? para->qelMessageBox(text, flags) : 0;
}

} // namespace

// ---- rules ----

QString CollectRootsForPage(int page)
{
    // Maps a page to the root ids of the favourites branches it shows: each advanced page gets one
    // branch, the simple grid all three. Other pages get an empty list, which loadCollectTree
    // treats as nothing to load.
    switch (page) {
    case TfIhpDocView::pgWst:
        return QStringLiteral("101");
    case TfIhpDocView::pgCst:
        return QStringLiteral("102");
    case TfIhpDocView::pgAll:
        return QStringLiteral("103");
    case TfIhpDocView::pgNewAdvice:
        return QStringLiteral("101,102,103");
    default:
        return QString();
    }
}

QString CollectRootForRow(const QString &lineType, const QString &drugType)
{
    // Picks the branch a grid row belongs to, matching CollectRootsForPage: line type "1" goes to
    // 103 whatever the drug type; a line of type "0" goes to 102 for drug type "0" and 101 for
    // "1". Any other mix gives an empty root, and addToSelf refuses the row.
    const QString t = lineType.trimmed(), d = drugType.trimmed();
    if (t == QLatin1String("1"))
        return QStringLiteral("103");
    if (t == QLatin1String("0") && d == QLatin1String("0"))
        return QStringLiteral("102");
    if (t == QLatin1String("0") && d == QLatin1String("1"))
        return QStringLiteral("101");
    return QString();
}

bool CollectNode::favourite() const
{
    // A value counts as set when it is neither blank nor "0". A blank class type is read as "1",
    // so such a node counts as a class, never as a favourite. Example: id 55, pid 101, rootid 101
    // and classType "0" make a favourite; the same node with classType empty does not.
    const auto set = [](const QString &s) {
        return !s.trimmed().isEmpty() && s.trimmed() != QLatin1String("0");
    };
    const QString kind = classType.trimmed().isEmpty() ? QStringLiteral("1") : classType.trimmed();
    return set(id) && set(pid) && set(rootid) && kind != QLatin1String("1");
}

CollectNode CollectNodeOf(const TkivTreeView *tree, const TTreeNode *node)
{
    CollectNode n;
    // A null tree or node yields an empty node, which the rules here treat as nothing selected.
    if (!tree || !node)
        return n;
    const auto v = [&](const char *f) { return tree->GetValue(node, QLatin1String(f)).trimmed(); };
    n.id = v("id");
    // Ids missing from the tree's fields fall back to the node's own data, and the name falls back
    // to the node text. Name and memo keep their blanks, since CollectDescription splits the name
    // at its first blank.
    if (n.id.isEmpty() && node->Data())
        n.id = node->Data()->sID.trimmed();
    n.pid = v("pid");
    if (n.pid.isEmpty() && node->Data())
        n.pid = node->Data()->sParentID.trimmed();
    n.rootid = v("rootid");
    n.classType = v("classType");
    n.name = tree->GetValue(node, QStringLiteral("name"));
    if (n.name.isEmpty())
        n.name = node->Text();
    n.groupno = v("groupno");
    n.itemid = v("Itemid");
    n.type = v("type");
    n.memo = tree->GetValue(node, QStringLiteral("memo"));
    return n;
}

CollectMenuState CollectMenuFor(const CollectNode &n)
{
    CollectMenuState m;
    // Anything tied to 201 gets no action at all, whether through the node, its parent or its
    // root, so its entries can be neither deleted, edited nor moved from this menu.
    if (n.id == QLatin1String("201") || n.rootid == QLatin1String("201") ||
        n.pid == QLatin1String("201"))
        return m;
    // A top node only takes new classes.
    if (n.topNode()) {
        m.addClass = true;
        return m;
    }
    // Classes can be deleted, renamed, extended and moved; favourites (class type "0") can be
    // deleted and moved; any other class type gets nothing. Each separator shows only with its
    // group of actions.
    if (n.classType == QLatin1String("1")) {
        m.deleteClass = m.editClass = m.addClass = m.move = true;
        m.secondSeparator = true;
    } else if (n.classType == QLatin1String("0")) {
        m.deleteCollect = m.move = true;
        m.firstSeparator = true;
    }
    return m;
}

QString CollectDescription(const CollectNode &n)
{
    // Only favourites outside the 201 branch get a description; any other node yields empty text,
    // which clears the box.
    if (!n.favourite() || n.rootid == QLatin1String("201"))
        return QString();
    const QString name = n.name;
    // The name splits at its first blank into name and specification: "Amoxicillin 0.25g x24"
    // gives "Amoxicillin" and "0.25g x24". A name without a blank is all name, with an empty
    // specification.
    const int blank = name.indexOf(QLatin1Char(' '));
    const QString head = blank < 0 ? name.trimmed() : name.left(blank);
    const QString spec = blank < 0 ? QString() : name.mid(blank + 1);
    const QString memo = n.memo.trimmed();
    // Each line ends with a carriage return, and an empty memo shows the dictionary placeholder
    // instead.
    return QStringLiteral("名称:") + head + QStringLiteral("\r") + QStringLiteral("规格:") + spec +
           QStringLiteral("\r") + (memo.isEmpty() ? QStringLiteral("【字典里暂无此说明】") : memo) +
           QStringLiteral("\r");
}

QString HistoryProcSql(const QString &count, int order, int kind, const QString &operatorId,
                       const QString &searchType, const QString &text)
{
    // A count that does not parse or is negative falls back to 10; zero is passed on as given.
    bool ok = false;
    int n = count.trimmed().toInt(&ok);
    if (!ok || n < 0)
        n = 10;
    // A search type that does not parse falls back to 2.
    int st = searchType.trimmed().toInt(&ok);
    if (!ok)
        st = 2;
    // Numbers enter the call only after parsing, and the search text is quoted. Example: count
    // "x", order 1, kind 3, operator "12", an empty search type and text "amox" give
    // P_Ihp_DocVHstry '10',1,3,'12',2, followed by the quoted "amox".
    return QStringLiteral("P_Ihp_DocVHstry '") + QString::number(n) + QStringLiteral("',") +
           QString::number(order) + QLatin1Char(',') + QString::number(kind) +
           QStringLiteral(",'") + QString::number(RowId(operatorId).value_or(0)) +
           QStringLiteral("',") + QString::number(st) + QLatin1Char(',') +
           SqlQuoted(text.trimmed());
}

QString RecipeProblemMessage(const QList<RecipeProblem> &rows, const QString &wstName,
                             const QString &cstName)
{
    QString wst, cst, stopped, notInpatient;
    // The separator goes before each name, so every name starts a new indented line under its
    // heading.
    const QString sep = QStringLiteral("\n\r  ");
    for (const RecipeProblem &p : rows) {
        // A stopped row is listed only as stopped, whatever its drug type. Drug types 0, 1 and 2
        // go to the herbal warehouse, western warehouse and not-inpatient lists; rows of any other
        // type are not reported.
        if (p.state.trimmed() == QLatin1String("1"))
            stopped += sep + p.name;
        else if (p.drugType.trimmed() == QLatin1String("0"))
            cst += sep + p.name;
        else if (p.drugType.trimmed() == QLatin1String("1"))
            wst += sep + p.name;
        else if (p.drugType.trimmed() == QLatin1String("2"))
            notInpatient += sep + p.name;
    }
    QStringList parts;
    if (!wst.isEmpty())
        parts << QStringLiteral("划价仓库【") + wstName + QStringLiteral("】中不存在以下药品：") +
                     wst;
    if (!cst.isEmpty())
        parts << QStringLiteral("划价仓库【") + cstName + QStringLiteral("】中不存在以下药品：") +
                     cst;
    if (!stopped.isEmpty())
        parts << QStringLiteral("被停用的药品、项目：") + stopped;
    if (!notInpatient.isEmpty())
        parts << QStringLiteral("服务对象不属于住院的项目：") + notInpatient;
    // With no problem found the message is empty, which recipePreCheck takes as leave to go on
    // without asking.
    if (parts.isEmpty())
        return QString();
    // The parts come in a fixed order (western warehouse, herbal warehouse, stopped, not
    // inpatient), followed by the question whether to call the prescription anyway.
    return parts.join(QStringLiteral("\n\r")) + QStringLiteral("\n\r") +
           QStringLiteral("调用该协定处方将无法调用这些药品/项目，是否继续？");
}

bool OrderRowKept(const TkivInputGrid *grid, int row)
{
    // A row with an item is kept at once. Any other row survives only as an entrust row whose 嘱托id
    // is "9" and whose name is not blank, so blank rows and empty entrust rows are dropped.
    if (RowHasItem(grid, row))
        return true;
    // Entrust lines have no item; their text is what the doctor wrote.
    return grid->GetValue(QStringLiteral("嘱托id"), QString(), row).trimmed() ==
               QLatin1String("9") &&
           !grid->GetValue(QStringLiteral("名称"), QString(), row).trimmed().isEmpty();
}

// ---- the input box ----

TInputQueryDialog::TInputQueryDialog(QWidget *parent, const QString &caption, const QString &prompt,
                                     const QString &value, bool editable)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("InputQueryEx"));
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(prompt, this));
    edit = new QLineEdit(value, this);
    edit->setObjectName(QStringLiteral("edit"));
    // A read-only box still hands its text back on OK, so a fixed value can be shown for
    // confirmation.
    edit->setReadOnly(!editable);
    layout->addWidget(edit);
    auto *buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    // OK is the default button, so Enter accepts the value.
    btnOK->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool InputQueryEx(QWidget *parent, const QString &caption, const QString &prompt, QString &value,
                  bool editable)
{
    // The dialog lives on the stack for the length of exec. value is written only when OK closed
    // it, so Cancel leaves the caller's default untouched.
    TInputQueryDialog box(parent, caption, prompt, value, editable);
    if (box.exec() != QDialog::Accepted)
        return false;
    value = box.edit->text();
    return true;
}

// ---- the binding ----

TDocOrderSources::TDocOrderSources(TfIhpDocView *view) : QObject(view), m_view(view)
{
    setObjectName(QStringLiteral("orderSources"));
    // All three trees read id, parent and text from the columns ID, PID and ShowText and have no
    // check boxes; a right click selects the node under it.
    auto makeTree = [](QWidget *parent, const char *name) {
        auto *t = new TkivTreeView(parent);
        t->setObjectName(QLatin1String(name));
        t->setQelIDName(QStringLiteral("ID"));
        t->setQelParentName(QStringLiteral("PID"));
        t->setQelTextName(QStringLiteral("ShowText"));
        t->setQelCheckBox(false);
        t->setRightClickSelect(true);
        return t;
    };
    // 操作历史
    QWidget *history = view->pcAdvEx()->widget(0);
    // The history pane fills page 0 of pcAdvEx with a search box over its tree; the favourites
    // pane below fills page 1.
    auto *hl = new QVBoxLayout(history);
    hl->setContentsMargins(0, 0, 0, 0);
    auto *hrow = new QHBoxLayout;
    hrow->addWidget(new QLabel(QStringLiteral("检索："), history));
    btnDrugHstry = new TkivButtonedEdit(history);
    btnDrugHstry->setObjectName(QStringLiteral("btnDrugHstry"));
    hrow->addWidget(btnDrugHstry, 1);
    hl->addLayout(hrow);
    TVPickHsty = makeTree(history, "TVPickHsty");
    hl->addWidget(TVPickHsty, 1);
    // 协定/收藏
    QWidget *collect = view->pcAdvEx()->widget(1);
    auto *cl = new QVBoxLayout(collect);
    cl->setContentsMargins(0, 0, 0, 0);
    // The range group holds the favourites' scope (personal, department, whole hospital), sent to
    // the template as SearchScope by its index 0 to 2.
    rgpRange = new TkivRadioGroup(collect);
    rgpRange->setObjectName(QStringLiteral("rgpRange"));
    rgpRange->setItems({QStringLiteral("个人"), QStringLiteral("科室"), QStringLiteral("全院")});
    rgpRange->setColumns(3);
    rgpRange->setItemIndex(0);
    rgpRange->setMinimumHeight(28);
    cl->addWidget(rgpRange);
    auto *crow = new QHBoxLayout;
    crow->addWidget(new QLabel(QStringLiteral("检索："), collect));
    bteDrugSearch = new TkivButtonedEdit(collect);
    bteDrugSearch->setObjectName(QStringLiteral("bteDrugSearch"));
    crow->addWidget(bteDrugSearch, 1);
    cl->addLayout(crow);
    TVCollect = makeTree(collect, "TVCollect");
    cl->addWidget(TVCollect, 1);
    // rdtMemo may be missing; the description and the skin-test code both check it before use.
    rdtMemo = view->findChild<QTextEdit *>(QStringLiteral("rdtMemo"));

    // The move panel.
    popTV = new QWidget(view);
    // The move panel is a plain child of the view, not a dialog. moveClass places, shows and
    // raises it; a successful confirmMove or Cancel hides it.
    popTV->setObjectName(QStringLiteral("popTV"));
    popTV->setAutoFillBackground(true);
    popTV->resize(220, 300);
    auto *pl = new QVBoxLayout(popTV);
    pl->addWidget(new QLabel(QStringLiteral("请选择【目标分类】："), popTV));
    TVCollectClass = makeTree(popTV, "TVCollectClass");
    TVCollectClass->setQelTextName(QStringLiteral("name"));
    pl->addWidget(TVCollectClass, 1);
    auto *prow = new QHBoxLayout;
    btnMoveOK = new QPushButton(QStringLiteral("确定"), popTV);
    btnMoveCancel = new QPushButton(QStringLiteral("取消"), popTV);
    prow->addWidget(btnMoveOK);
    prow->addWidget(btnMoveCancel);
    pl->addLayout(prow);
    popTV->hide();

    // The favourites' menu.
    pmCollect = new QMenu(TVCollect);
    pmCollect->setObjectName(QStringLiteral("pmCollect"));
    // Each action is parented to the view and runs its step through OnExecute.
    auto action = [this, view](const char *name, const QString &caption,
                               std::function<void()> run) {
        auto *a = new TQelAction(QLatin1String(name), caption, QKeySequence(), view);
        a->OnExecute = [run](QObject *) { run(); };
        return a;
    };
    act_DeleteColect =
        action("act_DeleteColect", QStringLiteral("删除收藏"), [this] { deleteCollect(); });
    act_DeleteClass =
        action("act_DeleteClass", QStringLiteral("删除分类"), [this] { deleteClass(); });
    act_EditClass = action("act_EditClass", QStringLiteral("编辑分类"), [this] { editClass(); });
    act_AddClass = action("act_AddClass", QStringLiteral("增加分类"), [this] { addClass(); });
    act_MoveClass = action("act_MoveClass", QStringLiteral("移至分类..."), [this] { moveClass(); });
    pmCollect->addAction(act_DeleteColect);
    sepFirst = pmCollect->addSeparator();
    pmCollect->addAction(act_DeleteClass);
    pmCollect->addAction(act_EditClass);
    pmCollect->addAction(act_AddClass);
    sepSecond = pmCollect->addSeparator();
    pmCollect->addAction(act_MoveClass);
    TVCollect->setContextMenuPolicy(Qt::CustomContextMenu);
    // The node under the cursor is selected first, so the menu's state and its actions apply to
    // the node that was right-clicked. A click on empty space keeps the previous selection.
    connect(TVCollect, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (TTreeNode *n = TVCollect->GetNodeAt(at))
            TVCollect->setSelected(n);
        prepareCollectMenu();
        pmCollect->popup(TVCollect->viewport()->mapToGlobal(at));
    });

    // The order grids' menu.
    ac_Ihp_Treaty =
        action("ac_Ihp_Treaty", QStringLiteral("调用协定处方"), [this] { callTreaty(); });
    act_Ihp_CallMzRecipe =
        action("act_Ihp_CallMzRecipe", QStringLiteral("调用门诊处方"), [this] { callMzRecipe(); });
    SetComponentTag(act_Ihp_CallMzRecipe, kCallMzRecipeID);
    NAddToSelf = action("NAddToSelf", QStringLiteral("加入常用收藏"), [this] { addToSelf(); });
    NTreaty = action("NTreaty", QStringLiteral("存为协定处方"), [this] { saveAsTreaty(); });
    // The four order actions join the entry's edit menu only when the entry part and its menu
    // exist; otherwise they are not added to any menu.
    if (view->m_entry && view->m_entry->pmEdit) {
        QMenu *menu = view->m_entry->pmEdit;
        menu->addSeparator();
        for (QAction *a : {ac_Ihp_Treaty, act_Ihp_CallMzRecipe, NAddToSelf, NTreaty})
            menu->addAction(a);
    }

    // Events.
    TVCollect->OnChange = [this](QObject *, TTreeNode *n) {
        // While loadCollectTree clears or fills the tree, selection changes are ignored, so the
        // description is not rebuilt for each node.
        if (!m_loading)
            selectCollectNode(n);
    };
    // A double click loads a favourite or prescription, one on a history node appends that item,
    // and one on a class in the move panel confirms the move.
    connect(TVCollect, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &i) { loadFavourite(TVCollect->TreeModel()->nodeOf(i)); });
    connect(TVPickHsty, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &i) { addPickedItem(TVPickHsty->TreeModel()->nodeOf(i)); });
    connect(TVCollectClass, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &) { confirmMove(); });
    connect(btnMoveOK, &QPushButton::clicked, this, [this] { confirmMove(); });
    connect(btnMoveCancel, &QPushButton::clicked, popTV, &QWidget::hide);
    rgpRange->OnClick = [this](QObject *) {
        // Deleting favourites is offered only in the personal range. The range is written to the
        // doctor's parameters unless m_Events is set, and then the tree reloads with the new
        // scope.
        act_DeleteColect->setEnabled(rgpRange->ItemIndex() == 0);
        if (!m_view->m_Events)
            m_view->WriteDocParam(QStringLiteral("rgpRange"),
                                  QString::number(rgpRange->ItemIndex()));
        loadCollectTree();
    };
    // Typing in either search box reloads only its own tree, through OnQelDelayChange.
    bteDrugSearch->OnQelDelayChange = [this](QObject *) { loadCollectTree(); };
    btnDrugHstry->OnQelDelayChange = [this](QObject *) { loadPickHistory(); };
    connect(view->PC, &QTabWidget::currentChanged, this, [this](int page) { pageShown(page); });
    // The history order box reloads the history unless m_Events is set.
    connect(view->cbbTV, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!m_view->m_Events)
            loadPickHistory();
    });
    // A stored range outside 0 to 2 falls back to the personal range, and so does text that does
    // not parse, since toInt then gives 0.
    const int range = m_view->ReadDocParam(QStringLiteral("rgpRange"), QStringLiteral("0")).toInt();
    rgpRange->setItemIndex(range >= 0 && range <= 2 ? range : 0);
    act_DeleteColect->setEnabled(rgpRange->ItemIndex() == 0);
    btnDrugHstry->Loaded();
    bteDrugSearch->Loaded();
    TVPickHsty->Loaded();
    TVCollect->Loaded();
    TVCollectClass->Loaded();
    // Trees without their own data hook open their queries through the view's DoQelOpenData.
    for (TkivTreeView *t : {TVPickHsty, TVCollect, TVCollectClass})
        if (!t->OnQelOpenData)
            t->OnQelOpenData = [view](QObject *s, TADOQuery *q) {
                return view->DoQelOpenData(s, q);
            };
}

void TDocOrderSources::pageShown(int page)
{
    // Pages before pgWst show no order grid and load nothing.
    if (page < TfIhpDocView::pgWst)
        return;
    loadPickHistory();
    // The favourites differ only by branch: pages of one branch keep the tree.
    if (CollectRootsForPage(page) != m_treeRoots)
        loadCollectTree();
}

QString TDocOrderSources::cellOf(TkivInputGrid *grid, const char *field, int row) const
{
    return grid->GetValue(QString::fromUtf8(field), QString(), row).trimmed();
}

QString TDocOrderSources::patientType() const
{
    // The patient type is the data of the selected entry, or empty without the box; it feeds every
    // patient-type check and pricing call here.
    return m_view->cePatienttype ? m_view->cePatienttype->currentData().toString() : QString();
}

bool TDocOrderSources::advanced() const
{
    // Any non-zero m_iMZTocalculateType selects the advanced mode with its three grids; zero
    // leaves sgNewAdvice as the only target.
    return m_view->m_iMZTocalculateType != 0;
}

TkivInputGrid *TDocOrderSources::gridOfKind(int kind) const
{
    // Kinds follow the templates: 0 is sgCst, 1 is sgWST, 2 is sgAll, and -1 or any other value is
    // sgNewAdvice. loadPickHistory numbers its history kinds differently.
    switch (kind) {
    case 0:
        return m_view->sgCst();
    case 1:
        return m_view->sgWST();
    case 2:
        return m_view->sgAll();
    default:
        return m_view->sgNewAdvice();
    }
}

// ---- trees ----

bool TDocOrderSources::loadCollectTree()
{
    // The roots are recorded before anything can fail, so pageShown compares with what the tree
    // was last asked to show, even when it stayed empty.
    const QString roots = CollectRootsForPage(m_view->PC->currentIndex());
    m_treeRoots = roots;
    m_loading = true;
    // The tree is emptied even when the page has no roots or the template is missing, so such a
    // page shows an empty tree.
    TVCollect->ClearTree(nullptr, true);
    m_loading = false;
    if (roots.isEmpty())
        return false;
    TqelParam *s = GetQelParam();
    if (!s || !s->setSqlAppCode(QStringLiteral("TV"), QStringLiteral("StationPersonalCollect")))
        return false;
    TResSql *res = s->qelResSql();
    // All parameters go quoted. The ids come from srcSessionId, so an unset session sends "0".
    res->AddParam(QStringLiteral("SearchScope"), QString::number(rgpRange->ItemIndex()),
                  qelStrQuoted);
    res->AddParam(QStringLiteral("opterid"), srcSessionId("opterid"), qelStrQuoted);
    res->AddParam(QStringLiteral("deptid"), srcSessionId("deptid"), qelStrQuoted);
    res->AddParam(QStringLiteral("mtypes"), roots, qelStrQuoted);
    res->AddParam(QStringLiteral("socode"), QStringLiteral("2"), qelStrQuoted);
    const QString filter = bteDrugSearch->text().trimmed();
    // The condition is added only for a non-blank filter, so an empty box sends no condition at
    // all.
    if (!filter.isEmpty())
        res->AddParam(QStringLiteral("condition"), filter, qelStrQuoted);
    const QString sql = res->getsql();
    m_loading = true;
    // m_loading stays set through both the fill and the image loop below.
    const bool ok = !sql.isEmpty() && TVCollect->OpenData(sql);
    // Images while filling: roots 1, classes and the agreed-prescription root 2, entries 5.
    for (int i = 0; ok && i < TVCollect->NodeCount(); ++i) {
        TTreeNode *node = TVCollect->Node(i);
        const CollectNode n = CollectNodeOf(TVCollect, node);
        int image = 5;
        // The 201 node takes image 2 even where topNode holds, and besides the first node it is
        // the only one expanded here.
        if (n.topNode() && n.id != QLatin1String("201"))
            image = 1;
        else if (n.classType == QLatin1String("1") || n.id == QLatin1String("201"))
            image = 2;
        node->setImageIndex(image);
        node->setSelectedIndex(image);
        if (n.id == QLatin1String("201"))
            node->setExpanded(true);
    }
    if (TTreeNode *first = TVCollect->GetFirstNode())
        first->setExpanded(true);
    m_loading = false;
    return ok;
}

bool TDocOrderSources::loadPickHistory()
{
    // History kinds differ from the grid kinds: the western page is 1, the herbal page 2, the
    // items page 3 and the simple grid 0; other pages load nothing.
    int kind = -1;
    switch (m_view->PC->currentIndex()) {
    case TfIhpDocView::pgWst:
        kind = 1;
        break;
    case TfIhpDocView::pgCst:
        kind = 2;
        break;
    case TfIhpDocView::pgAll:
        kind = 3;
        break;
    case TfIhpDocView::pgNewAdvice:
        kind = 0;
        break;
    default:
        return false;
    }
    TqelParam *s = GetQelParam();
    Q_UNUSED(s);
    // Count and search type come from local parameters with defaults 10 and 2; HistoryProcSql
    // applies the same defaults to values that do not parse.
    const QString count =
        TqelParam::getLocalParam(QStringLiteral("ZYDefaultOptHistCount"), QStringLiteral("10"));
    const QString searchType =
        TqelParam::getLocalParam(QStringLiteral("SearchType"), QStringLiteral("2"));
    // With nothing selected in the order box, order 0 is sent.
    const int order = m_view->cbbTV->currentIndex() < 0 ? 0 : m_view->cbbTV->currentIndex();
    const QString sql = HistoryProcSql(count, order, kind, srcSessionId("opterid"), searchType,
                                       btnDrugHstry->text());
    // The old history is cleared before the query runs, so a failed query leaves the tree empty.
    TVPickHsty->ClearTree(nullptr, true);
    const bool ok = TVPickHsty->OpenData(sql);
    if (TTreeNode *first = TVPickHsty->GetFirstNode())
        first->setExpanded(true);
    return ok;
}

void TDocOrderSources::selectCollectNode(TTreeNode *node)
{
    // Without the memo box the selection shows nothing.
    if (!rdtMemo)
        return;
    rdtMemo->clear();
    rdtMemo->setPlainText(CollectDescription(CollectNodeOf(TVCollect, node)));
}

void TDocOrderSources::prepareCollectMenu()
{
    const CollectMenuState m = CollectMenuFor(CollectNodeOf(TVCollect, TVCollect->Selected()));
    // As in the range click handler, deleting a favourite also needs the personal range; the
    // delete statement matches only the operator's own rows.
    act_DeleteColect->setEnabled(m.deleteCollect && rgpRange->ItemIndex() == 0);
    act_DeleteClass->setEnabled(m.deleteClass);
    act_EditClass->setEnabled(m.editClass);
    act_AddClass->setEnabled(m.addClass);
    act_MoveClass->setEnabled(m.move);
    sepFirst->setVisible(m.firstSeparator);
    sepSecond->setVisible(m.secondSeparator);
}

// ---- classes and favourites ----

void TDocOrderSources::addClass()
{
    // An event lock on the action comes first; when it reports Skipped, the action does nothing.
    TQelFormEx::TEventLock lock(m_view->QelFormEx1, act_AddClass);
    if (lock.Skipped())
        return;
    const CollectNode n = CollectNodeOf(TVCollect, TVCollect->Selected());
    const auto parent = RowId(n.id);
    // The new class goes under the selected node. Its root is the node's rootid, or the node's own
    // id when rootid is blank; both must parse or nothing happens.
    const auto root = RowId(n.rootid.isEmpty() ? n.id : n.rootid);
    if (!parent || !root)
        return;
    // The dialog opens in mode 1 with the parent id; a failed init or a cancel writes nothing.
    TfDocStationCollectClass dialog;
    if (!dialog.initFm(1, QString::number(*parent), 0))
        return;
    TQelIhpFrom::ShowModalDialog(&dialog);
    if (!dialog.m_isOK)
        return;
    TAppPara *para = GetAppPara();
    const QString op = srcSessionId("opterid"), dept = srcSessionId("deptid");
    // The class row takes a fresh key, class type 1, the dialog's name, pinyin and wb, and the
    // operator as both doctor and operator.
    const QString sql =
        QStringLiteral("insert into T_Bas_Sf_Recipe(id, pid, rootid, classType, name, pinyin, wb, "
                       "docid, deptid, opterid, opttime) values (") +
        SqlQuoted(QString::number(para ? para->GetKeyID() : 0)) + QLatin1Char(',') +
        QString::number(*parent) + QLatin1Char(',') + QString::number(*root) +
        QStringLiteral(",1,") + SqlQuoted(dialog.ClassName()) + QLatin1Char(',') +
        SqlQuoted(dialog.Pinyin()) + QLatin1Char(',') + SqlQuoted(dialog.Wb()) + QLatin1Char(',') +
        op + QLatin1Char(',') + dept + QLatin1Char(',') + op + QStringLiteral(",getdate())");
    // Missing application parameters refuse the insert before any SQL runs, and a failed insert is
    // refused the same way; both show the failure hint.
    if (!para || !m_view->ExecSQL(sql)) {
        m_view->ShowHintMessage(QStringLiteral("增加分类失败！"), true);
        return;
    }
    loadCollectTree();
    m_view->ShowHintMessage(QStringLiteral("增加成功！"));
}

void TDocOrderSources::deleteOwnNode(QAction *action, bool isClass)
{
    TQelFormEx::TEventLock lock(m_view->QelFormEx1, action);
    if (lock.Skipped())
        return;
    const CollectNode n = CollectNodeOf(TVCollect, TVCollect->Selected());
    // The selected node's id must parse; anything else is refused with a hint.
    const auto id = RowId(n.id);
    if (!id) {
        m_view->ShowHintMessage(QStringLiteral("非法操作！"), true);
        return;
    }
    const QString op = srcSessionId("opterid");
    // A class can be deleted only when the operator has no rows under it; children belonging to
    // other operators do not block it.
    if (isClass) {
        TADOQuery q;
        // If the query for children fails, nothing is deleted.
        if (!m_view->OpenSQL(QStringLiteral("select id from T_Bas_Sf_Recipe where pid=") +
                                 QString::number(*id) + QStringLiteral(" and opterid=") + op,
                             &q))
            return;
        if (!q.Eof()) {
            m_view->ShowHintMessage(QStringLiteral("该分类下有子节点，无法删除！"), true);
            return;
        }
    }
    const QString question =
        isClass ? QStringLiteral("确定删除【") + n.name + QStringLiteral("】分类?")
                : QStringLiteral("确定删除收藏【") + n.name + QStringLiteral("】?");
    // Any answer but OK cancels, including the 0 that comes back without application parameters.
    if (srcAsk(question, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    // Only the operator's own row goes; another user's entries under a class stay behind.
    if (!ExecGuarded(m_view,
                     QStringLiteral("delete from T_Bas_Sf_Recipe where id = ") +
                         QString::number(*id) + QStringLiteral(" and opterid = ") + op,
                     1,
                     isClass ? QStringLiteral("删除分类失败！") : QStringLiteral("删除收藏失败！")))
        return;
    // The tree reloads only after the delete went through.
    loadCollectTree();
    m_view->ShowHintMessage(isClass ? QStringLiteral("删除分类成功！")
                                    : QStringLiteral("删除收藏成功！"));
}

void TDocOrderSources::deleteClass()
{
    deleteOwnNode(act_DeleteClass, true);
}

void TDocOrderSources::deleteCollect()
{
    deleteOwnNode(act_DeleteColect, false);
}

void TDocOrderSources::editClass()
{
    TQelFormEx::TEventLock lock(m_view->QelFormEx1, act_EditClass);
    if (lock.Skipped())
        return;
    const CollectNode n = CollectNodeOf(TVCollect, TVCollect->Selected());
    const auto id = RowId(n.id);
    if (!id)
        return;
    TfDocStationCollectClass dialog;
    // The parent id is set before initFm, which opens the dialog in mode 2 on the class id.
    dialog.m_sPid = n.pid;
    if (!dialog.initFm(2, QString::number(*id), 0))
        return;
    TQelIhpFrom::ShowModalDialog(&dialog);
    if (!dialog.m_isOK)
        return;
    // Only the name changes, and only on the operator's own row; ExecGuarded gets 1 as its row
    // count, as confirmMove passes its counted rows.
    if (!ExecGuarded(m_view,
                     QStringLiteral("update T_Bas_Sf_Recipe set name=") +
                         SqlQuoted(dialog.NewName()) + QStringLiteral(" where id=") +
                         QString::number(*id) + QStringLiteral(" and opterid=") +
                         srcSessionId("opterid"),
                     1, QStringLiteral("修改失败！")))
        return;
    loadCollectTree();
    m_view->ShowHintMessage(QStringLiteral("修改成功！"));
}

void TDocOrderSources::moveClass()
{
    TQelFormEx::TEventLock lock(m_view->QelFormEx1, act_MoveClass);
    if (lock.Skipped())
        return;
    const CollectNode n = CollectNodeOf(TVCollect, TVCollect->Selected());
    if (!TVCollect->Selected())
        return;
    QStringList roots;
    // Only numeric roots of the page reach the query, so the list is spliced in as plain numbers;
    // a page without roots ends here.
    for (const QString &r : CollectRootsForPage(m_view->PC->currentIndex()).split(u','))
        if (RowId(r))
            roots << r;
    if (roots.isEmpty())
        return;
    const QString list = roots.join(u',');
    // The target tree holds the page's root nodes plus the operator's own classes below those
    // roots. Example: on the western page the list is "101", giving node 101 and each class of the
    // operator whose rootid is 101.
    QString sql = QStringLiteral(" select id,name,pid  from t_bas_sf_recipe  where (pid=0 and id "
                                 "in(") +
                  list + QStringLiteral(")) ") +
                  QStringLiteral(" or ((pid!=0 and rootid!=0 and rootid in(") + list +
                  QStringLiteral(" ) and opterid=") + srcSessionId("opterid") +
                  QStringLiteral(" and classType=1)) ");
    // A class being moved is left out of the targets, so it cannot be dropped onto itself.
    if (n.classType == QLatin1String("1") && RowId(n.id))
        sql += QStringLiteral(" and id !=") + QString::number(*RowId(n.id));
    TVCollectClass->ClearTree(nullptr, true);
    TVCollectClass->OpenData(sql);
    if (TTreeNode *first = TVCollectClass->GetFirstNode())
        first->setExpanded(true);
    // The panel's right edge at the tree's left edge, its top at the tree's top.
    const QPoint at = TVCollect->mapTo(m_view, QPoint(0, 0));
    // Example: a tree whose left edge sits at x 400 in the view puts the 220-wide panel at x 180.
    popTV->move(at.x() - popTV->width(), at.y());
    popTV->show();
    popTV->raise();
    popTV->setFocus();
}

void TDocOrderSources::confirmMove()
{
    // Both the target in the move panel and the node being moved must be selected.
    TTreeNode *target = TVCollectClass->Selected();
    TTreeNode *source = TVCollect->Selected();
    if (!target || !source) {
        m_view->ShowHintMessage(QStringLiteral("请选择一个目标分类！"), true);
        return;
    }
    const CollectNode n = CollectNodeOf(TVCollect, source);
    const auto id = RowId(n.id);
    if (!id) {
        m_view->ShowHintMessage(QStringLiteral("移动失败，未选择要移动类别、药品、项目！"), true);
        return;
    }
    // The target's id is read from its node data and must parse.
    const auto to = RowId(target->Data() ? target->Data()->sID : QString());
    if (!to) {
        m_view->ShowHintMessage(QStringLiteral("请选择一个目标分类！"), true);
        return;
    }
    const QString op = srcSessionId("opterid");
    // Only the operator's own rows move: the node, and with a group number its group under
    // the same parent.
    QString where =
        QStringLiteral(" where opterid=") + op + QStringLiteral(" and (id=") + QString::number(*id);
    const auto group = RowId(n.groupno);
    // Example: node 500 under parent 40 in group 7 gives "where opterid=op and (id=500 or (pid=40
    // and groupno=7))". A group of 0, or one that does not parse, moves the node alone.
    if (group && *group != 0 && RowId(n.pid))
        where += QStringLiteral(" or (pid=") + QString::number(*RowId(n.pid)) +
                 QStringLiteral(" and groupno=") + QString::number(*group) + QLatin1Char(')');
    where += QLatin1Char(')');
    TADOQuery count;
    // The rows are counted first, and that count goes to ExecGuarded with the update. A failed
    // count, or a count below 1, is refused with the failure hint.
    if (!m_view->OpenSQL(QStringLiteral("select count(*) n from t_bas_sf_recipe") + where,
                         &count) ||
        count.Eof()) {
        m_view->ShowHintMessage(QStringLiteral("移动失败，请检查网络！"), true);
        return;
    }
    const qint64 rows = srcField(count, "n").trimmed().toLongLong();
    if (rows < 1) {
        m_view->ShowHintMessage(QStringLiteral("移动失败，请检查网络！"), true);
        return;
    }
    if (!ExecGuarded(m_view,
                     QStringLiteral(" update t_bas_sf_recipe set pid = ") + QString::number(*to) +
                         where,
                     rows, QStringLiteral("移动失败，请检查网络！")))
        return;
    loadCollectTree();
    // The panel hides only after a successful move, so a failed one can be retried with another
    // target.
    popTV->hide();
    m_view->ShowHintMessage(QStringLiteral("移动成功！"));
}

void TDocOrderSources::addToSelf()
{
    // Works on the current row of the grid being edited; without such a grid nothing happens.
    TkivInputGrid *g = m_view->getEditSG();
    if (!g)
        return;
    const int row = g->Row();
    const QString item = cellOf(g, "itemid", row), type = cellOf(g, "类型", row);
    // The row needs a parsable item id and a line type. The branch then follows from line type and
    // drug type, and a mix outside the three branches is refused.
    if (!RowId(item)) {
        m_view->ShowHintMessage(QStringLiteral("药品或项目不存在！"), true);
        return;
    }
    if (type.isEmpty()) {
        m_view->ShowHintMessage(QStringLiteral("药品项目类型不能为空"), true);
        return;
    }
    const QString drugType = cellOf(g, "处方类型code", row);
    const QString root = CollectRootForRow(type, drugType);
    if (root.isEmpty()) {
        m_view->ShowHintMessage(QStringLiteral("操作有误，请重试！"), true);
        return;
    }
    const QString op = srcSessionId("opterid"), dept = srcSessionId("deptid");
    TfDocStationCollect dialog;
    dialog.m_sOpterid = op;
    // The favourite dialog is initialised in mode 1 with the row's branch root.
    if (!dialog.initFm(1, root, 0))
        return;
    // Nothing is stored unless the modal result is 1, m_isOK is set and the chosen class id
    // parses.
    if (TQelIhpFrom::ShowModalDialog(&dialog) != 1 || !dialog.m_isOK)
        return;
    const auto target = RowId(dialog.ClassId());
    if (!target)
        return;
    const QString groupno = cellOf(g, "groupno", row);
    // Group choice 0 with a real group number stores the whole group; otherwise only the item is
    // stored. Example: rows 2 to 4 share group 9 with one type and drug type, and all three are
    // stored.
    const bool wholeGroup =
        dialog.GroupChoice() == 0 && !groupno.isEmpty() && groupno != QLatin1String("0");
    TqelParam *s = GetQelParam();
    TAppPara *para = GetAppPara();
    const QString now = s ? s->getSrcDateTime(false, true) : QString();
    QStringList sqls;
    // Row 0 is the heading row, and rows without a parsable item are skipped.
    for (int r = 1; r < g->GetUseRowCount(); ++r) {
        const auto rowItem = RowId(cellOf(g, "itemid", r));
        if (!rowItem)
            continue;
        // In item mode every row carrying the same item is stored, not only the current one; in
        // group mode a row must match group, line type and drug type.
        if (wholeGroup ? (cellOf(g, "groupno", r) != groupno || cellOf(g, "类型", r) != type ||
                          cellOf(g, "处方类型code", r) != drugType)
                       : QString::number(*rowItem) != item)
            continue;
        const QString t = QString::number(RowId(cellOf(g, "类型", r)).value_or(0));
        // Each stored row first deletes the operator's existing favourite of that item and type in
        // the target class, so adding it again replaces it instead of duplicating it.
        sqls << QStringLiteral(" delete from T_Bas_Sf_Recipe where Itemid=") +
                    QString::number(*rowItem) + QStringLiteral(" and type=") + t +
                    QStringLiteral(" and docid=") + op + QStringLiteral(" and deptid=") + dept +
                    QStringLiteral(" and opterid=") + op + QStringLiteral(" and pid=") +
                    QString::number(*target);
        // The operator's id fills docid as well as opterid. The type is the row's line type
        // parsed, or 0 when it does not parse.
        const QList<QPair<const char *, QString>> cols = {
            {"id", QString::number(para ? para->GetKeyID() : 0)},
            {"pid", QString::number(*target)},
            {"rootid", root},
            {"classType", QStringLiteral("0")},
            {"docid", op},
            {"deptid", dept},
            {"opterid", op},
            {"opttime", now},
            {"type", t},
            {"Itemid", QString::number(*rowItem)},
            {"DrugType", cellOf(g, "处方类型code", r)},
            {"groupno", cellOf(g, "groupno", r)},
            {"frequencyid", cellOf(g, "频次ID", r)},
            {"usecode", cellOf(g, "用法code", r)},
            {"jfjz", cellOf(g, "煎服脚注code", r)},
            {"psflag", cellOf(g, "皮试", r)},
            {"advDeptID", cellOf(g, "执行科室ID", r)},
            {"qxcode", cellOf(g, "医嘱期效code", r)},
            {"jfcode", cellOf(g, "煎法code", r)},
            {"jl", cellOf(g, "剂量", r)},
        };
        QStringList names, values;
        for (const auto &[name, value] : cols) {
            names << QLatin1String(name);
            // Empty numbers stay null rather than becoming text in a number column.
            values << (value.isEmpty() ? QStringLiteral("null") : SqlQuoted(value));
        }
        sqls << QStringLiteral("insert into T_Bas_Sf_Recipe(") + names.join(u',') +
                    QStringLiteral(") values (") + values.join(u',') + QLatin1Char(')');
    }
    if (sqls.isEmpty())
        return;
    // All deletes and inserts run as one transaction. If it fails, nothing is reported here and
    // the tree is not reloaded.
    if (!m_view->TransSQL(srcList(sqls)))
        return;
    m_view->ShowHintMessage(QStringLiteral("收藏成功"));
    loadCollectTree();
}

// ---- the appending steps ----

void TDocOrderSources::tidyRows(TkivInputGrid *grid)
{
    // Rows that are not kept are deleted from the bottom up, so the indexes still to visit stay
    // valid. Deleting stops once only the heading and one row remain.
    for (int r = grid->GetUseRowCount() - 1; r >= 1; --r)
        if (!OrderRowKept(grid, r) && grid->GetUseRowCount() > 2)
            grid->DeleteRow(r);
    int last = grid->GetUseRowCount() - 1;
    // When the last row is kept, an empty row is added after it for the next entry.
    if (last >= 1 && OrderRowKept(grid, last)) {
        grid->InsertRow(-2);
        last = grid->GetUseRowCount() - 1;
    }
    // The last row inherits the entrust id and name of the row above it.
    if (last > 1) {
        grid->SetValue(QStringLiteral("嘱托id"), cellOf(grid, "嘱托id", last - 1), last);
        grid->SetValue(QStringLiteral("嘱托name"), cellOf(grid, "嘱托name", last - 1), last);
    }
}

void TDocOrderSources::fillStartAndKind(TkivInputGrid *grid, int firstRow)
{
    TqelParam *s = GetQelParam();
    const QString now = s ? s->getSrcDateTime(false, true) : QString();
    // Row 0 is the heading, so the loop never starts below 1; only rows with an item are touched.
    for (int r = std::max(firstRow, 1); r < grid->GetUseRowCount(); ++r) {
        if (!RowHasItem(grid, r))
            continue;
        // Each new item starts now, whatever start time its template gave.
        grid->SetValue(QStringLiteral("开始时间"), now, r);
        if (!cellOf(grid, "医嘱期效code", r).isEmpty())
            continue;
        // An empty order term copies the term of the row above, or else defaults to "0"/长. Rows
        // are visited in order, so a term carries down: if row 3 holds "1" and new rows 4 and 5
        // are empty, both become "1".
        const bool above = r > 1 && !cellOf(grid, "医嘱期效code", r - 1).isEmpty();
        grid->SetValue(QStringLiteral("医嘱期效code"),
                       above ? cellOf(grid, "医嘱期效code", r - 1) : QStringLiteral("0"), r);
        grid->SetValue(QStringLiteral("医嘱期效"),
                       above ? cellOf(grid, "医嘱期效", r - 1) : QStringLiteral("长"), r);
    }
}

void TDocOrderSources::formHerbalGroup(TkivInputGrid *grid)
{
    // The herbal header is applied to the rows before they are grouped.
    if (m_view->m_entry)
        m_view->m_entry->applyZyHeader(-1);
    QString group;
    for (int r = 1; r < grid->GetUseRowCount(); ++r) {
        if (!RowHasItem(grid, r))
            continue;
        // The first item row decides the group: its own group number if it parses and is not 0,
        // else a fresh key (1 without application parameters). Every herbal item row then gets
        // that number; for example, with no group and key 7001, all rows carry 7001.
        if (group.isEmpty()) {
            group = cellOf(grid, "groupno", r);
            if (!RowId(group) || group == QLatin1String("0")) {
                TAppPara *para = GetAppPara();
                group = QString::number(para ? para->GetKeyID() : 1);
            }
        }
        grid->SetValue(QStringLiteral("groupno"), group, r);
    }
    RemarkOrderGroups(grid, true);
}

void TDocOrderSources::finishGrid(TkivInputGrid *grid)
{
    // The grid's amount column is summed first; then the entry part, when it exists, sums the fee
    // over the whole sheet.
    grid->SumValue(QStringLiteral("金额"));
    if (m_view->m_entry)
        m_view->m_entry->sumWholeSGFee();
}

int TDocOrderSources::AppendOrderRows(TkivInputGrid *grid, const QString &sql, int kind)
{
    // A missing grid or a blank query adds nothing and answers 0.
    if (!grid || sql.trimmed().isEmpty())
        return 0;
    // Trailing rows without item go; the new rows follow the last kept one.
    int lastKept = 0;
    // Example: with rows 1 to 3 kept and rows 4 and 5 blank, rows 4 and 5 are cleared and the new
    // rows are expected from row 4.
    for (int r = grid->GetUseRowCount() - 1; r >= 1; --r)
        if (OrderRowKept(grid, r)) {
            lastKept = r;
            break;
        }
    for (int r = grid->GetUseRowCount() - 1; r > lastKept; --r)
        grid->ClearRow(r);
    const int first = lastKept + 1;
    // Comparing the item count before and after loading tells whether the query brought anything.
    const int before = ItemRowCount(grid);
    // If opening the query into the grid fails, 0 comes back before any tidying.
    if (!grid->OpenData(sql, false))
        return 0;
    tidyRows(grid);
    const bool herbal = grid == m_view->sgCst();
    // In the advanced mode, herbal and western rows get their quantity recomputed from dose and
    // frequency, with a blank dose counted as 1 and the herbal kind passed as the flag.
    if (advanced() && m_view->m_entry && (kind == 0 || kind == 1)) {
        const OrderEntryParams p = m_view->m_entry->params();
        for (int r = first; r < grid->GetUseRowCount(); ++r) {
            if (!RowHasItem(grid, r))
                continue;
            const QString dose = cellOf(grid, "剂量", r);
            CalcQuantityByDose(p, grid, r, kind == 0, dose.isEmpty() ? QStringLiteral("1") : dose,
                               cellOf(grid, "频次ID", r));
        }
    }
    // Herbal rows become one group; other grids renumber their groups from the first new row.
    if (herbal)
        formHerbalGroup(grid);
    else
        RemarkOrderGroups(grid, false, 0, first);
    fillStartAndKind(grid, first);
    finishGrid(grid);
    // Answers the first new row when the item count grew, else 0. Example: 3 items before and 5
    // after, with first at 4, answers 4; a query that brought only entrust rows answers 0.
    return ItemRowCount(grid) > before ? first : 0;
}

// ---- favourites and history ----

bool TDocOrderSources::loadFavourite(TTreeNode *node)
{
    const CollectNode n = CollectNodeOf(TVCollect, node);
    // Classes and any other node that is not a favourite do nothing on a double click.
    if (!n.favourite())
        return false;
    const int page = m_view->PC->currentIndex();
    const auto id = RowId(n.id);
    if (!id)
        return false;
    // The 201 branch holds prescriptions, called through callRecipe with the TreatyLoad templates
    // and scaled by a multiplier.
    if (n.rootid == QLatin1String("201")) {
        QLineEdit *doses =
            m_view->m_entry ? qobject_cast<QLineEdit *>(m_view->m_entry->edtZyFs) : nullptr;
        const bool herbalPage = page == TfIhpDocView::pgCst;
        QString mul = QStringLiteral("1");
        // On the herbal page a filled doses box gives the multiplier. Elsewhere, or when the box
        // is empty, the doctor is asked, starting from 1, and Cancel stops.
        const bool fromDoses = herbalPage && doses && !doses->text().trimmed().isEmpty();
        if (fromDoses) {
            // The doses already say how many: no need to ask.
            mul = doses->text().trimmed();
        } else if (!InputQueryEx(m_view, QStringLiteral("调用协定处方倍数"),
                                 QStringLiteral("【") + n.name + QStringLiteral("】倍数："), mul,
                                 true)) {
            return false;
        }
        bool ok = false;
        const double factor = mul.trimmed().toDouble(&ok);
        // A multiplier that does not parse or is not above 0 stops the call. Example: "2" passes,
        // while "0" and "abc" load nothing.
        if (!ok || factor <= 0)
            return false;
        // An empty doses box on the herbal page takes the multiplier, so the header and the loaded
        // prescription agree.
        if (herbalPage && doses && doses->text().trimmed().isEmpty())
            doses->setText(mul.trimmed());
        return callRecipe(QString::number(*id), QString(), QStringLiteral("TreatyLoad"),
                          mul.trimmed());
    }
    struct Source {
        const char *root, *app;
        QString wst, cst, dwh;
        int page, kind;
        QString none;
    };
    // Each other branch has its template, warehouses, page, grid kind and message for an empty
    // result. 101 is western drugs priced in the western warehouse, 102 herbal drugs in the herbal
    // one, and 103 items without a warehouse.
    const Source sources[] = {
        {"101", "IhpSFDrug", m_view->m_sWstDwhid, QString(), m_view->m_sWstDwhid,
         TfIhpDocView::pgWst, 1,
         QStringLiteral("当前西药划价仓库：【") + m_view->m_sWstDwhName +
             QStringLiteral("】请确认仓库中存在该药品！")},
        {"102", "IhpSFDrug", QString(), m_view->m_sCstDwhid, m_view->m_sCstDwhid,
         TfIhpDocView::pgCst, 0,
         QStringLiteral("当前中药划价仓库：【") + m_view->m_sCstDwhName +
             QStringLiteral("】请确认仓库中存在该药品！")},
        {"103", "IhpSFXM", QString(), QString(), QString(), TfIhpDocView::pgAll, -1,
         QStringLiteral("项目可能已经被删除或修改过！")},
    };
    const Source *src = nullptr;
    for (const Source &s : sources)
        if (n.rootid == QLatin1String(s.root))
            src = &s;
    // A root outside these branches loads nothing.
    if (!src)
        return false;
    TDM *dm = GetDM();
    TqelParam *session = GetQelParam();
    if (!dm || !session)
        return false;
    bool patFlag = true;
    const bool grouped = !n.groupno.isEmpty() && n.groupno != QLatin1String("0");
    // A grouped favourite checks its whole list by its id, and a single one checks its type and
    // item. The check sets the patient-type flag that pricing then uses.
    const bool allowed = grouped ? dm->ChkPatTypeMatchList(n.id, patientType(), patFlag)
                                 : dm->ChkPatTypeMatch(n.type, n.itemid, patientType(), patFlag);
    if (!allowed)
        return false;
    if (!session->setSqlAppCode(QStringLiteral("sg"), QLatin1String(src->app)))
        return false;
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("repid"), QString::number(*id), qelStrQuoted);
    res->AddParam(QStringLiteral("WstDwhid"), src->wst, qelStrQuoted);
    res->AddParam(QStringLiteral("CstDwhid"), src->cst, qelStrQuoted);
    res->AddParam(QStringLiteral("dwhId"), src->dwh, qelStrQuoted);
    // Grouped favourites also send their parent and group number.
    if (grouped) {
        res->AddParam(QStringLiteral("pid"), QString::number(RowId(n.pid).value_or(0)),
                      qelStrQuoted);
        res->AddParam(QStringLiteral("groupno"), n.groupno, qelStrQuoted);
    }
    // Pricing is set for the patient type before the query text is built.
    dm->SetMorePriceAndPatienttype(patientType(), patFlag, true);
    const QString sql = res->getsql();
    TADOQuery rows;
    // The query runs here only to learn whether it finds anything; AppendOrderRows opens it again
    // into the grid.
    if (sql.isEmpty() || !m_view->OpenSQL(sql, &rows))
        return false;
    if (rows.Eof()) {
        srcInfo(src->none);
        return false;
    }
    TkivInputGrid *grid = m_view->sgNewAdvice();
    int kind = -1;
    // The advanced mode switches to the branch's page and loads into the grid being edited there;
    // the simple mode loads into sgNewAdvice.
    if (advanced()) {
        m_view->showPage(src->page);
        grid = m_view->getEditSG();
        kind = src->kind;
    } else {
        m_view->showPage(TfIhpDocView::pgNewAdvice);
    }
    // The kind of the table decides the quantities, also in the simple grid.
    return AppendOrderRows(grid, sql, advanced() ? kind : src->kind) > 0;
}

bool TDocOrderSources::addPickedItem(TTreeNode *node)
{
    const int page = m_view->PC->currentIndex();
    // Needs a node with data, on a page from pgWst onward.
    if (!node || !node->Data() || page < TfIhpDocView::pgWst)
        return false;
    const QString id = node->Data()->sID.trimmed();
    const QString parent = node->Data()->sParentID.trimmed();
    // Heading nodes have ids containing drughistory or itemhistory. Only their children, whose
    // parent id contains that text, are items; a parent id with drughistory marks a drug.
    if (id.isEmpty() || id == QLatin1String("0") || id.contains(QLatin1String("drughistory")) ||
        id.contains(QLatin1String("itemhistory")))
        return false;
    const bool drug = parent.contains(QLatin1String("drughistory"));
    if (!drug && !parent.contains(QLatin1String("itemhistory")))
        return false;
    const auto item = RowId(id);
    if (!item)
        return false;
    const QString lineType = drug ? QStringLiteral("0") : QStringLiteral("1");
    TDM *dm = GetDM();
    TqelParam *session = GetQelParam();
    if (!dm || !session)
        return false;
    bool patFlag = true;
    // Drug history checks as line type 0 and item history as line type 1.
    if (!dm->ChkPatTypeMatch(lineType, QString::number(*item), patientType(), patFlag))
        return false;
    const QString app =
        drug ? QStringLiteral("adviceItemDrugHstry") : QStringLiteral("adviceItemFeeHstry");
    if (!session->setSqlAppCode(QStringLiteral("sg"), app))
        return false;
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("itemid"), QString::number(*item), qelStrQuoted);
    // Both warehouses go as one comma-separated list.
    res->AddParam(QStringLiteral("dwhId"), m_view->m_sWstDwhid + u',' + m_view->m_sCstDwhid,
                  qelStrQuoted);
    TkivInputGrid *grid = m_view->sgNewAdvice();
    int kind = -1;
    // The page picks the query's type, the drug type and the target grid. On the simple grid no
    // type is sent, and rows go to sgNewAdvice with kind -1.
    if (page == TfIhpDocView::pgWst) {
        res->AddParam(QStringLiteral("type"), QStringLiteral("0"), qelStrQuoted);
        res->AddParam(QStringLiteral("drugtype"), QStringLiteral("1"), qelStrQuoted);
        grid = m_view->sgWST();
        kind = 1;
    } else if (page == TfIhpDocView::pgCst) {
        res->AddParam(QStringLiteral("type"), QStringLiteral("0"), qelStrQuoted);
        res->AddParam(QStringLiteral("drugtype"), QStringLiteral("0"), qelStrQuoted);
        grid = m_view->sgCst();
        kind = 0;
    } else if (page == TfIhpDocView::pgAll) {
        res->AddParam(QStringLiteral("type"), QStringLiteral("1"), qelStrQuoted);
        grid = m_view->sgAll();
        kind = 2;
    }
    dm->SetMorePriceAndPatienttype(patientType(), patFlag, true);
    const QString sql = res->getsql();
    TADOQuery rows;
    if (sql.isEmpty() || !m_view->OpenSQL(sql, &rows))
        return false;
    // An empty result tells where to look: the two warehouses for a drug, or the item's state for
    // an item.
    if (rows.Eof()) {
        srcInfo(drug ? QStringLiteral("当前西药划价仓库：【") + m_view->m_sWstDwhName +
                           QStringLiteral("】 中药划价仓库：【") + m_view->m_sCstDwhName +
                           QStringLiteral("】") + QStringLiteral("\r") +
                           QStringLiteral("请确认仓库中存在该药品，或者是否已经被停用")
                     : QStringLiteral("请确认该项目是否被停用"));
        return false;
    }
    const int first = AppendOrderRows(grid, sql, kind);
    if (first <= 0)
        return false;
    // The skin-test record of a western drug for the patient.
    if (page == TfIhpDocView::pgWst && RowId(m_view->m_sPatientID) && rdtMemo &&
        session->setSqlAppCode(QStringLiteral("Ihp_SQL"), QStringLiteral("PsRecord"))) {
        // Only a western item, for a patient whose id parses, with a memo box and the PsRecord
        // template, looks up the skin-test record.
        session->qelResSql()->AddParam(QStringLiteral("itemid"), QString::number(*item),
                                       qelStrQuoted);
        session->qelResSql()->AddParam(QStringLiteral("patientid"), m_view->m_sPatientID,
                                       qelStrQuoted);
        TADOQuery ps;
        const QString psSql = session->qelResSql()->getsql();
        // The box is cleared before the query, so a failed query leaves it empty; a query without
        // rows shows the placeholder.
        rdtMemo->clear();
        if (!psSql.isEmpty() && m_view->OpenSQL(psSql, &ps)) {
            const QString name = ps.Eof() ? QString() : srcField(ps, "name");
            rdtMemo->setPlainText(QStringLiteral("【皮试记录】：") + QStringLiteral("\r") +
                                  (name.isEmpty() ? QStringLiteral("【皮试里暂无此记录】") : name));
        }
    }
    // The item counts as added even when the skin-test lookup fails.
    return true;
}

// ---- prescriptions ----

bool TDocOrderSources::loadRecipeToSG(const QString &recipeId, const QString &detailIds,
                                      const QString &appCode, bool patTypeFlag, int kind,
                                      const QString &multiplier)
{
    TqelParam *session = GetQelParam();
    TDM *dm = GetDM();
    if (!session || !dm)
        return false;
    // The template key follows the kind: newadvice, cst, wst or all.
    const char *key = kind == -1 ? "newadvice" : kind == 0 ? "cst" : kind == 1 ? "wst" : "all";
    if (!session->setSqlAppCode(QLatin1String(key), appCode))
        return false; // a missing template skips its kind
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("recipeid"), recipeId, qelStrQuoted);
    res->AddParam(QStringLiteral("Mul"), multiplier, qelStrQuoted);
    // Detail ids limit the prescription to those lines; without them the whole prescription is
    // sent.
    if (!detailIds.isEmpty())
        res->AddParam(QStringLiteral("dtlID"), detailIds, qelStrQuoted);
    // The simple grid gets both warehouses, herbal first; the herbal and western grids get their
    // own; sgAll gets none.
    if (kind == -1)
        res->AddParam(QStringLiteral("dwh"), m_view->m_sCstDwhid + u',' + m_view->m_sWstDwhid,
                      qelStrQuoted);
    else if (kind == 0)
        res->AddParam(QStringLiteral("dwh"), m_view->m_sCstDwhid, qelStrQuoted);
    else if (kind == 1)
        res->AddParam(QStringLiteral("dwh"), m_view->m_sWstDwhid, qelStrQuoted);
    dm->SetMorePriceAndPatienttype(patientType(), patTypeFlag, true);
    const QString sql = res->getsql();
    TkivInputGrid *grid = gridOfKind(kind);
    // For the herbal grid the query runs once more to copy the first line's usage, frequency and
    // decoction into the header. Blank values leave the header as it was, and the decoction shows
    // its code as its text.
    if (kind == 0 && m_view->m_entry) {
        // The header follows the prescription's first herbal line.
        TADOQuery rows;
        if (!sql.isEmpty() && m_view->OpenSQL(sql, &rows) && !rows.Eof()) {
            TDocOrderEntry *e = m_view->m_entry;
            const QString usage = srcField(rows, "用法code"), freq = srcField(rows, "频次ID");
            const QString fried = srcField(rows, "煎法code");
            if (!usage.trimmed().isEmpty())
                e->btnZyUsage->InitValue(usage, srcField(rows, "用法"));
            if (!freq.trimmed().isEmpty())
                e->btnZyFrequency->InitValue(freq, srcField(rows, "频次"));
            if (!fried.trimmed().isEmpty())
                e->btnZyFriedFrance->InitValue(fried, fried);
        }
    }
    return AppendOrderRows(grid, sql, kind) > 0;
}

bool TDocOrderSources::callRecipe(const QString &recipeId, const QString &detailIds,
                                  const QString &appCode, const QString &multiplier)
{
    TDM *dm = GetDM();
    TqelParam *session = GetQelParam();
    const auto recipe = RowId(recipeId);
    if (!dm || !session || !recipe)
        return false;
    QStringList ids;
    // Detail ids are kept only when they parse. Example: "12,x,,15" becomes "12,15", and an empty
    // list loads the whole prescription.
    for (const QString &d : detailIds.split(u',', Qt::SkipEmptyParts))
        if (const auto v = RowId(d))
            ids << QString::number(*v);
    const QString rid = QString::number(*recipe), dtl = ids.join(u',');
    bool patFlag = true;
    // The patient-type check on the prescription sets the flag that every load uses.
    if (!dm->ChkPatTypeMatchTreaty(rid, dtl, patientType(), patFlag))
        return false;
    bool any = false;
    // In the advanced mode each of the three grids gets its kind's lines, and sgNewAdvice gets
    // them in either mode. The load comes before || any, so it still runs after an earlier
    // success.
    if (advanced())
        for (int kind : {0, 1, 2})
            any = loadRecipeToSG(rid, dtl, appCode, patFlag, kind, multiplier) || any;
    any = loadRecipeToSG(rid, dtl, appCode, patFlag, -1, multiplier) || any;
    // The reminder shows only when the flow parameter is 1 and ChkpatTypeIfInInterface answers
    // some text for the patient type.
    if (session->GetFlowParam(qel::params::kFlowPatientTypeItems, 0) == 1 &&
        !dm->ChkpatTypeIfInInterface(patientType()).isEmpty())
        srcInfo(QStringLiteral("调用成功 请确认处方内容、处方信息、病人性质是否正确！"));
    // True when any grid gained an item.
    return any;
}

bool TDocOrderSources::recipePreCheck(const QString &appCode, const QString &recipeId,
                                      const QString &rdids)
{
    TqelParam *session = GetQelParam();
    if (!session || !session->setSqlAppCode(QStringLiteral("DocStation"), appCode))
        return true; // no pre-check at this site
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("recipeid"), recipeId, qelStrQuoted);
    res->AddParam(QStringLiteral("cstdwhId"), m_view->m_sCstDwhid, qelStrQuoted);
    res->AddParam(QStringLiteral("wstdwhId"), m_view->m_sWstDwhid, qelStrQuoted);
    if (!rdids.isEmpty())
        res->AddParam(QStringLiteral("rdids"), rdids, qelStrQuoted);
    res->AddParam(QStringLiteral("socode"), QStringLiteral("1,2"), qelStrQuoted);
    const QString sql = res->getsql();
    TADOQuery rows;
    // Unlike a missing template, a failed query refuses the call.
    if (sql.isEmpty() || !m_view->OpenSQL(sql, &rows))
        return false;
    QList<RecipeProblem> problems;
    // Each row names an item with its state and drug type.
    for (rows.First(); !rows.Eof(); rows.Next())
        problems.append(
            {srcField(rows, "name"), srcField(rows, "state"), srcField(rows, "DrugType")});
    const QString message =
        RecipeProblemMessage(problems, m_view->m_sWstDwhName, m_view->m_sCstDwhName);
    // With no message the call goes on without asking; otherwise only Yes goes on.
    return message.isEmpty() || srcAsk(message, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TDocOrderSources::callTreaty()
{
    // The lent treaty dialog must be available for the action; without it, or without its fields,
    // nothing happens.
    TQelFormEx::TEventLock lock(m_view->QelFormEx1, ac_Ihp_Treaty);
    if (lock.Skipped() ||
        !qel::module::RequireLentDialog(ac_Ihp_Treaty, QStringLiteral("TfTreatyRecipeView")))
        return;
    std::unique_ptr<TQelForm> dialog(
        qel::module::MakeLentDialog(QStringLiteral("TfTreatyRecipeView"), nullptr));
    IIhpDialogFields *fields = dialog ? DialogFields(dialog.get()) : nullptr;
    if (!fields)
        return;
    const int page = m_view->PC->currentIndex();
    // m_type is "1" on the western page and "0" on the herbal one; other pages leave it unset.
    fields->SetDialogValue(QStringLiteral("m_soCode"), QStringLiteral("2"));
    fields->SetDialogValue(QStringLiteral("iOpt"), QStringLiteral("4"));
    fields->SetDialogValue(QStringLiteral("isStationFlag"), QStringLiteral("1"));
    if (page == TfIhpDocView::pgWst)
        fields->SetDialogValue(QStringLiteral("m_type"), QStringLiteral("1"));
    else if (page == TfIhpDocView::pgCst)
        fields->SetDialogValue(QStringLiteral("m_type"), QStringLiteral("0"));
    TQelIhpFrom::ShowModalDialog(dialog.get());
    // Only m_isOK at "1" continues. The prescription id must parse and the times must be given,
    // while the detail ids are optional.
    if (!isOne(fields->DialogValue(QStringLiteral("m_isOK"))))
        return;
    const QString recipe = fields->DialogValue(QStringLiteral("m_Recipeid")).trimmed();
    const QString times = fields->DialogValue(QStringLiteral("m_Times")).trimmed();
    const QString ids = fields->DialogValue(QStringLiteral("m_XDIDList")).trimmed();
    if (!RowId(recipe) || times.isEmpty()) {
        m_view->ShowHintMessage(QStringLiteral("调用协定处方错误,请重新选择协定处方"), true);
        return;
    }
    // The AgreePreJudge check may stop the call; otherwise the times become the multiplier.
    if (!recipePreCheck(QStringLiteral("AgreePreJudge"), recipe, ids))
        return;
    callRecipe(recipe, ids, QStringLiteral("TreatyLoad"), times);
}

void TDocOrderSources::callMzRecipe()
{
    TQelFormEx::TEventLock lock(m_view->QelFormEx1, act_Ihp_CallMzRecipe);
    if (lock.Skipped())
        return;
    QString recipe;
    {
        TfPrescriptionCalls dialog;
        dialog.GetRecipeid(QStringLiteral("0,1"), QStringLiteral("全部处方"), recipe, false);
    }
    if (!RowId(recipe)) {
        srcInfo(QStringLiteral("没有选择调用处方"));
        return;
    }
    TqelParam *session = GetQelParam();
    // Without the InhCallMzRecipe template the call stops; with it, recipePreCheck runs that
    // template against the warehouses.
    if (!session ||
        !session->setSqlAppCode(QStringLiteral("DocStation"), QStringLiteral("InhCallMzRecipe")))
        return;
    if (!recipePreCheck(QStringLiteral("InhCallMzRecipe"), recipe, QString()))
        return;
    // Outpatient prescriptions load whole, with multiplier 1, through the CallMzRecipe templates.
    callRecipe(recipe, QString(), QStringLiteral("CallMzRecipe"), QStringLiteral("1"));
}

void TDocOrderSources::saveAsTreaty()
{
    TQelFormEx::TEventLock lock(m_view->QelFormEx1, NTreaty);
    if (lock.Skipped() ||
        !qel::module::RequireLentDialog(NTreaty, QStringLiteral("TfTreatyRecipeView")))
        return;
    std::unique_ptr<TQelForm> dialog(
        qel::module::MakeLentDialog(QStringLiteral("TfTreatyRecipeView"), nullptr));
    IIhpDialogFields *fields = dialog ? DialogFields(dialog.get()) : nullptr;
    if (!fields)
        return;
    fields->SetDialogValue(QStringLiteral("isStationFlag"), QStringLiteral("1"));
    fields->SetDialogValue(QStringLiteral("m_soCode"), QStringLiteral("2"));
    // In the advanced mode the three grids are first merged into sgNewAdvice, which is then read;
    // m_type is "0" on the herbal page and "1" elsewhere.
    if (advanced()) {
        MergeEntryGrids(m_view);
        fields->SetDialogValue(QStringLiteral("m_type"),
                               m_view->PC->currentIndex() == TfIhpDocView::pgCst
                                   ? QStringLiteral("0")
                                   : QStringLiteral("1"));
    }
    TAppPara *para = GetAppPara();
    if (!para)
        return;
    // One fresh key serves as the temporary prescription id and is kept in m_sTmpRecipeID; each
    // detail row takes another key.
    const QString tmp = QString::number(para->GetKeyID());
    m_sTmpRecipeID = tmp;
    TkivInputGrid *g = m_view->sgNewAdvice();
    QStringList sqls;
    for (int r = 1; r < g->GetUseRowCount(); ++r) {
        const QString type = cellOf(g, "类型", r), drugType = cellOf(g, "处方类型code", r);
        // A row qualifies as an item or as a named entrust row. A row of line type blank or "0"
        // without a drug type is skipped unless it is an entrust row.
        const bool entrust = cellOf(g, "嘱托id", r) == QLatin1String("9");
        if (!entrust && !RowHasItem(g, r))
            continue;
        if (entrust && cellOf(g, "名称", r).isEmpty())
            continue;
        if (drugType.isEmpty() && (type.isEmpty() || type == QLatin1String("0")) && !entrust)
            continue;
        const auto orDefault = [](const QString &v, const char *d) {
            return v.isEmpty() ? QString::fromLatin1(d) : v;
        };
        // Entrust rows are stored as type 2. Blank quantity, unit, packing and price become "0",
        // and the row number is the sequence; for example, row 3 with no quantity writes qt '0'
        // and seqno '3'.
        const QList<QPair<const char *, QString>> cols = {
            {"id", QString::number(para->GetKeyID())},
            {"recipeid", tmp},
            {"name", cellOf(g, "名称", r)},
            {"type", entrust ? QStringLiteral("2") : orDefault(type, "0")},
            {"sflag", cellOf(g, "医嘱期效code", r)},
            {"ztMemo", orDefault(cellOf(g, "名称", r), "0")},
            {"DrugType", drugType},
            {"dose", cellOf(g, "剂量", r)},
            {"itemid", cellOf(g, "itemid", r)},
            {"groupno", cellOf(g, "groupno", r)},
            {"qt", orDefault(cellOf(g, "数量", r), "0")},
            {"unit", orDefault(cellOf(g, "单位code", r), "0")},
            {"packingRatio", orDefault(cellOf(g, "包装数", r), "0")},
            {"seqno", QString::number(r)},
            {"priceflag", cellOf(g, "priceflag", r)},
            {"uprice", orDefault(cellOf(g, "单价", r), "0")},
            {"frequencyid", cellOf(g, "频次ID", r)},
            {"usage", cellOf(g, "用法code", r)},
            {"dosage", cellOf(g, "用量", r)},
            {"jlunit", cellOf(g, "剂量单位code", r)},
            {"footnote", cellOf(g, "煎服脚注code", r)},
            {"deptid", cellOf(g, "执行科室ID", r)},
            {"decoction", cellOf(g, "煎法code", r)},
            {"skintestflag", cellOf(g, "皮试", r)},
            {"memo", cellOf(g, "memo", r)},
        };
        // Columns the table keeps not null get their text even when empty.
        static const QStringList notNull = {
            QStringLiteral("usage"),     QStringLiteral("jlunit"),       QStringLiteral("footnote"),
            QStringLiteral("decoction"), QStringLiteral("skintestflag"), QStringLiteral("memo"),
            QStringLiteral("name")};
        // Every value that is not null is quoted, numbers included.
        QStringList names, values;
        for (const auto &[name, value] : cols) {
            names << QLatin1String(name);
            values << (value.isEmpty() && !notNull.contains(QLatin1String(name))
                           ? QStringLiteral("null")
                           : SqlQuoted(value));
        }
        sqls << QStringLiteral("insert into t_cli_xd_recipe_detail(") + names.join(u',') +
                    QStringLiteral(") values (") + values.join(u',') + QLatin1Char(')');
    }
    // With no qualifying row the doctor is told, and nothing is written.
    if (sqls.isEmpty()) {
        srcInfo(QStringLiteral("未找到要保存的药品项目信息"));
        return;
    }
    // The temporary rows go whatever the window does, also when it fails to open.
    struct TmpRows {
        TfIhpDocView *view;
        QString id;
        ~TmpRows()
        {
            view->ExecSQL(QStringLiteral("delete t_cli_xd_recipe_detail where recipeid = ") + id);
        }
    };
    // The cleanup guard is created only after the rows were written, so a failed insert deletes
    // nothing. From then on each return, and the end after the dialog closes, deletes the
    // temporary rows.
    if (!m_view->TransSQL(srcList(sqls)))
        return;
    TmpRows cleanup{m_view, tmp};
    TqelParam *session = GetQelParam();
    // The TmpTreatyLoad template reads the temporary rows back, with both warehouses.
    if (!session || !session->setSqlAppCode(QStringLiteral("fm"), QStringLiteral("TmpTreatyLoad")))
        return;
    session->qelResSql()->AddParam(QStringLiteral("RecipeID"), tmp, qelStrQuoted);
    session->qelResSql()->AddParam(QStringLiteral("dwh"),
                                   m_view->m_sCstDwhid + u',' + m_view->m_sWstDwhid, qelStrQuoted);
    const QString sql = session->qelResSql()->getsql();
    auto *treaty = dynamic_cast<TfTreatyRecipeView *>(dialog.get());
    bool filled = false;
    // A TfTreatyRecipeView fills its own grid; another lent dialog fills the grid its fields
    // expose and gets m_isAddToNewXD set to "1".
    if (treaty) {
        filled = treaty->OpenSGData(sql, true);
    } else if (TkivInputGrid *grid = fields->DialogGrid()) {
        filled = grid->OpenData(sql, true);
        fields->SetDialogValue(QStringLiteral("m_isAddToNewXD"), QStringLiteral("1"));
    }
    // A dialog that could not be filled is not shown.
    if (!filled)
        return;
    TQelIhpFrom::ShowModalDialog(dialog.get());
}

} // namespace qel::inpatient
