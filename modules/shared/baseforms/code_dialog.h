#pragma once
// TfCode ("参数管理"): adds an item to a code list of t_bas_code_detail or modifies one.
// setClassName(class id, class name) prepares adding to the class (the next free numeric
// code proposed); setValue(class id, code) prepares modifying that item (its code fixed);
// from a code list window initAltBySG(list grid, class id, privilege) modifies the grid's
// current row ("code") and walks its rows. "设置第一排序" makes the item the first of its
// class: every other item moves one place down in the same transaction as the save.
// After a save the host reloads its cached code lists (form message 12), m_isOK is set and
// m_sOnlyid holds the item's code.
//
// The class id enters SQL only as a number and codes and names only as quoted texts; the
// unique key (class, code) of the table refuses a code saved meanwhile elsewhere.

#include "modules/shared/baseforms/input_base.h"

class QGroupBox;
class QLabel;
class TkivButtonedEdit;
class TkivLabeledEdit;
class TkivMemo;

class TfCode : public TfInputBase
{
    Q_OBJECT
public:
    static constexpr int kPrivilegeID = 80109000;

    explicit TfCode(QWidget *parent = nullptr, qint64 tag = 0);

    // Add mode for the class: caption 【增加】, the next numeric code proposed when the code
    // editor is empty. False without a class id (a whole number) or when the query fails.
    bool setClassName(const QString &sClassid, const QString &sClass);
    // Modify mode for one item: both required; false (with a red hint) when the item is not
    // found in use.
    bool setValue(const QString &sClassid, const QString &sCode);
    // Marks every wrong editor and answers true when any is wrong.
    bool CheckFMErr();
    // The save (the save action's handler, under its lock).
    bool act_SaveExecute();

    // The name of the item saved last.
    QString SavedName() const { return m_sSavedName; }

    QString m_sClassid;
    QString m_sCode;
    QString m_sClass;
    bool m_isCodeFocus = false;

    QGroupBox *grpCLass = nullptr;
    TkivLabeledEdit *edtCode = nullptr;
    TkivLabeledEdit *edtName = nullptr;
    TkivLabeledEdit *edtValue = nullptr;
    TkivLabeledEdit *edtOrderno = nullptr;
    TkivLabeledEdit *edtPinyin = nullptr;
    TkivLabeledEdit *edtWB = nullptr;
    TkivMemo *mmoMemo = nullptr;
    QCheckBox *chkSetDefault = nullptr;
    QLabel *lblNote = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // The class id as it may enter SQL; empty when it is no whole number.
    QString classNumber() const;
    void clearEditors();

    QString m_sOldName;
    QString m_sSavedName;
};

namespace qel::baseforms
{
// The add button beside a code lookup: TfCode for the class (tag: the button's privilege),
// shown modally; after a save the lookup is bound to the class again (the new item among
// its rows) and holds the new item. True when an item was added.
bool AddCodeToLookup(TQelForm *form, TkivButtonedEdit *lookup, qint64 tag, const QString &classId,
                     const QString &className);
} // namespace qel::baseforms
