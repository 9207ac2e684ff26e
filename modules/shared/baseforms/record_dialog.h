#pragma once
// TfRecordDialog: what the department and diagnosis dialogs share on the edit-dialog base.
// initFm(1, ...) adds, initFm(2, id, ...) modifies that row (any other option fails); from a
// list, the reload reads the grid row's "id". A modify loads its row through the template
// "fm" of the dialog's scene, and keeps the record's own name and code, which the duplicate
// checks exempt. A save checks the editors (CheckFMErr), asks before a name that is already
// used, writes, and ends in SaveDone.

#include "modules/shared/baseforms/input_base.h"

class TfRecordDialog : public TfInputBase
{
    Q_OBJECT
public:
    explicit TfRecordDialog(QWidget *parent = nullptr, qint64 tag = 0);

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    // Binds the dialog's lookups.
    virtual void initControl() = 0;
    // Prepares a new entry.
    virtual void initAdd() = 0;
    // Loads the row with that id; false when it cannot be loaded.
    virtual bool initModify(const QString &sId) = 0;
    // Marks every wrong editor and answers true when any is wrong.
    virtual bool CheckFMErr() = 0;

    // The name and code of the record as a modify opened it (empty while adding).
    QString OpenedName() const { return m_sOldName; }
    QString OpenedCode() const { return m_sOldCode; }

protected:
    // Add mode: option 1, caption 【增加】.
    void BeginAdd();
    // Modify mode for the row id: option 2, caption 【修改】, the row of template "fm" of
    // scene in the data module's query. False for an id that is no integer or a row that
    // cannot be read.
    bool OpenModifyRow(const QString &sId, const QString &scene);
    // Before a save: the editors' check (errors shown) and, for a name table already holds
    // other than the record's own, the question. True when the save may go on.
    bool CheckBeforeSave(const QString &table, const QString &name);
    // After the row was written: m_isOK, the operation log (base caption + ":" + name), the
    // hint, then the next entry or the next row of the list, and the focus on focusEditor.
    void SaveDone(const QString &name, QWidget *focusEditor);

    QString m_sOldName;
    QString m_sOldCode;
};
