#pragma once
// The commodity classes (T_Bas_Commodities_Class), one tree with three system roots: 1 the
// drugs (item type 0), 2 the consumables (1), 3 the materials (2). Classes whose isdir is
// not "1" are system classes: nobody adds below a class with an empty isdir, and system
// classes are neither modified nor deleted here.
//
// TfCommoditiesClassView ("商品分类", menu id 80106000): the tree of one root; the tabs
// "药品", "卫材", "物资" show only with right 80231000 (else the drug classes alone).
// Rights: add 80106001, modify 80106002, delete and enable 80106003, print 80106004,
// refresh 80106005.
// TfCommoditiesClass ("商品分类"): adds below a class (initFm(1, parent id): "", "0" the
// drug root) or modifies one (initFm(2, id), initAltByTV over the list's tree); the item
// type and the title ("药品分类", "卫材分类", "物质分类") follow the chosen parent's path.
// The class pattern otherwise (class_tree.h).

#include "modules/master/dictionaries/class_tree.h"
#include "modules/master/privilege_ids.h"

class TkivComboEdit;

class TfCommoditiesClassView : public TfClassTreeView
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = qel::master::rights::kCommodityClassMenu;
    static constexpr qint64 kTabsRight = qel::master::rights::kAllItemTypes;

    explicit TfCommoditiesClassView(QWidget *parent = nullptr);

    QString TreeSql() const override;
    QString PrintState() const override;
    bool RunDialog(int iOpt, QString &savedId) override;
    int TabIndex() const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void tabChanged();
    bool m_tabsSet = false;
};

class TfCommoditiesClass : public TfClassTreeDialog
{
    Q_OBJECT
public:
    explicit TfCommoditiesClass(QWidget *parent = nullptr, qint64 tag = 0);

    QString TableName() const override { return QStringLiteral("T_Bas_Commodities_Class"); }
    QString PathProcedure() const override
    {
        return QStringLiteral("P_Bas_setCommoditiesClassSearchpath");
    }
    QString ModifyScene() const override { return QStringLiteral("fCommoditiesClassModify"); }

    TkivComboEdit *cbbitemtype = nullptr;
    // The title word of the chosen subtree.
    QString m_sTitle;

    void ParentChoice() override;

protected:
    void initControl() override;
    bool initAdd() override;
    bool initModify(const QString &sId) override;
    bool ConfirmName(const QString &name) override;
    QList<QPair<QString, QString>> ExtraColumns() const override;
};
