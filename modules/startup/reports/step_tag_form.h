#pragma once
// TfStepReportTagForm: the page in a tab of a step-report window, in five kinds chosen by the
// tab definition's iType: 0 one grid, 1 a report, 2 a grid with a chart report beside it,
// 3 a master grid above its detail grid, 4 the master left of the detail. A page has its own
// folding condition panel with an optional angle selector; its scenes come from the tab's
// two-level lists App01 and App02 (one group per angle). Its searches take the main window's
// conditions and the transfer text of the main link that opened the tab; link columns of its
// grids open other step-report windows through the host (form message 5, then 301 with the
// parameter text). The layout (condition panel, chart panel, grid sizes) is stored per user
// and tab in T_StepRep_BottomControl.
//
// Call order: the main window constructs the page of the tab's kind (CreateStepReportTag),
// sets tb, m_QelCondition1, m_sMainTraParams and m_iDataVer, calls InitData and hosts the
// page; its first show searches. tb and the main panel belong to the main window, which
// outlives its pages. Main thread only.

#include "framework/qel_form.h"
#include "modules/startup/privilege_ids.h"
#include "modules/startup/reports/step_definitions.h"

#include <QPointer>

class QComboBox;
class QPushButton;
class QMenu;
class QSplitter;
class TfrRpPreview;
class TkivComboEdit;
class TkivFolder;
class TQelCondition;

namespace qel::startup
{

class TStepGrid;

class TfStepReportTagForm : public TQelForm
{
    Q_OBJECT
public:
    explicit TfStepReportTagForm(int kind, QWidget *parent = nullptr);
    ~TfStepReportTagForm() override;

    // ---- set by the main window ----
    TBottomTag *tb = nullptr;
    QPointer<TQelCondition> m_QelCondition1;
    QString m_sMainTraParams;
    int m_iDataVer = 0;

    // Reads the tab's settings; false (with a hint) for a missing tab or when its link
    // columns cannot be read.
    virtual bool InitData();
    virtual void UIControlSave();
    virtual void UIControlSet();
    // The main window selected the tab again: searches when the data version or the
    // transfer text changed.
    void RefreshSearchData(TBottomTag *tag, TQelCondition *condition, const QString &sTraParams,
                           int iDataVer);
    // The page's search; sender is the button or action that asked (nullptr: neither).
    void act_SearchExecute(QObject *sender);

    // ---- controls of every kind ----
    TkivFolder *fSearchCondition = nullptr;
    TkivComboEdit *ceSearchAngle = nullptr;
    QWidget *pnlSearchBtn = nullptr;
    QPushButton *btnSearch = nullptr;
    QPushButton *btnSearchMore = nullptr;
    TQelAction *act_SearchMore = nullptr;
    TQelCondition *QelCondition1 = nullptr;
    QWidget *pnlClient = nullptr;

    // ---- state ----
    int Kind() const { return m_kind; }
    int AngleIndex() const { return m_iAngleIndex; }
    const QStringList &AppList01() const { return m_AppList01; }
    const QStringList &AppList02() const { return m_AppList02; }
    const TStepObjList<TBottomField> &FieldObjList() const { return m_FieldObjList; }
    // Searches run on this page (grid, report or chart), for the owner's checks.
    int SearchCount() const { return m_searchCount; }

    // The link column of a grid side for a field name (without regard to case).
    const TBottomField *LinkField(const QString &fieldName, int side) const;
    // A press on a grid cell: opens the linked window with the row's values.
    void OpenLinkedReport(TStepGrid *g, int side, int col, int row);
    // The grid menus: "导出" writes the grid to a workbook the user names; "设置" (only for a
    // side without a dictionary scene at the angle) opens the user's column layout.
    void ExportGrid(TStepGrid *g, int side);
    void ShowGridSetting(TStepGrid *g, int side);
    // The grid's popup menu as it is about to show.
    QMenu *GridMenu(TStepGrid *g, int side);
    // The menu a grid's context-menu request shows (the grid's own, GridMenu).
    virtual QMenu *ContextMenu(TStepGrid *g, int side) { return GridMenu(g, side); }
    // Builds the condition panel of the selected angle; fromUser runs the search.
    void ceSearchAngleChange(bool fromUser);

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

    virtual void Search(QObject *sender) = 0;
    // The layout columns of the kind beyond SearchShow, with their values now.
    virtual QList<QPair<QString, int>> LayoutValues() const;
    virtual QStringList LayoutColumns() const;
    // Applies a stored layout row (a column's text by name).
    virtual void ApplyLayout(const TStepRow &row);

    // Extra parameters of a grid search after the search parameters.
    using TExtraParams = std::function<void(TResSql &res)>;
    // Steps 3 and 4 of a grid search; false when a step failed.
    bool GridSearch(TStepGrid *g, const QStringList &appList, const QStringList &dictList,
                    QObject *sender, const TExtraParams &extra = {});
    // The loading hint around a search.
    void RunWithHint(const std::function<void()> &step);
    void AddSearchParams(TResSql &res, QObject *sender);
    // Runs every scene of the group into the report's data sets and shows the template
    // (mode 1 preview, 0 design); false when nothing was shown.
    bool ReportSearch(TfrRpPreview *preview, const QStringList &appList, QObject *sender,
                      int mode, const TExtraParams &extra = {});
    QString TemplateName() const;
    // The report menu of kinds 1 and 2: "设计" (the template in the designer) and "导出"
    // (the prepared report to a workbook named after the tab plus suffix, prepared again
    // afterwards).
    void SetupReportMenu(TfrRpPreview *preview, const std::function<void(int mode)> &run,
                         const QString &suffix);
    void SetupGrid(TStepGrid *g, int side);
    void SelectAngle(int i);
    void ShowHint(const QString &text, bool isErr = false);
    void BumpDataVer();

    int m_kind;
    bool m_bSelfSearch = true;
    TStepObjList<TBottomField> m_FieldObjList;
    TStrResolve m_StrResolve01, m_StrResolve02;
    QStringList m_AppList01, m_AppList02, m_DictAppList01, m_DictAppList02, m_sl;
    int m_iAngleIndex = 0;
    TqelDataSeq m_ConditionSeq;
    int m_searchCount = 0;

private:
    void SetupAngles();
    bool m_shown = false;
    bool m_angleLocked = false;
};

// One grid.
class TfStepReportTag00 : public TfStepReportTagForm
{
    Q_OBJECT
public:
    explicit TfStepReportTag00(QWidget *parent = nullptr);
    bool InitData() override;
    TStepGrid *SG = nullptr;

protected:
    void Search(QObject *sender) override;
};

// A report of the App01 scenes.
class TfStepReportTag01 : public TfStepReportTagForm
{
    Q_OBJECT
public:
    explicit TfStepReportTag01(QWidget *parent = nullptr);
    bool InitData() override;
    TfrRpPreview *frPreview = nullptr;

protected:
    void Search(QObject *sender) override;
};

// A grid with a chart report of the App02 scenes in a folding side panel.
class TfStepReportTag02 : public TfStepReportTagForm
{
    Q_OBJECT
public:
    explicit TfStepReportTag02(QWidget *parent = nullptr);
    bool InitData() override;
    // Runs the chart scenes for m_iRow (-1: every row) and shows the chart template.
    void ShowChart(int mode);
    int ChartRow() const { return m_iRow; }

    TStepGrid *SG = nullptr;
    TkivFolder *fldChart = nullptr;
    QComboBox *cbChartType = nullptr; // "曲线图", "饼　图"
    QPushButton *btnShowAll = nullptr, *btnZoomIn = nullptr, *btnZoomOut = nullptr,
                *btnZoomNormal = nullptr;
    TfrRpPreview *frPreview = nullptr;
    static constexpr qint64 ZoomPrivilege = qel::startup::ids::kTagZoom;

protected:
    void Search(QObject *sender) override;
    QList<QPair<QString, int>> LayoutValues() const override;
    QStringList LayoutColumns() const override;
    void ApplyLayout(const TStepRow &row) override;
    // The wheel never turns the chart type of a focused list.
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    int m_iRow = -1;
    QObject *m_Obj = nullptr;
    bool m_typeLocked = false;
    double m_zoom = 1.0;
};

// A master grid and its detail grid: above each other (kind 3) or side by side (kind 4).
class TfStepReportTagMaster : public TfStepReportTagForm
{
    Q_OBJECT
public:
    TfStepReportTagMaster(int kind, QWidget *parent = nullptr);
    bool InitData() override;
    // Loads SG2 for the current row of SG1.
    void LoadDetail();
    // One popup for both grids, acting on the grid last pressed (m_SG): before any press
    // both items hide; afterwards "导出" shows and "设置" shows for a side without a
    // dictionary scene at the angle.
    QMenu *ContextMenu(TStepGrid *g, int side) override;
    TStepGrid *PressedGrid() const { return m_SG; }

    QSplitter *splitter = nullptr;
    TStepGrid *SG1 = nullptr;
    TStepGrid *SG2 = nullptr;

protected:
    void Search(QObject *sender) override;
    QList<QPair<QString, int>> LayoutValues() const override;
    QStringList LayoutColumns() const override;
    void ApplyLayout(const TStepRow &row) override;

private:
    QObject *m_Obj = nullptr;
    TStepGrid *m_SG = nullptr; // the grid last pressed
    QMenu *m_menu = nullptr;
    bool m_loading = false;
};

class TfStepReportTag03 : public TfStepReportTagMaster
{
    Q_OBJECT
public:
    explicit TfStepReportTag03(QWidget *parent = nullptr) : TfStepReportTagMaster(3, parent) {}
};

class TfStepReportTag04 : public TfStepReportTagMaster
{
    Q_OBJECT
public:
    explicit TfStepReportTag04(QWidget *parent = nullptr) : TfStepReportTagMaster(4, parent) {}
};

// The page of a kind; nullptr for other kinds.
TfStepReportTagForm *CreateStepReportTag(int iType);

} // namespace qel::startup
