#pragma once
// TQelIhpFrom: the base of every inpatient window (admission, register, ward and bed lists,
// the workstations and billing windows). On top of the module base form it adds the 25
// inpatient actions (category "Ihp", no handlers here), one look for the display grids,
// tab strips and input grids it owns, and the stay check before money is moved.
//
// Creation: the most derived class builds its controls in its constructor and then calls
// FormCreate() once, last (the base form's Loaded(), flow parameter 5, then the walk over
// the form's components). A class that is itself derived from leaves the call to its leaf.
// Main thread only; host objects as for TQelForm.

#include "framework/qel_form.h"
#include "platform/vcl/color.h"

#include <QFont>

class QPainter;
class QRect;

class TQelIhpFrom : public TQelForm
{
    Q_OBJECT
public:
    explicit TQelIhpFrom(QWidget *parent = nullptr, qint64 tag = 0);

    // The inpatient actions, children of the form; descendants give them handlers.
    TQelAction *ac_Ihp_AllotBed, *ac_Ihp_Nurse, *ac_Ihp_OutHospital, *ac_Ihp_Transfer;
    TQelAction *ac_Ihp_Dept_Accept, *ac_Ihp_Dept_repulse, *ac_Ihp_DispensingDrug;
    TQelAction *ac_Ihp_ReturnDrug, *ac_Ihp_pay, *ac_Ihp_ReturnPay, *ac_Ihp_CheackOut;
    TQelAction *ac_Ihp_Favorable, *ac_Ihp_ReturnPremium, *ac_Ihp_Treaty, *ac_Ihp_Multiple;
    TQelAction *ac_Ihp_ChargeFree, *ac_Ihp_Interface, *ac_Ihp_CardReader;
    TQelAction *ac_Ihp_CancelCheckOut, *ac_Ihp_Permission, *ac_Ihp_Repair, *ac_Ihp_EmptyBed;
    TQelAction *ac_Ihp_Table, *ac_Ihp_Recall, *ac_Ihp_Invalid;
    QList<TQelAction *> IhpActions() const;

    // Display-grid font handler: a caption that reads "姓名" once ASCII and ideographic
    // blanks are taken out gets its value drawn red, one point larger and bold; every other
    // cell is drawn in the window-text colour.
    static void dGDisplayFont(QFont &font, TColor &color, const QString &sName, bool isValue);
    // Tab-text handler of page controls and tab strips: the current tab's text is blue.
    static void DrawTabText(QObject *Sender, QPainter &canvas, int TabIndex, QRect &rect,
                            int &DrawFlags);

    // Before a deposit, a settlement, a fee return or a price change: true when the stay
    // sInid is in bed (state 1) or, for an allowedState other than -1, in that state.
    // Otherwise an error hint and false; a stay id that is no 64-bit integer is refused like
    // an empty one, without a query. The transaction that follows starts with the same rule
    // as its first statement (StayGuardStatement, guarded_write.h).
    bool CheckInHospitalState(const QString &sInid, int allowedState);

    // Set when flow parameter 5 is 0: the bed is freed at the discharge application.
    bool WaitOutBedNull() const { return m_isWaitOutBedNull; }

    // Shows an edit dialog modally in the shared style (through the host data module when
    // there is one) and answers its modal result; the caller then reads its m_isOK.
    static int ShowModalDialog(TQelForm *dialog);

protected:
    // The creation step; see the class comment.
    void FormCreate();
    // A control built after FormCreate gets the form style's and the data module's look, as
    // FormCreate gives the controls present then; a grid the inpatient number format too.
    void InitLateControl(QObject *control);
    void InitLateGrid(TkivInputGrid *grid);

    bool m_isWaitOutBedNull = false;

private:
    void createIhpActions();
};
