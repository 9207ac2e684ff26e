/*
 * Drives the print-style dialog. setAPPCode loads the styles of an application code into SG, and
 * rowSelected copies the chosen row's template name and source codes into members. A design,
 * preview or print then either runs the report in process (loadRun, fillRepData, report) or, when
 * flow parameter 105 is 1, goes as a JSON job over UDP to a local print service of this user
 * (IsHisPrinterQueue, BuildPrintJob, sendPrintJob). Both paths read the parameters set by
 * AddParam/AddParamSeq and the default data set filled by fillDefaultDs. HoldOpen keeps the dialog
 * alive through waits that run the event loop, finishReport closes a hidden dialog once a report
 * ends, and with a bulk handler a second page steps through records.
 */
#include "framework/qel_print.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/page_control.h"
#include "controls/skin/rich_edit.h"
#include "core/session/app_para.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/system/socket_owner.h"
#include "core/text/text_utils.h"
#include "core/transport/tcp_client.h"
#include "core/transport/udp_mess.h"
#include "framework/control_ex.h"
#include "framework/dm.h"
#include "framework/frx_rep_ex.h"
#include "framework/report_functions.h"
#include "platform/ado/ado_query.h"
#include "platform/report/report.h"
#include "platform/report/report_expr.h"
#include "platform/report/widgets/report_preview.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/widgets/message_box.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QUdpSocket>
#include <QVBoxLayout>

namespace
{
// Column dictionary SetSGDataDict applies to SG; the fields named here are the ones setAPPCode's
// query returns and the rest of the dialog reads by name.
const char *const kGridDict = "N:名称,F:name,A:0,W:300; N:默认,F:def,A:0,W:35; F:printName; "
                              "F:DictPCode; F:DetailPCode; F:DetailIDList; F:type; F:ID;";
// Ini section under which storeBulkSelection writes, and loadBulkSelection reads, the checked
// style ids of each application code.
const char *const kBulkSection = "多选打印";
// File name of the print service program, started from the program folder when no service answers
// a ping.
const char *const kServiceProgram = "qelreportsvc";

// The shared instance GetPrintStyleForm hands out; being a QPointer it reads null once the dialog
// is deleted.
QPointer<TfQelPrint> g_printForm;

// The operator id as a plain number for SQL: the session's m_opterID trimmed and converted, so
// text that is no number gives 0; without a session the answer is "0".
QString operatorId()
{
    TqelParam *session = GetQelParam();
    return session ? QString::number(session->m_opterID.trimmed().toLongLong()) : QStringLiteral("0");
}

// A template named by the server stays a plain file name: folders are dropped.
QString plainFileName(const QString &name)
{
    // Cuts after the last slash or backslash, e.g. "x\y" gives "y"; cut is -1 when neither occurs,
    // so mid(0) keeps the whole name, and "." or ".." answer empty so they never name a folder.
    const int cut = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const QString plain = name.mid(cut + 1).trimmed();
    return plain == QLatin1String("..") || plain == QLatin1String(".") ? QString() : plain;
}

// A modal error box with an OK button only.
void showError(const QString &text)
{
    QelMessageBox(text, QStringLiteral("错误"), MB_OK | MB_ICONERROR);
}

// Creates a push button on parent and appends it to the row layout, which places it.
QPushButton *button(const QString &caption, QWidget *parent, QHBoxLayout *row)
{
    auto *b = new QPushButton(caption, parent);
    row->addWidget(b);
    return b;
}

} // namespace

// Turns a comma-separated id list into a filter matching any of them, e.g. "3, ,7" gives "id =" +
// quoted 3 + " or id =" + quoted 7; blank entries are skipped, so an empty or all-blank list
// answers an empty string, which selectSources takes as no id list.
QString PrintIdListToFilter(const QString &idList)
{
    QStringList terms;
    for (const QString &id : idList.split(QLatin1Char(','))) {
        if (id.trimmed().isEmpty())
            continue;
        terms << QStringLiteral("id =") + SqlQuoted(id.trimmed());
    }
    return terms.join(QStringLiteral(" or "));
}

// One in-process run: the report and the data sets it reads. A preview keeps its run alive.
struct TfQelPrint::Run {
    // The report refers to defaultDs and to the sets, so all three live in one object; loadRun
    // shares it with a preview so its data stays valid while the preview reads it.
    TfrxReport report;
    TfrxUserDataSet defaultDs;
    // One data set per source, named A0, A1 and so on in the order fillRepData adds them.
    std::vector<std::unique_ptr<TfrxTableDataSet>> sets;
};

// Keeps the dialog, its messenger and so the socket the service checks as it reads a job,
// through waits that run the event loop: the window's close button (or a caller's close)
// meanwhile only hides it, and the close is completed when the last hold ends.
class TfQelPrint::HoldOpen
{
public:
    // The first hold saves the DeleteOnClose attribute and turns it off, so a close during a wait
    // only hides the dialog; nested holds only count up.
    explicit HoldOpen(TfQelPrint *f) : m_f(f)
    {
        if (f->m_holds++ == 0) {
            f->m_heldDeleteOnClose = f->testAttribute(Qt::WA_DeleteOnClose);
            f->m_closedWhileHeld = false;
            f->setAttribute(Qt::WA_DeleteOnClose, false);
        }
    }
    ~HoldOpen()
    {
        // Only the last hold restores the attribute; when the dialog was already deleted (m_f
        // null) nothing is touched.
        if (!m_f || --m_f->m_holds > 0)
            return;
        m_f->setAttribute(Qt::WA_DeleteOnClose, m_f->m_heldDeleteOnClose);
        // The close event was delivered and accepted; a second close of a closed window
        // does nothing, so the freeing it skipped is done here.
        if (m_f->m_closedWhileHeld && m_f->m_heldDeleteOnClose && !m_f->isVisible()) {
            // DeleteOnClose is cleared again so nothing else frees the dialog while deleteLater is
            // pending; a dialog shown again after that close is not visible-hidden and so is kept.
            m_f->setAttribute(Qt::WA_DeleteOnClose, false);
            m_f->deleteLater();
        }
    }
    HoldOpen(const HoldOpen &) = delete;
    HoldOpen &operator=(const HoldOpen &) = delete;

private:
    QPointer<TfQelPrint> m_f;
};

// Builds two pages: ts1 with the style grid and its design, preview, print and close buttons, ts2
// with the read-only record text and the bulk buttons; FResSql, created here, holds the print
// parameters and parses each source.
TfQelPrint::TfQelPrint(QWidget *parent) : TQelForm(parent), FResSql(std::make_unique<TResSql>())
{
    setObjectName(QStringLiteral("fQelPrint"));
    setWindowTitle(QStringLiteral("打印样式"));
    setAttribute(Qt::WA_DeleteOnClose, true);
    resize(420, 360);
    TAppPara *para = GetAppPara();
    // The fallback path ends with a separator because loadRun and BuildPrintJob append "reports"
    // straight onto m_appPath.
    m_appPath = para ? para->AppPath : QCoreApplication::applicationDirPath() + QLatin1Char('/');

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PC = new TDePageControl(this);
    PC->setQelkivTab(false);
    PC->setQelLockTabCount(2);
    layout->addWidget(PC);
    ts1 = PC->AddForm(QStringLiteral("打印格式  "));
    ts2 = PC->AddForm(QStringLiteral("打印信息  "));

    auto *page1 = new QVBoxLayout(ts1);
    SG = new TkivInputGrid(ts1);
    SG->setObjectName(QStringLiteral("SG"));
    page1->addWidget(SG);
    auto *row1 = new QHBoxLayout;
    page1->addLayout(row1);
    btnDesign = button(QStringLiteral("设计"), ts1, row1);
    btnPreview = button(QStringLiteral("预览"), ts1, row1);
    btnPrint = button(QStringLiteral("打印"), ts1, row1);
    btnClose = button(QStringLiteral("关闭"), ts1, row1);

    auto *page2 = new QVBoxLayout(ts2);
    edtInfo = new TkivRichEdit(ts2);
    edtInfo->setReadOnly(true);
    page2->addWidget(edtInfo);
    auto *row2 = new QHBoxLayout;
    page2->addLayout(row2);
    btnPrior = button(QStringLiteral("上一条(&B)"), ts2, row2);
    btnNext = button(QStringLiteral("下一条(&N)"), ts2, row2);
    btnPrintP = button(QStringLiteral("打印(&P)"), ts2, row2);
    btnClose2 = button(QStringLiteral("关闭"), ts2, row2);

    pm1 = new QMenu(this);
    pm1->addAction(QStringLiteral("设置为默认打印"), this, [this] { SetDefaultPrint(); });
    // The style menu stays off until setAPPCode finds more than one row and switches the grid to
    // the custom policy this connection serves.
    SG->setContextMenuPolicy(Qt::NoContextMenu);
    connect(SG, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pm1->popup(SG->mapToGlobal(pos)); });

    // Messenger to the print service on the local host for this user only: it sends to the service
    // port, which IsHisPrinterQueue may move to a port of this user's own, and listens on its
    // local port.
    um = new TkivUDPMess(this);
    um->setQelSameUserOnly(true);
    um->setQelUDPHost(QStringLiteral("127.0.0.1"));
    um->setQelUDPPort(1802);
    um->setQelLocalPort(1801);
    um->OnQelLogging = [](TkivUDPMess *, const QString &text) {
        if (TAppPara *p = GetAppPara())
            p->ShowLog(text, 0);
    };

    connect(btnDesign, &QPushButton::clicked, this, [this] { btnDesignClick(); });
    connect(btnPreview, &QPushButton::clicked, this, [this] { btnPreviewClick(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { act_PrintExecute(); });
    connect(btnPrintP, &QPushButton::clicked, this, [this] { act_PrintExecute(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
    connect(btnClose2, &QPushButton::clicked, this, [this] { close(); });
    // The bulk buttons step only while a bulk handler is set; MoveBulk passes the step to the
    // handler as its row argument.
    connect(btnPrior, &QPushButton::clicked, this, [this] {
        if (FOnQelBulkPrinMove)
            MoveBulk(-1);
    });
    connect(btnNext, &QPushButton::clicked, this, [this] {
        if (FOnQelBulkPrinMove)
            MoveBulk(1);
    });

    QString result;
    // Applies the column dictionary; the message it leaves in result is not looked at.
    QelControlEx().SetSGDataDict(SG, QString::fromUtf8(kGridDict), result, true);
    // The grid's loads go through the form's OpenSQL, so setAPPCode's query runs as the form's
    // other SQL does.
    SG->OnQelOpenData = [this](QObject *, TADOQuery *q) { return OpenSQL(q->SQL(), q); };
    // A click on a row makes it the current style.
    SG->OnQelClick = [this](QObject *) { rowSelected(); };
    // Starts with no bulk handler: ts2 hidden and disabled, ts1 active.
    setOnQelBulkPrinMove(nullptr);
}

TfQelPrint::~TfQelPrint()
{
    // Remembers the checked styles before the grid goes; storeBulkSelection does nothing for a
    // list without checkboxes or without an application code.
    storeBulkSelection();
}

// Answers the shared dialog, creating a new parentless one when none exists or the last one was
// deleted.
TfQelPrint *GetPrintStyleForm()
{
    if (!g_printForm)
        g_printForm = new TfQelPrint;
    return g_printForm;
}

// Null before the first loadRun; afterwards the report of the latest run, which a preview may
// still share.
TfrxReport *TfQelPrint::Report() const
{
    return m_run ? &m_run->report : nullptr;
}

// Counts rows from 1 (row 0 is the title) up to the first empty ID, so trailing empty grid rows
// are not styles; e.g. ids in rows 1 and 2 and an empty row 3 give 2.
int TfQelPrint::dataRowCount() const
{
    int n = 0;
    for (int r = 1; r < SG->RowCount() && !SG->GetValue(QStringLiteral("ID"), QString(), r).isEmpty();
         ++r)
        ++n;
    return n;
}

// ---- styles --------------------------------------------------------------------------------

bool TfQelPrint::setAPPCode(const QString &sAPPCode)
{
    // A new application code drops the bulk handler and the old template name, so the check
    // further down tells whether this load selected any style.
    m_sAPPCode = sAPPCode;
    setOnQelBulkPrinMove(nullptr);
    m_printName.clear();
    // Every style of the code, with def 1 on the one this operator marked as default (left join on
    // T_Sys_App_Master_Def by user id), in orderno order.
    const QString sql =
        QStringLiteral("select name,printName,DictPCode,DetailPCode,DetailIDList,type,def.def,ma.id "
                       "from t_sys_app_master ma  left join (select AppMasterID,1 def from  "
                       "T_Sys_App_Master_Def  where userID=") +
        operatorId() + QStringLiteral(") def on def.AppMasterID = ma.id") +
        QStringLiteral(" where appCode=") + SqlQuoted(sAPPCode) + QStringLiteral(" order by orderno");
    if (!SG->OpenData(sql, true))
        return false;
    // The list gets checkboxes when any style has type 2; the default row is the last one with def
    // set, else row 1.
    const int rows = dataRowCount();
    bool bulk = false;
    int defRow = 1;
    for (int r = 1; r <= rows; ++r) {
        if (SG->GetValue(QStringLiteral("type"), QString(), r).trimmed() == QLatin1String("2"))
            bulk = true;
        if (!SG->GetValue(QStringLiteral("def"), QString(), r).isEmpty())
            defRow = r;
    }
    SG->setQelCheckBoxed(bulk);
    // The menu that sets a default is offered only when there is more than one style to choose
    // from.
    SG->setContextMenuPolicy(rows > 1 ? Qt::CustomContextMenu : Qt::NoContextMenu);
    if (rows > 0) {
        // The def marks are reset to the one default row, and rowSelected fills the template
        // members from it.
        SG->setRow(defRow);
        SG->SetValueAll(QStringLiteral("def"), QString());
        SG->SetValue(QStringLiteral("def"), QStringLiteral("√"), defRow);
        rowSelected();
    }
    // Only rowSelected sets m_printName, so empty means no style row was taken; a found code
    // starts over with the session's parameters only and an empty default data set.
    if (!m_printName.isEmpty()) {
        FResSql->ClearParam();
        if (TqelParam *session = GetQelParam())
            FResSql->AddParamSeq(session->qelSqlParamSeq());
        m_qelDefaultDs.Clear();
        return true;
    }
    // A missing code is a plain hint, not an error box, and the answer is false.
    ShowHintMessage(QStringLiteral("找不到可打印的信息【") + sAPPCode + QStringLiteral("】"), false,
                    1500);
    return false;
}

// Selects the style whose ID equals application code + "_" + trimmed ACode, ignoring case, e.g.
// code "P" and ACode " 2 " look for "P_2"; the match gets the grid's default mark for this showing
// only, without the database row SetDefaultPrint writes. False when no row matches, leaving the
// selection as it was.
bool TfQelPrint::SetDefRow(const QString &ACode)
{
    const QString id = m_sAPPCode + QLatin1Char('_') + ACode.trimmed();
    const int rows = dataRowCount();
    for (int r = 1; r <= rows; ++r) {
        if (GetID(r).compare(id, Qt::CaseInsensitive) != 0)
            continue;
        SG->setRow(r);
        SG->SetValueAll(QStringLiteral("def"), QString());
        SG->SetValue(QStringLiteral("def"), QStringLiteral("√"), r);
        rowSelected();
        return true;
    }
    return false;
}

QString TfQelPrint::GetID(int iRow) const
{
    // The row's ID cell; empty for the title row or a row past the styles.
    return SG->GetValue(QStringLiteral("ID"), QString(), iRow);
}

void TfQelPrint::rowSelected()
{
    // Only data rows count: the title row and empty trailing rows leave the members unchanged.
    const int r = SG->Row();
    if (r < 1 || r > dataRowCount())
        return;
    setWindowTitle(QStringLiteral("打印样式【") + SG->GetValue(QStringLiteral("name"), QString(), r) +
                   QStringLiteral("】"));
    // These members feed every later print: printName names the template, DetailPCode and
    // DetailIDList choose the sources in selectSources.
    m_printName = SG->GetValue(QStringLiteral("printName"), QString(), r);
    m_DictPCode = SG->GetValue(QStringLiteral("DictPCode"), QString(), r);
    m_DetailPCode = SG->GetValue(QStringLiteral("DetailPCode"), QString(), r);
    m_DetailIDList = SG->GetValue(QStringLiteral("DetailIDList"), QString(), r);
    if (TAppPara *para = GetAppPara()) {
        para->ShowLog(QStringLiteral("[PrintAppCode]:") + m_DetailPCode, 0);
        if (!m_DetailIDList.isEmpty())
            para->ShowLog(QStringLiteral("[PrintAppCodeByID]:") + m_DetailIDList, 0);
    }
}

void TfQelPrint::SetDefaultPrint()
{
    // Makes the current row this operator's default for the code: the old mark is deleted and,
    // except for row 1, a new one inserted, both in one transaction; row 1 needs no row since
    // setAPPCode falls back to row 1 when none is marked.
    const int r = SG->Row();
    const QString id = GetID(r);
    if (id.isEmpty())
        return;
    TStringList sqls;
    sqls.Add(QStringLiteral("delete from T_Sys_App_Master_Def where appcode=") + SqlQuoted(m_sAPPCode) +
             QStringLiteral("  and userID=") + operatorId());
    if (r != 1)
        sqls.Add(QStringLiteral("insert into T_Sys_App_Master_Def(AppMasterID,userID,appcode) values(") +
                 SqlQuoted(id) + QLatin1Char(',') + operatorId() + QLatin1Char(',') +
                 SqlQuoted(m_sAPPCode) + QLatin1Char(')'));
    if (!TransSQL(sqls))
        return;
    // The grid's mark moves only after the transaction succeeded.
    SG->SetValueAll(QStringLiteral("def"), QString());
    SG->SetValue(QStringLiteral("def"), QStringLiteral("√"), r);
}

// ---- parameters and the default data set ----------------------------------------------------

void TfQelPrint::AddParam(const QString &sName, const QString &sValue, bool isClearParam)
{
    // With isClearParam the parameters restart from the session's own sequence before sName is
    // added as a quoted value; without it the value joins the current set.
    if (isClearParam) {
        FResSql->ClearParam();
        if (TqelParam *session = GetQelParam())
            FResSql->AddParamSeq(session->qelSqlParamSeq());
    }
    FResSql->AddParam(sName, sValue, qelStrQuoted);
}

void TfQelPrint::AddParamSeq(const TqelDataSeq &ParamSeq, bool isClearParam)
{
    // As AddParam, for a whole sequence at once.
    if (isClearParam) {
        FResSql->ClearParam();
        if (TqelParam *session = GetQelParam())
            FResSql->AddParamSeq(session->qelSqlParamSeq());
    }
    FResSql->AddParamSeq(ParamSeq);
}

void TfQelPrint::setDefaultDsBySG(TkivInputGrid *grid, int iRow, bool isClear)
{
    // Copies one grid row into the default data set keyed by column title; isClear empties the set
    // first even when nothing is then added.
    if (isClear)
        m_qelDefaultDs.Clear();
    if (!grid)
        return;
    // iRow below 0 means the grid's current row; a row still out of range, or no grid, adds
    // nothing.
    if (iRow < 0)
        iRow = grid->Row();
    if (iRow < 0 || iRow >= grid->RowCount())
        return;
    for (int c = 0; c < grid->ColCount(); ++c) {
        const QString title = grid->Cells(c, 0);
        // Only columns wider than 4 pixels with a title are taken, so hidden and untitled columns
        // stay out.
        if (grid->ColWidths(c) > 4 && !title.isEmpty())
            m_qelDefaultDs.setValue(title, grid->Cells(c, iRow));
    }
}

void TfQelPrint::fillDefaultDs()
{
    // Sets the print operator, operator code and print time (the app para's CurrentDateTime when
    // there is one, else local time), then the session parameters and last the dialog's
    // parameters, in that order.
    TqelParam *session = GetQelParam();
    TAppPara *para = GetAppPara();
    const QDateTime now =
        para ? DateTimeToQDateTime(para->CurrentDateTime()) : QDateTime::currentDateTime();
    m_qelDefaultDs.setValue(QStringLiteral("打印人"), session ? session->m_opterName : QString());
    m_qelDefaultDs.setValue(QStringLiteral("打印人编号"), session ? session->m_opterCode : QString());
    m_qelDefaultDs.setValue(QStringLiteral("打印时间"),
                            now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (session)
        for (const TqelData &d : session->qelSqlParamSeq())
            m_qelDefaultDs.setValue(d.name, d.value);
    for (const TqelData &d : FResSql->GetParamSeq())
        m_qelDefaultDs.setValue(d.name, d.value);
}

// ---- data sources ----------------------------------------------------------------------------

bool TfQelPrint::selectSources(std::vector<Source> &sources)
{
    // Reads the content of each source row of the current style from the session's cached detail
    // query: by the DetailIDList ids when there are any, else by appCode = DetailPCode. False when
    // there is no active query or no row matched.
    sources.clear();
    TqelParam *session = GetQelParam();
    TADOQuery *q = session ? session->adoAPPDetail() : nullptr;
    if (!q || !q->Active())
        return false;
    QString filter = PrintIdListToFilter(m_DetailIDList);
    if (filter.isEmpty())
        filter = QStringLiteral("appCode=") + SqlQuoted(m_DetailPCode);
    const QString oldFilter = q->Filter();
    const bool oldFiltered = q->Filtered();
    if (q->setFilter(filter)) {
        q->setFiltered(true);
        for (q->First(); !q->Eof(); q->Next()) {
            TField *f = q->FieldByName(QStringLiteral("content"));
            sources.push_back({f ? f->AsString() : QString()});
        }
    }
    // The query's own filter is put back whether or not the new one was accepted: filtering goes
    // off, the old text returns, then the old filtered state.
    q->setFiltered(false);
    q->setFilter(oldFilter);
    q->setFiltered(oldFiltered);
    return !sources.empty();
}

namespace
{

// A money column holds ten-thousandths; the report gets the amount itself, exactly.
QVariant reportValue(const TField *f)
{
    const QVariant v = f->Value();
    if (f->DataType() == adCurrency && v.isValid())
        return frx::MoneyValue(Currency::fromRaw(v.toLongLong()));
    return v;
}

} // namespace

int TfQelPrint::fillRepData(int n, const Source &source, int)
{
    // Parses the source's XML into FResSql, which also carries the current parameters, then opens
    // its SQL and adds a data set named "A" + n to m_run, which must be the run loadRun has just
    // made. Answers the query's row count, or -1 after a parse error (shown) or an empty or failed
    // SQL.
    if (!FResSql->setValue(source.content, false, false)) {
        showError(QStringLiteral("xml解析错误\r\n") + FResSql->GetErrmsg());
        return -1;
    }
    const QString sql = FResSql->getsql();
    TADOQuery query;
    if (sql.isEmpty() || !OpenSQL(sql, &query))
        return -1;
    auto ds = std::make_unique<TfrxTableDataSet>();
    ds->UserName = QStringLiteral("A") + QString::number(n);
    const int rows = query.RecordCount();
    // A field source becomes a table of records; any other becomes a list of variables.
    if (FResSql->QelIsField()) {
        // Report field names are the title map's when the source has one (as the preview
        // frame reads it), else the query's own.
        QStringList columns;
        std::vector<const TField *> from; // null: the map names no field of the query
        const auto titled = ReportTitleFields(FResSql->QelSTitle());
        // Column order follows the title map; a title whose field the query lacks gets a null
        // value in every row.
        for (const auto &[name, field] : titled) {
            columns << name;
            from.push_back(query.FindField(field));
        }
        // Without a title map every query field becomes a column under its own name.
        if (titled.empty())
            for (int c = 0; c < query.FieldCount(); ++c) {
                columns << query.Fields(c)->FieldName();
                from.push_back(query.Fields(c));
            }
        std::vector<std::vector<QVariant>> data;
        for (query.First(); !query.Eof(); query.Next()) {
            std::vector<QVariant> row;
            for (const TField *f : from)
                row.push_back(f ? reportValue(f) : QVariant());
            data.push_back(std::move(row));
        }
        ds->SetRecords(columns, std::move(data));
    } else {
        // Name/value rows: the first column names a variable, the second holds it.
        std::vector<std::pair<QString, QVariant>> pairs;
        for (query.First(); !query.Eof(); query.Next())
            if (query.FieldCount() >= 2)
                pairs.emplace_back(query.Fields(0)->AsString(), reportValue(query.Fields(1)));
        ds->SetVariables(pairs);
    }
    m_run->sets.push_back(std::move(ds));
    // The count is of the query's rows in both shapes.
    return rows;
}

// ---- in-process report -----------------------------------------------------------------------

std::shared_ptr<TfQelPrint::Run> TfQelPrint::loadRun(int iTypt, QString &file)
{
    auto run = std::make_shared<Run>();
    // m_run is replaced first: fillRepData adds its sets there and Report() then answers the new
    // report, while a preview still holding the old Run keeps it alive.
    m_run = run;
    fillDefaultDs();
    std::vector<Source> sources;
    // No matching source is a red hint naming DetailPCode.
    if (!selectSources(sources)) {
        ShowHintMessage(QStringLiteral("没找到可打印的sql【") + m_DetailPCode +
                            QStringLiteral("】，请更新表结构"),
                        true, 1500);
        return nullptr;
    }
    // The first source decides whether there is anything to print: zero rows stop a preview or
    // print but not a design (iTypt 0), which may open on an empty result.
    const int first = fillRepData(0, sources[0], iTypt);
    if (first < 0)
        return nullptr;
    if (first == 0 && iTypt != 0) {
        // Nothing to print, and the cashier is told so rather than left waiting.
        ShowHintMessage(QStringLiteral("没找到可打印的数据【") + m_sAPPCode + QStringLiteral("】"),
                        false, 1500);
        return nullptr;
    }
    // Further sources follow, up to MaxDataSets in all; any one that fails stops the run.
    for (int n = 1; n < static_cast<int>(sources.size()) && n < MaxDataSets; ++n)
        if (fillRepData(n, sources[static_cast<size_t>(n)], iTypt) < 0)
            return nullptr;

    // A preview outlives this dialog: the data set keeps its own copy of the values.
    QHash<QString, QString> values;
    run->defaultDs.UserName = QStringLiteral("D");
    for (int i = 0; i < m_qelDefaultDs.getCount(); ++i) {
        const QString key = m_qelDefaultDs.getKeyName(i);
        run->defaultDs.FieldNames << key;
        values.insert(key.toLower(), m_qelDefaultDs.getValue(i));
    }
    // Lookups in D ignore case: keys are stored lower-cased and the asked field is lowered, e.g. a
    // key "PatName" is found as "patname" or "PATNAME"; an unknown field gives an empty QVariant.
    run->defaultDs.OnGetValue = [values](const TfrxUserDataSet &, const QString &field) {
        const auto it = values.constFind(field.toLower());
        return it == values.constEnd() ? QVariant() : QVariant(*it);
    };

    // The template is looked up in the reports folder by its plain name; for a design a missing
    // file still gets a path there so the designer can create it, while an empty name leaves file
    // empty.
    const QString folder = m_appPath + QStringLiteral("reports");
    const QString name = plainFileName(m_printName);
    file = frx::ResolveTemplate(folder, name);
    if (iTypt == 0) {
        if (file.isEmpty() && !name.isEmpty())
            file = QDir(folder).filePath(name);
        return run;
    }
    // For preview and print a missing template is an error telling the operator to design it again
    // or copy it into the folder.
    if (file.isEmpty()) {
        showError(
            QStringLiteral("票据格式 【") + m_printName +
            QStringLiteral("】 不存在,您可以\r\n1.重新设计这个票据格式.\r\n 2.从其它地方拷到【") +
            folder + QStringLiteral("】这个目录"));
        return nullptr;
    }
    QString why;
    if (!run->report.LoadFromFile(file, &why)) {
        showError(why);
        return nullptr;
    }
    // The system's report functions (money words and the like), as every print has them.
    AddSystemReportFunctions(run->report);
    // Every source set is added first and D last; they stay valid as long as the report because
    // they sit in the same Run.
    for (auto &ds : run->sets)
        run->report.AddDataSet(ds.get());
    run->report.AddDataSet(&run->defaultDs);
    return run;
}

bool TfQelPrint::CanPrint()
{
    // Loads the style as for a preview and prepares the report without showing or printing, so a
    // caller learns beforehand whether template and data make a report; failures are shown, and
    // the run stays in m_run.
    QString file;
    const std::shared_ptr<Run> run = loadRun(1, file);
    if (!run)
        return false;
    QString why;
    if (!run->report.PrepareReport(&why)) {
        showError(QStringLiteral("打印格式【") + m_printName + QStringLiteral("】无法生成：") +
                  why);
        return false;
    }
    return true;
}

void TfQelPrint::report(int iTypt, const QString &PrinterName, bool PrintShowDialog)
{
    // iTypt chooses the use: 0 design, 1 preview, 3 print with the printer dialog, other values
    // print directly (act_PrintExecute passes 2). However the method ends, finishReport runs, so a
    // hidden dialog closes after a direct print, a design or a failure.
    struct Finally {
        TfQelPrint *f;
        ~Finally() { f->finishReport(); }
    } finally{this};

    QString file;
    const std::shared_ptr<Run> run = loadRun(iTypt, file);
    if (!run)
        return;
    QString why;
    if (iTypt == 0) {
        // The designer opens the resolved or new file as a window of its own and frees itself on
        // close; a failed open is freed at once and its reason shown as a red hint.
        auto *design = new TfrxDesignView;
        design->setAttribute(Qt::WA_DeleteOnClose, true);
        if (!design->Open(file, &why)) {
            delete design;
            ShowHintMessage(why, true, 1500);
            return;
        }
        design->show();
        return;
    }
    // The report's events may come after the dialog is gone, so they reach it only through a
    // guarded pointer; m_isCreateRepIng is true while a document is generated, and a finished
    // print writes the log row PrintLog prepared.
    QPointer<TfQelPrint> self(this);
    run->report.OnBeginDoc = [self] {
        if (self)
            self->m_isCreateRepIng = true;
    };
    run->report.OnEndDoc = [self] {
        if (self)
            self->m_isCreateRepIng = false;
    };
    run->report.OnAfterPrintReport = [self] {
        if (self)
            self->writePrintLog();
    };

    if (iTypt == 1) {
        auto *preview = new TfrxPreviewDialog;
        preview->setAttribute(Qt::WA_DeleteOnClose, true);
        preview->Preview()->ShowPrintDialog = PrintShowDialog;
        // Printing goes through this dialog's print action, never the preview's.
        preview->Preview()->RemovePrintButton();
        if (!preview->Preview()->SetReport(&run->report)) {
            // The reason stood only in the preview's own bar: it is shown before it goes.
            const QString reason = preview->Preview()->StatusText();
            delete preview;
            showError(QStringLiteral("打印格式【") + m_printName + QStringLiteral("】无法生成：") +
                      reason);
            return;
        }
        // The preview reads the run's pages and data until it closes.
        connect(preview, &QObject::destroyed, preview, [run] {});
        preview->show();
        return;
    }
    const QString printer = frx::ChoosePrinter(PrinterName, true);
    // An empty printer is an error only when no OnPrintReport handler takes the print instead; a
    // handler is given the empty name.
    if (printer.isEmpty() && !OnPrintReport) {
        showError(QStringLiteral("找不到打印机") + PrinterName);
        return;
    }
    const bool dialog = iTypt == 3;
    const bool ok = OnPrintReport ? OnPrintReport(run->report, printer, dialog, &why)
                                  : frx::PrintReport(run->report, printer, dialog, this, &why);
    // A failure that left no reason shows nothing.
    if (!ok && !why.isEmpty())
        showError(why);
}

void TfQelPrint::finishReport()
{
    // A dialog used only to print directly goes away; the next caller starts fresh, and is
    // never handed this one while its deletion is pending (a caller may hold its form across
    // a modal dialog, whose loop would delete it).
    if (!isVisible()) {
        // g_printForm is dropped only for a dialog that will free itself; with DeleteOnClose off,
        // as during a HoldOpen, it stays the shared one.
        if (testAttribute(Qt::WA_DeleteOnClose) && g_printForm == this)
            g_printForm = nullptr;
        close();
    }
}

void TfQelPrint::PrintLog(const QString &sExeID, const QString &digest, const QString &memo,
                          int iType)
{
    // Stores the log row writePrintLog inserts after a finished print.
    m_TPWLog = {sExeID, digest, memo, iType};
    m_bTPWLog = true;
}

void TfQelPrint::writePrintLog()
{
    // Inserts one row into T_MT_Inchange_Log with type 6, a new key id, the stored ExeID, digest
    // and memo, the operator and the server time, in its own transaction; without PrintLog nothing
    // is written.
    if (!m_bTPWLog)
        return;
    TAppPara *para = GetAppPara();
    TqelParam *session = GetQelParam();
    TResSql builder;
    builder.setTable(QStringLiteral("T_MT_Inchange_Log"), QString(), true);
    builder.AddParam(QStringLiteral("id"), QString::number(para ? para->GetKeyID() : 0), qelStrQuoted);
    builder.AddParam(QStringLiteral("ExeID"), m_TPWLog.ExeID, qelStrQuoted);
    builder.AddParam(QStringLiteral("type"), QStringLiteral("6"), qelStrQuoted);
    builder.AddParam(QStringLiteral("digest"), m_TPWLog.digest, qelStrQuoted);
    builder.AddParam(QStringLiteral("memo"), m_TPWLog.memo, qelStrQuoted);
    builder.AddParam(QStringLiteral("opterId"), operatorId(), qelStrQuoted);
    builder.AddParam(QStringLiteral("optdate"),
                     session ? session->getSrcDateTime(false, true) : QString(), qelStrQuoted);
    builder.AddParam(QStringLiteral("sflag"), QStringLiteral("1"), qelStrQuoted);
    TStringList sqls;
    sqls.Add(builder.getInsert(false));
    TransSQL(sqls);
}

// ---- print service ---------------------------------------------------------------------------

namespace
{

// The port of this user's own print service, once the shared one was held by another user.
quint16 &ownServicePort()
{
    // Kept for the life of the process, so later prints reuse the same own port while no other
    // user holds it.
    static quint16 port = 0;
    return port;
}

bool ownsServicePort(quint16 port)
{
    // True only when this user holds the local UDP port; any other answer counts as not owned.
    return qel::sys::UdpPortOwner(QHostAddress(QHostAddress::LocalHost), port) ==
           qel::sys::TPortOwner::Own;
}

quint16 freeUdpPort()
{
    // Binding to port 0 lets the system pick a free local port, which is released when the probe
    // goes; 0 when binding fails.
    QUdpSocket probe;
    return probe.bind(QHostAddress::LocalHost, 0) ? probe.localPort() : 0;
}

} // namespace

bool TfQelPrint::IsHisPrinterQueue()
{
    // Answers whether prints go to the queue: only when flow parameter 105 is 1 and a service of
    // this user answers on the port it is sent to, started when needed; on success the service is
    // told the client's TCP host and port.
    TqelParam *session = GetQelParam();
    if (!session || session->GetFlowParam(QStringLiteral("105"), 0) != 1)
        return false;
    // The waits below run the event loop, and a close meanwhile must not delete the dialog under
    // them.
    HoldOpen hold(this);
    if (!um->QelActive())
        um->setQelActive(true);
    // Any user of the workstation may bind the service port first; jobs carry patient
    // data and SQL, so they go only to a service of this user, started on a port of its
    // own when the shared one is held by someone else.
    const quint16 shared = um->QelUDPPort();
    if (qel::sys::UdpPortOwner(QHostAddress(QHostAddress::LocalHost), shared) ==
        qel::sys::TPortOwner::Foreign) {
        // The own port is reused while no other user holds it; the first time, or when it is
        // taken, a fresh free port is picked.
        quint16 port = ownServicePort();
        if (port == 0 || qel::sys::UdpPortOwner(QHostAddress(QHostAddress::LocalHost), port) ==
                             qel::sys::TPortOwner::Foreign)
            port = freeUdpPort();
        if (port == 0)
            return false;
        ownServicePort() = port;
        um->setQelUDPPort(port);
        const QString text = QStringLiteral("打印服务端口%1被其他用户占用，改用本用户的打印服务（端口%2）")
                                 .arg(shared)
                                 .arg(port);
        if (TAppPara *para = GetAppPara())
            para->ShowLog(text, 0);
        ShowHintMessage(text, false, 3000);
    }
    QPointer<TfQelPrint> self(this);  // only a delete (not a close) ends it during a wait
    // SetWaitParam names the answer WaitDataMess waits for, and is set before the ping goes out.
    um->SetWaitParam(psmPing);
    um->SendMess(psmPing);
    // No answer within m_pingWait starts the service program from the program folder, when the
    // file exists, and waits m_startWait for its announcement.
    if (!um->WaitDataMess(m_pingWait)) {
        if (!self)
            return false;
        const QString program = m_appPath + QString::fromLatin1(kServiceProgram);
        if (!QFileInfo(program).isFile())
            return false;
        um->SetWaitParam(psmPing);
        // The service listens where this dialog sends and announces itself where this
        // dialog listens (an ephemeral port when the usual one was taken).
        QStringList serviceArgs{QStringLiteral("--port"), QString::number(um->QelUDPPort())};
        if (um->boundPort() != 0)
            serviceArgs << QStringLiteral("--announce-port") << QString::number(um->boundPort());
        // No shell: the program and its folder are fixed.
        if (!QProcess::startDetached(program, serviceArgs, m_appPath))
            return false;
        if (!um->WaitDataMess(m_startWait) || !self)
            return false;
    }
    // Even an answering service counts only while this user holds the port sent to.
    if (!ownsServicePort(um->QelUDPPort()))
        return false;
    QJsonObject server;
    TAppPara *para = GetAppPara();
    TkivTCPClient *client = para ? para->ATCPClient.data() : nullptr;
    server.insert(QStringLiteral("Host"), client ? client->TCPHost() : QString());
    server.insert(QStringLiteral("Port"), client ? int(client->TCPPort()) : 0);
    // Tells the service where the database server is; each job carries the same host and port
    // again.
    um->SendMess(psmServer, QString::fromUtf8(QJsonDocument(server).toJson(QJsonDocument::Compact)));
    return true;
}

QJsonObject TfQelPrint::BuildPrintJob()
{
    // Builds the job the service prints from: template name and reports folder, server address,
    // one Data_A<n> object per source with its SQL (parameters already applied by FResSql) and
    // whether it is a field source, and Data_D with the default data set. Empty when the template
    // name is empty, no source matches or a source fails to parse; sources past MaxDataSets are
    // dropped.
    const QString name = plainFileName(m_printName);
    if (name.isEmpty())
        return {};
    std::vector<Source> sources;
    if (!selectSources(sources))
        return {};
    if (sources.size() > static_cast<size_t>(MaxDataSets))
        sources.resize(MaxDataSets);
    QJsonObject job;
    job.insert(QStringLiteral("printName"), name);
    job.insert(QStringLiteral("path"), m_appPath + QStringLiteral("reports/"));
    TAppPara *para = GetAppPara();
    TkivTCPClient *client = para ? para->ATCPClient.data() : nullptr;
    job.insert(QStringLiteral("TCPHost"), client ? client->TCPHost() : QString());
    job.insert(QStringLiteral("TCPPort"), client ? int(client->TCPPort()) : 0);
    std::vector<QJsonObject> sets;
    for (const Source &s : sources) {
        if (!FResSql->setValue(s.content, false, false))
            return {};
        QJsonObject set;
        set.insert(QStringLiteral("sql"), FResSql->getsql());
        set.insert(QStringLiteral("IsField"), FResSql->QelIsField());
        sets.push_back(set);
    }
    fillDefaultDs();
    QJsonObject d;
    for (int i = 0; i < m_qelDefaultDs.getCount(); ++i)
        d.insert(m_qelDefaultDs.getKeyName(i), m_qelDefaultDs.getValue(i));
    job.insert(QStringLiteral("Data_D"), d);
    job.insert(QStringLiteral("Data_UserName_D"), QStringLiteral("D"));
    // Sets are keyed Data_A0, Data_A1 and so on; only sets after the first get a Data_UserName_
    // entry.
    for (size_t n = 0; n < sets.size(); ++n) {
        const QString key = QStringLiteral("A") + QString::number(n);
        job.insert(QStringLiteral("Data_") + key, sets[n]);
        if (n > 0)
            job.insert(QStringLiteral("Data_UserName_") + key, key);
    }
    return job;
}

TfQelPrint::TJobSent TfQelPrint::sendPrintJob()
{
    // NoJob when there was nothing to build; Unread when the port is no longer this user's, the
    // send fails or no read-back comes; Read only after jobReadByService confirms it.
    const QJsonObject job = BuildPrintJob();
    if (job.isEmpty())
        return TJobSent::NoJob;
    // The service may have gone since the queue was chosen, and someone else taken its port.
    if (!ownsServicePort(um->QelUDPPort()))
        return TJobSent::Unread;
    if (!um->SendMess(psmJob, QString::fromUtf8(QJsonDocument(job).toJson(QJsonDocument::Compact))))
        return TJobSent::Unread;
    return jobReadByService() ? TJobSent::Read : TJobSent::Unread;
}

// The service reads its datagrams in order and takes a job only while the port it came from
// is held by its own user, so the job counts as sent once a ping sent after it is answered:
// then it was read while this socket still held the port. One more ping when none comes,
// never the job again (a receipt printed twice is as wrong as none).
bool TfQelPrint::jobReadByService()
{
    // Each call waits for a fresh code, psmReadBack plus a counter wrapping at a million, so a
    // late answer to an earlier ping cannot confirm this job; e.g. the third call in a process
    // waits for psmReadBack + 2.
    static qint32 next = 0;
    const qint32 code = psmReadBack + next;
    next = (next + 1) % 1000000;
    QPointer<TfQelPrint> self(this);
    for (int ping = 0; ping < 2; ++ping) {
        um->SetWaitParam(code);
        const bool sent = um->SendMess(code);
        // A ping that could not be sent waits 0, so at most two quick tries follow.
        if (um->WaitDataMess(sent ? m_readWait : 0))
            return true;
        if (!self)
            return false;
    }
    // A service that wakes later must not print what the operator was told is not sent: its
    // port is given up, so the job then comes from a port this user no longer holds.
    um->CloseSocket();
    return false;
}

void TfQelPrint::act_PrintExecute()
{
    // Prints the checked styles one by one when the list has checkboxes, else the current style,
    // each to the queue or straight to a printer as IsHisPrinterQueue decides. The dialog is held
    // open and disabled for the whole run and enabled again on every way out while it exists.
    HoldOpen hold(this);
    setEnabled(false);
    struct Enable {
        QPointer<TfQelPrint> f;
        ~Enable()
        {
            if (f)
                f->setEnabled(true);
        }
    } enable{this};
    QPointer<TfQelPrint> self(this);
    // The queue is decided once for the whole run.
    const bool queue = IsHisPrinterQueue();
    // A direct print must not close the dialog between styles.
    const bool wasVisible = isVisible();
    bool allSent = true;
    bool serviceSilent = false;
    auto printOne = [&] {
        if (queue) {
            // After a job the service did not answer, the next would wait as long in vain.
            const TJobSent sent = serviceSilent ? TJobSent::Unread : sendPrintJob();
            serviceSilent = serviceSilent || sent == TJobSent::Unread;
            allSent = allSent && sent == TJobSent::Read;
        } else {
            // A hidden dialog closes after each report: the hold keeps it for every style.
            report(2, QString(), true);
        }
    };
    bool printed = false;
    // Checked rows print in grid order, each made the current row so rowSelected sets its template
    // and sources; the loop stops when the dialog is deleted during a wait.
    if (SG->QelCheckBoxed()) {
        const int rows = dataRowCount();
        for (int r = 1; r <= rows && self; ++r) {
            if (!SG->GetChecked(r))
                continue;
            SG->setRow(r);
            rowSelected();
            printOne();
            printed = true;
        }
    }
    if (!self)
        return;
    // With no checked row, or no checkboxes, the current style prints once.
    if (!printed)
        printOne();
    if (!self)
        return;
    // Shown or hidden, the operator learns whether the queue has the print.
    if (queue && !allSent)
        ShowHintMessage(QStringLiteral("打印数据没有发送到打印服务队列。"), true, 3000);
    else if (queue)
        ShowHintMessage(QStringLiteral("数据已经成功发送到打印服务队列。"), false, 1500);
    // A dialog used without showing closes now; the hold's end then completes its freeing.
    if (!wasVisible) {
        close();
        return;
    }
    // A shown bulk dialog steps on to the next record.
    if (FOnQelBulkPrinMove)
        MoveBulk(1);
    // A shown dialog closes after a fully queued print unless the bulk page is visible.
    if (queue && allSent && !ts2->TabVisible())
        close();
}

// ---- bulk page and remembered selection ------------------------------------------------------

void TfQelPrint::setOnQelBulkPrinMove(TOnQelBulkPrinMove handler)
{
    // Without a handler the bulk page is hidden and disabled and ts1 shown; with one, ts2 is shown
    // and MoveBulk(0) fills it with the handler's first record.
    FOnQelBulkPrinMove = std::move(handler);
    if (!FOnQelBulkPrinMove) {
        ts2->setTabVisible(false);
        ts2->setEnabled(false);
        PC->setActivePage(ts1);
        return;
    }
    ts2->setEnabled(true);
    ts2->setTabVisible(true);
    PC->setActivePage(ts2);
    MoveBulk(0);
}

void TfQelPrint::MoveBulk(int step)
{
    // Clears the text and asks the handler with iRow = step; by iRow and iRowCount as the handler
    // leaves them, Next is disabled from row iRowCount - 1 on and Prior below row 2, e.g. iRow 1
    // of 5 disables Prior only; the handler's answer enables printing.
    edtInfo->clear();
    btnPrintP->setEnabled(false);
    btnPrior->setEnabled(true);
    btnNext->setEnabled(true);
    if (!FOnQelBulkPrinMove)
        return;
    TkivRichEdit *edit = edtInfo;
    int iRow = step;
    int iRowCount = 0;
    const bool printable = FOnQelBulkPrinMove(this, edit, iRow, iRowCount);
    btnPrintP->setEnabled(printable);
    if (iRow >= iRowCount - 1)
        btnNext->setEnabled(false);
    if (iRow < 2)
        btnPrior->setEnabled(false);
}

void TfQelPrint::loadBulkSelection()
{
    // Checks each row whose lower-cased ID is in the stored comma list for the code and unchecks
    // all others; only for a checkable list with an ini.
    TqelParam *session = GetQelParam();
    if (!SG->QelCheckBoxed() || !session || !session->qelIni())
        return;
    const QStringList stored =
        session->qelIni()
            ->readIni(QString::fromUtf8(kBulkSection), m_sAPPCode, QString(), true)
            .toLower()
            .split(QLatin1Char(','));
    const int rows = dataRowCount();
    for (int r = 1; r <= rows; ++r)
        SG->SetChecked(stored.contains(GetID(r).toLower()), r, false);
}

void TfQelPrint::storeBulkSelection()
{
    TqelParam *session = GetQelParam();
    if (!SG->QelCheckBoxed() || !session || !session->qelIni() || m_sAPPCode.isEmpty())
        return;
    // Writes the checked IDs lower-cased, each led by a comma (e.g. ",p_1,p_3"); no checked row
    // writes an empty value.
    QString ids;
    const int rows = dataRowCount();
    for (int r = 1; r <= rows; ++r)
        if (SG->GetChecked(r))
            ids += QLatin1Char(',') + GetID(r).toLower();
    session->qelIni()->writeIni(QString::fromUtf8(kBulkSection), m_sAPPCode, ids, true);
}

void TfQelPrint::closeEvent(QCloseEvent *e)
{
    // A close accepted during a hold only hides the dialog; the flag lets the last hold's end free
    // it.
    TQelForm::closeEvent(e);
    if (e->isAccepted() && m_holds > 0)
        m_closedWhileHeld = true;
}

void TfQelPrint::showEvent(QShowEvent *e)
{
    // Each showing restores the remembered checks and looks for the print service, starting it
    // when the queue is on and none answers.
    TQelForm::showEvent(e);
    loadBulkSelection();
    IsHisPrinterQueue();
}
