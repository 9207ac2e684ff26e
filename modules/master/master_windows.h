#pragma once
// The makers of QelMaster's windows, one explicit list per library of the module: the table
// rows (master_table.cpp) say which class an id opens, these lists say how each class is
// made. The module runs all of them when it is loaded (master_module.cpp); a test binary runs
// the lists of the libraries it links. Running a list again puts its makers back (over a
// test's stand-ins). Main thread only.

namespace qel::master
{

// dictionaries/, logs/ and invoices/ (qelmaster_dictionaries), with the class dialogs the fee
// item and warehouse dialogs lend for their quick adds.
void RegisterDictionaryWindows();
// settings/ (qelmaster_settings).
void RegisterSettingsWindows();
// people/users/ (qelmaster_users), and the role dialog behind the staff dialog's quick add.
void RegisterUserWindows();
// The patient, card, member, prepayment and card-charge windows of people/
// (qelmaster_patient), with the windows they lend each other by class name.
void RegisterPatientWindows();

} // namespace qel::master
