#pragma once
// TfReturnDrug ("退药窗口"): takes dispensed drugs of charge documents back to stock, batch
// by batch. Each grid row is one batch of one charge line: "zqt" what the line still owes
// to stock, "outstocknum" what the batch gave, "qt" what comes back from it (typed), and
// "returnqt" what of the line is not yet spread over its batches. Quantities are exact
// decimals (the money type's four places), shown with two.
//
// initFm(option, stay, document ids, warehouse, privilege): option 1 for showing, option 2
// saves at once without showing (the dispensary's batch return reads m_isOK and m_skeyID).
// The save is one transaction: the return document, per batch its record and the stock
// (a missing batch row is created; the unique batch index lets only one of two concurrent
// creators win), the charge lines' marks and the server's booking P_Ihp_ReturnStock, which
// refuses a quantity above what the lines still allow, so a refusal writes nothing.

#include "modules/inpatient/registration/ihp_base.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/currency.h"

#include <QList>

class QLabel;
class QLineEdit;
class TkivComboEdit;
class TkivInputGrid;

class TfReturnDrug : public TfIhpBase
{
    Q_OBJECT
public:
    explicit TfReturnDrug(QWidget *parent = nullptr);

    bool initFm(int iOpt, const QString &inid, const QString &ids, const QString &dwh,
                int iPrivilegeID);
    // The warehouse's class list against the rows; enables saving when they all fit.
    bool SetStockInfo(const QString &dwh);
    // Finds each batch's stock row of the warehouse ("stockid", empty when missing).
    bool MatchStockRows(const QString &dwh);
    // Spreads row's charge line over its batches; see the class comment.
    bool CheckBatchSplit(int row, bool fill);
    void AutoFillReturnQt();
    bool CheckReturnRows();
    void act_SaveExecute();

    TkivInputGrid *SG = nullptr;
    TkivComboEdit *cbeDispenDwh = nullptr;
    TkivComboEdit *bteReason = nullptr;
    QLineEdit *edtReason = nullptr;
    QLabel *lblWarning = nullptr;

    QString m_sDwh;
    QString m_sAdvExeIDList;
    QString m_skeyID;
    TADOQuery m_dsStock;
    QList<int> m_iRowList;

private:
    QString value(const char *field, int row) const;
    void showDefaultDwhInfo();
    void save();
    bool m_loading = false;
};

// Two decimals of an exact quantity, halves away from zero ("1.00", "-0.50").
QString QtText(Currency qt);
// A typed or read quantity; 0 for a text that is no number.
Currency QtOf(const QString &text);
