/*
 * Loads an Excel worksheet into an input grid, then checks, numbers and turns the grid rows into
 * SQL statements, following an XML rule text. ResolveXml must run first. It fills the main
 * parameters, including the default sheet name used by LoadXLS. Rule steps select a container with
 * GetNodeCount, which caches that container's children for the index accessors GetXMLAttrValue and
 * GetXMLValue. The id fill and repeat checks run queries through the OnQelOpenData callback into
 * the one owned query. They keep their lookups in member maps between calls. Every check counts
 * errors through IsErrContinue, which stops the work at iMaxErrCount, and reports progress through
 * the throttled Hint.
 */
#include "modules/startup/admin/imp_data.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/rich_edit.h"
#include "core/sql/qel_xml.h"
#include "core/system/system_functions.h"
#include "core/text/field_text.h"
#include "modules/startup/admin/check_str.h"
#include "platform/ado/ado_query.h"
#include "platform/excel/workbook.h"
#include "platform/vcl/sysutils.h"
#include "platform/vcl/timer.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <vector>

namespace qel::startup
{

// Shared by every instance. When set, GetOpenDialogFile asks it for the path instead of opening a
// Qt dialog.
TQelImpData::TFileDialog TQelImpData::OpenFileDialog;

namespace
{
// A column or header name as compared: lower-cased, every "*" removed.
QString impPlainName(QString name)
{
    // The "*" is removed before trimming, so " *Name " and "name" both give "name".
    return name.remove(QLatin1Char('*')).trimmed().toLower();
}

// Splits a comma list, trims each item and drops empty ones, so " a, ,b," gives ["a", "b"].
QStringList impSplitList(const QString &list)
{
    QStringList out;
    for (const QString &p : list.split(QLatin1Char(','))) {
        const QString t = p.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

// Cell text as the import stores it: numbers in their shortest form.
QString impCellText(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double)
        return FloatToStr(v.toDouble());
    // Any type other than double is taken as its QVariant text.
    return v.toString();
}

// Query column indexes of the names (-1 for a name the result lacks).
QList<int> impQueryColumns(const TADOQuery &q, const QStringList &names)
{
    // The result has one entry per name, in the same order, so a key built from it lines up with a
    // key the grid builds from the same list. The first field whose plain name matches wins.
    QList<int> cols;
    for (const QString &n : names) {
        int found = -1;
        const QString want = impPlainName(n);
        for (int i = 0; i < q.FieldCount() && found < 0; ++i)
            if (impPlainName(q.Fields(i)->FieldName()) == want)
                found = i;
        cols << found;
    }
    return cols;
}

// The joined key text of the current query row: each value after a comma; empty when all
// values are.
QString impQueryKey(const TADOQuery &q, const QList<int> &cols)
{
    // Uses the same ",v1,v2" form as joinedKey, so database keys and grid keys compare as equal
    // text. For example, values "a" and "" give ",a,".
    QString key;
    bool any = false;
    for (int c : cols) {
        const QString v = c < 0 ? QString() : GetADOFieldTextByIndex(q, c);
        any = any || !v.isEmpty();
        key += QLatin1Char(',') + v;
    }
    return any ? key : QString();
}
} // namespace

// The XML reader and the query are owned here and live as long as the object.
TQelImpData::TQelImpData(QObject *owner)
    : QObject(owner), m_xml(std::make_unique<TQelXml>()), m_qry(std::make_unique<TADOQuery>())
{
}

TQelImpData::~TQelImpData() = default;

TkivInputGrid *TQelImpData::qelSG() const
{
    return m_sg;
}

void TQelImpData::setQelSG(TkivInputGrid *g)
{
    m_sg = g;
}

TkivRichEdit *TQelImpData::qelRichEditHint() const
{
    return m_log;
}

void TQelImpData::setQelRichEditHint(TkivRichEdit *e)
{
    m_log = e;
}

// ---- hints and log ----

bool TQelImpData::HintDue() const
{
    // Lets a loop skip building hint text when Hint would drop it anyway.
    return !m_hinted || TickCountMs() - m_lastHintMs >= HintIntervalMs;
}

void TQelImpData::Hint(const QString &sHint, const QString &sHintType)
{
    const qint64 now = TickCountMs();
    // A hint arriving within HintIntervalMs of the last one shown is dropped, whatever its type.
    // Only a hint that goes through restarts the interval.
    if (m_hinted && now - m_lastHintMs < HintIntervalMs)
        return;
    m_hinted = true;
    m_lastHintMs = now;
    if (OnQelCheckHint)
        OnQelCheckHint(sHint, sHintType);
}

void TQelImpData::Log(const QString &sName, const QString &sValue)
{
    // Without a rich edit attached, log lines are discarded.
    if (m_log)
        m_log->addValue(sName, sValue, QStringLiteral("\r"));
}

bool TQelImpData::IsErrContinue()
{
    // Every call counts as one error, including the calls the checks make before they start. With
    // iMaxErrCount at 3, calls 1 and 2 return true, and call 3 raises the hint and returns false.
    // The hint passes through the interval filter, so it can be dropped.
    ++m_errCount;
    if (m_errCount == iMaxErrCount)
        Hint(QStringLiteral("错误太多,请先修复现有错误后再继续保存"));
    return m_errCount < iMaxErrCount;
}

// ---- files ----

QString TQelImpData::GetOpenDialogFile(const QString &sTitle, const QString &sDefaultExt,
                                       const QString &sFilter)
{
    // A cancelled dialog gives an empty path and leaves sErrHint untouched. A path that does not
    // exist sets sErrHint and also returns empty.
    QString file;
    if (OpenFileDialog) {
        file = OpenFileDialog(sTitle, sDefaultExt, sFilter);
    } else {
        // "Name(*.x)|*.x" pairs become Qt's "Name(*.x)" lines.
        const QStringList parts = sFilter.split(QLatin1Char('|'));
        QStringList filters;
        // Only the even parts are kept. "Excel文件(*.xls *.xlsx)|*.xls;*.xlsx" becomes the single
        // filter "Excel文件(*.xls *.xlsx)".
        for (int i = 0; i < parts.size(); i += 2)
            filters << parts.at(i);
        file = QFileDialog::getOpenFileName(nullptr, sTitle, QString(),
                                            filters.join(QStringLiteral(";;")));
    }
    if (!file.isEmpty() && !QFileInfo::exists(file)) {
        sErrHint = file + QStringLiteral("文件不存在");
        return QString();
    }
    return file;
}

bool TQelImpData::LoadXLS(const QString &sFileName, const QString &sSheet)
{
    // Each failure below returns false with sErrHint set, except a cancelled dialog, which returns
    // false without a message.
    sErrHint.clear();
    QString file = sFileName;
    if (file.isEmpty())
        file = GetOpenDialogFile(QStringLiteral("选择Excel文件"), QStringLiteral("xls"),
                                 QStringLiteral("Excel文件(*.xls *.xlsx)|*.xls;*.xlsx"));
    if (file.isEmpty())
        return false;
    if (!QFileInfo(file).isFile()) {
        sErrHint = file + QStringLiteral("文件不存在");
        return false;
    }
    // The workbook is only read; another program holding it is still worth a word.
    if (IsFileInUse(file)) {
        sErrHint = file + QStringLiteral("  文件被其他软件打开,请先关闭打开的文件后再做尝试");
        return false;
    }
    // A sheet passed in overrides the sheet name read from the rule text by SetMainParam.
    const QString sheetName = sSheet.isEmpty() ? sSheetName : sSheet;
    if (sheetName.isEmpty()) {
        sErrHint = QStringLiteral("Excel的工作表名不能为空,请退出程序后重试,或联系管理员");
        return false;
    }
    if (!m_sg) {
        sErrHint = QStringLiteral("没有接收数据的表格");
        return false;
    }
    Hint(QStringLiteral("正在读取文件,请稍候.."), QStringLiteral("LoadXLS"));
    TWorkbook book;
    QString error;
    if (!book.Open(file, &error)) {
        sErrHint = file + QLatin1Char(' ') + error;
        return false;
    }
    const int index = book.FindSheet(sheetName);
    // A result of zero or below is taken as "no such sheet".
    if (index <= 0) {
        sErrHint = file + QStringLiteral("文件中找不到工作表名为【") + sheetName +
                   QStringLiteral("】\r请将要导入的数据工作表名为【") + sheetName +
                   QStringLiteral("】");
        return false;
    }
    Hint(QStringLiteral("正在加载数据,请稍候.."), QStringLiteral("LoadXLS"));
    LoadSheet(*book.Sheet(index));
    return true;
}

void TQelImpData::LoadSheet(const TWorksheet &sheet)
{
    TkivInputGrid *g = m_sg;
    if (!g)
        return;
    // The grid is cleared before anything is read, so a sheet with no data still leaves it empty.
    g->ClearGrid(2);
    // Header: the first row's texts by column.
    const auto &cells = sheet.Cells();
    QHash<QString, int> headerCol;
    // Cells are ordered by (row, column), so the header is the run of entries at the start whose
    // row is 1. For a repeated header text, the leftmost column wins.
    for (auto it = cells.begin(); it != cells.end() && it->first.first == 1; ++it) {
        const QString h = impPlainName(impCellText(it->second));
        if (!headerCol.contains(h))
            headerCol.insert(h, it->first.second);
    }
    // Dictionary fields by the worksheet column they come from.
    QHash<int, QStringList> fieldsOfCol;
    for (int i = 0; i < g->GetDictCount(); ++i) {
        // A dictionary field is linked to a column when its display name matches a header under
        // impPlainName. Missing headers give -1 and are skipped. Several fields may share one
        // column.
        const int col = headerCol.value(impPlainName(g->GetDict(i, QStringLiteral("f_DisplayName"))), -1);
        if (col > 0)
            fieldsOfCol[col] << g->GetDict(i, QStringLiteral("f_Name"));
    }
    // The first used row is the header. This count only feeds the progress hints and the early
    // return.
    const int records = sheet.UsedRows() - 1;
    if (records <= 0)
        return;
    Hint(QStringLiteral("加载数据总记录:") + QString::number(records), QStringLiteral("LoadDate"));
    // Rows whose values are all empty are dropped, so only rows holding a value are kept;
    // the walk is over the cells present, whatever the sheet's extent. A first walk counts
    // those rows (a row counts when a cell of a field has text after Trim, as below), so the
    // grid is sized once and each row's values go straight into it.
    auto hasText = [](const QVariant &v) {
        // A numeric cell always counts as text. A text cell counts when it has a character above
        // space, matching what Trim leaves.
        if (v.typeId() == QMetaType::Double)
            return true;
        const QString t = v.toString();
        return std::any_of(t.begin(), t.end(), [](QChar c) { return c > QLatin1Char(' '); });
    };
    int kept = 0;
    {
        int row = 0;
        bool counted = false;
        // The counting walk begins at row 2 and counts a row once, on its first mapped cell that
        // holds text.
        for (auto it = cells.lower_bound({2, 0}); it != cells.end(); ++it) {
            if (it->first.first != row) {
                row = it->first.first;
                counted = false;
            }
            if (!counted && fieldsOfCol.contains(it->first.second) && hasText(it->second)) {
                counted = true;
                ++kept;
            }
        }
    }
    if (kept == 0)
        return;
    const int rowFields = g->GetDictCount();
    TkivInputGrid::UpdateScope scope(g);
    // One row more than the rows kept. Data go to rows 1 to kept, since each object is fetched at
    // target + 1 with target starting at 0.
    g->ClearGrid(kept + 1);
    int target = 0;
    int currentRow = 0;
    // Each kept row's pairs go straight into its row object, as SetValueList leaves them
    // (the pairs and the row marked modified), without a list per row to copy from.
    TQelRowObject *obj = nullptr;
    // Closes the row in progress. It marks the grid row modified only if a cell of that sheet row
    // produced an object. The progress hint shows the sheet row less the header.
    auto endRow = [&] {
        if (obj) {
            g->SetModified(true, target);
            obj = nullptr;
        }
        if (currentRow > 1)
            if (HintDue())
                Hint(QStringLiteral("加载记录:") + QString::number(currentRow - 1) +
                         QLatin1Char('/') + QString::number(records),
                     QStringLiteral("LoadDate"));
    };
    for (auto it = cells.lower_bound({2, 0}); it != cells.end(); ++it) {
        if (it->first.first != currentRow) {
            endRow();
            currentRow = it->first.first;
        }
        const auto f = fieldsOfCol.constFind(it->first.second);
        if (f == fieldsOfCol.constEnd())
            continue;
        const QString text = Trim(impCellText(it->second));
        if (text.isEmpty())
            continue;
        if (!obj) {
            // When the grid gives no object, this cell is skipped and target stays put. The next
            // cell of the same sheet row tries again.
            if (!g->CheckObject(target + 1, obj) || !obj)
                continue;
            ++target;
            obj->AValue.Clear();
            // A row holds at most every field of the dictionary (the key and id fills
            // add theirs later): its list grows once.
            obj->AValue.setCapacity(rowFields);
        }
        // A field comes from one column only, so each is set once per row: added, not
        // looked up.
        for (const QString &name : *f) {
            QString line;
            line.reserve(name.size() + 1 + text.size());
            line += name;
            line += QLatin1Char('=');
            line += text;
            // Each field is stored as a "name=value" line. When two fields share the column, both
            // get the same text.
            obj->AValue.Add(line);
        }
    }
    // Flushes the last sheet row, which no row change follows.
    endRow();
}

// ---- rule text ----

bool TQelImpData::ResolveXml(const QString &sXml)
{
    // All parsed state is reset first, including the GetNodeCount cache. A failed parse therefore
    // leaves nothing from the previous rule behind.
    sTableName.clear();
    sSheetName.clear();
    sDictName.clear();
    skeyIDFName.clear();
    sType.clear();
    sErrHint.clear();
    m_root = QDomElement();
    m_subTable = QDomElement();
    m_selected = QDomElement();
    m_selectedName.clear();
    m_children.clear();
    if (sXml.size() > MaxRuleChars) {
        sErrHint = QStringLiteral("XML参数过长,请联系管理员");
        return false;
    }
    m_root = m_xml->GetXMLNode(sXml, 3);
    if (m_root.isNull()) {
        // The reader's own error is preferred. The fixed message is used only when the reader
        // reported none.
        sErrHint = m_xml->getErr();
        if (sErrHint.isEmpty())
            sErrHint = QStringLiteral("XML参数为空,请联系管理员");
        return false;
    }
    // The subtable may be absent. getInsertSubTable then finds no children and adds nothing.
    m_subTable = m_root.firstChildElement(QStringLiteral("subtable"));
    return SetMainParam();
}

bool TQelImpData::SetMainParam()
{
    // Requires a "main" element under the root and copies its attributes into the public
    // parameters.
    const QDomElement main = m_root.isNull() ? QDomElement()
                                             : m_root.firstChildElement(QStringLiteral("main"));
    if (main.isNull()) {
        sErrHint = QStringLiteral("XML参数有问题(main),请联系管理员");
        return false;
    }
    sType = m_xml->getAttrValue(main, QStringLiteral("type"));
    sTableName = m_xml->getAttrValue(main, QStringLiteral("table"));
    sSheetName = m_xml->getAttrValue(main, QStringLiteral("sheetname"));
    sDictName = m_xml->getAttrValue(main, QStringLiteral("dictname"));
    skeyIDFName = m_xml->getAttrValue(main, QStringLiteral("keyidfname"));
    return true;
}

bool TQelImpData::HasNode(const QString &NodeName)
{
    // Names are lower-cased before lookup, so only lower-case element names in the rule text can
    // match.
    return !m_root.isNull() && !m_root.firstChildElement(NodeName.toLower()).isNull();
}

int TQelImpData::GetNodeCount(const QString &NodeName)
{
    // The container's children are collected once, in one pass; the index accessors read
    // them from the list, and selecting the same container again costs nothing.
    const QString name = NodeName.toLower();
    // Asking for the container already selected returns the cached count. A different name
    // replaces the cache, so index accessors always refer to the last container selected.
    if (!m_selected.isNull() && name == m_selectedName)
        return int(m_children.size());
    m_selected = m_root.isNull() ? QDomElement() : m_root.firstChildElement(name);
    m_selectedName = m_selected.isNull() ? QString() : name;
    m_children.clear();
    // A missing container gives -1, and loops written as i < n then do nothing.
    if (m_selected.isNull())
        return -1;
    for (QDomElement e = m_selected.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        m_children.push_back(e);
    return int(m_children.size());
}

QString TQelImpData::GetNodeValue(const QString &NodeName)
{
    if (m_root.isNull())
        return QString();
    return m_xml->getValue(m_root.firstChildElement(NodeName.toLower()));
}

QString TQelImpData::GetXMLAttrValue(int index, const QString &sName) const
{
    // An index outside the cached children gives an empty string rather than failing.
    if (index < 0 || index >= int(m_children.size()))
        return QString();
    return m_xml->getAttrValue(m_children[size_t(index)], sName.toLower());
}

QString TQelImpData::GetXMLValue(int index) const
{
    if (index < 0 || index >= int(m_children.size()))
        return QString();
    return m_xml->getValue(m_children[size_t(index)]);
}

QString TQelImpData::GetXMLSaveAfterBySql()
{
    return GetNodeValue(QStringLiteral("saveafter"));
}

// ---- helpers over the grid ----

QStringList TQelImpData::knownFields(const QString &list) const
{
    QStringList out;
    if (!m_sg)
        return out;
    // FindDictRow gives a 1-based row, with 0 or below meaning unknown. Unknown names are dropped,
    // and known ones come back spelled as the dictionary's f_Name.
    for (const QString &name : impSplitList(list)) {
        const int row = m_sg->FindDictRow(name);
        if (row > 0)
            out << m_sg->GetDict(row - 1, QStringLiteral("f_Name"));
    }
    return out;
}

QList<int> TQelImpData::errorCols(const QString &errList, const QString &list) const
{
    QList<int> cols;
    // When no error list is given, the error marks go on the checked fields themselves. Fields
    // without a grid column are left out.
    for (const QString &f : knownFields(errList.trimmed().isEmpty() ? list : errList)) {
        const int c = m_sg->GetFieldCol(f);
        if (c >= 0)
            cols << c;
    }
    return cols;
}

QString TQelImpData::joinedKey(int row, const QStringList &fields) const
{
    // Values read in place: the checks join a key for every row of a sheet.
    QString key, copy;
    key.reserve(fields.size() * 16);
    bool any = false;
    for (const QString &f : fields) {
        const QStringView v = m_sg->ValueView(row, f, copy);
        any = any || !v.isEmpty();
        key.append(QLatin1Char(',')).append(v);
    }
    return any ? key : QString();
}

bool TQelImpData::anyValue(int row, const QStringList &fields) const
{
    QString copy;
    return std::any_of(fields.begin(), fields.end(),
                       [&](const QString &f) { return !m_sg->ValueView(row, f, copy).isEmpty(); });
}

bool TQelImpData::needOpenData()
{
    if (OnQelOpenData)
        return true;
    // Every step that runs a query calls this first, because runQuery calls OnQelOpenData without
    // testing it.
    sErrHint = QStringLiteral("OnQelOpenData 事件无效");
    Hint(QStringLiteral("程序问题:") + sErrHint);
    return false;
}

bool TQelImpData::runQuery(const QString &sql)
{
    // Closes the shared query before changing its SQL. The callback's result is taken as success
    // or failure of the open.
    m_qry->Close();
    m_qry->setSQL(sql);
    return OnQelOpenData(this, m_qry.get());
}

void TQelImpData::SetSGError(int ARow, const QList<int> &cols, const QString &text)
{
    // Columns at or past ColCount are skipped.
    for (int c : cols)
        if (c < m_sg->ColCount())
            m_sg->SetError(true, text, c, ARow);
    const QString line = QStringLiteral("第【") + QString::number(ARow) + QStringLiteral("】行  ");
    Log(QStringLiteral(" "), line + text);
    Hint(line + text, QStringLiteral("SetSGError"));
    // Marks column 0 of the row with empty text, flagging the row as a whole besides its cells.
    m_sg->SetError(true, QString(), 0, ARow);
}

void TQelImpData::refuseRow(int row, const QStringList &fields, const QString &value)
{
    QList<int> cols;
    for (const QString &f : fields)
        if (const int c = m_sg->GetFieldCol(f); c >= 0)
            cols << c;
    const QString text = QStringLiteral("【") + value + QStringLiteral("】不能用作$参数");
    SetSGError(row, cols, text);
    // Refused rows are also collected and counted apart from the normal error log.
    m_refusedLines << QStringLiteral("第【") + QString::number(row) + QStringLiteral("】行  ") + text;
    ++m_refused;
}

bool TQelImpData::addUnique(TStringList &sqlList, const QString &sql)
{
    // The set caches the texts of one list. Each call adds only the entries appended since the
    // last call, so a list used with this is expected only to grow. A different list, or one that
    // shrank, rebuilds the cache from the start.
    if (m_listedOf != &sqlList || sqlList.Count() < m_listedCount) {
        m_listed.clear();
        m_listedOf = &sqlList;
        m_listedCount = 0;
    }
    for (; m_listedCount < sqlList.Count(); ++m_listedCount)
        m_listed.insert(sqlList[m_listedCount]);
    if (m_listed.contains(sql))
        return false;
    sqlList.Add(sql);
    m_listed.insert(sql);
    ++m_listedCount;
    return true;
}

bool TQelImpData::IsPlainNumber(const QString &value)
{
    // Accepts "12", "-3.5", ".5", "+2." and "1e10". Rejects "1,000", "0x1f", the empty string and
    // anything over 64 characters.
    static const QRegularExpression number(
        QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d{1,3})?$)"));
    return value.size() <= 64 && number.match(value).hasMatch();
}

// Fills $name$ and #name# placeholders from values, with names looked up in lower case. A $ value
// must be a plain number and goes in as is. A # value has its quotes doubled and is wrapped in
// quotes when wrapQuoted is set. With n = "5" and s = "O'K", "id=$n$ and s=#s#" gives "id=5 and
// s='O''K'".
bool TQelImpData::FillTemplate(const QString &tmpl, const QHash<QString, QString> &values,
                               bool wrapQuoted, QString &out, QString *refused)
{
    out.clear();
    out.reserve(tmpl.size());
    qsizetype i = 0;
    const qsizetype n = tmpl.size();
    while (i < n) {
        const QChar ch = tmpl.at(i);
        if (ch == u'$' || ch == u'#') {
            const qsizetype j = tmpl.indexOf(ch, i + 1);
            // An unknown name, or an empty one as in "$$", leaves the marker character as plain
            // text. Scanning then resumes at the next character.
            if (j > i + 1) {
                const auto it = values.constFind(tmpl.mid(i + 1, j - i - 1).toLower());
                if (it != values.constEnd()) {
                    if (ch == u'$') {
                        if (!IsPlainNumber(*it)) {
                            if (refused)
                                *refused = *it;
                            // On refusal nothing partial is returned. The caller gets the
                            // offending value through refused.
                            out.clear();
                            return false;
                        }
                        out += *it;
                    } else {
                        QString v = *it;
                        v.replace(QLatin1Char('\''), QStringLiteral("''"));
                        out += wrapQuoted ? QLatin1Char('\'') + v + QLatin1Char('\'') : v;
                    }
                    i = j + 1;
                    continue;
                }
            }
        }
        out += ch;
        ++i;
    }
    return true;
}

// ---- key and id fill ----

void TQelImpData::SetSGParamByKeyID(const QString &sSGFNameByID, qint64 KeyID)
{
    const QStringList field = knownFields(sSGFNameByID);
    if (field.isEmpty())
        return;
    // Numbers the rows from KeyID upward. With KeyID 100, rows 1, 2 and 3 get 100, 101 and 102.
    // Only the first known field is set.
    for (int r = 1; r < m_sg->GetUseRowCount(); ++r)
        m_sg->SetValue(field.first(), QString::number(KeyID++), r);
}

int TQelImpData::LoadParamData(const QString &sFileNameList, const QString &sIDFileName,
                               bool isClear, TADOQuery *qry)
{
    if (isClear)
        m_idMap.clear();
    // Returns 0 when the query is unset, closed or empty. With isClear set, the old map is still
    // dropped.
    if (!qry || !qry->Active() || qry->IsEmpty())
        return 0;
    const QList<int> keyCols = impQueryColumns(*qry, impSplitList(sFileNameList));
    const int idCol = impQueryColumns(*qry, {sIDFileName}).value(0, -1);
    // Needs the id column and at least one key column. Key columns the result lacks add an empty
    // value to the key.
    if (idCol < 0 || std::all_of(keyCols.begin(), keyCols.end(), [](int c) { return c < 0; }))
        return 0;
    for (qry->First(); !qry->Eof(); qry->Next()) {
        const QString key = impQueryKey(*qry, keyCols).toLower();
        if (!key.isEmpty())
            m_idMap.insert(key, GetADOFieldTextByIndex(*qry, idCol));
    }
    // Returns the size of the whole map, which includes entries kept from earlier calls when
    // isClear is false.
    return static_cast<int>(m_idMap.size());
}

int TQelImpData::SetSGParamByID(const QString &sSGFNameList, const QString &sSGFNameByID)
{
    const QStringList target = knownFields(sSGFNameByID);
    if (target.isEmpty() || knownFields(sSGFNameList).isEmpty())
        return 0;
    const QStringList fields = impSplitList(sSGFNameList);
    int set = 0;
    for (int r = 1; r < m_sg->GetUseRowCount(); ++r) {
        // Both sides are lower-cased, so the match ignores case. Every row's target is written,
        // and a row without a match gets an empty id over any earlier value.
        const QString id = m_idMap.value(joinedKey(r, fields).toLower());
        m_sg->SetValue(target.first(), id, r);
        if (!id.isEmpty())
            ++set;
    }
    return set;
}

bool TQelImpData::SetXMLToSGParamByID()
{
    if (!needOpenData())
        return false;
    const int n = GetNodeCount(QStringLiteral("setkeyid"));
    for (int i = 0; i < n; ++i) {
        const QString sgList = GetXMLAttrValue(i, QStringLiteral("sgfnamelist"));
        const QString byId = GetXMLAttrValue(i, QStringLiteral("sgfnamebyid"));
        const QString dbList = GetXMLAttrValue(i, QStringLiteral("dbfnamelist"));
        const QString dbById = GetXMLAttrValue(i, QStringLiteral("dbfnamebyid"));
        const QString value = GetXMLAttrValue(i, QStringLiteral("sgvaluebyid"));
        // With "1", every row is overwritten. Otherwise only rows whose target is empty are
        // filled.
        const bool everyRow = GetXMLAttrValue(i, QStringLiteral("isempty")) == u"1";
        const QString sql = GetXMLValue(i).trimmed();
        // A fixed value takes priority over the node's SQL. "$keyid$" numbers rows from qelKeyId,
        // which keeps counting across nodes and calls.
        if (!value.isEmpty()) {
            const QStringList field = knownFields(byId);
            if (field.isEmpty())
                continue;
            const bool isKey = value.compare(QLatin1String("$keyid$"), Qt::CaseInsensitive) == 0;
            for (int r = 1; r < m_sg->GetUseRowCount(); ++r) {
                if (!everyRow && !m_sg->GetValue(field.first(), QString(), r).isEmpty())
                    continue;
                m_sg->SetValue(field.first(), isKey ? QString::number(qelKeyId++) : value, r);
            }
        } else if (!sql.isEmpty()) {
            // A failed query stops all remaining nodes with false. A node with neither a value nor
            // SQL does nothing.
            if (!runQuery(sql))
                return false;
            LoadParamData(dbList, dbById, true, m_qry.get());
            SetSGParamByID(sgList, byId);
        }
    }
    return true;
}

// ---- checks ----

bool TQelImpData::CheckValueToDict()
{
    Hint(QStringLiteral("正检测数据合法性..."));
    // This first call already counts as one error toward the limit.
    if (!IsErrContinue())
        return false;
    if (!m_sg)
        return false;
    bool ok = true;
    const int rows = m_sg->GetUseRowCount();
    // What each shown column is checked as, read once.
    struct Column {
        int col;
        QString name;
        TCheckKind kind;
        int length;
    };
    std::vector<Column> columns;
    // Only columns from the system columns up to the used columns are checked, and only those with
    // a field name. A missing or unreadable f_Length is taken as 10.
    for (int c = m_sg->GetSysColCount(); c < m_sg->GetUseColCount(); ++c) {
        const QString name = m_sg->GetFieldName(c);
        if (!name.isEmpty())
            columns.push_back({c, name, GetCheckKind(m_sg->GetDict(name, QStringLiteral("f_DataType"))),
                               StrToIntDef(m_sg->GetDict(name, QStringLiteral("f_Length")), 10)});
    }
    // Each value is copied into one reused text rather than a new one per cell.
    QString value, copy;
    for (int r = 1; r < rows; ++r) {
        if (HintDue())
            Hint(QStringLiteral("正检测数据合法性【") + QString::number(r) + QLatin1Char('/') +
                 QString::number(rows) + QStringLiteral("】..."));
        for (const Column &col : columns) {
            const QStringView v = m_sg->ValueView(r, col.name, copy);
            value.resize(0);
            value.append(v);
            const QString error = CheckValueByKind(value, col.kind, col.length);
            if (error.isEmpty())
                continue;
            const int c = col.col;
            Log(QString(), QStringLiteral("第【") + QString::number(r) + QStringLiteral("】行 【") +
                               QString::number(c) + QStringLiteral("】列【") +
                               m_sg->GetFieldCaption(c) + QStringLiteral("】值") + error);
            m_sg->SetError(true, error, c, r);
            ok = false;
            // One error is counted per bad cell, and the whole check stops once the limit is
            // reached.
            if (!IsErrContinue())
                return false;
        }
    }
    return ok;
}

int TQelImpData::CheckEmpty(const QString &sSGFNameList, const QString &SGErrFNameList,
                            const QString &errHit)
{
    const QStringList fields = knownFields(sSGFNameList);
    // Returns -1 when none of the listed fields is known, otherwise the number of rows marked.
    if (fields.isEmpty())
        return -1;
    const QList<int> cols = errorCols(SGErrFNameList, sSGFNameList);
    int count = 0;
    for (int r = 1; r < m_sg->GetUseRowCount(); ++r) {
        if (HintDue())
            Hint(QStringLiteral("正检测第【") + QString::number(r) + QStringLiteral("】行的空值"),
             QStringLiteral("CheckEmpty"));
        // A row is in error only when every listed field is empty. One filled field is enough to
        // pass.
        if (anyValue(r, fields))
            continue;
        SetSGError(r, cols, errHit);
        ++count;
        if (!IsErrContinue())
            break;
    }
    return count;
}

bool TQelImpData::CheckXMLEmpty()
{
    if (!IsErrContinue() || !m_sg)
        return false;
    bool ok = true;
    const int n = GetNodeCount(QStringLiteral("checkempty"));
    for (int i = 0; i < n; ++i) {
        const QString list = GetXMLAttrValue(i, QStringLiteral("sgfnamelist"));
        if (list.trimmed().isEmpty())
            continue;
        const QString hit = GetXMLAttrValue(i, QStringLiteral("errhit"));
        Hint(QStringLiteral("正检测: ") + hit + QStringLiteral("..."));
        // Any nonzero result, including -1 for an unknown field list, makes the whole check fail.
        if (CheckEmpty(list, GetXMLAttrValue(i, QStringLiteral("sgerrfnamelist")), hit) != 0)
            ok = false;
    }
    return ok;
}

int TQelImpData::LoadRepeatValueList(const QString &sFileNameList, TADOQuery *qry, bool isClear)
{
    if (isClear) {
        // m_valueFirst maps a lower-cased key to the 1-based position where it was first seen.
        // m_valueCount counts every position, duplicates included.
        m_valueFirst.clear();
        m_valueCount = 0;
    }
    if (!qry || !qry->Active())
        return 0;
    const QList<int> cols = impQueryColumns(*qry, impSplitList(sFileNameList));
    int added = 0;
    for (qry->First(); !qry->Eof(); qry->Next()) {
        const QString key = impQueryKey(*qry, cols).toLower();
        if (key.isEmpty())
            continue;
        // Only the first occurrence sets the position. Later duplicate database rows only advance
        // the count.
        if (int &first = m_valueFirst[key]; first == 0)
            first = m_valueCount + 1;
        ++m_valueCount;
        ++added;
    }
    return added;
}

int TQelImpData::CheckRepeat(const QString &sSGFNameList, const QString &SGErrFNameList,
                             const QString &errHit)
{
    if (knownFields(sSGFNameList).isEmpty())
        return -1;
    const QStringList fields = impSplitList(sSGFNameList);
    const QList<int> cols = errorCols(SGErrFNameList, sSGFNameList);
    // Positions up to this count come from the database, and positions above it come from grid
    // rows.
    const int inDatabase = m_valueCount;
    int count = 0;
    m_valueFirst.reserve(m_valueFirst.size() + m_sg->GetUseRowCount());
    for (int r = 1; r < m_sg->GetUseRowCount(); ++r) {
        if (HintDue())
            Hint(QStringLiteral("正检测第【") + QString::number(r) + QStringLiteral("】行的重复值"),
             QStringLiteral("CheckEmpty"));
        QString key = Trim(joinedKey(r, fields));
        // A key that is only "," after Trim comes from a single whitespace-only value and is
        // skipped like an empty one.
        if (key.isEmpty() || key == u",")
            continue;
        key = std::move(key).toLower();
        // One lookup: a new key is entered where it is looked for.
        int &first = m_valueFirst[key];
        const int p = first - 1;
        if (p < 0)
            first = m_valueCount + 1;
        ++m_valueCount;
        if (p < 0)
            continue;
        SetSGError(r, cols,
                   p < inDatabase ? errHit + QStringLiteral(" 数据库里己存在")
                                  : errHit + QStringLiteral(" 第【") +
                                        QString::number(p - inDatabase + 1) +
                                        QStringLiteral("】行"));
        ++count;
        if (!IsErrContinue())
            break;
    }
    return count;
}

bool TQelImpData::CheckXMLRepeat()
{
    if (!needOpenData())
        return false;
    if (!IsErrContinue() || !m_sg)
        return false;
    bool ok = true;
    const int n = GetNodeCount(QStringLiteral("checkrepeat"));
    for (int i = 0; i < n; ++i) {
        const QString list = GetXMLAttrValue(i, QStringLiteral("sgfnamelist"));
        const QString errList = GetXMLAttrValue(i, QStringLiteral("sgerrfnamelist"));
        const QString hit = GetXMLAttrValue(i, QStringLiteral("errhit"));
        const QString dbList = GetXMLAttrValue(i, QStringLiteral("dbfnamelist"));
        const QString sql = GetXMLValue(i).trimmed();
        Hint(QStringLiteral("正检测: ") + hit + QStringLiteral("..."));
        // Each node starts from an empty map, so repeats are only looked for within one node's key
        // list.
        m_valueFirst.clear();
        m_valueCount = 0;
        if (!sql.isEmpty()) {
            if (!runQuery(sql))
                return false;
            // isClear is false because the map was just cleared above.
            LoadRepeatValueList(dbList, m_qry.get(), false);
        }
        if (CheckRepeat(list, errList, hit) != 0)
            ok = false;
    }
    return ok;
}

// ---- statements ----

int TQelImpData::getInsertValue(TStringList &sqlList, const QString &SGFNameList,
                                const QString &sql, const QString &errHit,
                                const QString &SGFNameByID)
{
    const QStringList target = knownFields(SGFNameByID);
    const QStringList fields = knownFields(SGFNameList);
    if (target.isEmpty() || fields.isEmpty() || sql.trimmed().isEmpty())
        return 0;
    struct Group {
        QString text;
        QString statement;
    };
    std::vector<Group> groups;
    QSet<QString> seen;
    for (int r = 1; r < m_sg->GetUseRowCount(); ++r) {
        // Rows whose target id is already filled need no insert and are skipped.
        if (!m_sg->GetValue(target.first(), QString(), r).isEmpty())
            continue;
        QHash<QString, QString> values;
        QString text;
        for (const QString &f : fields) {
            const QString name = f.toLower();
            // Values are lower-cased before they go into the statement, and a field named twice is
            // used once.
            const QString value = m_sg->GetValue(f, QString(), r).toLower();
            if (values.contains(name))
                continue;
            values.insert(name, value);
            text += name + QLatin1Char(':') + TQelResolve::escape(value, false) + QLatin1Char(',');
        }
        // "text" lists every name and value pair, so rows with identical values share one
        // statement. A refused row is not recorded in seen, so each later row with the same values
        // is marked too.
        if (seen.contains(text))
            continue;
        QString statement, refused;
        if (!FillTemplate(sql, values, true, statement, &refused)) {
            refuseRow(r, fields, refused);
            continue;
        }
        seen.insert(text);
        groups.push_back({text, Trim(statement)});
    }
    if (groups.empty())
        return 0;
    // The heading is logged once, before the value lines of the new groups.
    Log(errHit, QString());
    int added = 0;
    for (const Group &g : groups) {
        if (g.statement.isEmpty())
            continue;
        Log(QStringLiteral("  "), g.text);
        if (addUnique(sqlList, g.statement))
            ++added;
    }
    // Counts only statements newly added to sqlList, not the ones already in it.
    return added;
}

int TQelImpData::getInsertXMLValue(TStringList &sqlList)
{
    if (!m_sg)
        return 0;
    int added = 0;
    const int n = GetNodeCount(QStringLiteral("insertvalue"));
    for (int i = 0; i < n; ++i) {
        const QString list = GetXMLAttrValue(i, QStringLiteral("sgfnamelist"));
        const QString byId = GetXMLAttrValue(i, QStringLiteral("sgfnamebyid"));
        const QString hit = GetXMLAttrValue(i, QStringLiteral("errhit"));
        const QString sql = GetXMLValue(i);
        // A node without any of its list, target, message or SQL is skipped.
        if (list.isEmpty() || byId.isEmpty() || hit.isEmpty() || sql.trimmed().isEmpty())
            continue;
        added += getInsertValue(sqlList, list, sql, hit, byId);
    }
    return added;
}

int TQelImpData::getInsertSubTable(TStringList &sqlList, int ARow)
{
    if (!m_sg || m_root.isNull())
        return 0;
    QString text;
    for (QDomElement e = m_subTable.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString main = m_xml->getAttrValue(e, QStringLiteral("mainfname"));
        // A subtable entry applies to a row only when the row's field named by mainfname is
        // filled. The texts of all matching entries are joined, each followed by "\r".
        if (!main.isEmpty() && !m_sg->GetValue(main, QString(), ARow).isEmpty())
            text += m_xml->getValue(e) + QLatin1Char('\r');
    }
    if (text.isEmpty())
        return 0;
    QHash<QString, QString> values;
    QStringList fields;
    // Every dictionary field of the row is offered, unchanged in case. wrapQuoted is false, so #
    // values get doubled quotes but the template must supply the surrounding ones.
    for (int i = 0; i < m_sg->GetDictCount(); ++i) {
        const QString f = m_sg->GetDict(i, QStringLiteral("f_Name"));
        fields << f;
        values.insert(f.toLower(), m_sg->GetValue(f, QString(), ARow));
    }
    QString statement, refused;
    if (!FillTemplate(text, values, false, statement, &refused)) {
        refuseRow(ARow, fields, refused);
        return 0;
    }
    statement = Trim(statement);
    // Returns 1 only when the row's statement is non-empty and not already in sqlList.
    return !statement.isEmpty() && addUnique(sqlList, statement) ? 1 : 0;
}

} // namespace qel::startup
