/*
 * Builds the list window for consumables and materials, whose tree of classes filters the listed
 * items. The material flag picks the dictionary name, the print scene, the item type in the tree
 * SQL and the default class path. TVChange turns the selected node into m_sClassid before the
 * delayed search reloads. Add presets the selected node's class in a new dialog, modify opens the
 * matching dialog subclass, and N3 rebuilds initials for this item type only.
 */
#include "modules/master/dictionaries/consumable_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/trees/tree_view.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/master/dictionaries/consumable_dialog.h"
#include "modules/master/privilege_ids.h"
#include "modules/shared/baseforms/dialog_fields.h"

#include <QLabel>

namespace rights = qel::master::rights;

TfGoodsTreeView::TfGoodsTreeView(bool material, qint64 menuId, QWidget *parent)
    : TfTreeBase(parent, menuId), m_bMaterial(material)
{
    m_iPrivilegeID = menuId;
    s_AppEnvName = QLatin1String(kTable);
    s_AppEnvDict = material ? QStringLiteral("T_Bas_Commodities_Dict")
                            : QStringLiteral("T_Bas_Consumable_Dict");
    m_sInitAppName = QStringLiteral("fBasCommoditiesDictViewNew");
    m_sPrintAppName =
        material ? QStringLiteral("fCommoditiesDictViewPrint") : QStringLiteral("fConsumableViewPrint");
    // The tree holds only active classes of item type 2 for materials or 1 for consumables.
    // searchpath is loaded so TVChange can filter by it.
    m_sTVInitSql = QStringLiteral("select parentid pid, id,name,searchpath from "
                                  "dbo.T_Bas_Commodities_Class where state=0 and itemtype=") +
                   (material ? QStringLiteral("2 ") : QStringLiteral("1 "));
    // Until a node is chosen, the list filters by the item type's root path, "3" or "2".
    m_sClassid = DefaultClassPath();
    TV->setQelCheckBox(false);
    grpClassFroup->setText(material ? QStringLiteral("物资分类：") : QStringLiteral("耗材分类："));
    bteSearch->setPlaceholderText(QStringLiteral("编号、名称、拼音、五笔"));
    bteSearch->setToolTip(bteSearch->placeholderText());

    N3 =
        new TQelAction(QStringLiteral("N3"), QStringLiteral("拼音/五笔维护"), QKeySequence(), this);
    qel::master::SetUpListBar(this, menuId, {N3});
    if (material)
        // The material list's general actions keep the class window's rights.
        for (auto [action, id] : {std::pair<QObject *, qint64>{
                                      ac_Export, rights::kCommodityClassMenu + rights::kExport},
                                  {act_Print, rights::kCommodityClassMenu + rights::kPrint},
                                  {act_PrintPreview, rights::kCommodityClassMenu + rights::kPrint},
                                  {act_PrintDesign, rights::kCommodityClassMenu + rights::kPrint},
                                  {act_Refresh, rights::kCommodityClassMenu + rights::kRefresh},
                                  {ac_ShowCol, rights::kCommodityClassMenu + rights::kShowCol}})
            SetComponentTag(action, id);

    // Add, modify and N3 are routed to this class's handlers, which branch on m_bMaterial.
    act_Add->OnExecute = [this](QObject *s) { act_AddExecute(s); };
    act_Modify->OnExecute = [this](QObject *s) { act_ModifyExecute(s); };
    N3->OnExecute = [this](QObject *s) { N3Click(s); };
}

QString TfGoodsTreeView::DefaultClassPath() const
{
    return m_bMaterial ? QStringLiteral("3") : QStringLiteral("2");
}

void TfGoodsTreeView::TVChange()
{
    // Cleared first, so with no selected node the filter stays empty and no reload runs.
    m_sClassid.clear();
    TTreeNode *node = TV->Selected();
    if (!node)
        return;
    // The search path takes the subclasses in; a class without one filters by its root.
    const QString path = TV->GetValue(node, QStringLiteral("searchpath")).trimmed();
    m_sClassid = path.isEmpty() ? DefaultClassPath() : path;
    // The group title falls back to a generic class name when the node has no name.
    QString name = TV->GetValue(node, QStringLiteral("name"), node->Text()).trimmed();
    if (name.isEmpty())
        name = m_bMaterial ? QStringLiteral("物资分类") : QStringLiteral("卫材分类");
    gbDetial->setText(name + QStringLiteral("："));
    // A hidden material list skips the reload, while a consumable list reloads even when hidden.
    if (m_bMaterial && !isVisible())
        return;
    bteSearchQelDelayChange();
}

void TfGoodsTreeView::act_AddExecute(QObject *)
{
    TTreeNode *node = TV->Selected();
    // The node's id is passed, not its search path, because the dialog's class lookup is keyed by
    // id.
    const QString classId =
        node ? TV->GetValue(node, QStringLiteral("id")).trimmed() : QString();
    const auto preset = [classId](TfGoodsDictDialog &d) {
        // A node outside the dialog's classes (the item-type root) leaves it its first class.
        d.BtnCommoditiesClass->InitValue(QString(), QString());
        if (!classId.isEmpty())
            d.BtnCommoditiesClass->SetValue(classId, true);
        // If the lookup did not accept the id, it is cleared again so that initControl falls back
        // to the first class.
        if (d.BtnCommoditiesClass->QelValue().trimmed() != classId)
            d.BtnCommoditiesClass->InitValue(QString(), QString());
    };
    if (m_bMaterial)
        qel::master::AddRecord<TfCommoditiesDict>(this, {}, [preset](TfCommoditiesDict &d) {
            preset(d);
        });
    else
        qel::master::AddRecord<TfConsumable>(this, {}, [preset](TfConsumable &d) { preset(d); });
}

void TfGoodsTreeView::act_ModifyExecute(QObject *)
{
    // Modify opens the dialog subclass that matches this list, with a different prompt for each.
    if (m_bMaterial)
        qel::master::ModifyRecord<TfCommoditiesDict>(this, QStringLiteral("请选择商品"));
    else
        qel::master::ModifyRecord<TfConsumable>(this, QStringLiteral("请选择卫材"));
}

void TfGoodsTreeView::N3Click(QObject *)
{
    // Rebuilds pinyin and WB only for rows of kTable with this item type; the passed text also
    // sets namelen to len(name).
    qel::master::RebuildInitials(
        this, N3, QLatin1String(kTable), true,
        QStringLiteral("namelen=len(name) where itemtype=") +
            (m_bMaterial ? QStringLiteral("2") : QStringLiteral("1")));
}

TfConsumableView::TfConsumableView(QWidget *parent) : TfGoodsTreeView(false, kMenuID, parent)
{
    setObjectName(QStringLiteral("fConsumableView"));
    setWindowTitle(QStringLiteral("卫材字典"));
    FormCreate();
}

TfCommoditiesDictView::TfCommoditiesDictView(QWidget *parent)
    : TfGoodsTreeView(true, kMenuID, parent)
{
    setObjectName(QStringLiteral("fCommoditiesDictView"));
    setWindowTitle(QStringLiteral("物资字典"));
    FormCreate();
}
