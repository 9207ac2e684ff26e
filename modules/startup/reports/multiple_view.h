#pragma once
// TfMultipleView: the comprehensive statistics window (大综合统计报表) of a privilege of report
// kind 2. For a time range it loads the hospital's structure tree from template
// id + "_Multiple" (columns ID, PID, Name, ShowText, code, ImageIndex, fieldName, rpName,
// ShowName, ShowValue); choosing a node shows its detail templates (the ids of "rpName") as
// tabs over one grid, each tab's query getting the dates and the codes of the node and its
// ancestors. A tab prints through "Multiple_" + tab caption + "_" + node level in the reports
// folder with the data sets "C" + id (variables) and "D" + id (the grid rows).
//
// The structure loads from a 400 ms timer (TTimer, so tests fire it) that every date or
// preset change starts; the detail query runs through the named event "TCChangeEx". Times
// come from the injectable clock (Now()). The window writes nothing to the database.
//
// Call order as for every module window: construct, initFm (false refuses; the caller frees
// the window), then show. Main thread only.

#include "framework/qel_form.h"
#include "modules/startup/privilege_ids.h"
#include "platform/report/report.h"
#include "platform/vcl/date_time.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabBar;
class TkivDateRange;
class TkivDateTimeEdit;
class TkivInputGrid;
class TkivTreeView;
class TqelFrxRepEx;
class TTimer;
class TTreeNode;

namespace qel::startup
{

class TfMultipleView : public TQelForm
{
    Q_OBJECT
public:
    static constexpr int LoadTimerMs = 400;
    static constexpr int StaleMinutes = 5;
    static constexpr int RefreshWindowMinutes = 30;
    static constexpr qint64 PreviewPrivilege = qel::startup::ids::kReportPrintAllowed;

    explicit TfMultipleView(QWidget *parent = nullptr);
    ~TfMultipleView() override;

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    // ---- controls ----
    TkivDateTimeEdit *dtSDate = nullptr; // "开始:"
    TkivDateTimeEdit *dtEDate = nullptr; // "结束:"
    TkivDateRange *drDate = nullptr;     // the eleven presets
    QComboBox *cbbLevel = nullptr;       // "展开级数:" 第一级 .. 第四级
    TkivTreeView *TV = nullptr;          // 医院结构图
    QGroupBox *gbDetail = nullptr;       // "对应数据【" + node + " 】"
    QTabBar *TC = nullptr;               // the detail tabs
    TkivInputGrid *SG = nullptr;         // the detail grid ("双击导出")
    QPushButton *btnDesign = nullptr, *btnPreview = nullptr, *btnPrint = nullptr;
    QLabel *lbHint = nullptr;
    TTimer *tmLoad = nullptr; // the structure load, off until a date or preset changes

    // ---- state ----
    qint64 PrivilegeID() const { return m_id; }
    QString StructureTemplate() const { return m_sTVAppDetail; }
    QString DetailIDList() const { return m_DetailIDList; }
    TTreeNode *SelectedNode() const { return m_TVSelected; }
    int SelectedLevel() const { return m_TVSelectedLevel; }
    QString SelectedCode() const { return m_TVSelectedID; }
    TDateTime LoadTime() const { return m_TVOpenData; }
    QStringList DetailSqls() const { return m_SGSqlList; }
    // The SQL of the last detail query (empty when none ran).
    QString LastDetailSql() const { return m_lastDetailSql; }
    // The template and variables of the last print run.
    QString PrintTemplate() const { return m_sPrintName; }
    QList<QPair<QString, QString>> Variables() const { return m_qelDefaultDs; }
    TqelFrxRepEx *FrxRepEx() const { return m_qelFrxRepEx.get(); }
    TfrxReport *Report() { return &m_report; }
    bool IsLocked() const { return m_isLock; }

    // ---- steps ----
    // The timer's step: reloads the tree and chooses the remembered node again.
    void LoadStructure();
    // Unfolds the tree to the level of the list and handles the chosen node.
    void ApplyLevel();
    // The tree's (delayed) change; skipped while locked or for the chosen node.
    void NodeChange(TTreeNode *node);
    // Asks for the current tab's query through the named event.
    void TabChange();
    void DetailQuery();
    // Print types 0 design, 1 preview, 2 print.
    void PrintRun(int iType);
    // F5: an end time near now becomes the load time, then the tree reloads at once.
    void Refresh();
    // The grid into tab caption + ".xls" under three heading lines; the file, empty when none.
    QString Export();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void buildForm();
    void setHint(const QString &text);
    void defaultDates();
    void dateChanged();
    void setDates(TDateTime from, TDateTime to);
    void applyLevel(int rememberedLevel, const QString &rememberedCode);
    void changeNode(TTreeNode *node);
    void clearDetail();
    void rebuildVariables();
    QString dateText(const TkivDateTimeEdit *edit) const;
    QString nodeValue(const TTreeNode *node, const QString &field) const;

    qint64 m_id = 0;
    QString m_currentSGName;
    QString m_sTVAppDetail;
    QString m_DetailIDList;
    TTreeNode *m_TVSelected = nullptr;
    int m_TVSelectedLevel = -1;
    QString m_TVSelectedID;
    TDateTime m_TVOpenData = 0;
    QStringList m_SGSqlList;
    QList<QPair<QString, QString>> m_qelDefaultDs;
    std::unique_ptr<TqelFrxRepEx> m_qelFrxRepEx;
    TfrxReport m_report;
    TfrxUserDataSet m_dsVariables; // "C" + id
    TfrxUserDataSet m_dsGrid;      // "D" + id
    QStringList m_gridCaptions;
    QString m_lastDetailSql;
    QString m_sPrintName;
    bool m_settingDates = false;
    bool m_datesShown = false;
};

// Registers TfMultipleView with the window table.
void RegisterMultipleViewWindows();

} // namespace qel::startup
