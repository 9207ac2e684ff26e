#pragma once
// TfStepReportForm: the window of a drill-down step report, and its five windows (院长,
// 病人, 科室, 医生, 费用). A condition panel with "检索" above the main grid SG, a splitter,
// and the tab control PC with the tab pages (TfStepReportTagForm). Everything the window
// shows comes from the database: its definitions (scene fStepReportForm_MainData) name the
// link cells of SG and the tabs; the data scene fills SG. A click on a link cell opens the
// drill-down tabs of that link; a page is made when its tab is first selected. Other
// step-report windows send a parameter text with form message 301.
//
// Call order: construct, initFm (never refuses), show: the first show builds the
// conditions, reads the definitions and the user's grid height, adds the fixed tabs and
// searches. Closing stores the grid height and every page's layout. Main thread only.

#include "framework/qel_form.h"
#include "modules/startup/reports/step_definitions.h"

#include <QPointer>
#include <functional>

class QPushButton;
class QMenu;
class QSplitter;
class TQelCondition;

namespace qel::startup
{

class TStepGrid;
class TStepPageControl;
class TfStepReportTagForm;

class TfStepReportForm : public TQelForm
{
    Q_OBJECT
public:
    static constexpr int MaxTabs = 12;
    // Image of a fixed tab and of a drill-down tab.
    static constexpr int FixedTabImage = 0;
    static constexpr int DrillTabImage = 1;

    TfStepReportForm(int code, const QString &caption, const QString &appDetail,
                     const QString &appDict, bool isSum, QWidget *parent = nullptr);
    ~TfStepReportForm() override;

    int GetFmMess(QObject *Sender, TQelfmMess &ReMess) override;

    // ---- controls ----
    QWidget *pnlSearchCondition = nullptr;
    QPushButton *btnSearch = nullptr;
    TStepGrid *SG = nullptr;
    QSplitter *splitter = nullptr;
    TStepPageControl *PC = nullptr;
    TQelCondition *QelCondition1 = nullptr;
    QMenu *pm = nullptr;
    QAction *N1 = nullptr; // "导出"

    // ---- state ----
    int Code() const { return m_iCode; }
    int DataVer() const { return m_iDataVer; }
    int FixedTagCount() const { return m_iFixedTagCount; }
    QString TraParams() const { return m_sTraParams; }
    QString SubTraParams() const { return m_sSubTraParams; }
    const QStringList &TagIndexList() const { return m_TagIndexList; }
    const TStepObjList<TStepMain> &MainObjList() const { return m_MainObjList; }
    const TStepObjList<TBottomTag> &TagObjList() const { return m_TagObjList; }
    // The page hosted by a tab (nullptr when none yet).
    TfStepReportTagForm *PageAt(int index) const;

    // ---- steps ----
    void act_SearchExecute();
    void PCChange();
    // A press on the cell of SG (link cells open their drill-down tabs).
    void SGMouseDown(int col, int row);
    // The link of a cell of SG, nullptr when none; marking skips the rows the window does
    // not mark (forMarking).
    const TStepMain *LinkAt(int col, int row, bool forMarking) const;
    void N1Click();
    // Stores the grid height and every page's layout (also run on close).
    void SaveLayout();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    // The first show: conditions, definitions, layout, fixed tabs, first search.
    virtual void FormShow();
    // After the common search.
    virtual void AfterSearch() {}
    virtual void DrawCell(int col, int row, QString &text, QPainter *canvas);
    // Whether a data row gets link marks (the cursor and the colour).
    virtual bool RowMarked(int row) const;

    void ShowHint(const QString &text);
    TqelDataSeq m_ConditionSeq;

private:
    bool BuildCondition();
    void LoadDefinitions();
    void LoadGridHeight();
    void AddFixedTabs();
    // Adds a tab for every definition wanted, in load order, with the image; answers how many
    // (a caption open already is skipped, the page limit ends the walk with its hint).
    int AddTabs(const std::function<bool(const TBottomTag &)> &wanted, int image);
    void CloseDrillTabs();
    void AddConditions(TResSql &res);
    void MoveCursor(int col, int row, Qt::CursorShape &cursor);
    int GridHeight() const;
    void SetGridHeight(int h);

    TStepObjList<TStepMain> m_MainObjList;
    TStepObjList<TBottomTag> m_TagObjList;
    QStringList m_TagIndexList;
    int m_iFixedTagCount = 0;
    int m_iDataVer = 0;
    bool m_bIsClose = false;
    bool m_inChange = false;
    bool m_shown = false;
    QString m_sTraParams;
    QString m_sSubTraParams;
    int m_iCode = 0;
    QString m_sAppDetail;
    QString m_sAppDict;
    bool m_bIsSum = false;
};

class TfStepReportDean : public TfStepReportForm
{
    Q_OBJECT
public:
    explicit TfStepReportDean(QWidget *parent = nullptr);

    // The background of a row by its Flag (0 white, 1..3 the three tints; other values:
    // invalid, the grid's own).
    static QColor FlagColor(int flag);

protected:
    void AfterSearch() override;
    void DrawCell(int col, int row, QString &text, QPainter *canvas) override;
    bool RowMarked(int row) const override;
};

class TfStepReportPatient : public TfStepReportForm
{
    Q_OBJECT
public:
    explicit TfStepReportPatient(QWidget *parent = nullptr);
};

class TfStepReportDept : public TfStepReportForm
{
    Q_OBJECT
public:
    explicit TfStepReportDept(QWidget *parent = nullptr);
};

class TfStepReportDoc : public TfStepReportForm
{
    Q_OBJECT
public:
    explicit TfStepReportDoc(QWidget *parent = nullptr);
};

class TfStepReportFee : public TfStepReportForm
{
    Q_OBJECT
public:
    explicit TfStepReportFee(QWidget *parent = nullptr);
};

// Registers the five windows with the window table.
void RegisterStepReportWindows();

} // namespace qel::startup
