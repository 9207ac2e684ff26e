#pragma once
// The pickers and the receive dialog the order windows open: the asset picker and the
// recall picker of a turnover order, the receive dialog of a repair order.

#include "framework/qel_form.h"

class QToolBar;
class QToolButton;
class TkivButtonedEdit;
class TkivDateTimeEdit;
class TkivInputGrid;
class TkivLabeledEdit;
class TkivStatusBar;
class TkivTabControl;

// The asset picker of a turnover order (TfDevUseall, "设备信息"): the idle assets of a
// keeping department, those of the order's lines checked. initFm(tag, department id,
// privilege) lists them; the caller puts the ids of its lines into m_sDevIdist first.
// "确认" leaves the checked ids in m_sDevIdist, the ids the user unchecked in
// m_DeleDevIdList, and sets m_actselect.
class TfDevUseall : public TQelForm
{
    Q_OBJECT
public:
    explicit TfDevUseall(QWidget *parent = nullptr);
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    bool bteSearchQelChange();
    void btnconfirmClick();

    QString m_sDevIdist, m_DeleDevIdList;
    bool m_actselect = false;

    QToolButton *btnconfirm = nullptr, *btnClose = nullptr;
    TkivButtonedEdit *btnkeepdept = nullptr, *bteSearch = nullptr;
    TkivInputGrid *SG = nullptr;
    TkivStatusBar *SB = nullptr;

private:
    void checkChanged(int row, bool checked);
    void recheck();
    bool m_listing = false;
};

// The recall picker of a turnover order (TfDevTurnovercall, "调用信息"): earlier orders
// of the out department by state tab, date range, in department and search text, the
// lines of the current one with check boxes. "调用" leaves the checked asset ids in
// m_sDevcallIdist and sets m_confir; unchecked ids gather in m_DeleDevcallIdList.
class TfDevTurnovercall : public TQelForm
{
    Q_OBJECT
public:
    explicit TfDevTurnovercall(QWidget *parent = nullptr);
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    bool bteSearchQelChange();
    void SG1Click();
    void ac_CallExecute();

    QString m_sDevcallIdist, m_DeleDevcallIdList;
    bool m_confir = false;

    QToolButton *btnCall = nullptr, *btnClose = nullptr;
    TkivDateTimeEdit *DateBegin = nullptr, *DateEnd = nullptr;
    TkivButtonedEdit *btnoutdept = nullptr, *btnindept = nullptr, *bteSearch = nullptr;
    TkivTabControl *TC = nullptr;
    TkivInputGrid *SG1 = nullptr, *SG2 = nullptr;
    TkivStatusBar *SB = nullptr;

private:
    bool m_listing = false;
    bool m_ready = false;
};

// The receive dialog of a repair order (TfDevRecieve, "接收信息"): initFm(3, number,
// privilege) loads the order's lines under repair; a save records each line's type,
// taker and amount and sets its asset idle (type "0") or to fault ("1"), others staying in
// repair, all in one transaction.
class TfDevRecieve : public TQelForm
{
    Q_OBJECT
public:
    explicit TfDevRecieve(QWidget *parent = nullptr);
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    bool initRecieve(const QString &sNumber);
    bool act_SaveExecute();

    QToolBar *ToolBar1 = nullptr;
    QToolButton *btnSave = nullptr, *btnClose = nullptr;
    TkivLabeledEdit *edtnumber = nullptr;
    TkivLabeledEdit *Mreceivenotes = nullptr;
    TkivInputGrid *SG = nullptr;
    TkivStatusBar *SB = nullptr;
};
