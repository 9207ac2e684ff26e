// TfReport: queries, print runs, the table view, continuous pages and export.
#include "modules/startup/reports/general_report.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/app_para.h"
#include "core/text/text_utils.h"
#include "core/transport/tcp_client.h"
#include "framework/condition.h"
#include "framework/dm.h"
#include "framework/error_form.h"
#include "framework/frx_rep_ex.h"
#include "framework/rp_preview.h"
#include "platform/ado/ado_query.h"
#include "platform/report/widgets/report_preview.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/message_box.h"

#include <QAction>
#include <QLabel>
#include <QPointer>

namespace qel::startup
{

namespace
{
const QString kNoDataTemplate = QStringLiteral("没找到数据.fr3");
// Shown in preview when no "Report_" + printName template exists; design and print keep the real
// name.
const QString kNoDesignTemplate = QStringLiteral("格式没设计.fr3");

bool isStandIn(const QString &name)
{
    return name == kNoDataTemplate || name == kNoDesignTemplate;
}

// The client's SQL time-out set aside for one request and put back on every way out.
class TNoSqlTimeOut
{
public:
    // With no session parameters or no client nothing is stored or changed; otherwise the old
    // time-out is kept and 0 is set for this request.
    TNoSqlTimeOut()
    {
        TAppPara *para = GetAppPara();
        m_client = para ? para->ATCPClient.data() : nullptr;
        if (m_client) {
            m_old = m_client->SQLTimeOut();
            m_client->setSQLTimeOut(0);
        }
    }
    // The QPointer skips the restore when the client was destroyed during the request.
    ~TNoSqlTimeOut()
    {
        if (m_client)
            m_client->setSQLTimeOut(m_old);
    }
    // Not copyable, so the old time-out is put back exactly once.
    TNoSqlTimeOut(const TNoSqlTimeOut &) = delete;
    TNoSqlTimeOut &operator=(const TNoSqlTimeOut &) = delete;

private:
    QPointer<TkivTCPClient> m_client;
    quint16 m_old = 0;
};
} // namespace

void TfReport::Query()
{
    pnlExplain->hide();
    // The busy state spans the whole query, including the nested steps that take their own.
    TBusy busy(this);
    if (m_isTableView)
        gridQuery();
    else
        PrintRun(qelfrx::ptPreview);
    // Runs after either branch, also when the run stopped early with a hint, since those steps
    // return rather than throw.
    storeDates();
}

void TfReport::gridQuery()
{
    // Binds the condition values into the builder; on failure the panel's own error text is shown
    // in red.
    if (!qelCondition->SetResSqlParamSeq()) {
        ShowHintMessage(qelCondition->QelsErr(), true);
        return;
    }
    TResSql &res = qelCondition->ResSql();
    res.AddParamSeq(GetQelParam()->qelSqlParamSeq());
    const QString content = GetQelParam()->getSqlAppDetailByID(m_sGridSourceID);
    // showSqlError sets the flag; clearing it first means an error already reported during
    // setValue is not reported a second time below.
    m_sqlErrorShown = false;
    // A failed build returns here without a message of its own.
    if (!res.setValue(content, false, false))
        return;
    const QString sql = res.getsql();
    if (sql.trimmed().isEmpty()) {
        if (!m_sqlErrorShown)
            showSqlError(QStringLiteral("sql解析错误,解析出空值"), content);
        return;
    }
    // The time-out is set aside only around OpenData and restored when the function returns.
    TNoSqlTimeOut noTimeOut;
    sgMain->OpenData(sql, true, false);
}

// Three fixed variables, then one per shown condition, so two conditions give five fields; the
// field names follow the same order and the data set holds one record.
void TfReport::rebuildVariables()
{
    TqelParam *session = GetQelParam();
    m_variables.clear();
    m_variables.append({QStringLiteral("打印人"), session->m_opterName});
    m_variables.append({QStringLiteral("打印人编号"), session->m_opterCode});
    m_variables.append({QStringLiteral("打印时间"), DateTimeToStrEx(Now())});
    for (const TqelData &d : qelCondition->getShowConditionSeq())
        m_variables.append({d.name, d.value});
    QStringList names;
    for (const auto &v : std::as_const(m_variables))
        names << v.first;
    dsVariables->DataSet.FieldNames = names;
    dsVariables->DataSet.RangeEndCount = 1;
}

void TfReport::PrintRun(int iType)
{
    // Designing lets an empty first source through and is passed on to the row-count check.
    const bool designing = iType == qelfrx::ptDesign;
    TBusy busy(this);
    frPreview->ClearRep();
    // With no run template SwitchContinuous and Export refuse until a new template is shown; a new
    // run always starts on normal pages, hence the "连续" caption.
    m_sRunTemplate.clear();
    ac_Continuous->setText(QStringLiteral("连续"));
    rebuildVariables();
    TqelParam *session = GetQelParam();
    // The angle's sources, limited by the number of data sets the report engine offers.
    const std::vector<TSourceTemplate> sources =
        SourceTemplates(*session->appDetailDs(), m_angle, FrxRepEx()->GetQelRepDataCount());
    if (sources.empty()) {
        ShowHintMessage(QStringLiteral("没找到可打印的sql【") + m_angle.detailPCode +
                            QStringLiteral("】，请更新表结构"),
                        true);
        return;
    }
    if (!qelCondition->SetResSqlParamSeq()) {
        ShowHintMessage(qelCondition->QelsErr(), true);
        return;
    }
    qelCondition->ResSql().AddParamSeq(session->qelSqlParamSeq());
    // Shared by every source of this run: set once the user has been asked and handed to CheckRows
    // for each later source.
    bool asked = false;
    // Sources count from 1 and fill data set k - 1; a negative result means the step failed.
    const int first = loadSource(1, sources.front());
    if (first < 0)
        return;
    if (first == 0 && !designing) {
        showTemplate(kNoDataTemplate, qelfrx::ptPreview);
        if (iType != qelfrx::ptPreview)
            ShowHintMessage(QStringLiteral("没找到可打印的数据"), true);
        return;
    }
    if (!checkRows(first, designing, asked))
        return;
    // sources[k] is source k + 1, so sources[2] fills data set 2 and is announced as the third.
    for (size_t k = 1; k < sources.size(); ++k) {
        const int rows = loadSource(static_cast<int>(k) + 1, sources[k]);
        if (rows < 0 || !checkRows(rows, designing, asked))
            return;
    }
    QString name = QStringLiteral("Report_") + m_angle.printName;
    if (iType == qelfrx::ptPreview && !FrxRepEx()->IsPrintFileExists(name))
        name = kNoDesignTemplate;
    int type = iType;
    // A local setting of "1" turns a plain print into a print with the printer dialog.
    if (iType == qelfrx::ptPrint &&
        TqelParam::getLocalParam(QStringLiteral("SysReportChoicePrint")) == QLatin1String("1"))
        type = qelfrx::ptPrintDialog;
    showTemplate(name, type);
}

bool TfReport::checkRows(qint64 rows, bool designing, bool &asked)
{
    // Go continues, TooMany stops with a red hint, Ask continues only on Yes and otherwise stops
    // with a plain hint.
    switch (CheckRows(rows, asked, designing)) {
    case TRowCheck::Go:
        return true;
    case TRowCheck::TooMany:
        ShowHintMessage(QStringLiteral("数据量【") + QString::number(rows) +
                            QStringLiteral("】太大,无法生成报表格式,请缩小条件范围"),
                        true);
        return false;
    case TRowCheck::Ask:
        asked = true;
        if (QelMessageBox(QStringLiteral("查询数据【") + QString::number(rows) +
                              QStringLiteral("】较大,生成报表格式可能需要【20分钟】，是否要继续"),
                          QStringLiteral("提示"), MB_YESNO | MB_ICONQUESTION, this) == IDYES)
            return true;
        ShowHintMessage(QStringLiteral("查询数据较大,己取消生成报表格式"), false);
        return false;
    }
    return false;
}

int TfReport::loadSource(int k, const TSourceTemplate &source)
{
    // Busy for this source alone, nested inside the run's own busy state.
    TBusy busy(this);
    ShowHintMessage(QStringLiteral("正在查询第【") + QString::number(k) +
                        QStringLiteral("】个数据源，请稍候..."),
                    false);
    TResSql &res = qelCondition->ResSql();
    m_sqlErrorShown = false;
    if (!res.setValue(source.content, false, false))
        return -1;
    const QString sql = res.getsql();
    if (sql.trimmed().isEmpty()) {
        if (!m_sqlErrorShown)
            showSqlError(QStringLiteral("sql解析错误,解析出空值"), source.content);
        return -1;
    }
    // A missing data module, query or data set fails with -1 and no message.
    TDM *dm = GetDM();
    TQelRepData *data = FrxRepEx()->GetQelRepData(k - 1);
    if (!dm || !dm->qry1 || !data)
        return -1;
    TADOQuery *query = dm->qry1;
    // Every source reopens the same dm->qry1; the count returned is that query's RecordCount after
    // opening.
    query->Close();
    query->setSQL(sql);
    if (!OpenSQL(sql, query))
        return -1;
    data->setqelEnabled(true);
    // The title and field flag from the build decide whether the data set holds records or
    // name/value variables.
    data->setADOQuery(query, res.QelSTitle(), res.QelIsField());
    return query->RecordCount();
}

void TfReport::showTemplate(const QString &name, int iType)
{
    // Recorded first so SwitchContinuous and Export know which template the report came from.
    m_sRunTemplate = name;
    FrxRepEx()->report(Report(), name, iType,
                       TqelParam::getLocalParam(QStringLiteral("SysReportPrintName")), true);
}

void TfReport::reprepare()
{
    QString why;
    // On failure the reason is shown in red and the preview keeps its old report.
    if (!Report()->PrepareReport(&why)) {
        ShowHintMessage(why, true);
        return;
    }
    frPreview->frxPreview1->SetReport(Report());
}

// Answers a builder function call: 0 when the name is not getsubxml (trimmed, any case), -1 with a
// message in result when the id has no source text, 1 with the text otherwise; an argument " 12 "
// looks up id "12".
int TfReport::subTemplate(const QString &name, const QString &arg, QString &result)
{
    if (name.trimmed().compare(QLatin1String("getsubxml"), Qt::CaseInsensitive) != 0)
        return 0;
    const QString id = arg.trimmed();
    const QString content = GetQelParam()->getSqlAppDetailByID(id);
    if (content.isEmpty()) {
        result = QStringLiteral("未找到应用场合 id =") + SqlQuoted(id, true);
        return -1;
    }
    // The blank in front of the call goes with it.
    result = QLatin1Char(' ') + content;
    return 1;
}

void TfReport::showSqlError(const QString &brief, const QString &detail)
{
    m_sqlErrorShown = true;
    GetErrorForm()->clearLog(0)->addLog(brief, detail)->qelShowModal(wsNormal);
}

// ---- views ----

void TfReport::SwitchTable()
{
    // The query runs again at once in the view just switched to.
    setTableView(!m_isTableView);
    Query();
}

void TfReport::SwitchContinuous()
{
    if (m_sRunTemplate.isEmpty() || isStandIn(m_sRunTemplate))
        return;
    // A caption of "连续" means the pages are normal now, so this switch makes them endless and
    // flips the caption to "正常"; on failure the caption stays.
    const bool endless = ac_Continuous->text() == QStringLiteral("连续");
    if (!FrxRepEx()->setEndlessHeightAndWidth(Report(), endless, QStringLiteral("Page1"))) {
        ShowHintMessage(QStringLiteral("打印格式设计有问题,报表中没有【Page1】页,请重新设计"),
                        true);
        return;
    }
    ac_Continuous->setText(endless ? QStringLiteral("正常") : QStringLiteral("连续"));
    TBusy busy(this);
    reprepare();
}

void TfReport::Export()
{
    // The grid export is named after the window title; an empty file with no reason gives no
    // message.
    if (m_isTableView) {
        QString why;
        const QString file =
            sgMain->SaveToExcellSheet(windowTitle() + QStringLiteral(".xls"), 1, true, &why);
        if (!file.isEmpty())
            ShowHintMessage(QStringLiteral("数据导出成功"), false);
        else if (!why.isEmpty())
            ShowHintMessage(why, true);
        return;
    }
    // The report export needs prepared pages and a template from the last run.
    if (!Report()->PreparedPages() || m_sRunTemplate.isEmpty()) {
        ShowHintMessage(QStringLiteral("没有可导出的报表,请先查询"), true);
        return;
    }
    TBusy busy(this);
    FrxRepEx()->expXLS(Report(), windowTitle());
    // After the export the report is prepared again and handed back to the preview.
    reprepare();
}

void TfReport::progressTick()
{
    lbProgress->setText(QStringLiteral("报表己生成【") + QString::number(m_pages) +
                        QStringLiteral("】页,请稍候.."));
    lbProgress->show();
    // ProgressDisableMs (220) is longer than ProgressMs (200), so the host window stays disabled
    // between ticks.
    SetHisMainUnEnabled(ProgressDisableMs);
    m_lastTickMs = TickCountMs();
}

} // namespace qel::startup
