#pragma once
// TfMemberRecordView ("就诊卡预存查询"): the prepayment and refund rows the prepayment dialog
// wrote, by period, operator, movement type and a search text read as a card number, a
// member name or an operator name, with the receipt reprint "补打缴款". It has no menu id of
// its own: the patient list and the member archive create it by class name through the
// module's table, run initFm with their own privilege id and hand it to the host as a tab.
//
// Every typed filter reaches the template "fMemberRecordView"/"sg" as a value parameter
// (quoted where it stands): SDate, EDate, opter, type, cardclass and exactly one of cardno,
// name, optername. Main thread only.

#include "modules/shared/baseforms/filter_base.h"

#include <QList>
#include <QPair>
#include <functional>

class QComboBox;
class QFrame;
class QMenu;
class QPushButton;
class TkivDateRange;
class TkivDateTimeEdit;
class TkivTreeComboEdit;

class TfMemberRecordView : public TfFilterBase
{
    Q_OBJECT
public:
    explicit TfMemberRecordView(QWidget *parent = nullptr);

    // Any option and value; keeps the caller's privilege id. Card class "1" sets the caption
    // "会员预存查询". Always true.
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    QList<QPair<QString, QString>> ListValueParams() const override;
    // "补打缴款": the selected row's receipt in the print preview.
    void ReprintSelected();

    // A print request (application code, parameters, print type); unset: the print dialog.
    std::function<void(const QString &, const QList<QPair<QString, QString>> &, int)> OnPrint;

    QString m_sCardClass = QStringLiteral("0");
    QComboBox *cbbType = nullptr;
    TkivTreeComboEdit *trcmbType = nullptr;
    TkivButtonedEdit *btnOpter = nullptr;
    TkivDateRange *dtDR = nullptr;
    QToolButton *btnMore = nullptr;
    QFrame *pnlDate = nullptr;
    TkivDateTimeEdit *dtSDate = nullptr, *dtEDate = nullptr;
    QPushButton *btnDateOk = nullptr, *btnDateCancel = nullptr;
    QToolButton *btnRefresh = nullptr, *btnPrint = nullptr, *btnShowCol = nullptr;
    QToolButton *btnClose = nullptr;
    QMenu *pmPrint = nullptr;
    QAction *actReprint = nullptr;
};
