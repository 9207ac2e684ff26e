#pragma once
// The invoice print layout "票据设置" (menu id 80131000): for each invoice class the amount
// lines of its printed invoice, each line adding up the charges of some fee classes (a
// formula of type 2 in t_sys_Formula / t_sys_Formula_param, which the report side reads too),
// and the report designer of the class's print styles. TfInvoicesFee ("项目选择") picks the
// fee classes of one line, leaving out those other lines hold.

#include "framework/qel_form.h"

class QLabel;
class QMenu;
class QToolButton;
class TkivButtonedEdit;
class TkivInputGrid;
class TkivStatusBar;

namespace qel::master::invoices
{
// A comma list with a value added (behind, unless it is there already; case ignored) or
// removed (every occurrence; case ignored). sPrefix is the separator.
QString StrInOrDel(const QString &sValueList, const QString &sValue, bool isAdd,
                   const QString &sPrefix = QStringLiteral(","));
} // namespace qel::master::invoices

class TfInvoicesFee : public TQelForm
{
    Q_OBJECT
public:
    explicit TfInvoicesFee(QWidget *parent = nullptr, qint64 tag = 0);

    TkivButtonedEdit *btnsearch = nullptr;
    TkivInputGrid *sg = nullptr;
    QToolButton *btnSelect = nullptr, *btnClose = nullptr;
    TQelAction *ac_Select = nullptr;
    // Ids the list leaves out (the other lines' classes).
    QString m_sFeeClassIDList;
    // The selection, in the order chosen; read by the caller.
    QString m_sSelectIDList, m_sSelectNameList;

    // sValue: the ids to leave out. False when the list cannot be read.
    bool initFm(int iTag, const QString &sValue, int iPrivilegeID) override;
    // The list for the search text, its rows in the selection ticked.
    bool btnsearchQelDelayChange();
    // A data row ticked or cleared: its id and name join or leave the selection.
    void sgJoinID(int row, bool checked);
    void ac_SelectExecute();

private:
    bool m_listing = false;
};

class TfInvoices : public TQelForm
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = 80131000;

    explicit TfInvoices(QWidget *parent = nullptr);

    TkivInputGrid *SGList = nullptr;
    TkivInputGrid *SGDetail = nullptr;
    QLabel *grpDetail = nullptr;
    TkivStatusBar *SB = nullptr;
    QMenu *pmSG = nullptr;
    TQelAction *ac_Bas_Fee = nullptr, *ac_Bas_clear = nullptr, *ac_Bas_OrderBy = nullptr;
    QAction *AddLine = nullptr, *MoveUp = nullptr, *MoveDown = nullptr, *DeleteLine = nullptr;
    QAction *N1 = nullptr;
    int m_iSGListRow = 1;

    // Classes into SGList, then the lines of the current class.
    bool act_RefreshExecute();
    void SGListClick();
    // The fee classes no line names, in the detail caption.
    void CheckUnassigned();
    void ac_Bas_FeeExecute();
    void ac_Bas_clearExecute();
    void N1Click();
    void ac_Bas_OrderByExecute();
    void AddLineClick();
    void MoveUpClick();
    void MoveDownClick();
    void DeleteLineClick();
    bool act_SaveExecute();
    void act_PrintDesignExecute();

    // The classes of every line but row, joined with ",".
    QString FormulasExcept(int row) const;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QString classCode() const;
    bool m_shown = false;
};
