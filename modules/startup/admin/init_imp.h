#pragma once
// TfInitImp ("数据导入"): the window in which an administrator loads a site's initial master
// data from workbooks, one data type at a time. The types are the app-detail rows of appCode
// "fInitImp" (caption and import rule text); app-detail "fInitImp1_can" holds a query that
// returns no rows while import is allowed, else the reason in its first row's "Name".
//
// A type's rows are imported into the data grid, checked and completed by the engine
// (TQelImpData), then written: dictionary values first (after the user agrees), then one
// UPDATE (rows with a key value) or INSERT per row with its sub-table statement and the
// rule's last statement, in transactions of BatchSize statements. Batches already committed
// stay when a later one fails; the message names the failed batch.
//
// Call order as for every module window: construct, initFm (false refuses; the caller frees
// the window), then show. Main thread only. No exception leaves a handler; the host window is
// enabled again and the busy state left on every way out.

#include "controls/skin/folder.h"
#include "framework/qel_form.h"
#include "modules/startup/admin/imp_data.h"
#include "modules/startup/privilege_ids.h"
#include "platform/vcl/widgets/string_grid.h"

#include <functional>

class QLineEdit;
class QMenu;
class QToolBar;
class TkivGroupbox;
class TkivInputGrid;
class TkivRichEdit;
class TkivStatusBar;
class TTimer;

namespace qel::startup
{

// The type list: one name per row in column 1; the selected type is drawn blue.
class TInitImpTypeGrid : public TStringGrid
{
    Q_OBJECT
public:
    explicit TInitImpTypeGrid(QWidget *parent = nullptr);
    int SelectedType = 0;
    std::function<void(int row)> OnRowDblClick;

protected:
    void DrawCell(int col, int row, const QRect &rect, TGridDrawState state) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
};

class TfInitImp : public TQelForm
{
    Q_OBJECT
public:
    static constexpr qint64 PrivilegeID = qel::startup::ids::kInitImport;
    static constexpr int BatchSize = 2000;
    static constexpr int TimerMs = 200;
    static constexpr int HintMs = 1500;

    explicit TfInitImp(QWidget *parent = nullptr);
    ~TfInitImp() override;

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    // ---- controls ----
    QToolBar *tbMain = nullptr;
    QWidget *pnlBody = nullptr;
    TkivFolder *fldrLeft = nullptr;
    QLineEdit *edtSearch = nullptr;
    TInitImpTypeGrid *SGDateType = nullptr;
    TkivGroupbox *grpRecord = nullptr;
    TkivInputGrid *SG = nullptr;
    QMenu *pmSG = nullptr;
    QAction *nSGDel = nullptr;
    TkivFolder *fldrRight = nullptr;
    TkivRichEdit *edtLog = nullptr;
    TkivStatusBar *SB = nullptr;
    TQelImpData *QelImpData1 = nullptr;
    TTimer *Timer1 = nullptr;
    TQelAction *act_ctrl_ = nullptr;

    // ---- state ----
    TStringList m_DataTypeList; // rule texts, index = type row - 1
    int m_SGDRow = 0;
    QString m_TypeName;
    qint64 m_iStartTime = 0;
    bool IsBusy() const { return m_busy > 0; }

    // ---- handlers ----
    void SelectType(int row);
    void ac_importExecute();
    void act_SaveExecute();
    void act_SearchExecute();
    void ac_LogExecute();
    void act_ctrl_Execute();
    void edtLogDblClick();
    void Timer1Timer();
    // Writes the statements in transactions of BatchSize; false after the first failure.
    bool SaveSqlList(const TStringList &sqls);
    void SetErrorList(bool on);

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    class TBusy;
    void buildForm();
    // A folder of the body at one edge, and a captioned group laid out in its parent.
    TkivFolder *newFolder(const QString &name, TFolderPosition position, int size);
    TkivGroupbox *newGroup(QWidget *parent, const QString &name, const QString &caption);
    void layoutBody();
    void enterBusy();
    void leaveBusy();
    void setStatus(const QString &text);
    // Dictionary values still missing: false when the save must stop here.
    bool saveDictionaryValues();
    bool buildRowStatements();
    void guarded(const std::function<void()> &step);
    int m_busy = 0;
    bool m_deleting = false;
    bool m_inLayout = false;
};

void RegisterInitImpWindows();

} // namespace qel::startup
