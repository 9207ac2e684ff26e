/*
 * Edits one warehouse: its code, name, flags and kind, the commodity classes it may hold (a
 * checkbox tree) and its suppliers (a checkbox grid). The kind in m_sItemType selects the class
 * tree, the caption and which boxes show. initControl applies the kind and loads both lists, and
 * initModify reruns it when the loaded row's kind differs. FunSave refuses mixed top classes,
 * checks the fields, re-checks classes still in use and confirms a duplicate name. It then either
 * inserts the row with role grants in one transaction or updates it. Both add buttons open modal
 * dialogs and reload their list keeping the checks, and an event filter wires Enter and F3 to the
 * searches.
 */
#include "modules/master/dictionaries/warehouse_dialog.h"

#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/skinned_controls.h"
#include "core/session/app_para.h"
#include "core/sql/res_sql.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/master/dictionaries/supplier_dialog.h"
#include "modules/master/master_table.h"
#include "modules/master/privilege_ids.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "modules/shared/baseforms/input_base.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/string_list.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <memory>
#include <optional>

namespace rights = qel::master::rights;

using qel::baseforms::CountOf;

namespace
{
// Window name used both to enable the class add button and to create the class dialog.
constexpr const char *kWarehouseClassDialog = "TfCommoditiesClass";

// Parses the trimmed text as an integer; empty or non-numeric text gives nullopt. Callers put
// QString::number of the result into SQL rather than the text itself.
std::optional<qint64> warehouseInteger(const QString &text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}
} // namespace

TfDrugWh::TfDrugWh(QWidget *parent, qint64 tag) : TfDictDialog(parent, tag)
{
    setObjectName(QStringLiteral("fDrugWh"));
    setWindowTitle(QStringLiteral("仓库管理"));
    resize(760, 520);
    m_bKeyFromHost = true;
    QWidget *p = pnlClient;
    edtCode = NewEditOn(p, "edtCode", QStringLiteral("编号："), 0, QRect(60, 8, 110, 22));
    edtCode->setQelNeeded(true);
    edtName = NewEditOn(p, "edtName", QStringLiteral("名  称："), 15, QRect(240, 8, 150, 22));
    edtName->setQelNeeded(true);
    edtSCode = NewEditOn(p, "edtSCode", QStringLiteral("简码："), 1, QRect(450, 8, 60, 22));
    edtOrderNo =
        NewEditOn(p, "edtOrderNo", QStringLiteral("排序号："), 5, QRect(580, 8, 150, 22));
    chkLotNo = new QCheckBox(QStringLiteral("支持批号/有效期/产地"), p);
    chkLotNo->setObjectName(QStringLiteral("chkLotNo"));
    chkLotNo->setGeometry(20, 40, 180, 22);
    chkNegative = new QCheckBox(QStringLiteral("支持负库存"), p);
    chkNegative->setObjectName(QStringLiteral("chkNegative"));
    chkNegative->setGeometry(210, 40, 110, 22);
    cbeRecipeType = new TkivComboEdit(p);
    cbeRecipeType->setObjectName(QStringLiteral("cbeRecipeType"));
    cbeRecipeType->setQelLabelPosition(lpLeft);
    cbeRecipeType->setQelCaption(QStringLiteral("类型："));
    cbeRecipeType->setQelLabelVisible(true);
    cbeRecipeType->setGeometry(450, 40, 150, 22);
    cbeRecipeType->Loaded();

    gbClass = new QGroupBox(QStringLiteral("商品分类权限："), p);
    gbClass->setObjectName(QStringLiteral("gbClass"));
    gbClass->setGeometry(8, 70, 300, 340);
    edtDrugClassSearch = NewEditOn(gbClass, "edtDrugClassSearch", QStringLiteral("检索："), 30,
                                     QRect(50, 20, 160, 22));
    btnClassAdd = new TkivBitBtn(gbClass);
    btnClassAdd->setObjectName(QStringLiteral("btnClassAdd"));
    btnClassAdd->setText(QStringLiteral("增加"));
    btnClassAdd->setGeometry(220, 18, 70, 26);
    SetComponentTag(btnClassAdd, rights::kDrugClassQuickAdd);
    TV = new TkivTreeView(gbClass);
    TV->setObjectName(QStringLiteral("TV"));
    TV->setQelIDName(QStringLiteral("id"));
    TV->setQelParentName(QStringLiteral("pid"));
    TV->setQelTextName(QStringLiteral("name"));
    TV->setQelRootID(QStringLiteral("0"));
    TV->setQelCheckBox(true);
    TV->setQelAutoCheckChild(true);
    TV->setGeometry(6, 50, 288, 284);
    TV->Loaded();

    gbSupplier = new QGroupBox(QStringLiteral("供应商列表："), p);
    gbSupplier->setObjectName(QStringLiteral("gbSupplier"));
    gbSupplier->setGeometry(316, 70, 430, 340);
    edtSupplierSearch = NewEditOn(gbSupplier, "edtSupplierSearch", QStringLiteral("检索："), 30,
                                    QRect(50, 20, 200, 22));
    btnSupplierAdd = new TkivBitBtn(gbSupplier);
    btnSupplierAdd->setObjectName(QStringLiteral("btnSupplierAdd"));
    btnSupplierAdd->setText(QStringLiteral("增加"));
    btnSupplierAdd->setGeometry(260, 18, 70, 26);
    SetComponentTag(btnSupplierAdd, rights::kSupplierQuickAdd);
    SG = new TkivInputGrid(gbSupplier);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setQelRowSelect(true);
    SG->setQelCheckBoxed(true);
    SG->setGeometry(6, 50, 418, 284);
    SG->Loaded();
    lblNotice = new QLabel(
        QStringLiteral("提示：仓库药品分类权限修改要重启系统。供应商有选检索排序在前。"), p);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    lblNotice->setGeometry(10, 414, 700, 20);

    // The lot box and the negative-stock box exclude each other: checking one unchecks and
    // disables the other.
    connect(chkLotNo, &QCheckBox::toggled, this, [this] { flagToggled(chkLotNo, chkNegative); });
    connect(chkNegative, &QCheckBox::toggled, this, [this] { flagToggled(chkNegative, chkLotNo); });
    // Leaving the name makes its initials for the save; nothing is shown.
    connect(edtName, &QLineEdit::editingFinished, this,
            [this] { m_sPinyin = GetQelParam()->getPinyin(edtName->text().trimmed(), m_sWb); });
    connect(btnClassAdd, &QPushButton::clicked, this, [this] { btnClassAddClick(); });
    connect(btnSupplierAdd, &QPushButton::clicked, this, [this] { btnSupplierAddClick(); });
    // Key presses on the two search edits, the tree and the grid pass through eventFilter.
    for (QObject *o :
         {static_cast<QObject *>(edtDrugClassSearch), static_cast<QObject *>(edtSupplierSearch),
          static_cast<QObject *>(TV), static_cast<QObject *>(SG)})
        o->installEventFilter(this);
    act_Save->OnExecute = [this](QObject *) { FunSave(); };
    FormCreate();
    // Set after FormCreate: the class add button is usable only when IsWindow reports the class
    // dialog's name.
    btnClassAdd->setEnabled(qel::module::IsWindow(QLatin1String(kWarehouseClassDialog)));
}

// Kinds "1" and "2" have their own captions; any other kind gets the drug warehouse caption.
QString TfDrugWh::KindCaption() const
{
    if (m_sItemType == QLatin1String("1"))
        return QStringLiteral("卫材仓库");
    if (m_sItemType == QLatin1String("2"))
        return QStringLiteral("物资仓库");
    return QStringLiteral("药品仓库");
}

// Maps the item type to the type passed to the class dialog: "0" to "1", "1" to "2", "2" to "3".
// Any other value is reset to "0" first. Negative stock and the recipe type apply to kind "0"
// only, and the lot box is hidden for kind "2".
void TfDrugWh::applyKind()
{
    if (m_sItemType == QLatin1String("1"))
        m_sType = QStringLiteral("2");
    else if (m_sItemType == QLatin1String("2"))
        m_sType = QStringLiteral("3");
    else {
        m_sItemType = QStringLiteral("0");
        m_sType = QStringLiteral("1");
    }
    const bool drugs = m_sItemType == QLatin1String("0");
    chkNegative->setVisible(drugs);
    chkLotNo->setVisible(m_sItemType != QLatin1String("2"));
    cbeRecipeType->setEnabled(drugs);
}

// On uncheck the other box is re-enabled, except the lot box while m_bStockLocked holds. With the
// lock set, the lot box stays checked and disabled, so the negative-stock box stays disabled too.
void TfDrugWh::flagToggled(QCheckBox *box, QCheckBox *other)
{
    if (box->isChecked()) {
        other->setChecked(false);
        other->setEnabled(false);
    } else {
        // Lot keeping of a warehouse with stock stays as it is.
        other->setEnabled(!(other == chkLotNo && m_bStockLocked));
    }
}

// Loads the active classes of the warehouse's item type and expands them; with more than two
// nodes, the node at index 1 is selected. Returns false for a non-numeric kind or a failed query.
bool TfDrugWh::loadClasses()
{
    const std::optional<qint64> type = warehouseInteger(m_sItemType);
    if (!type || !TV->OpenData(QStringLiteral("select ID,parentid pid ,name   from "
                                              "T_Bas_Commodities_Class where state =0 and "
                                              "itemtype=") +
                               QString::number(*type)))
        return false;
    TV->expandAll();
    if (TV->NodeCount() > 2)
        TV->setSelected(TV->Node(1));
    return true;
}

// The column dictionary is opened once per grid. Rows are ordered by id, which btnSupplierAddClick
// relies on to find a new supplier at the end.
bool TfDrugWh::loadSuppliers()
{
    if (!SG->IsDictLoaded() && !SG->OpenDict(GetDataDictSQL(QStringLiteral("fDrugWhSG"), true)))
        return false;
    return SG->OpenData(QStringLiteral("select * from T_Bas_Suppliers where state =0 order by id"));
}

// Clears the stock lock and the remembered class list so neither carries over from an earlier row.
// The recipe-type combo is filled only while it is empty, with code 9 as its first entry.
void TfDrugWh::initControl()
{
    applyKind();
    setWindowTitle(KindCaption());
    m_bStockLocked = false;
    m_sLoadedClassList.clear();
    loadClasses();
    loadSuppliers();
    if (cbeRecipeType->count() == 0)
        cbeRecipeType->OpenData(QStringLiteral(" select 9 code, '全部' name union all select "
                                               "code,name  from t_bas_code_detail where "
                                               "classid=26 and state=0 "),
                                false);
}

// An empty id list clears every check in the tree and the grid. The initials are cleared so the
// save makes them from the name.
void TfDrugWh::initAdd()
{
    BeginAdd();
    setWindowTitle(KindCaption() + QStringLiteral("【增加】"));
    edtCode->setText(ProposeCode());
    for (TkivLabeledEdit *e : {edtName, edtSCode, edtOrderNo})
        e->clear();
    m_bStockLocked = false;
    chkLotNo->setEnabled(true);
    chkNegative->setEnabled(true);
    chkLotNo->setChecked(false);
    chkNegative->setChecked(false);
    m_sPinyin.clear();
    m_sWb.clear();
    TV->SetTreeID(QString());
    SG->SetCheckedValue(QStringLiteral("id"), QString());
}

// A non-numeric id stops the modify. The stock count is read before the row is opened, and a
// negative count from a failed query stops it as well. When the row's kind differs, initControl
// reloads the tree for that kind before any checks are applied.
bool TfDrugWh::initModify(const QString &sId)
{
    const std::optional<qint64> id = warehouseInteger(sId);
    if (!id)
        return false;
    TDM *dm = GetDM();
    // The row's own kind decides the tree, the caption and the boxes.
    if (dm &&
        OpenSQL(QStringLiteral(" select top 1 itemtype  from V_Bas_Drug_Warehouse where id =  ") +
                    QString::number(*id),
                dm->qry1) &&
        !dm->qry1->IsEmpty()) {
        const QString kind = dm->getFieldByName(QStringLiteral("itemtype")).trimmed();
        if (kind != m_sItemType) {
            m_sItemType = kind;
            initControl();
        }
    }
    const qint64 stockRows =
        CountOf(this, QStringLiteral("select count(*) count from T_stk_stock where dwhid = ") +
                          QString::number(*id));
    if (stockRows < 0)
        return false;
    if (!OpenModifyRow(sId, QStringLiteral("fDrugWhModify")))
        return false;
    setWindowTitle(KindCaption() + QStringLiteral("【修改】"));
    const auto field = [dm](const char *name) {
        return dm->getFieldByName(QString::fromLatin1(name));
    };
    edtCode->setText(field("code"));
    edtName->setText(field("name"));
    edtSCode->setText(field("scode"));
    edtOrderNo->setText(field("orderno"));
    cbeRecipeType->setQelValue(field("recipetype").trimmed());
    m_sPinyin = field("pinyin");
    m_sWb = field("wb");
    const QString lotno = field("lotnoflag").trimmed();
    const QString negative = field("negativeflag").trimmed();
    const QString classes = field("classlist").trimmed();
    const QString suppliers = field("supplierlist").trimmed();
    // Both boxes are reset and enabled first, so the toggle handler starts from a known state.
    m_bStockLocked = false;
    chkLotNo->setEnabled(true);
    chkNegative->setEnabled(true);
    chkLotNo->setChecked(false);
    chkNegative->setChecked(false);
    // Flag "0" means checked. Negative is set before lot, so when both flags are "0" the lot box
    // wins and negative ends unchecked and disabled.
    chkNegative->setChecked(negative == QLatin1String("0"));
    chkLotNo->setChecked(lotno == QLatin1String("0"));
    // For example, lotnoflag "0" with 3 stock rows locks the lot box; with no stock rows it stays
    // free.
    m_bStockLocked = lotno == QLatin1String("0") && stockRows > 0;
    if (m_bStockLocked)
        chkLotNo->setEnabled(false);
    TV->SetTreeID(classes);
    // keepUsedClasses compares the checked classes against this loaded list.
    m_sLoadedClassList = classes;
    SG->SetCheckedValue(QStringLiteral("id"), suppliers);
    m_sOldName = edtName->text();
    m_sOldCode = edtCode->text();
    return true;
}

// Lists checked rows with a numeric id, each followed by a comma, e.g. "3,7,"; the result is empty
// when no row is checked.
QString TfDrugWh::SupplierList() const
{
    QString out;
    for (int r = SG->FixedRows(); r < SG->GetUseRowCount(); ++r)
        if (SG->GetChecked(r)) {
            const QString id = SG->GetValue(QStringLiteral("id"), QString(), r).trimmed();
            if (warehouseInteger(id))
                out += id + QLatin1Char(',');
        }
    return out;
}

// Counts nodes with ids 1, 2 and 3 whose check state is 2 or more; two or more such nodes make
// FunSave refuse with kTopClassRefused.
bool TfDrugWh::TopClassesMixed() const
{
    int checked = 0;
    for (int i = 0; i < TV->NodeCount(); ++i) {
        TTreeNode *n = TV->Node(i);
        const QString id = n->Data() ? n->Data()->sID : QString();
        if ((id == QLatin1String("1") || id == QLatin1String("2") || id == QLatin1String("3")) &&
            TV->GetNodeCheckeState(n) >= 2)
            ++checked;
    }
    return checked >= 2;
}

// Returns true when an error was found; kCodeMaxLength bounds the trimmed code.
bool TfDrugWh::CheckFMErr()
{
    qel::baseforms::TEditErrors errors(this, {edtCode, edtName});
    const QString code = edtCode->text().trimmed();
    if (code.size() > kCodeMaxLength)
        errors.Add(edtCode, QStringLiteral("编号超出范围"));
    if (code.isEmpty())
        errors.Add(edtCode, QStringLiteral("编号不可为空"));
    if (edtName->text().trimmed().isEmpty())
        errors.Add(edtName, QStringLiteral("名称不可为空"));
    CheckCode(edtCode, errors);
    return errors.Finish();
}

// Runs on modify only. For each class of the loaded list that is no longer checked, it runs the
// fWarehouseClass application SQL with the class and warehouse ids. A returned row re-checks the
// node and adds its caption to the message. The checked list is wrapped in commas so membership is
// exact: ",1,12," holds ",12," but not ",2,". Non-numeric pieces are skipped.
void TfDrugWh::keepUsedClasses()
{
    const std::optional<qint64> dwh = warehouseInteger(m_sInitValues);
    if (m_iOpt != 2 || !dwh || m_sLoadedClassList.isEmpty())
        return;
    const QString checked = QLatin1Char(',') + TV->GetTreeID(true) + QLatin1Char(',');
    TqelParam *session = GetQelParam();
    TDM *dm = GetDM();
    QStringList names;
    for (const QString &piece : m_sLoadedClassList.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const std::optional<qint64> cls = warehouseInteger(piece);
        if (!cls || checked.contains(QLatin1Char(',') + QString::number(*cls) + QLatin1Char(',')))
            continue;
        // If the session SQL cannot be set up, the method returns without the message; nodes
        // re-checked so far stay checked.
        if (!dm ||
            !session->setSqlAppCode(QStringLiteral("sql"), QStringLiteral("fWarehouseClass")))
            return;
        session->qelResSql()->AddParam(QStringLiteral("commoditiesclassid"), QString::number(*cls),
                                       qelStrQuoted);
        session->qelResSql()->AddParam(QStringLiteral("dwhid"), QString::number(*dwh),
                                       qelStrQuoted);
        const QString sql = session->qelResSql()->getsql();
        if (sql.isEmpty() || !OpenSQL(sql, dm->qry1) || dm->qry1->IsEmpty())
            continue;
        TTreeNode *node = TV->FindTreeNode(QStringLiteral("id"), QString::number(*cls), 0);
        if (!node)
            continue;
        TV->SetNodeChecked(node, true);
        names << node->Text();
    }
    if (names.isEmpty())
        return;
    if (TAppPara *para = GetAppPara())
        para->qelMessageBox(QStringLiteral("已存在的分类【") + names.join(QLatin1Char(',')) +
                                QStringLiteral(",】 不可修改 已默认选中"),
                            MB_OK | MB_ICONINFORMATION);
}

// The lock skips a reentrant save. keepUsedClasses runs after the field checks and before
// classlist is read, so any re-checked classes go into the saved row.
bool TfDrugWh::FunSave()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    if (TopClassesMixed()) {
        ShowHintMessage(QString::fromUtf8(kTopClassRefused), true, 1500);
        return false;
    }
    if (CheckFMErr()) {
        ShowFormErrors(QString());
        return false;
    }
    keepUsedClasses();
    const QString name = edtName->text().trimmed();
    const QString code = edtCode->text().trimmed();
    if (!qel::baseforms::ConfirmDuplicateName(
            this,
            QStringLiteral("select count(*) count from T_Bas_Drug_Warehouse where name = ") +
                SqlQuoted(name),
            name, m_sOldName))
        return false;
    // The initials are made here when editingFinished on the name has not filled them.
    if (m_sPinyin.isEmpty() && !name.isEmpty())
        m_sPinyin = GetQelParam()->getPinyin(name, m_sWb);
    const qel::master::TColumnValues values = {
        {QStringLiteral("code"), code},
        {QStringLiteral("name"), name},
        {QStringLiteral("lotnoflag"),
         chkLotNo->isChecked() ? QStringLiteral("0") : QStringLiteral("1")},
        {QStringLiteral("negativeflag"),
         chkNegative->isChecked() ? QStringLiteral("0") : QStringLiteral("1")},
        {QStringLiteral("classlist"), TV->GetTreeID(true)},
        {QStringLiteral("supplierlist"), SupplierList()},
        {QStringLiteral("orderno"), edtOrderNo->text().trimmed()},
        {QStringLiteral("scode"), edtSCode->text().trimmed()},
        {QStringLiteral("itemtype"), m_sItemType},
        {QStringLiteral("recipetype"), cbeRecipeType->QelValue().trimmed()},
        {QStringLiteral("pinyin"), m_sPinyin},
        {QStringLiteral("wb"), m_sWb}};
    // A new row takes its id from GetKeyID. The role grant finds the warehouse by code, so it must
    // follow the insert inside the same transaction. A failed transaction calls
    // RecheckAfterFailedWrite.
    const bool adding = m_iOpt != 2;
    if (adding) {
        // The warehouse and its grants to every role are written together.
        TAppPara *para = GetAppPara();
        if (!para)
            return false;
        TResSql *res = GetQelParam()->qelResSql();
        res->setTable(TableName(), QString(), true);
        res->AddParam(QStringLiteral("id"), QString::number(para->GetKeyID()), qelStrQuoted);
        for (const auto &[column, value] : values)
            res->AddParam(column, value, qelStrQuoted);
        const QString insert = res->getInsert(false);
        if (insert.isEmpty())
            return false;
        TStringList sqls;
        sqls.Add(insert);
        sqls.Add(QStringLiteral("insert into T_Sys_Role_Dwh(roleid,dwhid) select id,(select id "
                                "from T_Bas_Drug_Warehouse where code = ") +
                 SqlQuoted(code) + QStringLiteral(") from dbo.T_Sys_Role"));
        if (!TransSQL(sqls)) {
            RecheckAfterFailedWrite();
            return false;
        }
    } else if (!SaveRow(values)) {
        return false;
    }
    // On both add and modify, m_sOnlyid takes the saved row's id, looked up by code.
    TDM *dm = GetDM();
    if (dm && OpenSQL(QStringLiteral("select id from T_Bas_Drug_Warehouse where code = ") +
                          SqlQuoted(code),
                      dm->qry1))
        m_sOnlyid = dm->getFieldByName(QStringLiteral("id")).trimmed();
    SaveDone(name, edtName);
    // While adding, the caption gets its add suffix back after SaveDone.
    if (m_iOpt != 2)
        setWindowTitle(KindCaption() + QStringLiteral("【增加】"));
    return true;
}

// The unique_ptr owns the dialog for this call. After an OK, the tree is reloaded with the current
// checks reapplied. The node of the dialog's new id is then selected; that id is read only when
// the dialog is a TfInputBase.
void TfDrugWh::btnClassAddClick()
{
    std::unique_ptr<TQelForm> dialog(qel::module::MakeWindow(QLatin1String(kWarehouseClassDialog)));
    if (!dialog || !dialog->initFm(1, m_sType, rights::kCommodityClassMenu + rights::kAdd))
        return;
    qel::baseforms::ShowModalDialog(dialog.get());
    if (!dialog->m_isOK)
        return;
    QString newId;
    if (auto *input = dynamic_cast<TfInputBase *>(dialog.get()))
        newId = input->m_sOnlyid;
    const QString checked = TV->GetTreeID(false);
    loadClasses();
    TV->SetTreeID(checked);
    TV->SetSelectNodeID(newId);
}

// Saves the checked suppliers and the used row count before the reload. It then focuses column 1
// of the row at the old count, clamped to the last row. Example: 6 used rows before and 7 after
// give row 6, the new last supplier.
void TfDrugWh::btnSupplierAddClick()
{
    auto dialog = std::make_unique<TfSupplier>();
    if (!dialog->initFm(1, QString(), rights::kSupplierMenu + rights::kAdd))
        return;
    qel::baseforms::ShowModalDialog(dialog.get());
    if (!dialog->m_isOK)
        return;
    const int oldRows = SG->GetUseRowCount();
    const QString checked = SupplierList();
    loadSuppliers();
    SG->SetCheckedValue(QStringLiteral("id"), checked);
    // The new supplier is last by id.
    SG->setFocus();
    SG->SetCellFocus(1, qMin(oldRows, SG->GetUseRowCount() - 1));
}

// Searches the tree by name; an empty text does nothing.
void TfDrugWh::SearchClass()
{
    const QString text = edtDrugClassSearch->text().trimmed();
    if (!text.isEmpty())
        TV->SearchTVName(text, QStringLiteral("name"));
}

// Searches supplier names case-insensitively from the row after the current one, wrapping round.
// The current row itself is never tested, and fewer than two data rows give no search. Example:
// with data rows 1 to 5 and current row 3, rows 4, 5, 1 and 2 are tested, then the loop stops at
// 3.
void TfDrugWh::SearchSupplier()
{
    const QString text = edtSupplierSearch->text().trimmed();
    // An empty search text only moves focus to the grid.
    if (text.isEmpty()) {
        SG->setFocus();
        return;
    }
    const int first = SG->FixedRows();
    const int last = SG->GetUseRowCount() - 1;
    if (last - first < 1)
        return;
    const int current = qBound(first, SG->Row(), last);
    for (int step = 1; step <= last - first + 1; ++step) {
        const int r = first + (current - first + step) % (last - first + 1);
        if (r == current)
            break;
        if (SG->GetValue(QStringLiteral("name"), QString(), r)
                .contains(text, Qt::CaseInsensitive)) {
            SG->setFocus();
            SG->SetCellFocus(1, r);
            return;
        }
    }
}

// Enter in the class search or F3 in the tree searches classes. Enter in the tree moves to the
// supplier search. Enter there or F3 in the grid searches suppliers. Handled keys are consumed;
// everything else goes to the base filter.
bool TfDrugWh::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (watched == edtDrugClassSearch && enter) {
            SearchClass();
            return true;
        }
        if (watched == TV && key == Qt::Key_F3) {
            SearchClass();
            return true;
        }
        if (watched == TV && enter) {
            edtSupplierSearch->setFocus();
            return true;
        }
        if ((watched == edtSupplierSearch && enter) || (watched == SG && key == Qt::Key_F3)) {
            SearchSupplier();
            return true;
        }
    }
    return TfDictDialog::eventFilter(watched, e);
}
