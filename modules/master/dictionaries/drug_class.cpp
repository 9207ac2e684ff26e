/*
 * Lists and edits the drug classes of T_Bas_Drug_Class as a tree. TfDrugClassView loads the in-use
 * classes by TreeSql. For an add or a modify, RunDialog builds a TfDrugClass, opens it with the
 * selected id or the selected tree node, shows it modally and passes back m_sOnlyid and m_isOK,
 * after which AfterSave reloads the tree. The dialog loads its own parent tree in initControl and
 * sets parentid in initAdd, initModify or ParentChoice, with "0" meaning the root. Before a name
 * already stored is saved again, it asks in ConfirmName. All of these are overrides that the
 * class-tree bases call.
 */
#include "modules/master/dictionaries/drug_class.h"

#include "controls/grids/edits/line_edits.h"
#include "controls/grids/trees/tree_view.h"
#include "core/session/app_para.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/sql_steps.h"
#include "modules/master/privilege_ids.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"

#include <memory>

namespace rights = qel::master::rights;

namespace
{
// The root caption shared by the view's tree, the dialog's tree and the dialog's title marks, so
// one change here reaches all of them.
constexpr const char *kDrugClassRoot = "药品分类";
}

// The names, the root and the right tags are all set before FormCreate(), which runs last, as the
// list pattern expects of names set before it.
TfDrugClassView::TfDrugClassView(QWidget *parent) : TfClassTreeView(parent, kMenuID)
{
    setObjectName(QStringLiteral("fDrugClassView"));
    setWindowTitle(QStringLiteral("药品分类"));
    m_iPrivilegeID = kMenuID;
    s_AppEnvName = QStringLiteral("T_Bas_Drug_Class");
    m_sPrintAppName = QStringLiteral("fDrugClassViewPrint");
    m_sUseColumn = QStringLiteral("drugclassid");
    m_sUsedHint = QStringLiteral("已使用的药品分类不可删除");
    m_sChooseHint = QStringLiteral("请选择药品分类");
    m_bEnableChildren = true;
    m_bExpand = false;
    TV->setQelRootName(QString::fromUtf8(kDrugClassRoot));
    // ac_PinYin is tagged with the modify right rather than a right of its own, and the three
    // print actions below share one right, so each pair of actions is granted or refused together.
    SetComponentTag(act_Add, kMenuID + rights::kAdd);
    SetComponentTag(act_Modify, kMenuID + rights::kModify);
    SetComponentTag(ac_PinYin, kMenuID + rights::kModify);
    SetComponentTag(act_Disable, kMenuID + rights::kState);
    SetComponentTag(act_Enable, kMenuID + rights::kState);
    for (QObject *print : {act_Print, act_PrintPreview, act_PrintDesign})
        SetComponentTag(print, kMenuID + rights::kTreePrint);
    SetComponentTag(act_Refresh, kMenuID + rights::kTreeRefresh);
    FormCreate();
}

// Only in-use rows are read. Ordering by len(orderno) before orderno sorts numeric order texts by
// value, e.g. "9" before "10", which plain text order would reverse. Equal orders fall back to
// pinyin.
QString TfDrugClassView::TreeSql() const
{
    return QStringLiteral("select ID,parentid pid ,name  from T_Bas_Drug_Class  co  where state = "
                          "0 order by len(co.orderno),co.orderno,co.pinyin");
}

// The saved id is not used: the whole tree is rebuilt, so a class given another parent shows up in
// its new place.
void TfDrugClassView::AfterSave(const QString &)
{
    InitTV();
}

// iOpt 1 adds, passing the selected class's id as the dialog's initial value; any other iOpt
// modifies the node selected in TV. Both pass the tag of their own action as the dialog's right.
// The saved id and the result are read even when initialisation failed and nothing was shown.
bool TfDrugClassView::RunDialog(int iOpt, QString &savedId)
{
    auto dialog = std::make_unique<TfDrugClass>();
    const bool opened =
        iOpt == 1 ? dialog->initFm(1, SelectedId(), int(ComponentTag(act_Add)))
                  : dialog->initAltByTV(TV, QString(), int(ComponentTag(act_Modify)));
    if (opened)
        qel::baseforms::ShowModalDialog(dialog.get());
    savedId = dialog->m_sOnlyid;
    return dialog->m_isOK;
}

// -------------------------------------------------------------------------- dialog

TfDrugClass::TfDrugClass(QWidget *parent, qint64 tag) : TfClassTreeDialog(parent, tag)
{
    setObjectName(QStringLiteral("fDrugClass"));
    setWindowTitle(QStringLiteral("药品分类"));
    TV->setQelRootName(QString::fromUtf8(kDrugClassRoot));
    TV->setToolTip(QStringLiteral("双击选择药品分类"));
    FormCreate();
    LoadBackground();
}

// Only in-use classes can be picked as a parent; unlike the view's query, ties are ordered by
// name.
void TfDrugClass::initControl()
{
    TV->ClearTree(nullptr, true);
    TV->OpenData(QStringLiteral("select ID,parentid pid ,name from T_Bas_Drug_Class co where "
                                "state = 0 order by len(co.orderno),co.orderno,co.name "));
}

// With nothing selected, the parent stays as it was; a node carrying no data gives parentid "0",
// the no-parent id.
void TfDrugClass::ParentChoice()
{
    TTreeNode *node = TV->Selected();
    if (!node)
        return;
    edtparent->setText(node->Text());
    parentid = node->Data() ? node->Data()->sID.trimmed() : QStringLiteral("0");
}

bool TfDrugClass::initAdd()
{
    m_iOpt = 1;
    setWindowTitle(QString::fromUtf8(kDrugClassRoot) + QStringLiteral("【增加】"));
    edtCode->setText(ProposeClassCode());
    for (TkivLabeledEdit *e : {edtName, edtOrderNo, edtPinYin, edtwb, edtSCode})
        e->clear();
    parentid = QStringLiteral("0");
    // An m_sFirstParent of "" or "0" shows the root and keeps parentid "0"; another id, e.g. "12",
    // shows row 12's name and becomes the parentid. If that name cannot be read, the add is
    // abandoned and the dialog does not open.
    const QString parent = qel::sql::RowIdText(m_sFirstParent);
    if (!parent.isEmpty() && parent != QLatin1String("0")) {
        TDM *dm = GetDM();
        if (!dm ||
            !OpenSQL(QStringLiteral("select name from T_Bas_Drug_Class where id = ") + parent,
                     dm->qry1))
            return false;
        edtparent->setText(dm->getFieldByName(QStringLiteral("name")).trimmed());
        parentid = parent;
    } else {
        edtparent->setText(QString::fromUtf8(kDrugClassRoot));
    }
    SelectTreeNode(parentid);
    return true;
}

bool TfDrugClass::initModify(const QString &sId)
{
    setWindowTitle(QString::fromUtf8(kDrugClassRoot) + QStringLiteral("【修改】"));
    if (!OpenClassRow(sId))
        return false;
    LoadCommonFields();
    // An empty parentid from the loaded row counts as a top class, so the tree selects the root.
    if (parentid.isEmpty())
        parentid = QStringLiteral("0");
    SelectTreeNode(parentid);
    return true;
}

// Returns true to go on saving. It counts the rows with this name per state and reads only the
// first group. An unreadable or zero count, or a name equal to m_sOldName, passes without asking.
// Otherwise the question names the in-use table (state 0) or the disabled table (state 1); any
// other or unreadable state (read as 3) gives the plain "已存在". It returns false when the query
// fails, when there is no AppPara, or when the answer is not yes.
bool TfDrugClass::ConfirmName(const QString &name)
{
    TDM *dm = GetDM();
    if (!dm || !OpenSQL(QStringLiteral("select count(*) count, state from T_Bas_Drug_Class where "
                                       "name = ") +
                            SqlQuoted(name) + QStringLiteral(" group by state"),
                        dm->qry1))
        return false;
    bool isNumber = false;
    const qint64 count = dm->getFieldByName(QStringLiteral("count")).trimmed().toLongLong(&isNumber);
    if (!isNumber || count <= 0 || name == m_sOldName)
        return true;
    bool stateOk = false;
    int state = dm->getFieldByName(QStringLiteral("state")).trimmed().toInt(&stateOk);
    if (!stateOk)
        state = 3;
    QString where = QStringLiteral("已存在");
    if (state == 0)
        where = QStringLiteral("已存在于在用表中,");
    else if (state == 1)
        where = QStringLiteral("已存在于停用表中,");
    TAppPara *para = GetAppPara();
    return para && para->qelMessageBox(QStringLiteral("名称【") + name + QStringLiteral("】") +
                                           where + QStringLiteral("是否继续保存"),
                                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}
