/*
 * Maintains administration routes. The list shows the codes of classes 65 and 66 in
 * t_bas_code_detail, and the group box beside it shows the selected route's name, execution class
 * and the items charged with it from t_bas_inject_price. A click loads a route read-only through
 * ShowRoute, and add and modify unlock the fields through setMode. Items come from the grid lookup
 * or the picker of ac_Call, and each edit recomputes amount or price and the column total. Save
 * validates, rebuilds the route in one transaction of statements from saveStatements, logs and
 * returns to view mode. m_sType and m_sDwhid, set by cbbTypeIDChange from the chosen class, feed
 * both the lookup query and the save.
 */
#include "modules/master/dictionaries/medication_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "core/session/app_para.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dict_show_set.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/inpatient/billing/shared/drug_xm.h"
#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/master/dictionaries/lookup_title.h"
#include "modules/master/privilege_ids.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/format.h"
#include "platform/vcl/string_list.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace rights = qel::master::rights;

namespace
{
// Field names of the detail grid; lookup and query columns of the same names fill these fields,
// and saving reads them back.
const QString kRouteItemId = QStringLiteral("项目名称id");
const QString kRouteItem = QStringLiteral("项目名称");
const QString kRouteFlag = QStringLiteral("药品项目标志");
const QString kRouteNum = QStringLiteral("数量");
const QString kRoutePrice = QStringLiteral("单价");
const QString kRouteAmount = QStringLiteral("金额");
// The only two route classes; chosenClass turns any other id into 0.
constexpr int kRouteClassChinese = 65;
constexpr int kRouteClassWestern = 66;

bool routeMoney(const QString &text, Currency &out)
{
    // Surrounding blanks are ignored before parsing.
    return Currency::tryParse(text.trimmed(), out);
}
} // namespace

namespace qel::master
{
// Multiplies quantity by price and rounds to two places, e.g. 3 × 1.2345 = 3.7035 gives "3.70".
// Empty when either text does not parse, and the caller then leaves the old amount.
QString RouteAmount(const QString &num, const QString &uprice)
{
    Currency n, p;
    if (!routeMoney(num, n) || !routeMoney(uprice, p))
        return QString();
    return FormatCurr(QStringLiteral("0.00"), (n * p).rounded(2));
}

// Divides amount by quantity, formatted to four places, e.g. 10 / 3 gives "3.3333". Empty when
// either text does not parse or the quantity equals the default Currency, so no division by zero
// happens.
QString RoutePrice(const QString &amount, const QString &num)
{
    Currency a, n;
    if (!routeMoney(amount, a) || !routeMoney(num, n) || n == Currency())
        return QString();
    return FormatCurr(QStringLiteral("0.0000"), a / n);
}
} // namespace qel::master

// m_bInit stays true from here to the end, so the type, search-type and click handlers do nothing
// while the widgets are built and the combos filled.
TfMedicationView::TfMedicationView(QWidget *parent) : TfFilterBase(parent, kMenuID)
{
    m_bInit = true;
    setObjectName(QStringLiteral("fMedicationView"));
    setWindowTitle(QStringLiteral("给药途径"));
    m_iPrivilegeID = kMenuID;
    s_AppEnvName = QStringLiteral("t_bas_code_detail");
    s_AppEnvDict = QStringLiteral("fMedicationView_SG1");
    m_sInitAppName = QStringLiteral("fMedicationViewSG1");
    bteSearch->setPlaceholderText(QStringLiteral("名称、拼音、五笔"));
    bteSearch->setToolTip(bteSearch->placeholderText());

    act_Add->setText(QStringLiteral("新增"));
    act_Add->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    act_Modify->setText(QStringLiteral("修改"));
    act_Modify->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    act_Save->setText(QStringLiteral("保存"));
    act_Save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    act_Save->setWrites(true);
    ac_Call = new TQelAction(QStringLiteral("ac_Call"), QStringLiteral("调用"), QKeySequence(), this);
    qel::master::TagShortListRights(this, kMenuID);

    using qel::master::AddListButton;
    // Add, modify, save and call are placed relative to the base's first tool-bar action; refresh,
    // column settings and close are added without it.
    QAction *stateButton = ToolBar2->actions().value(0);
    btnAdd = AddListButton(this, "btnAdd", act_Add, stateButton);
    btnModify = AddListButton(this, "btnModify", act_Modify, stateButton);
    btnSave = AddListButton(this, "btnSave", act_Save, stateButton);
    btnCall = AddListButton(this, "btnCall", ac_Call, stateButton);
    btnRefresh = AddListButton(this, "btnRefresh", act_Refresh);
    btnShowCol = AddListButton(this, "btnShowCol", ac_ShowCol);
    btnClose = AddListButton(this, "btnClose", act_Close);

    cbbSearchType = new TkivComboEdit(kivPanel1);
    cbbSearchType->setObjectName(QStringLiteral("cbbSearchType"));
    cbbSearchType->setQelLabelPosition(lpLeft);
    cbbSearchType->setQelCaption(QStringLiteral("类型："));
    cbbSearchType->setQelLabelVisible(true);
    cbbSearchType->setFixedWidth(150);
    // Added only when the search panel lays out in a row: a 50-pixel gap at position 1, then the
    // type combo at position 2.
    if (auto *row = qobject_cast<QHBoxLayout *>(kivPanel1->layout())) {
        row->insertSpacing(1, 50);
        row->insertWidget(2, cbbSearchType);
    }
    cbbSearchType->Loaded();

    gbType = new QGroupBox(QStringLiteral("给药途径【查看】："), this);
    gbType->setObjectName(QStringLiteral("gbType"));
    auto *right = new QVBoxLayout(gbType);
    auto *fields = new QHBoxLayout();
    fields->setContentsMargins(50, 4, 4, 4);
    fields->setSpacing(70);
    // Makes one labelled combo of the detail box; each is fixed at 22 pixels high and has its
    // label on the left.
    const auto combo = [this](const char *name, const QString &caption) {
        auto *c = new TkivComboEdit(gbType);
        c->setObjectName(QLatin1String(name));
        c->setQelLabelPosition(lpLeft);
        c->setQelCaption(caption);
        c->setQelLabelVisible(true);
        c->setFixedHeight(22);
        c->Loaded();
        return c;
    };
    cbbTypeID = combo("cbbTypeID", QStringLiteral("类型："));
    cbbClassID = combo("cbbClassID", QStringLiteral("执行分类："));
    btnName = new TkivLabeledEdit(gbType);
    btnName->setObjectName(QStringLiteral("btnName"));
    btnName->setLabelPosition(lpLeft);
    btnName->setQelCaption(QStringLiteral("名称："));
    btnName->setMaxLength(50);
    btnName->setFixedHeight(22);
    btnName->Loaded();
    fields->addWidget(cbbTypeID);
    fields->addWidget(cbbClassID);
    fields->addWidget(btnName, 1);
    right->addLayout(fields);
    SGDetail = new TkivInputGrid(gbType);
    SGDetail->setObjectName(QStringLiteral("SGDetail"));
    SGDetail->setQelLineNumber(true);
    SGDetail->setQelSetAllField(true);
    SGDetail->setQelSumVisible(true);
    SGDetail->setQelEdit(false);
    SGDetail->Loaded();
    right->addWidget(SGDetail, 1);
    pm1 = new QMenu(SGDetail);
    pm1->setObjectName(QStringLiteral("pm1"));
    NAdd = pm1->addAction(QStringLiteral("增加一行"));
    NAdd->setObjectName(QStringLiteral("NAdd"));
    NDelete = pm1->addAction(QStringLiteral("删除一行"));
    NDelete->setObjectName(QStringLiteral("NDelete"));
    // Outside view mode, a right click on the detail grid opens the add/delete row menu.
    SGDetail->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SGDetail, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        if (m_mode != mView)
            pm1->popup(SGDetail->mapToGlobal(p));
    });
    connect(NAdd, &QAction::triggered, this, [this] { SGDetail->InsertRow(-2); });
    // Does nothing in view mode or off the used data rows. When only one data row is left, it is
    // cleared instead of deleted, e.g. fixed rows 1 and used count 2, so there is always a row to
    // type into. The amount total is summed again afterwards.
    connect(NDelete, &QAction::triggered, this, [this] {
        const int row = SGDetail->Row();
        if (m_mode == mView || row < SGDetail->FixedRows() || row >= SGDetail->GetUseRowCount())
            return;
        if (SGDetail->GetUseRowCount() - SGDetail->FixedRows() <= 1)
            SGDetail->ClearRow(row);
        else
            SGDetail->DeleteRow(row);
        SGDetail->SumValue(kRouteAmount);
    });

    // Replaces the list in the form's vertical layout with a splitter of list and detail box at a
    // 2:3 stretch, starting at 320 and 580 pixels. This is skipped if the form's layout is not
    // vertical.
    if (auto *box = qobject_cast<QVBoxLayout *>(layout())) {
        auto *split = new QSplitter(Qt::Horizontal, this);
        split->setObjectName(QStringLiteral("splitRoutes"));
        box->replaceWidget(SG, split);
        split->addWidget(SG);
        split->addWidget(gbType);
        split->setStretchFactor(0, 2);
        split->setStretchFactor(1, 3);
        split->setSizes({320, 580});
    }

    // Chooses the editor per column: a search lookup for the item, word input for quantity, and
    // non-negative float input for price and amount.
    SGDetail->OnQelInputType = [this](QObject *, TInputType &it, int col, int) {
        const QString field = SGDetail->GetFieldName(col);
        if (field == kRouteItem)
            it = itSearch;
        else if (field == kRouteNum)
            it = itWord;
        else if (field == kRoutePrice || field == kRouteAmount)
            it = itABSFloat;
    };
    // Only the item, quantity, price, amount and memo columns are editable, and none of them in
    // view mode.
    SGDetail->OnQelCanEdit = [this](QObject *, int col, int, bool &canEdit) {
        const QString f = SGDetail->GetFieldName(col);
        canEdit = m_mode != mView && (f == kRouteItem || f == kRouteNum || f == kRoutePrice ||
                                      f == kRouteAmount || f == QLatin1String("memo"));
    };
    // Builds the item lookup's query from the typed text and the current m_sDwhid, m_sType and
    // m_sSflag. The title is read after ItemSearchSql has selected InjectSearch on the same
    // session, so the layout kept for the item field is that statement's.
    SGDetail->OnQelDropDownOpenData = [this](QObject *, QWidget *editor, int col, int) {
        auto *e = qobject_cast<TkivButtonedEdit *>(editor);
        if (!e || SGDetail->GetFieldName(col) != kRouteItem)
            return;
        e->QelShowTitle = true;
        const QString sql = ItemSearchSql(e->text().trimmed());
        qel::master::StoreLookupTitle(this, SGDetail, kRouteItem,
                                      GetQelParam()->qelResSql()->QelSTitle());
        e->DataSet()->setSQL(sql);
    };
    // Applies the layout kept above on each drop-down; it is bound once, here.
    qel::master::BindLookupTitle(this, SGDetail);
    // Each committed edit recomputes that row through gridEdited with the editor's column and row.
    SGDetail->OnQelEditChange = [this](QObject *, QWidget *) {
        gridEdited(SGDetail->EditorCol(), SGDetail->EditorRow());
    };
    SGDetail->OnQelRowChange = [this](QObject *, int row) {
        // The last used row with an item gets a row after it to type the next one into.
        if (m_mode != mView && row == SGDetail->GetUseRowCount() - 1 &&
            row >= SGDetail->FixedRows() &&
            !SGDetail->GetValue(kRouteItemId, QString(), row).trimmed().isEmpty())
            SGDetail->InsertRow(-2);
    };

    // State 1 disables a route and state 0 enables it, written to t_bas_code_detail.state.
    act_Disable->OnExecute = [this](QObject *) { setRouteState(act_Disable, 1); };
    act_Enable->OnExecute = [this](QObject *) { setRouteState(act_Enable, 0); };
    act_Add->OnExecute = [this](QObject *) { act_AddExecute(); };
    act_Modify->OnExecute = [this](QObject *) { act_ModifyExecute(); };
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    ac_Call->OnExecute = [this](QObject *) { ac_CallExecute(); };
    // The focused grid decides which column settings open: the detail's own dictionary or the
    // list's s_AppEnvDict. The event lock skips the handler when it is entered again while already
    // running.
    ac_ShowCol->OnExecute = [this](QObject *) {
        TQelFormEx::TEventLock lock(QelFormEx1, ac_ShowCol);
        if (lock.Skipped())
            return;
        if (SGDetail->hasFocus())
            ShowDictShowSet(SGDetail, QStringLiteral("fMedicationView_SG2"), this);
        else
            ShowDictShowSet(SG, s_AppEnvDict, this);
    };
    // A change of type resets m_sType and m_sDwhid before the next lookup or pick.
    connect(cbbTypeID, &QComboBox::currentIndexChanged, this, [this] { cbbTypeIDChange(); });
    // A change of the search type reruns the delayed search, but only after loading and
    // initialisation.
    connect(cbbSearchType, &QComboBox::currentIndexChanged, this, [this] {
        if (IsLoaded() && !m_bInit)
            bteSearchQelDelayChange();
    });
    FormCreate();
    const QString kinds =
        QStringLiteral("select id code,name from dbo.T_Bas_code_class where id in(65,66)");
    cbbTypeID->OpenData(kinds, false);
    cbbSearchType->OpenData(QStringLiteral("select '' code, '全部' name union all select "
                                           "convert(varchar(10), id) code,name from "
                                           "dbo.T_Bas_code_class where id in(65,66)"),
                            false);
    cbbClassID->OpenData(QStringLiteral("select code,name from dbo.T_Bas_code_detail where "
                                        "classid in(105) and state =0"),
                         false);
    // The detail grid's column dictionary is opened only if it is not loaded yet.
    if (!SGDetail->IsDictLoaded())
        SGDetail->OpenDict(GetDataDictSQL(QStringLiteral("fMedicationView_SG2"), true));
    // Initialisation ends before the first setMode, so the form starts read-only.
    m_bInit = false;
    setMode(mView);
}

// Passes the search type as typeid to the list query. "全部" has code '' and so gives an empty
// value. The value is also empty while the combo is still null during base construction.
QList<QPair<QString, QString>> TfMedicationView::ListValueParams() const
{
    return {{QStringLiteral("typeid"),
             cbbSearchType ? cbbSearchType->QelValue().trimmed() : QString()}};
}

// Gives 65 or 66 only when the type combo holds one of them, e.g. a blank value gives toInt 0, and
// so does any other id.
int TfMedicationView::chosenClass() const
{
    const int id = cbbTypeID->QelValue().trimmed().toInt();
    return id == kRouteClassChinese || id == kRouteClassWestern ? id : 0;
}

// Class 65 gives m_sType "0" and the local parameter CstDwh; anything else, class 66 or none,
// gives "1" and WstDwh. m_sDwhid falls back to "1" when there is no session or the parameter is
// blank. Skipped during initialisation.
void TfMedicationView::cbbTypeIDChange()
{
    if (m_bInit)
        return;
    m_sType = chosenClass() == kRouteClassChinese ? QStringLiteral("0") : QStringLiteral("1");
    TqelParam *session = GetQelParam();
    const QString key = m_sType == QLatin1String("0") ? QStringLiteral("CstDwh")
                                                      : QStringLiteral("WstDwh");
    m_sDwhid = session ? session->getLocalParam(key, QStringLiteral("1")).trimmed()
                       : QStringLiteral("1");
    if (m_sDwhid.isEmpty())
        m_sDwhid = QStringLiteral("1");
}

// The type is editable only when adding, because a modified route keeps the class of its list row.
// Disable and enable are enabled only in view mode, and each only when it is the state button's
// current default action. SetPrivilege runs last, after these states are set.
void TfMedicationView::setMode(TMode mode)
{
    m_mode = mode;
    const bool edit = mode != mView;
    cbbTypeID->setEnabled(mode == mAdd);
    cbbClassID->setEnabled(edit);
    btnName->setEnabled(edit);
    SGDetail->setQelEdit(edit);
    act_Save->setEnabled(edit);
    ac_Call->setEnabled(edit);
    act_Add->setEnabled(true);
    act_Modify->setEnabled(!edit);
    act_Disable->setEnabled(!edit && btnstate->defaultAction() == act_Disable);
    act_Enable->setEnabled(!edit && btnstate->defaultAction() == act_Enable);
    SetPrivilege();
}

// The base handles the click first; the detail then follows the new row once the form is loaded
// and initialised.
void TfMedicationView::SGClick()
{
    TfFilterBase::SGClick();
    if (IsLoaded() && !m_bInit)
        ShowRoute();
}

// Clears the detail, then fills the box from the list's current row only when both code and typeid
// are set. cbbTypeIDChange runs after the type is set, so m_sType matches the row's class when it
// is passed as injecttype. Without a usable row, the box returns to its plain title. It always
// ends in view mode.
void TfMedicationView::ShowRoute()
{
    SGDetail->ClearGrid(2);
    SGDetail->ClearError();
    const int row = SG->Row();
    const bool hasRow = row >= SG->FixedRows() && row < SG->RowCount();
    const QString code = hasRow ? SG->GetValue(QStringLiteral("code")).trimmed() : QString();
    const QString typeId = hasRow ? SG->GetValue(QStringLiteral("typeid")).trimmed() : QString();
    const QString name = hasRow ? SG->GetValue(QStringLiteral("name")) : QString();
    if (!code.isEmpty() && !typeId.isEmpty()) {
        gbType->setTitle(name + QStringLiteral("【查看】："));
        cbbTypeID->setQelValue(typeId);
        btnName->setText(name);
        cbbClassID->setQelValue(SG->GetValue(QStringLiteral("classid")).trimmed());
        cbbTypeIDChange();
        TqelParam *session = GetQelParam();
        if (session->setSqlAppCode(QStringLiteral("SG"), QStringLiteral("fMedicationViewSG2"))) {
            TResSql *res = session->qelResSql();
            res->AddParam(QStringLiteral("injectcode"), code, qelStrQuoted);
            res->AddParam(QStringLiteral("injecttype"), m_sType, qelStrQuoted);
            const QString sql = res->getsql();
            if (!sql.isEmpty())
                SGDetail->OpenData(sql);
            // The amount total is summed only when the statement fieldMedicationViewSG2 was found.
            SGDetail->SumValue(kRouteAmount);
        }
    } else {
        gbType->setTitle(QStringLiteral("给药途径【查看】："));
        btnName->clear();
    }
    setMode(mView);
}

// Clears the detail and name but keeps a valid chosen class; when no class is chosen, the first
// entry is selected. m_sType and m_sDwhid then follow that class.
void TfMedicationView::act_AddExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Add);
    if (lock.Skipped())
        return;
    SGDetail->ClearGrid(2);
    SGDetail->ClearError();
    gbType->setTitle(QStringLiteral("给药途径【增加】："));
    btnName->clear();
    if (chosenClass() == 0)
        cbbTypeID->setCurrentIndex(0);
    cbbTypeIDChange();
    setMode(mAdd);
    SetControlFocus(btnName);
}

// Needs a list row with a code. It edits the detail already shown for that row, which the last
// click loaded. A blank row is added when there are no data rows or the last used row already
// names an item.
void TfMedicationView::act_ModifyExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Modify);
    if (lock.Skipped())
        return;
    const int row = SG->Row();
    if (row < SG->FixedRows() || row >= SG->RowCount() ||
        SG->GetValue(QStringLiteral("code")).trimmed().isEmpty()) {
        ShowHintMessage(QStringLiteral("选择给药途径"), false, 1500);
        return;
    }
    gbType->setTitle(QStringLiteral("给药途径【修改】："));
    setMode(mModify);
    if (SGDetail->GetUseRowCount() <= SGDetail->FixedRows() ||
        !SGDetail->GetValue(kRouteItemId, QString(), SGDetail->GetUseRowCount() - 1)
             .trimmed()
             .isEmpty())
        SGDetail->InsertRow(-2);
    SetControlFocus(btnName);
}

// Empty when the statement InjectSearch is missing. VALUES is passed only for typed text. InjectID
// and flag are passed only for picked ids, with flag "1" for fee items and "0" for drugs, as
// ac_CallExecute sends them.
QString TfMedicationView::ItemSearchSql(const QString &typed, const QString &ids,
                                        const QString &flag)
{
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("InjectSearch")))
        return QString();
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("dwhid"), m_sDwhid, qelStrQuoted);
    res->AddParam(QStringLiteral("type"), m_sType, qelStrQuoted);
    res->AddParam(QStringLiteral("sflag"), m_sSflag, qelStrQuoted);
    if (!typed.isEmpty())
        res->AddParam(QStringLiteral("VALUES"), typed, qelStrQuoted);
    if (!ids.isEmpty()) {
        res->AddParam(QStringLiteral("InjectID"), ids, qelStrQuoted);
        res->AddParam(QStringLiteral("flag"), flag, qelStrQuoted);
    }
    return res->getsql();
}

// Header rows are ignored. Editing item, quantity or price recomputes the amount, e.g. quantity 2
// and price 3.5 give 7.00. Editing the amount recomputes the price, e.g. 10 with quantity 4 gives
// 2.5000. The column total is summed each time.
void TfMedicationView::gridEdited(int col, int row)
{
    if (row < SGDetail->FixedRows())
        return;
    const QString field = SGDetail->GetFieldName(col);
    // A chosen item (its lookup row's columns fill the row's fields of the same names)
    // starts at quantity 1.
    if (field == kRouteItem && !SGDetail->GetValue(kRouteItemId, QString(), row).isEmpty() &&
        SGDetail->GetValue(kRouteNum, QString(), row).trimmed().isEmpty())
        SGDetail->SetValue(kRouteNum, QStringLiteral("1"), row);
    const QString num = SGDetail->GetValue(kRouteNum, QString(), row);
    if (field == kRouteNum || field == kRoutePrice || field == kRouteItem) {
        const QString amount =
            qel::master::RouteAmount(num, SGDetail->GetValue(kRoutePrice, QString(), row));
        if (!amount.isEmpty())
            SGDetail->SetValue(kRouteAmount, amount, row);
    } else if (field == kRouteAmount) {
        // With no quantity the price cannot follow: it stays as it was.
        const QString price =
            qel::master::RoutePrice(SGDetail->GetValue(kRouteAmount, QString(), row), num);
        if (!price.isEmpty())
            SGDetail->SetValue(kRoutePrice, price, row);
    }
    SGDetail->SumValue(kRouteAmount);
}

// Runs the query on dm->qry1 and writes each record after the last row that names an item,
// inserting rows only when needed. E.g. with one fixed row, items in rows 1 and 2 and a blank row
// 3, the first record fills row 3 and the second gets a new row 4. Fields are copied by name, a
// blank quantity becomes 1, and gridEdited on the quantity column sets the amount and total.
void TfMedicationView::appendItemRows(const QString &sql)
{
    TDM *dm = GetDM();
    if (sql.isEmpty() || !dm || !OpenSQL(sql, dm->qry1))
        return;
    int last = SGDetail->FixedRows() - 1;
    for (int r = SGDetail->FixedRows(); r < SGDetail->GetUseRowCount(); ++r)
        if (!SGDetail->GetValue(kRouteItemId, QString(), r).trimmed().isEmpty())
            last = r;
    TADOQuery *q = dm->qry1;
    for (q->First(); !q->Eof(); q->Next()) {
        const int row = ++last;
        while (SGDetail->GetUseRowCount() <= row)
            SGDetail->InsertRow(-2);
        for (int i = 0; i < q->FieldCount(); ++i)
            SGDetail->SetValue(q->Fields(i)->FieldName(), q->Fields(i)->AsString(), row);
        if (SGDetail->GetValue(kRouteNum, QString(), row).trimmed().isEmpty())
            SGDetail->SetValue(kRouteNum, QStringLiteral("1"), row);
        gridEdited(SGDetail->GetFieldCol(kRouteNum), row);
    }
}

// Uses PickItems when it is set, and otherwise the picker dialog opened with the current m_sDwhid.
// It stops if initFm fails or nothing was chosen. Only one of the two id lists is loaded, and it
// must pass IsIdList before it goes into the query.
void TfMedicationView::ac_CallExecute()
{
    if (!ac_Call->isEnabled() || m_mode == mView)
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Call);
    if (lock.Skipped())
        return;
    QString drugs, items;
    bool chosen = false;
    if (PickItems) {
        chosen = PickItems(m_sDwhid, drugs, items);
    } else {
        auto picker = std::make_unique<TfDrugXM>(this);
        picker->m_sPatienttype.clear();
        if (!picker->initFm(1, 0, m_sDwhid, int(kMenuID)))
            return;
        qel::baseforms::ShowModalDialog(picker.get());
        chosen = picker->m_actselect;
        drugs = picker->m_DrugIdList;
        items = picker->m_XMidList;
    }
    if (!chosen)
        return;
    // The fee items win when both were chosen.
    const bool feeItems = !items.trimmed().isEmpty();
    const QString ids = feeItems ? items.trimmed() : drugs.trimmed();
    if (!qel::billing::IsIdList(ids))
        return;
    appendItemRows(ItemSearchSql(QString(), ids, feeItems ? QStringLiteral("1")
                                                          : QStringLiteral("0")));
}

// Returns true when anything is wrong: an empty name, or a row with an item whose quantity is not
// a whole number of at least 1. E.g. "1.5" or "" fail toInt. Rows without an item id are skipped.
bool TfMedicationView::CheckRoute()
{
    qel::baseforms::TEditErrors errors(this, {btnName});
    SGDetail->ClearError();
    if (btnName->text().trimmed().isEmpty())
        errors.Add(btnName, QStringLiteral("名称不可为空"));
    bool rows = false;
    const int numCol = SGDetail->GetFieldCol(kRouteNum);
    // Every row naming an item is saved, so every one is checked.
    for (int r = SGDetail->FixedRows(); r < SGDetail->GetUseRowCount(); ++r) {
        if (SGDetail->GetValue(kRouteItemId, QString(), r).trimmed().isEmpty())
            continue;
        bool ok = false;
        const int num = SGDetail->GetValue(kRouteNum, QString(), r).trimmed().toInt(&ok);
        if (!ok || num < 1) {
            SGDetail->SetError(true, QStringLiteral("数量不能小于1！"), numCol, r);
            rows = true;
        }
    }
    return errors.Finish() || rows;
}

// Builds, in this order: the route insert or update, a delete of all its items of this kind, then
// one insert per row whose item id parses as an integer. Rows removed in the grid therefore
// disappear from the table. kind is "0" for class 65 and "1" otherwise, and pinyin and wb come
// from the session.
QStringList TfMedicationView::saveStatements(const QString &code, int classId, bool adding)
{
    TAppPara *para = GetAppPara();
    TqelParam *session = GetQelParam();
    const QString name = btnName->text().trimmed();
    QString wb;
    const QString pinyin = session->getPinyin(name, wb);
    const QString kind = classId == kRouteClassChinese ? QStringLiteral("0") : QStringLiteral("1");
    const QString cls = QString::number(classId);
    QStringList out;
    if (adding)
        out << QStringLiteral("insert into t_bas_code_detail(classID, code, name, value, memo, "
                              "pinyin, wb, state) values (") +
                   cls + QStringLiteral(", ") + SqlQuoted(code) + QStringLiteral(", ") +
                   SqlQuoted(name) + QStringLiteral(", ") +
                   SqlQuoted(cbbClassID->QelValue().trimmed()) + QStringLiteral(", '', ") +
                   SqlQuoted(pinyin) + QStringLiteral(", ") + SqlQuoted(wb) +
                   QStringLiteral(", 0)");
    else
        out << QStringLiteral("update t_bas_code_detail set name = ") + SqlQuoted(name) +
                   QStringLiteral(", value = ") + SqlQuoted(cbbClassID->QelValue().trimmed()) +
                   QStringLiteral(", pinyin = ") + SqlQuoted(pinyin) + QStringLiteral(", wb = ") +
                   SqlQuoted(wb) + QStringLiteral(" where code = ") + SqlQuoted(code) +
                   QStringLiteral(" and classID = ") + cls;
    out << QStringLiteral("delete t_bas_inject_price where injectcode = ") + SqlQuoted(code) +
               QStringLiteral(" and injecttype = ") + kind;
    for (int r = SGDetail->FixedRows(); r < SGDetail->GetUseRowCount(); ++r) {
        bool idOk = false;
        const qint64 itemId =
            SGDetail->GetValue(kRouteItemId, QString(), r).trimmed().toLongLong(&idOk);
        if (!idOk)
            continue;
        // A flag of "0" marks a drug, saved as itemtype 0 with drugtype equal to kind; any other
        // flag saves itemtype 1 and a null drugtype.
        const bool drug = SGDetail->GetValue(kRouteFlag, QString(), r).trimmed() ==
                          QLatin1String("0");
        // A quantity that does not parse as an integer is written as 0.
        const QString num =
            QString::number(SGDetail->GetValue(kRouteNum, QString(), r).trimmed().toInt());
        Currency price;
        routeMoney(SGDetail->GetValue(kRoutePrice, QString(), r), price);
        const QString priceFlag = SGDetail->GetValue(QStringLiteral("priceflag"), QString(), r)
                                      .trimmed();
        // qt is the quantity the nurse station's charge reads.
        out << QStringLiteral("insert into t_bas_inject_price(id, injectcode, Injecttype, ItemID, "
                              "itemtype, drugtype, num, qt, uprice, priceflag, memo) values (") +
                   QString::number(para->GetKeyID()) + QStringLiteral(", ") + SqlQuoted(code) +
                   QStringLiteral(", ") + kind + QStringLiteral(", ") + QString::number(itemId) +
                   QStringLiteral(", ") + (drug ? QStringLiteral("0") : QStringLiteral("1")) +
                   QStringLiteral(", ") + (drug ? kind : QStringLiteral("null")) +
                   QStringLiteral(", ") + num + QStringLiteral(", ") + num + QStringLiteral(", ") +
                   price.toString() + QStringLiteral(", ") +
                   SqlQuoted(priceFlag.isEmpty() ? QStringLiteral("0") : priceFlag) +
                   QStringLiteral(", ") +
                   SqlQuoted(SGDetail->GetValue(QStringLiteral("memo"), QString(), r).trimmed()) +
                   QLatin1Char(')');
    }
    return out;
}

bool TfMedicationView::act_SaveExecute()
{
    if (!act_Save->isEnabled() || m_mode == mView)
        return false;
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    const bool adding = m_mode == mAdd;
    // The save has no right of its own: it asks again for the add or modify right.
    TqelParam *session = GetQelParam();
    if (!session ||
        session->getPrivilege(adding ? kMenuID + rights::kAdd : kMenuID + rights::kModify) != 1) {
        ShowHintMessage(QStringLiteral("没有操作权限"), true, 1500);
        return false;
    }
    const int row = SG->Row();
    const bool hasRow = row >= SG->FixedRows() && row < SG->RowCount();
    QString code = hasRow ? SG->GetValue(QStringLiteral("code")).trimmed() : QString();
    // Adding needs no selected route: an empty class gets its first one this way.
    if (!adding && code.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择保存的信息！"), false, 1500);
        return false;
    }
    if (CheckRoute()) {
        ShowFormErrors(QString());
        return false;
    }
    // Adding takes the class from the type combo; modifying takes it from the list row, because
    // the combo is locked in that mode.
    const int classId = adding ? chosenClass() : SG->GetValue(QStringLiteral("typeid")).toInt();
    if (classId != kRouteClassChinese && classId != kRouteClassWestern) {
        ShowHintMessage(QStringLiteral("类型不可为空"), true, 1500);
        return false;
    }
    bool saved = false;
    // A code another workstation took meanwhile is refused by the unique index; the next
    // free code is tried once more.
    for (int attempt = 0; attempt < 2 && !saved; ++attempt) {
        if (adding) {
            // The new code is the next numeric one of the class; an empty result ends the save
            // without writing.
            code = qel::baseforms::NextNumericCode(this, QString::number(classId));
            if (code.isEmpty())
                return false;
        }
        TStringList sqls;
        for (const QString &s : saveStatements(code, classId, adding))
            sqls.Add(s);
        saved = TransSQL(sqls);
        // Modify makes a single attempt; only adding retries with a new code.
        if (!adding)
            break;
    }
    if (!saved)
        return false;
    const QString name = btnName->text().trimmed();
    // Adding logs with "0" as the second argument and modifying with an empty one.
    if (adding)
        SetLogByDB(windowTitle() + QStringLiteral(":增加") + name, QStringLiteral("0"));
    else
        SetLogByDB(windowTitle() + QStringLiteral(":修改") + name, QString());
    ShowHintMessage(QStringLiteral("保存成功！"), false, 1500);
    setMode(mView);
    // Back in view mode, SetSelectedRow follows the saved route in the list.
    SetSelectedRow();
    return true;
}

// Needs a list row with a code and an integer typeid, and the user's yes to "是否停用/启用【name】". The
// log is written only when the update succeeds, and the list is refreshed after any confirmed
// attempt.
void TfMedicationView::setRouteState(TQelAction *action, int state)
{
    if (!action->isEnabled())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, action);
    if (lock.Skipped())
        return;
    const int row = SG->Row();
    const bool hasRow = row >= SG->FixedRows() && row < SG->RowCount();
    const QString code = hasRow ? SG->GetValue(QStringLiteral("code")).trimmed() : QString();
    bool typeOk = false;
    // A typeid that does not parse leaves typeOk false, and the hint is shown instead of an
    // update.
    const int typeId = hasRow ? SG->GetValue(QStringLiteral("typeid")).trimmed().toInt(&typeOk) : 0;
    if (code.isEmpty() || !typeOk) {
        ShowHintMessage(QStringLiteral("选中行无信息"), false, 1500);
        return;
    }
    const QString name = SG->GetValue(QStringLiteral("name"));
    const QString verb = state == 1 ? QStringLiteral("停用") : QStringLiteral("启用");
    TAppPara *para = GetAppPara();
    if (!para || para->qelMessageBox(QStringLiteral("是否") + verb + QStringLiteral("【") + name +
                                         QStringLiteral("】"),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Sets the state whatever it was: asking twice changes nothing more.
    if (ExecSQL(QStringLiteral("update  t_bas_code_detail set state = ") + QString::number(state) +
                QStringLiteral(" where code =  ") + SqlQuoted(code) +
                QStringLiteral(" and classid=") + QString::number(typeId)))
        SetLogByDB(verb + name, code);
    SetSelectedRow();
}
