#pragma once
// TfmybContents ("接口目录修改", privilege 81105000): keeps the interface catalogue tables by
// hand, one tab per app-detail row of "Contents" (its code names the table: t_yb items or
// t_yb_codedict code dictionaries). One row at a time is edited (drawn red): add, modify,
// save (checked, with pinyin and wubi initials, all rows in one transaction), delete, enable,
// disable and delete a whole class. Add 81105001, modify 81105002, save 81105003, delete and
// its menu 81105004.
//
// Call order: construct, initFm (refuses without an interface), show. Main thread only.

#include "framework/qel_form.h"
#include "modules/startup/privilege_ids.h"
#include "platform/vcl/string_list.h"

class QAction;
class QMenu;
class QToolButton;
class TADOQuery;
class TkivButtonedEdit;
class TkivComboEdit;
class TkivInputGrid;
class TkivTabControl;

namespace qel::startup
{

class TfmybContents : public TQelForm
{
    Q_OBJECT
public:
    static constexpr qint64 kPrivilegeID = qel::startup::ids::kContentsMenu;
    static constexpr qint64 kAddID = qel::startup::ids::kContentsAdd;
    static constexpr qint64 kModifyID = qel::startup::ids::kContentsModify;
    static constexpr qint64 kSaveID = qel::startup::ids::kContentsSave;
    static constexpr qint64 kDeleteID = qel::startup::ids::kContentsDelete;

    explicit TfmybContents(QWidget *parent = nullptr);
    ~TfmybContents() override;

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    TkivComboEdit *cbbesflag = nullptr, *cbbeSearchfrom = nullptr, *cbbeFromState = nullptr;
    TkivTabControl *TC = nullptr;
    TkivButtonedEdit *btnFromSearch = nullptr, *btneclass = nullptr;
    TkivInputGrid *SG = nullptr;
    QToolButton *btnAdd = nullptr, *btnModify = nullptr, *btnSave = nullptr;
    QToolButton *btnDelete = nullptr, *btnClose = nullptr;
    QMenu *pmDelete = nullptr;
    QAction *NDelClass = nullptr, *NStart = nullptr, *NStop = nullptr;

    int EditRow() const { return m_EditRow; }
    QString Sflag() const { return m_sflag; }
    QString TabTable() const { return m_code; }
    const TStringList &TabEntries() const { return m_TCAppCode; }

    void LoadGrid();
    void act_AddExecute();
    void act_ModifyExecute();
    bool act_SaveExecute();
    void act_DeleteExecute();
    // state 0 enables, 1 disables.
    void SetState(int state);
    void DeleteClass();
    // Sets the drop-down SQL of the edit row's columns.
    void SetDropDownSQL(int row);
    // Offers to save a modified grid; answers whether a save ran and succeeded.
    bool OfferSave();

private:
    void buildTabs();
    void setClassLookup();
    void tabChanged();
    bool hasKind(const QString &kind) const;
    bool checkRow(int row);
    bool ask(const QString &text, int flags);
    // Offers unsaved rows, then asks whether to <verb> the current row (answers yes / no);
    // false when there is no row to act on or the user says no.
    bool confirmRowAction(const QString &verb, const QString &yes, const QString &no,
                          QString &table, QString &id);

    TADOQuery *qry2 = nullptr;
    int m_Tabindex = -1;
    int m_EditRow = -1;
    QString m_app, m_code, m_sflag;
    TStringList m_TCAppCode;
    QStringList m_kinds;
    bool m_loading = false;
};

} // namespace qel::startup
