#pragma once
// The consumable list TfConsumableView ("卫材字典", menu id 80122000) and the material list
// TfCommoditiesDictView ("物资字典", 80110000): the commodities of one item type beside the
// tree of its commodity classes, edited through TfConsumable and TfCommoditiesDict. Their
// own: the list filters by the selected class's search path (its subclasses included; "2"
// or "3" while no class is chosen); add presets the selected class (the item-type root is
// not one, so the dialog takes its first class); "拼音/五笔维护" rebuilds the initials and
// name lengths of the item type. Rights: consumables 80122001…80122008; materials add,
// modify and disable 80110001…80110003, the others in the 80106 family (import 80106004,
// export 80106005, print 80106006, refresh 80106007, columns 80106008).

#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/master/dictionaries/tree_base.h"

class TfGoodsTreeView : public TfTreeBase, public qel::master::TListBar
{
    Q_OBJECT
public:
    static constexpr const char *kTable = "T_Bas_Commodities_Dict";

    TQelAction *N3 = nullptr;

    bool IsMaterial() const { return m_bMaterial; }
    // The class filter while no class is chosen: the item type's root path.
    QString DefaultClassPath() const;

    void act_AddExecute(QObject *Sender);
    void act_ModifyExecute(QObject *Sender);
    void N3Click(QObject *Sender);

protected:
    TfGoodsTreeView(bool material, qint64 menuId, QWidget *parent);
    void TVChange() override;

private:
    bool m_bMaterial = false;
};

class TfConsumableView : public TfGoodsTreeView
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = 80122000;
    explicit TfConsumableView(QWidget *parent = nullptr);
};

class TfCommoditiesDictView : public TfGoodsTreeView
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = 80110000;
    explicit TfCommoditiesDictView(QWidget *parent = nullptr);
};
