#pragma once
// TfDictDialog: the edit dialog of the master-data dictionaries, on the shared record
// dialog (open for add or modify, reload from the list's row, duplicate-name question,
// operation log, hint, continuous add and modify). What it adds for every dictionary:
//  - the save runs only while the session still grants the privilege the dialog was opened
//    with (the list's add or modify id), as for any other writing action;
//  - ProposeCode: the next free code of the dialog's table from the code generator;
//  - CheckCode: the one "is this code taken" check (qel::baseforms::CheckCodeTaken) on the
//    dialog's table for the record it edits (none while adding or copying);
//  - SaveRow: one insert or update of the table, built from typed values that are always
//    quoted; a save refused because the code was taken meanwhile (the code columns are
//    unique) runs the dialog's checks again, so it reads like the dialog's own
//    "编号已存在" or its code question, not like the server's error;
//  - SaveWithChildren: a record and its child rows in one transaction, the children bound
//    to the new record through a fresh insertid key, so a failing child leaves no record.
// Input errors are marked with qel::baseforms::TEditErrors (line, lookup and combo edits).
// A dialog names its table and its modify scene as its own constants. Main thread only.

#include "core/sql/qel_ado.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "modules/shared/baseforms/record_dialog.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <functional>

class QToolButton;
class QWidget;
class TkivButtonedEdit;

namespace qel::master
{

// A column and its value as the editor holds it.
using TColumnValues = QList<QPair<QString, QString>>;

// After a quick add beside a lookup (its "+"): the lookup's rows are read again and the
// record added (id) is selected. A record the lookup does not list, because the preset the
// quick add handed over (a unit type, a service object, a parent class) was changed in its
// dialog, does not fit the field: the lookup keeps the value it had. True when selected.
bool SelectAdded(TkivButtonedEdit *lookup, const QString &id);

class TfDictDialog : public TfRecordDialog
{
    Q_OBJECT
public:
    explicit TfDictDialog(QWidget *parent = nullptr, qint64 tag = 0);

    // The dialog's table (a constant of the dialog).
    virtual QString TableName() const = 0;

    // Continuous modify over the list's rows: the dialog's combos and lookups are filled
    // first, as initFm fills them, so the first row's codes find their entries.
    bool initAltBySG(TkivInputGrid *sg, const QString &sValue, int iPrivilegeID) override;

    // "exec p_genOnlyCode <table>,code,'',0": the proposed code, empty when none came.
    QString ProposeCode();
    // The next code of the table from the template "genOnlyCode" (key "SQL", parameter
    // table); empty when it failed.
    QString CodeFromTemplate();

    // The editor's code against the table's other rows (within classId, when set): see
    // qel::baseforms::CheckCodeTaken; with propose the dialog asks for a new code.
    qel::baseforms::TCodeCheck CheckCode(TkivLabeledEdit *edit, qel::baseforms::TEditErrors &errors,
                                         const std::function<QString()> &propose = {},
                                         const QString &classId = QString());

    // Inserts (add) or updates the opened row (modify) with the values; true when written.
    bool SaveRow(const TColumnValues &values);

    // Inserts the record with a new insertid key and the child rows in one transaction.
    // childInsert makes one child statement from the parent's id expression
    // "(select id from <table> where insertid = <key>)". m_sOnlyid gets the new id.
    bool SaveWithChildren(const TColumnValues &values,
                          const std::function<QStringList(const QString &parentId)> &childInserts);

    // Before saving a name and pack size (规格) that another row of the table already has
    // (the record's own loaded name excepted): "名称【name】规格【spec】已存在是否继续保存".
    // True when the save may go on; false also when the count cannot be read.
    bool ConfirmNameAndSpec(const QString &name, const QString &spec);

    // The parent's id expression of a record saved with its insertid key.
    QString InsertIdRef(qint64 key) const;

    // The table's id is no identity column: a new row takes a fresh key of the host.
    bool m_bKeyFromHost = false;

protected:
    // After a failed write: the checks again, so a code taken meanwhile is marked or asked
    // about like one taken before (the server's refusal is then not left showing).
    void RecheckAfterFailedWrite();
    // Copy mode of a loaded record (the copy button, Ctrl+T). On: the dialog adds (caption
    // 【增加】, the continuous box off and locked, the button reads "取消"); off: it modifies
    // again (【修改】, the box on, the button "复制" with its hint "复制(T)"). The caller then
    // proposes the new code or reloads the record.
    void SetCopyMode(QToolButton *button, bool on);

private:
    // The result of the last CheckCode.
    qel::baseforms::TCodeCheck m_codeCheck = qel::baseforms::TCodeCheck::Free;
};

} // namespace qel::master
