#pragma once
// TfCardAssociation ("卡下属选择"): the cards linked to a patient (as holder or as an
// attached person), from the template "SG" of the scene "fCardAssociation" (PatID, and the
// search text as "condition"), with the columns of that template's title. The cashier picks
// the card that pays with a double click; with exactly one card listed that card is taken
// without showing the dialog (initFm answers false).

#include "framework/qel_form.h"

class TkivInputGrid;
class TkivLabeledEdit;
class QGroupBox;

class TfCardAssociation : public TQelForm
{
    Q_OBJECT
public:
    explicit TfCardAssociation(QWidget *parent = nullptr, qint64 tag = 0);

    // sValue: the patient id (a whole number). Loads the list; false when exactly one card
    // is listed (then m_sCardNo holds it), or for an id that is no number or a list that
    // cannot be loaded.
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    // Takes the current row's card and closes; without one the hint "卡号不能为空".
    void SGDblClick();
    // The list for the search text; false when it could not be loaded.
    bool OpenList();

    // The chosen card number, empty when none.
    QString m_sCardNo;

    QGroupBox *grpList = nullptr;
    TkivLabeledEdit *edtSearch = nullptr;
    TkivInputGrid *SG = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QString m_sPatientId;
};
