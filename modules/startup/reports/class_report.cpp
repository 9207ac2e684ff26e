/*
 * Builds the class report window: a left panel with a date range, a preset picker, an angle picker
 * and a report grid, and a tab widget of detail tabs on the right. initFm loads the window's scene
 * of angles; the first show queues AngleChange, which applies the chosen angle's grid layout,
 * opens its fixed tabs and runs Query. Query fills the report grid from each data set and marks
 * every tab unloaded, so a tab opens its report only when it becomes current, using the shared
 * m_conditions. A click in the grid opens drill-down tabs after the fixed ones. Each tab stacks a
 * top and a client frame, each either a grid frame (plain or cross table) or a template frame that
 * previews a report file.
 */
#include "modules/startup/reports/class_report.h"

#include "controls/grids/crmgrid/crm_grid.h"
#include "controls/grids/edits/date_edits.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/form_ex.h"
#include "framework/pop_condition.h"
#include "framework/rp_preview.h"
#include "modules/startup/reports/grid_group_popup.h"
#include "modules/startup/reports/report_grid.h"
#include "modules/startup/startup_table.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/date_time.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qel::startup
{
namespace
{

// Used both for the date editors' display and for the sDate and eDate condition texts, so the two
// always agree.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Returns false and leaves out untouched for empty text, invalid JSON or a JSON array; only a
// top-level object is accepted.
bool crJsonObject(const QString &text, QJsonObject &out)
{
    const QJsonDocument d = QJsonDocument::fromJson(text.toUtf8());
    if (!d.isObject())
        return false;
    out = d.object();
    return true;
}

} // namespace

// ---- titles and the cross table ----

QList<TClassColumn> ParseClassTitle(const QString &title)
{
    // Entries are split on ';' and their parts on ','. Each part is "key:value" split at its first
    // colon, with the key trimmed and case-insensitive. A part with no colon, or one in first
    // place, is skipped. For example "f:amt,n:Amount,w:5;n:x" gives one column, amt, captioned
    // Amount, with width 10 after clamping; the second entry has no field and is dropped. "s:1"
    // and "dt" both set dataType, so whichever comes later in the entry wins.
    QList<TClassColumn> out;
    for (const QString &entry : title.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        TClassColumn c;
        for (const QString &part : entry.split(QLatin1Char(','))) {
            const int colon = part.indexOf(QLatin1Char(':'));
            if (colon <= 0)
                continue;
            const QString key = part.left(colon).trimmed().toLower();
            const QString value = part.mid(colon + 1).trimmed();
            if (key == QLatin1String("f"))
                c.field = value;
            else if (key == QLatin1String("n"))
                c.caption = value;
            else if (key == QLatin1String("w"))
                c.width = std::clamp(value.toInt(), 10, 1000);
            else if (key == QLatin1String("dt"))
                c.dataType = value;
            else if (key == QLatin1String("s") && value == QLatin1String("1"))
                c.dataType = QStringLiteral("money");
            else if (key == QLatin1String("a"))
                c.align = value;
        }
        if (!c.field.isEmpty()) {
            if (c.caption.isEmpty())
                c.caption = c.field;
            out << c;
        }
    }
    return out;
}

void TCrossTable::Add(const QStringList &keyValues, const QString &crossValue,
                      const QString &number)
{
    // The row key joins every key value, each prefixed with '_', so ["A","B"] becomes "_A_B".
    QString key;
    for (const QString &v : keyValues)
        key += QLatin1Char('_') + v;
    auto rowIt = m_rowOf.constFind(key);
    int row;
    if (rowIt == m_rowOf.constEnd()) {
        // A new row gets sum and flag vectors as long as the current number of cross values;
        // columns found later are added only when this row first uses them.
        row = RowCount();
        m_rowOf.insert(key, row);
        m_keys.push_back(keyValues);
        m_sums.emplace_back(m_cross.size());
        m_met.emplace_back(m_cross.size(), false);
        m_totals.emplace_back();
    } else {
        row = *rowIt;
    }
    auto colIt = m_colOf.constFind(crossValue);
    int col;
    if (colIt == m_colOf.constEnd()) {
        // Columns are numbered in the order their cross values first appear.
        col = static_cast<int>(m_cross.size());
        m_colOf.insert(crossValue, col);
        m_cross << crossValue;
    } else {
        col = *colIt;
    }
    auto &sums = m_sums[size_t(row)];
    auto &met = m_met[size_t(row)];
    // A row created before this column existed has shorter vectors, so they are grown to the full
    // column count here. Cell copes with rows that were never grown.
    if (sums.size() <= size_t(col)) {
        sums.resize(m_cross.size());
        met.resize(m_cross.size(), false);
    }
    Currency v;
    if (!Currency::tryParse(number.trimmed(), v))
        v = Currency(); // a text that is no number counts 0
    sums[size_t(col)].add(v);
    // The flag separates a cell that was never filled, which shows empty, from one whose values
    // summed to zero. A text that is not a number still marks the cell.
    met[size_t(col)] = true;
    // The row total adds every value of the row, whatever its column. Example:
    // Add(["A"],"X","1.5"), Add(["A"],"Y","2"), Add(["B"],"X","3") give row A with X 1.5, Y 2 and
    // total 3.5, and row B with X 3, Y empty and total 3.
    m_totals[size_t(row)].add(v);
}

QString TCrossTable::Cell(int row, int crossIndex, int decimals) const
{
    // row is not range-checked, so the caller must keep it below RowCount().
    const auto &met = m_met[size_t(row)];
    // A column past this row's vectors, or one the row never met, yields an empty text.
    if (size_t(crossIndex) >= met.size() || !met[size_t(crossIndex)])
        return {};
    return m_sums[size_t(row)][size_t(crossIndex)].text(decimals);
}

namespace
{

// The dictionary lines of one grid column.
TStringList crColumnLines(const TClassColumn &c, const QString &field, const QString &caption,
                          int order)
{
    // Builds "name=value" lines for one dictionary entry. Data type and alignment are written only
    // when the title set them, and width and data type come from c, not from the field or caption
    // passed in.
    TStringList d;
    d.Add(QStringLiteral("f_name=") + field);
    d.Add(QStringLiteral("f_displayname=") + caption);
    d.Add(QStringLiteral("f_ShowLen=") + QString::number(c.width));
    d.Add(QStringLiteral("f_usestate=1"));
    if (!c.dataType.isEmpty())
        d.Add(QStringLiteral("f_datatype=") + c.dataType);
    if (!c.align.isEmpty())
        d.Add(QStringLiteral("f_align=") + c.align);
    d.Add(QStringLiteral("f_ShowOrder=") + QString::number(order));
    return d;
}

} // namespace

void TCrossTable::Fill(TCrmGrid &grid, const QStringList &keyFields,
                       const TClassColumn &crossColumn) const
{
    // Field name of the trailing total column; its caption is the total text and its show order is
    // 60000, so it sorts after every cross column.
    const QString total = QStringLiteral("f_合计");
    QStringList names = keyFields;
    // The dictionary goes in in one load: the grid lays its columns out again for every
    // attribute set one by one, which hundreds of cross values would make take minutes.
    const TDictArr &arr = grid.QelDictArr();
    // The first dictionary row is the header naming each attribute. It is created if the grid has
    // none, because every new column row is laid out by that header.
    if (arr.empty())
        grid.InitDefaultDictHead();
    const TStringList head = grid.QelDictArr().front();
    auto rowText = [](const TStringList &values) {
        TStringList row;
        row.setDelimiter(QLatin1Char('|'));
        for (int i = 0; i < values.Count(); ++i)
            row.Add(values[i]);
        return row.DelimitedText();
    };
    TStringList dict;
    // The header and the existing key columns go into the new dictionary text first, so the single
    // InitDict keeps them.
    for (const TStringList &row : grid.QelDictArr())
        dict.Add(rowText(row));
    auto addColumn = [&](const QString &field, const QString &caption, int order) {
        const TStringList lines = crColumnLines(crossColumn, field, caption, order);
        TStringList row;
        // Each attribute of the header takes its value from the column's lines by name, in header
        // order.
        for (int i = 0; i < head.Count(); ++i)
            row.Add(lines.Values(head[i]));
        dict.Add(rowText(row));
    };
    // Cross columns take show orders after the existing columns: with 3 columns and cross values X
    // and Y they get 4 and 5.
    const int keyColumns = grid.GetDictCount();
    for (int c = 0; c < m_cross.size(); ++c) {
        // The dictionary is line-based: a line break in a value would split its entry.
        QString v = m_cross[c];
        v.replace(QLatin1Char('\r'), QLatin1Char(' '));
        v.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // Grid field names are the cross values prefixed with "f_"; names must stay in the same
        // order as the values of each row built below.
        names << QStringLiteral("f_") + v;
        addColumn(names.last(), v, keyColumns + c + 1);
    }
    addColumn(total, QStringLiteral("合计"), 60000);
    grid.InitDict(dict);
    names << total;
    // Money cross columns show 2 decimals; anything else passes -1 to the text conversion.
    const int decimals =
        crossColumn.dataType.compare(QLatin1String("money"), Qt::CaseInsensitive) == 0 ? 2 : -1;
    std::vector<QStringList> rows;
    rows.reserve(m_keys.size());
    for (int r = 0; r < RowCount(); ++r) {
        QStringList row = m_keys[size_t(r)];
        // A key list shorter than keyFields is padded with empty texts, so every row lines up with
        // names.
        while (row.size() < keyFields.size())
            row << QString();
        row.reserve(names.size());
        for (int c = 0; c < m_cross.size(); ++c)
            row << Cell(r, c, decimals);
        row << m_totals[size_t(r)].text(decimals);
        rows.push_back(std::move(row));
    }
    // The rows are handed to the grid as a data source whose fields are names: key fields, then
    // cross fields, then the total.
    TQelRowsDB db(names, std::move(rows));
    grid.UpdateData(&db); // the sum row follows the rows
}

// ---- grid frame ----

TfrClassReportGrid::TfrClassReportGrid(QWidget *parent) : TfrClassReportMB(parent)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    pnlGroup = new QWidget(this);
    pnlGroup->setObjectName(QStringLiteral("pnlGroup"));
    auto *groupLay = new QHBoxLayout(pnlGroup);
    groupLay->setContentsMargins(4, 2, 4, 2);
    btnGroup = new QPushButton(QStringLiteral("分组过虑"), pnlGroup);
    btnGroup->setObjectName(QStringLiteral("btnGroup"));
    groupLay->addWidget(btnGroup);
    groupLay->addStretch(1);
    // Stays hidden until InitFrame sees FilterType 2.
    pnlGroup->hide();
    lay->addWidget(pnlGroup);
    SG = new TCrmGrid(this);
    SG->setObjectName(QStringLiteral("SG"));
    // The grid shows a sum row under the data.
    SG->setQelSumVisible(true);
    SG->InitDefaultDictHead();
    lay->addWidget(SG);
    // The button opens the group popup, which ShowGroup allows only for FilterType 2.
    connect(btnGroup, &QPushButton::clicked, this, [this] { ShowGroup(); });
}

bool TfrClassReportGrid::InitFrame(const QJsonObject &js, TfClassReportMain *fm)
{
    // Keeps the definition so openReport can find its DateSet template again.
    m_js = js;
    m_form = fm;
    QString title = js.value(QLatin1String("Title")).toString();
    QString cross = js.value(QLatin1String("CrossField")).toString();
    m_rowField = js.value(QLatin1String("RowField")).toString();
    m_filterType = js.value(QLatin1String("FilterType")).toInt();
    // A definition without Title takes Title, CrossField, RowField and FilterType from the data
    // template named by DateSet instead. A missing or unparseable template returns false, and
    // makeFrame then discards the frame.
    if (!js.contains(QLatin1String("Title"))) {
        // The data template carries them as nodes.
        const QString id = js.value(QLatin1String("DateSet")).toString();
        const QString content = id.isEmpty() ? QString() : GetQelParam()->getSqlAppDetailByID(id);
        TResSql res;
        if (content.isEmpty() || !res.setValue(content, true, false))
            return false;
        // The nodes' texts, not their markup.
        title = res.QelSTitle();
        cross = res.GetNodeValue(QStringLiteral("CrossField")).trimmed();
        m_rowField = res.GetNodeValue(QStringLiteral("RowField")).trimmed();
        m_filterType = res.GetNodeValue(QStringLiteral("FilterType")).trimmed().toInt();
    }
    m_title = ParseClassTitle(title);
    m_colField.clear();
    m_crossColumn = TClassColumn();
    if (!cross.isEmpty()) {
        // The cross definition is lowercased before parsing, so its field and caption are
        // lowercase. Field lookups in openReport ignore case, and only the first entry is used.
        // With no usable entry m_colField stays empty and the frame shows the query as is.
        const QList<TClassColumn> c = ParseClassTitle(cross.toLower());
        if (!c.isEmpty()) {
            m_crossColumn = c.first();
            m_colField = m_crossColumn.field;
        }
    }
    // FilterType 1 and 2 turn on the grid's data filter; only 2 also shows the group panel.
    SG->setQelDataFilter(m_filterType == 1 || m_filterType == 2);
    pnlGroup->setVisible(m_filterType == 2);
    showColumns();
    return true;
}

void TfrClassReportGrid::showColumns()
{
    // Resets the dictionary to the default head and adds one entry per title column, using the
    // column index as its show order. The columns a cross table added earlier are dropped.
    SG->BeginUpdate();
    SG->InitDefaultDictHead();
    for (int c = 0; c < m_title.size(); ++c)
        SG->SetDict(crColumnLines(m_title[c], m_title[c].field, m_title[c].caption, c), false);
    SG->EndUpdate();
    SG->ClearGrid(2);
}

void TfrClassReportGrid::ShowGroup()
{
    if (m_filterType != 2) // the button is FilterType 2's
        return;
    if (!m_group) {
        // The popup is made once, owned by this frame, and bound to the grid.
        m_group = new TfPupGridGroup(this);
        m_group->move(50, 100);
        m_group->SetCrmGrid(SG);
        // The results belong to the load they were grouped from.
        connect(m_group->btnOK, &QPushButton::clicked, this,
                [this] { m_group->setPaintId(m_paintId); });
    }
    m_group->show();
    m_group->raise();
}

void TfrClassReportGrid::ClearData()
{
    TfrClassReportMB::ClearData();
    // Putting the title columns back after the base clear leaves an empty grid with only its
    // header columns.
    showColumns();
}

bool TfrClassReportGrid::openReport(const QStringList &conditionList)
{
    // Clearing comes first, so any early return below leaves an empty grid. Without a form the
    // frame cannot open SQL and returns false.
    ClearData();
    m_conditions = conditionList;
    if (!m_form)
        return false;
    const QString id = m_js.value(QLatin1String("DateSet")).toString();
    const QString content = GetQelParam()->getSqlAppDetailByID(id);
    if (content.isEmpty()) {
        m_form->ShowHintMessage(QStringLiteral("找不到场景 ") + id, true);
        return false;
    }
    TResSql res;
    if (!res.setValue(content, true, false)) {
        m_form->ShowHintMessage(res.GetErrmsg(), true);
        return false;
    }
    // The window's conditions (sDate, eDate, Days) become the template's parameters before its SQL
    // is built.
    res.AddParamByList(m_conditions);
    const QString sql = res.getsql();
    if (sql.trimmed().isEmpty()) {
        m_form->ShowHintMessage(res.GetErrmsg(), true);
        return false;
    }
    // The query from the previous load is closed before the new SQL is set and opened through the
    // form.
    m_query.Close();
    m_query.setSQL(sql);
    if (!m_form->OpenSQL(sql, &m_query))
        return false;
    // Case-insensitive lookup of a result field; gives nullptr when the query has no such field.
    auto fieldOf = [this](const QString &name) -> TField * {
        for (int i = 0; i < m_query.FieldCount(); ++i)
            if (m_query.Fields(i)->FieldName().compare(name, Qt::CaseInsensitive) == 0)
                return m_query.Fields(i);
        return nullptr;
    };
    // Results grouped from an earlier load no longer match the grid.
    auto dropOldGroup = [this] {
        if (m_group && m_group->PaintId() >= 0 && m_group->PaintId() != m_paintId)
            m_group->ClearGroupData();
    };
    if (m_colField.isEmpty()) {
        // Without a cross field the query goes straight into the grid.
        SG->UpdateData(&m_query);
        dropOldGroup();
        return true;
    }
    // Cross table: the title's columns are the row key.
    TCrossTable table;
    std::vector<TField *> keys;
    QStringList keyFields;
    for (const TClassColumn &c : std::as_const(m_title)) {
        keys.push_back(fieldOf(c.field));
        keyFields << c.field;
    }
    TField *cross = fieldOf(m_colField);
    TField *number = fieldOf(m_rowField);
    QStringList keyValues;
    for (m_query.First(); !m_query.Eof(); m_query.Next()) {
        keyValues.clear();
        for (TField *f : keys)
            keyValues << (f ? f->AsString() : QString());
        table.Add(keyValues, cross ? cross->AsString() : QString(),
                  number ? number->AsString() : QString());
    }
    table.Fill(*SG, keyFields, m_crossColumn);
    dropOldGroup();
    return true;
}

// ---- template frame ----

TfrClassReportFr3::TfrClassReportFr3(QWidget *parent) : TfrClassReportMB(parent)
{
    // The combo picks the template; the label stands in for the preview until a template exists
    // and a report has been opened.
    auto *lay = new QVBoxLayout(this);
    cbbType = new QComboBox(this);
    lbTemplate = new QLabel(this);
    lbTemplate->setAlignment(Qt::AlignCenter);
    frPreview = new TfrRpPreview(this);
    frPreview->setObjectName(QStringLiteral("frPreview"));
    frPreview->hide();
    lay->addWidget(cbbType);
    lay->addWidget(lbTemplate, 1);
    lay->addWidget(frPreview, 1);
    // The preview attaches the user data sets of the widget it is given: this frame's.
    m_dsVariables = new TfrxUserDataSetComponent(this);
    // Fields are found by name regardless of case, and the first match wins; an unknown field gets
    // a null value.
    m_dsVariables->DataSet.OnGetValue = [this](const TfrxUserDataSet &, const QString &field) {
        for (const auto &[name, value] : std::as_const(m_variables))
            if (name.compare(field, Qt::CaseInsensitive) == 0)
                return QVariant(value);
        return QVariant();
    };
    // Changing the template updates the label and previews it again with the current variables.
    connect(cbbType, &QComboBox::currentIndexChanged, this, [this] {
        choose();
        preview();
    });
}

bool TfrClassReportFr3::InitFrame(const QJsonObject &js, TfClassReportMain *fm)
{
    m_js = js;
    m_form = fm;
    // The form's privilege id, as text, names the preview's form binding and the variable data set
    // ("G" followed by the id). It stays empty without a form.
    const QString id = fm ? QString::number(fm->PrivilegeID()) : QString();
    frPreview->SetQelForm(this, id);
    m_dsVariables->DataSet.UserName = QStringLiteral("G") + id;
    // Blocking keeps filling the combo from running choose and preview; choose runs once at the
    // end instead.
    const QSignalBlocker block(cbbType);
    cbbType->clear();
    for (const QJsonValue &v : js.value(QLatin1String("fr3")).toArray()) {
        const QJsonObject o = v.toObject();
        cbbType->addItem(o.value(QLatin1String("Name")).toString(),
                         o.value(QLatin1String("File")).toString());
    }
    // With fewer than two templates the picker is hidden and the first one, if any, is used.
    cbbType->setVisible(cbbType->count() >= 2);
    cbbType->setCurrentIndex(cbbType->count() ? 0 : -1);
    choose();
    return true;
}

QString TfrClassReportFr3::TemplateFile() const
{
    // Example: a File of "a.fr3" gives the reports folder followed by "ClassReport_a.fr3". There
    // is no file without a form or a selection.
    if (!m_form || cbbType->currentIndex() < 0)
        return {};
    return m_form->ReportsFolder() + QStringLiteral("ClassReport_") +
           cbbType->currentData().toString();
}

void TfrClassReportFr3::choose()
{
    const QString file = TemplateFile();
    // Shows the template's name and file name when the file exists, otherwise the placeholder
    // text.
    lbTemplate->setText(file.isEmpty() || !QFileInfo::exists(file)
                            ? QStringLiteral("格式没设计.fr3")
                            : cbbType->currentText() + QStringLiteral("\n") +
                                  QFileInfo(file).fileName());
}

bool TfrClassReportFr3::openReport(const QStringList &conditionList)
{
    ++m_paintId;
    m_conditions = conditionList;
    TqelParam *session = GetQelParam();
    // The three print variables (operator name, operator code, print time) always come first, so
    // m_variables is never empty after a load.
    m_variables = {{QStringLiteral("打印人"), session->m_opterName},
                   {QStringLiteral("打印人编号"), session->m_opterCode},
                   {QStringLiteral("打印时间"), DateTimeToStrEx(Now())}};
    // Each condition is split at its first '=': "Days=6" gives Days with value 6. Texts without
    // '=' or starting with it are skipped. A condition named like one of the print variables is
    // never returned, since the first match wins.
    for (const QString &c : conditionList) {
        const qsizetype eq = c.indexOf(QLatin1Char('='));
        if (eq > 0)
            m_variables.append({c.left(eq), c.mid(eq + 1)});
    }
    QStringList names;
    for (const auto &v : std::as_const(m_variables))
        names << v.first;
    // The data set's field names follow m_variables, so the report sees every variable as a field.
    m_dsVariables->DataSet.FieldNames = names;
    m_dsVariables->DataSet.RangeEndCount = 1;
    preview();
    return true;
}

void TfrClassReportFr3::preview()
{
    const QString file = TemplateFile();
    // The preview shows only after openReport has set variables and when the template file exists.
    // A non-empty file also implies m_form is set, which the next lines rely on.
    const bool has = !m_variables.isEmpty() && !file.isEmpty() && QFileInfo::exists(file);
    frPreview->setVisible(has);
    lbTemplate->setVisible(!has);
    if (!has)
        return;
    // The report is looked up by its file name relative to the reports folder.
    frPreview->FrxRepEx()->setpath(m_form->ReportsFolder());
    frPreview->report(QStringLiteral("ClassReport_") + cbbType->currentData().toString(),
                      qelfrx::ptPreview);
}

// ---- detail tab ----

TfClassReportTag::TfClassReportTag(TfClassReportMain *form) : m_form(form)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    // The splitter stacks the top frame above the client frame.
    Splitter = new QSplitter(Qt::Vertical, this);
    lay->addWidget(Splitter);
}

TfrClassReportMB *TfClassReportTag::makeFrame(const QJsonObject &js)
{
    TfrClassReportMB *f = nullptr;
    // A Style of "fr3", in any case, makes a template frame; any other style, or none, makes a
    // grid frame.
    if (js.value(QLatin1String("Style")).toString().compare(QLatin1String("fr3"),
                                                            Qt::CaseInsensitive) == 0)
        f = new TfrClassReportFr3;
    else
        f = new TfrClassReportGrid;
    // A frame that fails to initialise is deleted and gives nullptr; only the grid frame can fail.
    // The splitter takes ownership of a frame that succeeds.
    if (!f->InitFrame(js, m_form)) {
        delete f;
        return nullptr;
    }
    Splitter->addWidget(f);
    return f;
}

bool TfClassReportTag::initForm(const QJsonObject &js)
{
    setWindowTitle(js.value(QLatin1String("Name")).toString());
    if (js.value(QLatin1String("DsTop")).isObject())
        frTop = makeFrame(js.value(QLatin1String("DsTop")).toObject());
    if (js.value(QLatin1String("DsClient")).isObject())
        FrClient = makeFrame(js.value(QLatin1String("DsClient")).toObject());
    // Without a top frame the splitter handle gets no width.
    Splitter->setHandleWidth(frTop ? 4 : 0);
    // A tab without a client frame counts as failed, and openTabs drops it even if its top frame
    // was made.
    return FrClient != nullptr;
}

bool TfClassReportTag::openReport(const QStringList &conditionList)
{
    // The top frame's result is ignored; the tab's success is the client frame's.
    if (frTop)
        frTop->openReport(conditionList);
    return FrClient && FrClient->openReport(conditionList);
}

// ---- the window ----

TfClassReportMain::TfClassReportMain(QWidget *parent) : TQelForm(parent)
{
    buildForm();
}

TfClassReportMain::~TfClassReportMain() = default;

void TfClassReportMain::buildForm()
{
    setWindowTitle(QStringLiteral("分类报表"));
    auto *lay = new QHBoxLayout(this);
    auto *left = new QWidget(this);
    left->setObjectName(QStringLiteral("pnlLeft"));
    left->setFixedWidth(449);
    auto *leftLay = new QVBoxLayout(left);
    auto *form = new QFormLayout;
    dtSDate = new QDateTimeEdit(left);
    dtEDate = new QDateTimeEdit(left);
    for (QDateTimeEdit *e : {dtSDate, dtEDate})
        e->setDisplayFormat(kDateFormat);
    drDate = new QComboBox(left);
    // applyPreset maps the picker's index to a date range.
    drDate->addItems(TkivDateRange::PresetTexts());
    cbeAngle = new QComboBox(left);
    cbeAngle->setObjectName(QStringLiteral("cbeAngle"));
    lbAngle = new QLabel(QStringLiteral("查询角度："), left);
    form->addRow(QStringLiteral("开始："), dtSDate);
    form->addRow(QStringLiteral("结束："), dtEDate);
    form->addRow(QStringLiteral("快捷时间："), drDate);
    form->addRow(lbAngle, cbeAngle);
    leftLay->addLayout(form);
    ReportGrid = new TQelReportGrid(left);
    ReportGrid->setObjectName(QStringLiteral("ReportGrid"));
    ReportGrid->setFixedCols(0);
    ReportGrid->setFixedRows(0);
    ReportGrid->setColor(clWhite);
    leftLay->addWidget(ReportGrid, 1);
    lay->addWidget(left);
    PC = new QTabWidget(this);
    PC->setObjectName(QStringLiteral("PC"));
    lay->addWidget(PC, 1);

    // A click on an app cell in the report grid opens that app's drill-down tabs.
    ReportGrid->OnAppClick = [this](TQelReportGrid *, int, int, const QString &id) {
        AppClick(id);
    };
    // Switching tabs loads the new tab once, after each query.
    connect(PC, &QTabWidget::currentChanged, this, [this] { LoadCurrentTab(); });
    connect(drDate, &QComboBox::currentIndexChanged, this, [this](int i) { applyPreset(i); });
    for (QDateTimeEdit *e : {dtSDate, dtEDate})
        connect(e, &QDateTimeEdit::dateTimeChanged, this, [this] { dateChanged(); });
    connect(cbeAngle, &QComboBox::currentIndexChanged, this, [this] {
        // Changes before the first show are ignored. Later ones run AngleChange only after
        // EventWaitMs, through a named event on cbeAngle.
        if (m_shownOnce)
            QelFormEx1->SetEventEx(
                QStringLiteral("AngleChange"), [this](QObject *) { AngleChange(); },
                EventWaitMs, cbeAngle);
    });
    // Starts with today from 00:00:00 to 23:59:59. Its refresh is skipped because the window has
    // not been shown yet.
    applyPreset(0);
}

QString TfClassReportMain::ReportsFolder() const
{
    if (!m_reportsFolder.isEmpty())
        return m_reportsFolder;
    // The default path ends in '/', because TemplateFile appends the file name directly.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/reports/");
}

void TfClassReportMain::applyPreset(int index)
{
    const QDate today = QDate::currentDate();
    QDate from = today, to = today;
    // Each range ends today. Index 3 starts today-6, which is seven days counting today, and index
    // 1 is yesterday only. Index 8 starts the quarter: month 5 gives (4/3)*3+1 = 4, so 1 April.
    // Index 0 or any unknown index means today only.
    switch (index) {
    case 1: from = to = today.addDays(-1); break;
    case 2: from = today.addDays(-2); break;
    case 3: from = today.addDays(-6); break;
    case 4: from = today.addDays(-13); break;
    case 5: from = today.addDays(-20); break;
    case 6: from = today.addMonths(-1); break;
    case 7: from = today.addMonths(-2); break;
    case 8: from = QDate(today.year(), (today.month() - 1) / 3 * 3 + 1, 1); break;
    case 9: from = today.addMonths(-6); break;
    case 10: from = QDate(today.year(), 1, 1); break;
    default: break;
    }
    // The flag stops each setter's dateChanged from queuing a refresh; one refresh is queued after
    // both dates are set.
    m_presetting = true;
    dtSDate->setDateTime(QDateTime(from, QTime(0, 0, 0)));
    dtEDate->setDateTime(QDateTime(to, QTime(23, 59, 59)));
    m_presetting = false;
    dateChanged();
}

void TfClassReportMain::dateChanged()
{
    // Refreshes wait until the first show, because AngleChange runs the first query then.
    if (m_presetting || !m_shownOnce)
        return;
    // A refresh is queued as the named act_RefreshExecute event after EventWaitMs, not run at
    // once.
    QelFormEx1->SetEventEx(
        QStringLiteral("act_RefreshExecute"), [this](QObject *) { Query(); }, EventWaitMs,
        dtSDate);
}

bool TfClassReportMain::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    m_id = iPrivilegeID;
    setTag(m_id);
    // The scene is named after the privilege id: id 123 reads scene "classReport_123".
    const QString scene = QStringLiteral("classReport_") + QString::number(m_id);
    const QString text = GetQelParam()->getSqlAppDetailByID(scene);
    // Each check below shows its message for 1500 and returns false, so the window does not open.
    auto refuse = [this](const QString &msg) {
        ShowHintMessage(msg, true, 1500);
        return false;
    };
    if (text.isEmpty())
        return refuse(QStringLiteral("没找到 场景") + scene + QStringLiteral(", 请联系供应商"));
    QJsonObject o;
    if (!crJsonObject(text, o))
        return refuse(QStringLiteral("场景") + scene + QStringLiteral("格式不正确, 请联系供应商"));
    if (!o.value(QLatin1String("Angle")).isArray())
        return refuse(QStringLiteral("场景") + scene +
                      QStringLiteral("格式 没有相关角度, 请联系供应商"));
    const QJsonArray angles = o.value(QLatin1String("Angle")).toArray();
    if (angles.isEmpty())
        return refuse(QStringLiteral("没找到 ") + scene + QStringLiteral("相关角度, 请联系供应商"));
    SetFormCaption(o.value(QLatin1String("Name")).toString());
    {
        const QSignalBlocker block(cbeAngle);
        cbeAngle->clear();
        for (const QJsonValue &v : angles) {
            const QJsonObject a = v.toObject();
            // Each angle's own JSON is stored as its item data in compact form, and AngleChange
            // parses it again. A non-object entry is stored as "{}" and is reported there as
            // having no DateSet.
            cbeAngle->addItem(a.value(QLatin1String("Name")).toString(),
                              QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)));
        }
        // Signals are blocked while filling, so no AngleChange runs before the window is shown.
        cbeAngle->setCurrentIndex(0);
    }
    // With a single angle the picker and its label are hidden.
    cbeAngle->setVisible(angles.size() >= 2);
    lbAngle->setVisible(angles.size() >= 2);
    return true;
}

void TfClassReportMain::showEvent(QShowEvent *e)
{
    TQelForm::showEvent(e);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // The first angle runs as soon as the window has been shown, so that it is never seen
    // empty; later changes wait for the quiet period.
    QMetaObject::invokeMethod(this, [this] { AngleChange(); }, Qt::QueuedConnection);
}

void TfClassReportMain::closeTabs(int from)
{
    // The window closes its own tabs (a tab control that refused would pile them up).
    while (PC->count() > from) {
        QWidget *w = PC->widget(PC->count() - 1);
        PC->removeTab(PC->count() - 1);
        delete w;
    }
}

int TfClassReportMain::openTabs(const QJsonArray &defs, bool drillDown)
{
    int opened = 0;
    // Blocking tab signals stops adding tabs from loading each new current tab. It also means a
    // selection made here loads nothing, so callers call LoadCurrentTab themselves.
    const QSignalBlocker block(PC);
    for (int k = 0; k < defs.size(); ++k) {
        // The counter shown starts at 0.
        ShowHintMessage(QStringLiteral("正在加载【") + QString::number(k) + QLatin1Char('/') +
                            QString::number(defs.size()) + QStringLiteral("】窗体"),
                        false);
        auto *tag = new TfClassReportTag(this);
        tag->DrillDown = drillDown;
        // A definition that fails initForm is dropped.
        if (!tag->initForm(defs[k].toObject())) {
            delete tag;
            continue;
        }
        // Captions are unique: an open one is selected instead.
        int existing = -1;
        for (int i = 0; i < PC->count(); ++i)
            if (PC->tabText(i) == tag->windowTitle())
                existing = i;
        // A duplicate caption selects the open tab with that caption (the last one found). Once
        // MaxTabs is reached, further tabs are dropped without a message.
        if (existing >= 0 || PC->count() >= MaxTabs) {
            if (existing >= 0)
                PC->setCurrentIndex(existing);
            delete tag;
            continue;
        }
        PC->addTab(tag, tag->windowTitle());
        ++opened;
    }
    ShowHintMessage(QString(), false);
    // Counts only the tabs actually added.
    return opened;
}

void TfClassReportMain::AngleChange()
{
    if (!isVisible())
        return;
    // Everything is reset before the angle is read, so an invalid angle leaves an empty grid and
    // no tabs.
    m_detailIDs.clear();
    ReportGrid->Clear();
    closeTabs(0);
    m_fixPageCount = 0;
    m_tagAppID.clear();
    const QString angleText = cbeAngle->currentData().toString();
    const QString name = cbeAngle->currentText();
    QJsonObject a;
    if (!crJsonObject(angleText, a)) {
        ShowHintMessage(name + QStringLiteral(" 角度js格式有问题"), true);
        return;
    }
    if (!a.contains(QLatin1String("DateSet"))) {
        ShowHintMessage(name + QStringLiteral(" js格式 没找到DateSet"), true);
        return;
    }
    // DateSet is a comma-separated list of data template ids, each run by Query in order.
    m_detailIDs = a.value(QLatin1String("DateSet")).toString().split(QLatin1Char(','),
                                                                      Qt::SkipEmptyParts);
    if (m_detailIDs.isEmpty()) {
        ShowHintMessage(name + QStringLiteral(" js格式 没有数据源"), true);
        return;
    }
    if (!a.contains(QLatin1String("Style"))) {
        ShowHintMessage(name + QStringLiteral(" js格式 没找到Style"), true);
        return;
    }
    const QString styleID = a.value(QLatin1String("Style")).toString();
    const QString layout = GetQelParam()->getSqlAppDetailByID(styleID);
    if (layout.isEmpty()) {
        ShowHintMessage(QStringLiteral("找不到场景") + styleID, true);
        return;
    }
    QString why;
    // A layout that fails shows its reason, but the fixed tabs still open and the query still
    // runs.
    if (!ReportGrid->SetLayout(layout, &why))
        ShowHintMessage(QStringLiteral("场景") + styleID + QStringLiteral(" ") + why, true);
    // The fixed tabs come from FixReport; their count marks where drill-down tabs begin.
    m_fixPageCount = openTabs(a.value(QLatin1String("FixReport")).toArray(), false);
    Query();
}

void TfClassReportMain::buildConditions()
{
    const QDateTime s = dtSDate->dateTime(), e = dtEDate->dateTime();
    // Days counts calendar days between the dates: a single-day range gives 0 and preset 3 gives
    // 6.
    m_conditions = {QStringLiteral("sDate=") + s.toString(kDateFormat),
                    QStringLiteral("eDate=") + e.toString(kDateFormat),
                    QStringLiteral("Days=") + QString::number(s.date().daysTo(e.date()))};
}

void TfClassReportMain::Query()
{
    buildConditions();
    // The grid's values are cleared once, then every data set adds its results.
    ReportGrid->ValueList().Clear();
    TqelParam *session = GetQelParam();
    for (int k = 0; k < m_detailIDs.size(); ++k) {
        ShowHintMessage(QStringLiteral("正在查询【") + QString::number(k) + QLatin1Char('/') +
                            QString::number(m_detailIDs.size()) + QStringLiteral("】数据"),
                        false);
        // The ids are trimmed because DateSet entries may carry spaces around the commas.
        const QString content = session->getSqlAppDetailByID(m_detailIDs[k].trimmed());
        TResSql res;
        // A data set with no template, a bad template, empty SQL or a failed open is skipped
        // without a message, and the others still load.
        if (content.isEmpty() || !res.setValue(content, true, false))
            continue;
        res.AddParamByList(m_conditions);
        const QString sql = res.getsql();
        TADOQuery q;
        if (sql.trimmed().isEmpty() || !OpenSQL(sql, &q))
            continue;
        ReportGrid->UpdateData(q, true);
    }
    ReportGrid->SetCellsByParam();
    ShowHintMessage(QString(), false);
    // Every tab is marked stale, so each one reopens with the new conditions when it next becomes
    // current; only the current tab loads now.
    for (int i = 0; i < PC->count(); ++i)
        if (auto *t = qobject_cast<TfClassReportTag *>(PC->widget(i)))
            t->Loaded = false;
    LoadCurrentTab();
}

void TfClassReportMain::LoadCurrentTab()
{
    auto *t = qobject_cast<TfClassReportTag *>(PC->currentWidget());
    if (!t || t->Loaded)
        return;
    // The tab is marked loaded before opening, so a failed report is not retried until the next
    // query.
    t->Loaded = true;
    t->openReport(m_conditions);
}

void TfClassReportMain::AppClick(const QString &appID)
{
    // A click on the app whose tabs are already open only loads the current tab.
    if (appID != m_tagAppID) {
        const QString text = GetQelParam()->getSqlAppDetailByID(appID);
        const QJsonDocument d = QJsonDocument::fromJson(text.toUtf8());
        // Drill-down tabs are defined by a JSON array. Text that is empty or not an array leaves
        // the current tabs and m_tagAppID as they are.
        if (!text.isEmpty() && d.isArray()) {
            closeTabs(m_fixPageCount); // the last drill-down's tabs go
            // The last fixed tab becomes current, since openTabs selects none of the new tabs
            // unless one duplicates an open caption.
            if (m_fixPageCount > 0)
                PC->setCurrentIndex(m_fixPageCount - 1);
            openTabs(d.array(), true);
            m_tagAppID = appID;
        }
    }
    LoadCurrentTab();
}

void RegisterClassReportWindows()
{
    // The window is created by name through the module's window table.
    module::SetWindow(QStringLiteral("TfClassReportMain"), [] { return new TfClassReportMain; });
}

} // namespace qel::startup
