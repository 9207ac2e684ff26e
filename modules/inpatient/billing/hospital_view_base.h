#pragma once
// TfuHospitalViewBase: the list-window layout the prescription list and the dispensary
// share, and the emphasis of the quantity column the billing grids give their users.

#include "modules/inpatient/registration/ihp_form.h"

class QGroupBox;
class QSplitter;
class QVBoxLayout;
class QWidget;
class TkivInputGrid;
class TkivStatusBar;
class TkivTabControl;

// The list-window layout the prescription list and the pharmacy lists share: a tool bar, a
// condition panel, the tab strip over the master grid SG1 and the detail group with SG2.
// No behaviour; the leaf fills the tool bar and calls FormCreate().
class TfuHospitalViewBase : public TQelIhpFrom
{
    Q_OBJECT
public:
    explicit TfuHospitalViewBase(QWidget *parent = nullptr, qint64 tag = 0);

    QWidget *kivToolBar1 = nullptr;
    QWidget *kivPanel1 = nullptr, *kivPanel2 = nullptr;
    TkivTabControl *TC = nullptr;
    TkivInputGrid *SG1 = nullptr, *SG2 = nullptr;
    QSplitter *Splitter1 = nullptr;
    QGroupBox *kivGroupbox1 = nullptr;
    TkivStatusBar *SB = nullptr;

    QString m_sAppEnvNameSG1, m_sAppEnvNameSG2, m_sPrintAppName;
};

namespace qel::inpatient
{
// The quantity column a pharmacist or cashier types or checks stands out: its title blue,
// its figures one point larger and bold (the grid's cell drawing; replaces OnQelDrawCell).
void EmphasizeQtColumn(TkivInputGrid *grid, const QString &field);
// The detail grid "SG" of the dispensing dialogs in a group box with caption, its "qt"
// column emphasized, stretched into layout.
TkivInputGrid *AddQtDetailGroup(QWidget *parent, QVBoxLayout *layout, const QString &caption);
} // namespace qel::inpatient
