/*
 * Builds the commodity-class list form and its add/modify dialog. The view's tree shows one root's
 * subtree, chosen by the tab (root id TabIndex() + 1), and is rebuilt through InitTV on every tab
 * change. RunDialog opens TfCommoditiesClass to add below SelectedId or to modify over the tree,
 * then hands back the saved id and the OK flag. The dialog's tree lists the possible parents,
 * optionally limited to one root's subtree. ParentChoice turns the chosen parent into the search
 * path, item type and title, which ExtraColumns and ConfirmName then read.
 */
#include "modules/master/dictionaries/commodities_class.h"

#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/kiv_page_control.h"
#include "core/session/qel_param.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/sql_steps.h"
#include "modules/master/privilege_ids.h"
#include "modules/shared/baseforms/dialog_fields.h"

#include <QShowEvent>
#include <memory>

namespace rights = qel::master::rights;

namespace
{
// Folders sort first by isdir, then order numbers by length before text, so "9" comes ahead of
// "10"; pinyin breaks ties.
constexpr const char *kCommoditiesClassOrder =
    " order by isdir,len(co.orderno),co.orderno,co.pinyin";
}

TfCommoditiesClassView::TfCommoditiesClassView(QWidget *parent) : TfClassTreeView(parent, kMenuID)
{
    setObjectName(QStringLiteral("fCommoditiesClassView"));
    setWindowTitle(QStringLiteral("商品分类"));
    m_iPrivilegeID = kMenuID;
    s_AppEnvName = QStringLiteral("T_Bas_Commodities_Class");
    m_sPrintAppName = QStringLiteral("fCommoditiesClassViewPrint");
    m_sUseColumn = QStringLiteral("commoditiesclassid");
    m_sUsedHint = QStringLiteral("已使用的商品分类不可删除");
    m_sChooseHint = QStringLiteral("请选择商品分类");
    m_bSystemClasses = true;
    m_bSelectFirst = true;
    // Tab indexes 0, 1 and 2 become item types 0, 1 and 2 (RunDialog) and roots 1, 2 and 3
    // (TreeSql).
    TC->setTabs({QStringLiteral("药品"), QStringLiteral("卫材"), QStringLiteral("物资")});
    SetComponentTag(act_Add, kMenuID + rights::kAdd);
    SetComponentTag(act_Modify, kMenuID + rights::kModify);
    SetComponentTag(ac_PinYin, kMenuID + rights::kModify);
    SetComponentTag(act_Disable, kMenuID + rights::kState);
    SetComponentTag(act_Enable, kMenuID + rights::kState);
    for (QObject *print : {act_Print, act_PrintPreview, act_PrintDesign})
        SetComponentTag(print, kMenuID + rights::kTreePrint);
    SetComponentTag(act_Refresh, kMenuID + rights::kTreeRefresh);
    TC->OnChange = [this](QObject *) { tabChanged(); };
    FormCreate();
}

void TfCommoditiesClassView::showEvent(QShowEvent *e)
{
    // Runs once, on the first show the program itself raises; a missing session or any privilege
    // value other than 1 hides the tabs.
    if (!m_tabsSet && !e->spontaneous()) {
        m_tabsSet = true;
        TqelParam *session = GetQelParam();
        TC->setVisible(session && session->getPrivilege(kTabsRight) == 1);
    }
    TfClassTreeView::showEvent(e);
}

int TfCommoditiesClassView::TabIndex() const
{
    // Any index outside 0..2, such as -1 with no tab chosen, falls back to 0, the drug tab.
    const int tab = TC->TabIndex();
    return tab >= 0 && tab <= 2 ? tab : 0;
}

QString TfCommoditiesClassView::PrintState() const
{
    return QString::number(TabIndex());
}

QString TfCommoditiesClassView::TreeSql() const
{
    // The first three characters of searchpath identify a root: every active class sharing them
    // with class TabIndex()+1 is listed, e.g. tab 2 keeps the subtree of class 3.
    return QStringLiteral("select co.ID,co.parentid pid ,co.name,co.isdir from "
                          "T_Bas_Commodities_Class co  where state = 0  and "
                          "substring(searchpath,1,3) in (select substring(searchpath,1,3) from "
                          "T_Bas_Commodities_Class where id=") +
           QString::number(TabIndex() + 1) + QLatin1Char(')') +
           QLatin1String(kCommoditiesClassOrder);
}

void TfCommoditiesClassView::tabChanged()
{
    // Reloads the tree for the new tab and selects its first node, if there is one, so the list
    // follows the tab.
    InitTV();
    if (TTreeNode *first = TV->GetFirstNode())
        TV->setSelected(first);
}

bool TfCommoditiesClassView::RunDialog(int iOpt, QString &savedId)
{
    auto dialog = std::make_unique<TfCommoditiesClass>();
    // iOpt 1 adds below the selected class; any other value modifies the class the tree has
    // selected, with the matching right as the dialog's tag.
    const bool opened =
        iOpt == 1 ? dialog->initFm(1, SelectedId(), int(ComponentTag(act_Add)))
                  : dialog->initAltByTV(TV, QString(), int(ComponentTag(act_Modify)));
    if (opened) {
        // Set only after the opening call has returned, so the view's tab overrides any item type
        // chosen while the dialog was opening.
        dialog->cbbitemtype->setQelValue(QString::number(TabIndex()));
        qel::baseforms::ShowModalDialog(dialog.get());
    }
    // Read whether or not the dialog opened, so the caller always gets the dialog's saved id and
    // OK flag.
    savedId = dialog->m_sOnlyid;
    return dialog->m_isOK;
}

// -------------------------------------------------------------------------- dialog

TfCommoditiesClass::TfCommoditiesClass(QWidget *parent, qint64 tag)
    : TfClassTreeDialog(parent, tag)
{
    setObjectName(QStringLiteral("fCommoditiesClass"));
    setWindowTitle(QStringLiteral("商品分类"));
    m_sTitle = windowTitle();
    cbbitemtype = new TkivComboEdit(pnlClient);
    cbbitemtype->setObjectName(QStringLiteral("cbbitemtype"));
    cbbitemtype->setQelLabelPosition(lpLeft);
    cbbitemtype->setQelCaption(QStringLiteral("类  型："));
    cbbitemtype->setQelNeeded(true);
    cbbitemtype->setQelLabelVisible(true);
    cbbitemtype->setToolTip(QStringLiteral("双击树形图节点选择类型"));
    cbbitemtype->setGeometry(340, 130, 190, 22);
    // Disabled because the type is never picked by hand; ParentChoice sets it from the chosen
    // parent's path.
    cbbitemtype->setEnabled(false);
    cbbitemtype->Loaded();
    FormCreate();
    LoadBackground();
}

void TfCommoditiesClass::initControl()
{
    TV->ClearTree(nullptr, true);
    QString sql = QStringLiteral("select co.ID,co.parentid pid ,co.name,co.searchpath,co.isdir "
                                 "from T_Bas_Commodities_Class co where state = 0");
    // When the initial value's row-id text is neither empty nor "0", only that class's root
    // subtree is offered as parents.
    const QString within = qel::sql::RowIdText(m_sInitValues);
    if (!within.isEmpty() && within != QLatin1String("0"))
        sql += QStringLiteral(" and substring(searchpath,1,3) in (select "
                              "substring(searchpath,1,3) from T_Bas_Commodities_Class where id = ") +
               within + QLatin1Char(')');
    TV->OpenData(sql + QLatin1String(kCommoditiesClassOrder));
    TV->expandAll();
    // Filled only once, because initControl may run again on the same dialog; the selection goes
    // back to the drug type every time.
    if (cbbitemtype->count() == 0)
        cbbitemtype->OpenData(QStringLiteral("select 0 code,'药品'name union all select 1 "
                                             "code,'卫材'name union all select 2 code,'物资'name "),
                              false);
    cbbitemtype->setCurrentIndex(0);
}

void TfCommoditiesClass::ParentChoice()
{
    TTreeNode *node = TV->Selected();
    if (node) {
        edtparent->setText(TV->GetValue(node, QStringLiteral("name"), QStringLiteral("0")));
        // A node without data counts as id "0"; choosing it shows a hint and returns before the
        // path, type and title change.
        parentid = node->Data() ? node->Data()->sID.trimmed() : QStringLiteral("0");
        if (parentid == QLatin1String("0")) {
            ShowHintMessage(QStringLiteral("不可在商品分类下新增分类"), false, 1500);
            return;
        }
    }
    // With no selection the path is "0", which matches none of the prefixes below, so the type and
    // title stay as they were.
    m_sPath = node ? TV->GetValue(node, QStringLiteral("searchpath"), QStringLiteral("0"))
                   : QStringLiteral("0");
    const struct {
        const char *prefix, *type, *title;
    } kinds[] = {{"0_1_", "0", "药品分类"}, {"0_2_", "1", "卫材分类"}, {"0_3_", "2", "物质分类"}};
    for (const auto &k : kinds)
        if (m_sPath.startsWith(QLatin1String(k.prefix))) {
            cbbitemtype->setQelValue(QLatin1String(k.type));
            m_sTitle = QString::fromUtf8(k.title);
        }
}

bool TfCommoditiesClass::initAdd()
{
    m_iOpt = 1;
    edtCode->setText(ProposeClassCode());
    for (TkivLabeledEdit *e : {edtName, edtOrderNo, edtPinYin, edtwb, edtSCode})
        e->clear();
    // An empty or "0" parent falls back to class 1, the drug root. The parent's name is looked up
    // only for an explicit parent and stays unchanged when that query fails.
    const QString parent = qel::sql::RowIdText(m_sFirstParent);
    TDM *dm = GetDM();
    if (!parent.isEmpty() && parent != QLatin1String("0")) {
        if (dm && OpenSQL(QStringLiteral("select name from T_Bas_Commodities_Class where id = ") +
                              parent,
                          dm->qry1))
            edtparent->setText(dm->getFieldByName(QStringLiteral("name")).trimmed());
        parentid = parent;
    } else {
        parentid = QStringLiteral("1");
        edtparent->setText(QStringLiteral("药品分类"));
    }
    // Selecting the parent and then running ParentChoice fills the path, the type and m_sTitle
    // before the window title is built from them.
    SelectTreeNode(parentid);
    ParentChoice();
    setWindowTitle(m_sTitle + QStringLiteral("【增加】"));
    return true;
}

bool TfCommoditiesClass::initModify(const QString &sId)
{
    if (!OpenClassRow(sId))
        return false;
    LoadCommonFields();
    // Read from the row OpenClassRow has just opened; ParentChoice below may still replace it from
    // the parent's path.
    cbbitemtype->setQelValue(GetDM()->getFieldByName(QStringLiteral("itemtype")).trimmed());
    SelectTreeNode(parentid);
    ParentChoice();
    setWindowTitle(m_sTitle + QStringLiteral("【修改】"));
    return true;
}

bool TfCommoditiesClass::ConfirmName(const QString &name)
{
    // Duplicates are counted only among active classes of the same item type, with no type
    // counting as 0.
    const QString type = qel::sql::RowIdText(cbbitemtype->QelValue());
    return qel::baseforms::ConfirmDuplicateName(
        this,
        QStringLiteral("select count(*) count from T_Bas_Commodities_Class where state = 0 and "
                       "itemtype=") +
            (type.isEmpty() ? QStringLiteral("0") : type) + QStringLiteral(" and name = ") +
            SqlQuoted(name),
        name, m_sOldName);
}

QList<QPair<QString, QString>> TfCommoditiesClass::ExtraColumns() const
{
    const QString type = qel::sql::RowIdText(cbbitemtype->QelValue());
    // The path is the one the last ParentChoice stored; the item type defaults to 0, as in
    // ConfirmName.
    return {{QStringLiteral("searchpath"), m_sPath},
            {QStringLiteral("itemtype"), type.isEmpty() ? QStringLiteral("0") : type}};
}
