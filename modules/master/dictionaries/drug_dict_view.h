#pragma once
// TfDrugDictView ("药品字典", menu id 80121000): the paged list of drugs (commodities of item
// type 0) beside the tree of drug kinds, filtered by type, drug class and form, edited
// through TfDrugDict. The kind's search path is the list's "classid" ("1" before a
// selection and for a kind without a path); the template compares it as a prefix.
// Its own: add presets the selected kind; disable and enable ask for the right 80121003
// again; "Tx" hides or shows the selected drug in pickers (tx, asked first; the modify
// right 80121002); "拼音/五笔维护" rebuilds the initials and name lengths of every drug.
// Users without the cost-price right never see the cost column.

#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/master/dictionaries/tree_base.h"

class QToolButton;
class TkivButtonedEdit;
class TkivComboEdit;
class TkivTreeView;

class TfDrugDictView : public TfTreeBase, public qel::master::TListBar
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = 80121000;
    static constexpr qint64 kModifyID = 80121002;
    static constexpr qint64 kStateID = 80121003;
    static constexpr const char *kTable = "T_Bas_Commodities_Dict";

    explicit TfDrugDictView(QWidget *parent = nullptr);

    TkivComboEdit *cbbType = nullptr;
    TkivTreeView *tv1 = nullptr;
    TkivButtonedEdit *BtnForm = nullptr;
    QToolButton *btnTx = nullptr;
    TQelAction *N3 = nullptr;

    // typecode, formcode and drugclassid (as typed values) after the kind's classid.
    QList<QPair<QString, QString>> ListValueParams() const override;

    void act_AddExecute(QObject *Sender);
    void act_ModifyExecute(QObject *Sender);
    void act_Bas_TxExecute(QObject *Sender);
    void SetState(int state);
    void N3Click(QObject *Sender);

protected:
    void TVChange() override;
    void showEvent(QShowEvent *e) override;

private:
    bool m_filtersOpened = false;
};
