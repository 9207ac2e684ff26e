#pragma once
// Steps the equipment module's dialogs share: the next plain code of a register, and a code
// item added through a "+" button and selected in its lookup.

#include <QString>

class TkivButtonedEdit;
class TQelForm;

namespace qel::equipment
{

// One above the largest all-digit code of the table's column "code" (1 when there is none),
// as a plain number; empty when the server could not answer. The table is one of this
// module's, named by the caller's code.
QString NextPlainCode(TQelForm *form, const QString &table);

// Opens the code dialog for the class (a window of its own: a parent would place it inside
// the calling dialog); when it saved, binds the lookup to the class again and selects the
// new item. False when nothing was added.
bool AddCodeAndSelect(TQelForm *form, TkivButtonedEdit *edit, const QString &classId,
                      const QString &className);

} // namespace qel::equipment
