#pragma once
// TfMedicationView ("给药途径", menu id 80140000): the administration routes (codes of
// classes 65 and 66 of t_bas_code_detail: class 65 kind 0 takes its drugs from the
// workstation's "CstDwh", class 66 kind 1 from "WstDwh") and, per route, the drugs and fee
// items charged with it (t_bas_inject_price). The route list on the left with its kind
// filter and state tabs; the selected route's header and item grid on the right, read-only
// until add or modify; a save replaces the route's items in one transaction with the route.
//
// A new route's code is the class's largest digits-only code + 1; two workstations adding
// at once are kept apart by the unique (class, code) index of t_bas_code_detail, and the
// save that lost takes the next code and tries once more. The typed text of the item lookup
// and the names enter SQL only as quoted literals. Rights: add 80140001, modify 80140002,
// disable and enable 80140003, refresh 80140004, columns 80140005.

#include "modules/shared/baseforms/filter_base.h"

#include <functional>

class QGroupBox;
class QMenu;
class QToolButton;
class TkivComboEdit;
class TkivLabeledEdit;

namespace qel::master
{
// 金额 of a row from its quantity and unit price (2 decimals); empty for no numbers.
QString RouteAmount(const QString &num, const QString &uprice);
// 单价 from 金额 and quantity (4 decimals); empty when the quantity is 0 or no number.
QString RoutePrice(const QString &amount, const QString &num);
} // namespace qel::master

class TfMedicationView : public TfFilterBase
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = 80140000;
    enum TMode { mView = 0, mAdd = 1, mModify = 2 };

    explicit TfMedicationView(QWidget *parent = nullptr);

    TkivComboEdit *cbbSearchType = nullptr; // kind filter, "全部" first
    QGroupBox *gbType = nullptr;
    TkivComboEdit *cbbTypeID = nullptr, *cbbClassID = nullptr;
    TkivLabeledEdit *btnName = nullptr;
    TkivInputGrid *SGDetail = nullptr;
    QMenu *pm1 = nullptr;
    QAction *NAdd = nullptr, *NDelete = nullptr;
    TQelAction *ac_Call = nullptr;
    QToolButton *btnAdd = nullptr, *btnModify = nullptr, *btnSave = nullptr, *btnCall = nullptr,
                *btnRefresh = nullptr, *btnShowCol = nullptr, *btnClose = nullptr;

    QString m_sType;                         // the route's kind, "0" or "1"
    QString m_sDwhid;                        // the warehouse items are called from
    QString m_sSflag = QStringLiteral("2,3,4");
    bool m_bInit = false;

    // The item picker: given the warehouse, answers whether the user chose and the chosen
    // drug and fee item id lists. Unset: TfDrugXM, shown modally.
    std::function<bool(const QString &dwhid, QString &drugIds, QString &itemIds)> PickItems;

    TMode Mode() const { return m_mode; }
    QList<QPair<QString, QString>> ListValueParams() const override;

    void ShowRoute();
    void act_AddExecute();
    void act_ModifyExecute();
    bool act_SaveExecute();
    void ac_CallExecute();
    void cbbTypeIDChange();
    // Marks the empty name and every item row whose quantity is below 1; true when any.
    bool CheckRoute();
    // The SQL of the item lookup for the typed text, empty when the template is missing.
    QString ItemSearchSql(const QString &typed, const QString &ids = QString(),
                          const QString &flag = QString());

protected:
    void SGClick() override;

private:
    void setMode(TMode mode);
    void setRouteState(TQelAction *action, int state);
    void gridEdited(int col, int row);
    void appendItemRows(const QString &sql);
    // The class of the chosen kind (65 or 66), 0 when none.
    int chosenClass() const;
    QStringList saveStatements(const QString &code, int classId, bool adding);
    TMode m_mode = mView;
};
