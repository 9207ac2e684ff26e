// The window makers of qelmaster_patient.

#include "framework/module_entry/window_registry.h"
#include "modules/master/master_windows.h"
#include "modules/master/people/cards/vip_card_view.h"
#include "modules/master/people/charges/card_price.h"
#include "modules/master/people/charges/change_card.h"
#include "modules/master/people/charges/integral_consume.h"
#include "modules/master/people/members/card_patient.h"
#include "modules/master/people/members/member_upgrade.h"
#include "modules/master/people/members/members_view.h"
#include "modules/master/people/patient_dialog.h"
#include "modules/master/people/patients/patient_view.h"
#include "modules/master/people/patients/physical_checkup_view.h"
#include "modules/master/people/prepay/card_account.h"
#include "modules/master/people/prepay/member_record_view.h"

namespace qel::master
{

// Registers each window of this module under a string key equal to its class name; every lambda
// builds a fresh window with no parent each time it is called, so one key can serve any number of
// open windows.
void RegisterPatientWindows()
{
    using qel::module::SetWindow;
    // The keys are plain strings kept apart from the types: renaming a class does not change the
    // name it is found under, and a lookup must use exactly these spellings.
    SetWindow(QStringLiteral("TfPatientView"), [] { return new TfPatientView; });
    SetWindow(QStringLiteral("TfPatient"), [] { return new TfPatient; });
    SetWindow(QStringLiteral("TfmCardAcount"), [] { return new TfmCardAcount; });
    SetWindow(QStringLiteral("TfVIPCardView"), [] { return new TfVIPCardView; });
    SetWindow(QStringLiteral("TfPhysicalCheckUpView"), [] { return new TfPhysicalCheckUpView; });
    SetWindow(QStringLiteral("TfMembersView"), [] { return new TfMembersView; });
    // Lent by class name: the patient list, the card list and the member archive open them.
    SetWindow(QStringLiteral("TfMemberRecordView"), [] { return new TfMemberRecordView; });
    SetWindow(QStringLiteral("TfmCardPrice"), [] { return new TfmCardPrice; });
    SetWindow(QStringLiteral("TfChangeCard"), [] { return new TfChangeCard; });
    SetWindow(QStringLiteral("TfIntegralConsume"), [] { return new TfIntegralConsume; });
    SetWindow(QStringLiteral("TfCardPatient"), [] { return new TfCardPatient; });
    SetWindow(QStringLiteral("TfMemberUpgrade"), [] { return new TfMemberUpgrade; });
}

} // namespace qel::master
