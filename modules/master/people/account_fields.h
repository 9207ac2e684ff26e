#pragma once
// The account editors the staff dialog and the account dialog both carry (service object,
// short code, title, the five drug levels), shown from an account row and written back as
// one statement of T_Bas_user. The password is never shown; a statement carries it only
// when it makes a new account.

#include <QString>

class QRect;
class QWidget;
class TDM;
class TkivButtonedEdit;
class TkivComboEdit;
class TkivLabeledEdit;

namespace qel::master::people
{

struct TAccountEditors {
    TkivButtonedEdit *socode = nullptr, *titles = nullptr;
    TkivLabeledEdit *scode = nullptr;
    TkivComboEdit *recipe = nullptr, *precious = nullptr, *anesthesia = nullptr, *drug = nullptr,
                  *nerve = nullptr;
};

// A combo box with its caption on the left, on parent.
TkivComboEdit *NewLabelledCombo(QWidget *parent, const char *name, const QString &caption,
                                const QRect &geometry);

// The five level combos from code classes 1087, 1083, 1084, 1085 and 1086.
void OpenLevelCombos(const TAccountEditors &e);

// The editors from the data module's current row (columns soCode, scode, titles and the
// five levels).
void ShowAccountRow(const TAccountEditors &e, TDM *dm);

// The insert (a new account, with storedPassword) or update (the account of staffId, its
// password left alone) of T_Bas_user.
QString AccountStatement(const TAccountEditors &e, const QString &staffId, bool insert,
                         const QString &storedPassword);

} // namespace qel::master::people
