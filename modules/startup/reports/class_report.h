#pragma once
// The class report: a report window defined wholly by JSON in the template store. The scene
// (template "classReport_" + privilege id) names the caption and its angles; an angle names
// the overview data sources ("DateSet"), the overview layout ("Style", a report grid
// layout) and the fixed detail tabs ("FixReport"). A linked cell of the overview (a cell
// with an application id) opens the drill-down tabs its template lists. Every tab holds a
// main frame ("DsClient") and optionally an upper one ("DsTop"): a grid (plain, or a cross
// table with a total column) or a report template.
//
// Conditions handed to every frame: "sDate", "eDate" (the date edits, yyyy-mm-dd
// hh:nn:ss) and "Days" (whole days between them); templates receive them as quoted values.
// The window writes nothing to the database. Call order as for every module window:
// construct, initFm, show. Main thread only.

#include "framework/qel_form.h"
#include "modules/startup/reports/grid_group_popup.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/currency.h"

#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <vector>

class QComboBox;
class QDateTimeEdit;
class QPushButton;
class QLabel;
class QSplitter;
class QTabWidget;
class TCrmGrid;

class TfrRpPreview;
class TfrxUserDataSetComponent;

namespace qel::startup
{

class TQelReportGrid;

// One column of a grid title ("f:name,n:caption,w:width;" or the "N:caption,F:name;" form;
// "dt" the data type, "s:1" money, "a" the alignment).
struct TClassColumn {
    QString field;
    QString caption;
    int width = 80;
    QString dataType;
    QString align;
};
QList<TClassColumn> ParseClassTitle(const QString &title);

// The cross table of a grid frame: one row per distinct key, one column per cross value in
// order of first use, and a total per row. Cells never met stay empty.
class TCrossTable
{
public:
    void Add(const QStringList &keyValues, const QString &crossValue, const QString &number);
    int RowCount() const { return static_cast<int>(m_keys.size()); }
    const QStringList &CrossValues() const { return m_cross; }
    const QStringList &Key(int row) const { return m_keys[size_t(row)]; }
    // Empty when the row never met the cross value.
    // decimals as CurrencyTotal::text: money columns show two places, like their sum row.
    QString Cell(int row, int crossIndex, int decimals = -1) const;
    // The row's total as text.
    QString Total(int row) const { return m_totals[size_t(row)].text(); }
    // Writes the rows into a data grid whose key columns are laid out: a column per cross
    // value ("f_" + value, captioned with it, shown after the others) and "f_合计" ("合计",
    // shown last), both with the cross column's width, type and alignment; then the sum row.
    void Fill(TCrmGrid &grid, const QStringList &keyFields, const TClassColumn &crossColumn) const;

private:
    QHash<QString, int> m_rowOf, m_colOf;
    std::vector<QStringList> m_keys;
    QStringList m_cross;
    // Exact sums (the numbers are money as often as not).
    std::vector<std::vector<CurrencyTotal>> m_sums;
    std::vector<std::vector<bool>> m_met;
    std::vector<CurrencyTotal> m_totals;
};

class TfClassReportMain;

// A report frame of a detail tab.
class TfrClassReportMB : public QWidget
{
    Q_OBJECT
public:
    explicit TfrClassReportMB(QWidget *parent = nullptr) : QWidget(parent) {}
    virtual bool InitFrame(const QJsonObject &js, TfClassReportMain *fm) = 0;
    virtual bool openReport(const QStringList &conditionList) = 0;
    virtual void ClearData() { ++m_paintId; }
    qint64 PaintId() const { return m_paintId; }

protected:
    qint64 m_paintId = 0;
    QPointer<TfClassReportMain> m_form;
    QJsonObject m_js;
    QStringList m_conditions;
};

class TfrClassReportGrid : public TfrClassReportMB
{
    Q_OBJECT
public:
    explicit TfrClassReportGrid(QWidget *parent = nullptr);
    bool InitFrame(const QJsonObject &js, TfClassReportMain *fm) override;
    bool openReport(const QStringList &conditionList) override;
    void ClearData() override;

    TCrmGrid *SG = nullptr;
    QWidget *pnlGroup = nullptr;     // shown for FilterType 2
    QPushButton *btnGroup = nullptr; // "分组过虑"
    QString CrossField() const { return m_colField; }
    QString RowField() const { return m_rowField; }
    int FilterType() const { return m_filterType; }
    // The grouping pop-up, made on the first use of the button.
    TfPupGridGroup *PupGridGroup() const { return m_group; }
    void ShowGroup();

private:
    void showColumns();
    QList<TClassColumn> m_title;
    TClassColumn m_crossColumn;
    QString m_colField, m_rowField;
    int m_filterType = 0;
    TADOQuery m_query;
    QPointer<TfPupGridGroup> m_group;
};

class TfrClassReportFr3 : public TfrClassReportMB
{
    Q_OBJECT
public:
    explicit TfrClassReportFr3(QWidget *parent = nullptr);
    bool InitFrame(const QJsonObject &js, TfClassReportMain *fm) override;
    bool openReport(const QStringList &conditionList) override;

    QComboBox *cbbType = nullptr;
    QLabel *lbTemplate = nullptr;
    TfrRpPreview *frPreview = nullptr;
    // The report file of the chosen entry ("ClassReport_" + File in the reports folder).
    QString TemplateFile() const;
    // The variables of the last run in order: 打印人, 打印人编号, 打印时间, then the
    // conditions; the report reads them as data set "G" + the privilege id.
    QList<QPair<QString, QString>> Variables() const { return m_variables; }

private:
    void choose();
    void preview();
    TfrxUserDataSetComponent *m_dsVariables = nullptr;
    QList<QPair<QString, QString>> m_variables;
};

// A detail tab: an optional upper frame, a splitter and the main frame.
class TfClassReportTag : public QWidget
{
    Q_OBJECT
public:
    explicit TfClassReportTag(TfClassReportMain *form);
    // False when the main frame cannot be made.
    bool initForm(const QJsonObject &js);
    bool openReport(const QStringList &conditionList);

    TfrClassReportMB *frTop = nullptr;
    TfrClassReportMB *FrClient = nullptr;
    QSplitter *Splitter = nullptr;
    bool Loaded = false;
    bool DrillDown = false;

private:
    TfrClassReportMB *makeFrame(const QJsonObject &js);
    TfClassReportMain *m_form;
};

class TfClassReportMain : public TQelForm
{
    Q_OBJECT
public:
    static constexpr int EventWaitMs = 150;
    static constexpr int MaxTabs = 100;

    explicit TfClassReportMain(QWidget *parent = nullptr);
    ~TfClassReportMain() override;

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    QDateTimeEdit *dtSDate = nullptr;
    QDateTimeEdit *dtEDate = nullptr;
    QComboBox *drDate = nullptr;
    QComboBox *cbeAngle = nullptr;
    QLabel *lbAngle = nullptr;
    TQelReportGrid *ReportGrid = nullptr;
    QTabWidget *PC = nullptr;

    // ---- steps ----
    void AngleChange();
    void Query();
    void LoadCurrentTab();
    void AppClick(const QString &appID);
    QStringList Conditions() const { return m_conditions; }
    QString ReportsFolder() const;
    qint64 PrivilegeID() const { return m_id; }
    void setReportsFolder(const QString &folder) { m_reportsFolder = folder; }
    int FixPageCount() const { return m_fixPageCount; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    void buildForm();
    void applyPreset(int index);
    void dateChanged();
    void buildConditions();
    void closeTabs(int from);
    int openTabs(const QJsonArray &defs, bool drillDown);

    qint64 m_id = 0;
    QStringList m_conditions;
    QStringList m_detailIDs;
    QString m_tagAppID;
    QString m_reportsFolder;
    int m_fixPageCount = 0;
    bool m_shownOnce = false;
    bool m_presetting = false;
};

// Registers TfClassReportMain with the window table.
void RegisterClassReportWindows();

} // namespace qel::startup
