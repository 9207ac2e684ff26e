#pragma once
// TfReport: the general report. One menu privilege of report kind 1 becomes a whole report
// window from the database alone: the angle rows of the privilege (T_Sys_App_Master, appCode
// = the id) name per angle a condition template, up to eight data-source templates and a
// report template "Report_" + printName in the reports folder. The window shows the angle
// list and the conditions above an embedded preview, switches to a grid for the angle's
// "<sgtype/>" source, prints, designs and exports, and offers related reports through the
// host (form message 5).
//
// Data sets of a run: "F" + id + 0..7 for the sources (records, or name/value variables for
// a title with fieldflag "0") and "G" + id for the variables (打印人, 打印人编号, 打印时间 and
// the conditions as shown). The window writes nothing to the database.
//
// Call order as for every module window: construct, initFm (false refuses; the caller frees
// the window), then show. Main thread only. No exception leaves a handler: a step that
// throws ends with a red hint, the busy state left and the host window enabled again.

#include "framework/qel_form.h"
#include "modules/startup/privilege_ids.h"
#include "modules/startup/reports/report_angle.h"

#include <QPointer>
#include <functional>

class QLabel;
class QMenu;
class QStackedWidget;
class QToolBar;
class QToolButton;
class TfrRpPreview;
class TfrxReport;
class TfrxUserDataSetComponent;
class TkivComboEdit;
class TkivFolder;
class TkivInputGrid;
class TkivStatusBar;
class TQelCondition;
struct TqelConditionInfo;
class TqelFrxRepEx;
class TTimer;

namespace qel::startup
{

class TfReport : public TQelForm
{
    Q_OBJECT
public:
    static constexpr int ProgressMs = 200;
    static constexpr int ProgressDisableMs = 220;
    static constexpr qint64 PrintAllowedPrivilege = qel::startup::ids::kReportPrintAllowed;
    static constexpr qint64 ExportPrivilege = qel::startup::ids::kReportExport;
    static constexpr qint64 DesignPrivilege = qel::startup::ids::kReportDesign;
    static constexpr qint64 PrintPrivilege = qel::startup::ids::kReportPrint;

    explicit TfReport(QWidget *parent = nullptr);
    ~TfReport() override;

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    // ---- controls ----
    QToolBar *tbMain = nullptr;
    QToolButton *btnRelated = nullptr; // "报表": the related reports
    QMenu *pmRelated = nullptr;        // "配置", a separator, then one item per report
    QAction *miRelationSet = nullptr;
    TQelAction *ac_Table = nullptr;      // "表格" / "报表"
    TQelAction *ac_Continuous = nullptr; // "连续" / "正常"
    QToolButton *btnPrint = nullptr;     // print, with design in its drop-down
    TkivFolder *fdCondition = nullptr;
    QWidget *pnlCondition = nullptr;
    TkivComboEdit *cbbAngle = nullptr;
    TQelCondition *qelCondition = nullptr;
    QStackedWidget *pnlView = nullptr;
    TfrRpPreview *frPreview = nullptr;
    QWidget *pnlExplain = nullptr; // the explanation box in front of the preview
    TkivInputGrid *sgMain = nullptr;
    QLabel *lbProgress = nullptr; // the blue hint bar
    TkivStatusBar *sbMain = nullptr;
    TTimer *tmProgress = nullptr;
    TfrxUserDataSetComponent *dsVariables = nullptr;

    TfrxReport *Report() const;
    TqelFrxRepEx *FrxRepEx() const;

    // ---- state ----
    QString ReportName() const { return m_sName; }
    const TReportAngle &Angle() const { return m_angle; }
    QString GridSourceID() const { return m_sGridSourceID; }
    bool IsTableView() const { return m_isTableView; }
    bool IsBusy() const { return m_busy > 0; }
    bool IsGenerating() const { return m_isGenerating; }
    // The template of the last run ("Report_" + printName, or a stand-in).
    QString RunTemplate() const { return m_sRunTemplate; }
    // The variables of the last run, in order.
    QList<QPair<QString, QString>> Variables() const { return m_variables; }

    // Dialogs of the related-report settings and of the explanation; unset, "配置" and the
    // help action are disabled. Each answers whether something changed.
    static std::function<bool(TfReport *form, qint64 privilegeID)> RelationDialog;
    static std::function<bool(TfReport *form, const QString &file, const QString &caption)>
        HelpDialog;
    // The picker of a pop-up condition; unset, the panel's own drop-down serves it. It
    // writes the choice into text and value and leaves both on a cancel.
    static std::function<void(TfReport *form, const TqelConditionInfo &info,
                              TQelCondition *panel, QString &text, QString &value)>
        PopConditionDialog;

    // ---- steps (also the tool bar's) ----
    void ApplyAngle();
    void Query();
    // Print types 0 design, 1 preview, 2 print.
    void PrintRun(int iType);
    void SwitchTable();
    void SwitchContinuous();
    void Export();
    // Rebuilds the related reports after "配置" and the separator; false when the query
    // failed.
    bool FillRelatedMenu();
    void EditRelations();
    // The user may print from the preview.
    bool PrintAllowed() const;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    bool open(int iOpt, const QString &sValue, int iPrivilegeID);
    QString savedValue(const QString &name) const;
    void limitDates();
    class TBusy;
    void buildForm();
    void enterBusy();
    void leaveBusy();
    // Runs a handler; an exception ends with a red hint (the busy state is left by then).
    void guarded(const std::function<void()> &step);
    void saveConditions();
    void conditionValue(const QString &name, int kind, QString &value) const;
    void defaultDates();
    void scopeLocks();
    void findGridSource();
    void setTableView(bool on);
    void storeDates();
    void rebuildVariables();
    int loadSource(int k, const TSourceTemplate &source);
    bool checkRows(qint64 rows, bool designing, bool &asked);
    void gridQuery();
    void showTemplate(const QString &name, int iType);
    void reprepare();
    void progressTick();
    int subTemplate(const QString &name, const QString &arg, QString &result);
    void showSqlError(const QString &brief, const QString &detail);

    qint64 m_id = 0;
    QString m_sName;
    TReportAngle m_angle;
    QString m_sGridSourceID;
    QString m_sRelatedSql;
    QString m_sRunTemplate;
    // name, value, display text of the conditions before the last angle change
    struct TSaved {
        QString name, value, text;
    };
    QList<TSaved> m_saved;
    bool m_savedCustomDates = false;
    QList<QPair<QString, QString>> m_variables;
    bool m_isTableView = false;
    bool m_isGenerating = false;
    bool m_angleLocked = false;
    bool m_hostHeld = false;      // the busy state asked the host window to wait
    bool m_sqlErrorShown = false; // the builder reported the failure of the last build
    int m_busy = 0;
    int m_pages = 0;
    qint64 m_lastTickMs = 0;
};

// Registers TfReport with the window table.
void RegisterReportWindows();
// Makes TfPopCondition (pop_condition_dialog.h) the picker of the pop-up conditions.
void RegisterPopConditionDialog();

} // namespace qel::startup
