#pragma once
// Small steps the master-data dialogs share: gathering input errors on their editors, the
// initials typed names get, a lookup value that may not be in the lookup's rows, counts by
// SQL, the one check of a typed code against its table and the duplicate-name question.

#include <QList>
#include <QString>
#include <functional>
#include <initializer_list>

class TkivButtonedEdit;
class TkivInputGrid;
class TkivLabeledEdit;
class TQelForm;
class TQelLineEdit;
class QWidget;

namespace qel::baseforms
{

// Input errors of one check on line, lookup and combo edits: the editors named at
// construction are cleared of old marks; Add marks an editor with its text (the first text
// an editor gets stays); Finish focuses the first marked editor and answers whether any was
// marked. Other widgets are focused but carry no mark.
class TEditErrors
{
public:
    TEditErrors(TQelForm *form, std::initializer_list<QWidget *> editors);
    void Add(QWidget *editor, const QString &text);
    bool Finish();

private:
    TQelForm *m_form;
    QList<QWidget *> m_marked;
};

// Pinyin and wubi initials of the name editor's text into the two editors.
void FillInitials(const TkivLabeledEdit *name, TkivLabeledEdit *pinyin, TkivLabeledEdit *wb);

// Selects value in a code lookup; a value its rows lack (a code added since they were
// cached) is taken with the text given (the value itself when none).
void SetLookupValue(TkivButtonedEdit *edit, const QString &value, const QString &text = QString());

// The rule of lookup cells in editable grids: an edit applied by the grid's lookup editor in
// column col while that lookup holds no chosen value (typed text that picked no row) is to
// be cancelled. For the grid's OnQelBeforeEditChange.
bool LookupHoldsNoChoice(const TkivInputGrid *grid, int col);

// The column "count" of the first row of sql (opened through the form); -1 when the query
// failed or the count is no number.
qint64 CountOf(TQelForm *form, const QString &sql);

// The rows a typed code must not repeat. table has the column "code"; classId (a whole
// number) keeps the check within one class of a code table ("classid"); ownId is the id of
// the record being edited, whose own code it may keep: empty while adding, and also while a
// loaded record is copied, since the copy is a new record (see EditedRecordId).
struct TCodeScope {
    TCodeScope(const QString &table, const QString &ownId, const QString &classId = QString())
        : table(table), ownId(ownId), classId(classId)
    {
    }
    QString table;
    QString ownId;
    QString classId;
};

// The record a dialog edits: its id (m_sInitValues) in modify mode (option 2), else none.
QString EditedRecordId(const TQelForm *form);

// The rows of the scope, the own record left out, that hold code; -1 when the count cannot be
// read or the scope's ids are no whole numbers.
qint64 CodeTakenCount(TQelForm *form, const TCodeScope &scope, const QString &code);

enum class TCodeCheck { Free, Renewed, Taken, Unread };

// The "is this code taken" check of every dictionary dialog, on the editor's trimmed code.
// Taken by another row: with propose, the question "编号【code】已存在！是否重新生成新编号？"
// (Yes puts propose() into the editor: Renewed; No marks the editor "编号已存在": Taken);
// without propose the mark alone. An empty code is Free (the empty-code check marks it); a
// count that cannot be read marks nothing (the form has shown why): Unread.
TCodeCheck CheckCodeTaken(TQelForm *form, const TCodeScope &scope, TkivLabeledEdit *edit,
                          TEditErrors &errors, const std::function<QString()> &propose = {});

// The largest code of code class classId made of digits only, plus 1 ("1" when there is
// none); codes such as "1e3", "$" or "1.5" are passed over. Empty when classId is no whole
// number or the query fails.
QString NextNumericCode(TQelForm *form, const QString &classId);

// Shows a dialog modally in the shared style (through the host data module when there is
// one) and answers its modal result; the caller then reads the dialog's m_isOK.
int ShowModalDialog(TQelForm *dialog);

// Before saving a name that countSql counts: true when the count is 0, when the name is the
// record's own (ownName), or when the user answers Yes to "名称【name】已存在是否继续保存".
// False also when the count cannot be read.
bool ConfirmDuplicateName(TQelForm *form, const QString &countSql, const QString &name,
                          const QString &ownName);

} // namespace qel::baseforms
