// Preparation of a template into pages.
#include "platform/report/report.h"
#include "platform/report/report_expr.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/format.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <algorithm>
#include <cmath>

namespace
{

// Limits how many template variables may be evaluating inside one another at once; Variable fails
// when an inner variable is asked for while eight are already active.
constexpr int MaxVariableDepth = 8;
// A memo's built text may hold at most 1,048,576 characters; memoText checks the length after each
// expression part is added and fails past it.
constexpr qint64 MaxTextChars = 1 << 20;
// Expression nodes one evaluation (a memo's expression with the variables it reads) and a
// whole run may visit: a template must not keep the preview's thread for hours.
constexpr qint64 MaxStepsPerEvaluation = 1'000'000;
// Together with MaxStepsPerEvaluation this caps the work of one run: each evaluation gets at most
// one million steps, but never more than the run still has left, so after 200 million steps used
// in total every further evaluation starts with none.
constexpr qint64 MaxStepsPerRun = 200'000'000;

// One data band with the bands printed around it.
struct Block {
    // The last Header band found above the data band (in Top order) since the previous master data
    // band; it is shown once before the first row and may join the repeated headers.
    const TfrxBand *Header = nullptr;
    // All group headers met since the previous master data band, outer to inner by their Top.
    std::vector<const TfrxBand *> Groups;       // outermost first
    // blocksOf fills these from the innermost group outwards; a group without a footer keeps null,
    // which showBand treats as nothing to show.
    std::vector<const TfrxBand *> GroupFooters; // Groups[i] <-> GroupFooters[i] (may be null)
    const TfrxBand *Data = nullptr;
    const TfrxBand *Footer = nullptr;
    // Detail and subdetail data bands below this master band; runBlock runs each of them once for
    // every printed master row.
    std::vector<Block> Details;
};

// Per-memo cache for one preparer: the compiled text and the font with its metrics, made once and
// reused each time the memo's band is built.
struct MemoInfo {
    TfrxCompiledText Text;
    QFont Font;
    // Null until info() first builds the font for the memo; info() uses this to tell a fresh entry
    // from a filled one.
    std::shared_ptr<QFontMetricsF> Metrics;
    bool Compiled = false;
};

// One band laid out with band-relative rectangles; Height is the band height after stretching, and
// place() moves the items onto the page.
struct Built {
    double Height = 0;
    std::vector<TfrxPreparedItem> Items;
};

// True for the BMP blocks of CJK radicals up to unified ideographs, compatibility ideographs,
// half- and full-width forms and CJK symbols and punctuation; characters outside the BMP arrive as
// surrogate units and never match.
bool isCjk(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) ||
           (u >= 0xFF00 && u <= 0xFFEF) || (u >= 0x3000 && u <= 0x303F);
}

} // namespace

// Makes the pages of one run. Errors stop the run; the first one is kept.
class TfrxPreparer : public TfrxExprContext
{
public:
    // `total` is what [TotalPages#] shows; the first run of PrepareReport passes 0 and, when that
    // run found TotalPages used, a second run passes the page count of the first.
    TfrxPreparer(TfrxReport &r, TfrxPreparedReport &o, int total)
        : rep(r), tpl(*r.m_tpl), out(o), totalPages(total)
    {
    }

    // Fills `out` page by page for every visible template page; false on the first error, whose
    // text is in Error.
    bool Run();
    // True when any memo text names TotalPages, set by compileAll.
    bool UsesTotalPages() const { return usesTotal; }
    // Text of the first failure only; later calls to fail leave it as it is.
    QString Error;

    // Names are resolved in this order: page, total pages, line, date, time, values given by
    // SetVariable, then template variables; false means the name is none of these.
    bool Variable(const QString &name, QVariant &value) override;
    bool Field(const QString &set, const QString &field, QVariant &value) override;
    bool Call(const QString &name, const QVariantList &args, QVariant &value) override;

private:
    // Fills `points` with one entry per record of the chart's data set, up to frx::MaxChartPoints.
    void chartPoints(const TfrxChartView &c, std::vector<TfrxChartPoint> &points);

    TfrxReport &rep;
    const TfrxTemplate &tpl;
    TfrxPreparedReport &out;
    // Page count shown by TotalPages; 0 in a first run.
    int totalPages = 0;
    bool usesTotal = false;

    // The template page being prepared and the prepared page being filled; cur is taken again
    // after every emplace_back in startPage because the vector may move its pages.
    const TfrxReportPage *page = nullptr;
    TfrxPreparedPage *cur = nullptr;
    // Page number across the whole run: it is not reset when the next template page starts.
    int pageNo = 0;
    // curY is where the next band starts; footerTop is the lowest y a band may reach before a page
    // break; contentTop is the y just below the title and page headers, where a band counts as
    // first on its page.
    double curY = 0, footerTop = 0, contentTop = 0;
    // The first band of each of these types on the current template page, set by Run; null when
    // the page has none.
    const TfrxBand *pageHeader = nullptr, *pageFooter = nullptr, *title = nullptr,
                   *summary = nullptr, *columnHeader = nullptr, *columnFooter = nullptr,
                   *overlay = nullptr;
    // Works as a stack: runBlock records its size before pushing and truncates back to that, so
    // headers of closed groups and finished blocks stop repeating.
    std::vector<const TfrxBand *> reprint; // headers repeated on each new page
    // Keyed by the memo object of the template, so each memo is compiled and measured once per
    // run.
    std::unordered_map<const TfrxMemoView *, MemoInfo> memos;
    // Aggregates fed by a data band, and those shown by a band (reset after it prints).
    std::unordered_map<const TfrxBand *, std::vector<std::shared_ptr<TfrxAggregateCall>>> feeds;
    // Aggregates shown by non-data bands; resetShown clears them after the band's text is built
    // and before it is placed, so the next occurrence of the band (next group footer, next page
    // footer) counts from zero.
    std::unordered_map<const TfrxBand *, std::vector<std::shared_ptr<TfrxAggregateCall>>> shows;
    // Row number per data band for Line#; it restarts at each new group and at each run of the
    // block.
    std::unordered_map<const TfrxBand *, int> lineNo;
    // Data band whose row number Line# shows; runBlock sets it back to the master after each
    // detail block.
    const TfrxBand *lastData = nullptr;
    // Template variables, compiled on first use (null: not compiled yet), and those being
    // evaluated (innermost last).
    QHash<QString, std::shared_ptr<TfrxExpression>> variableExprs;
    // Lower-case names of the template variables being evaluated, innermost last, used to find a
    // variable that refers back to itself.
    QStringList activeVariables;
    // Steps the run may still spend; beginSteps hands part of it to one evaluation and endSteps
    // subtracts what was used.
    qint64 runSteps = MaxStepsPerRun;
    // Items placed so far in this run; showBand refuses to go on once it exceeds
    // frx::MaxPreparedItems.
    qint64 items = 0;
    // What is being evaluated, for error texts.
    const TfrxComponent *object = nullptr;
    QString objectText;

    // Keeps only the first error, formatted as the template's file name without folder, the object
    // name (or "?"), the reason and the object's text in quotes; always returns false so callers
    // can write `return fail(...)`.
    bool fail(const QString &why)
    {
        if (Error.isEmpty())
            Error = QStringLiteral("%1: %2: %3 in \"%4\"")
                        .arg(QFileInfo(tpl.FileName).fileName(),
                             object ? object->Name : QStringLiteral("?"), why, objectText);
        return false;
    }

    bool compileAll();
    std::vector<Block> blocksOf(const TfrxReportPage &p);
    MemoInfo &info(const TfrxMemoView *m);
    bool evaluate(const TfrxExpression &e, QVariant &v);
    bool evaluateNode(const TfrxExprNode &n, QVariant &v);
    // Gives one top-level evaluation its steps; endSteps takes what it used from the run.
    qint64 beginSteps()
    {
        // With 300,000 steps left in the run the evaluation gets 300,000; with more than a million
        // left it gets exactly one million.
        StepsLeft = std::min(MaxStepsPerEvaluation, runSteps);
        return StepsLeft;
    }
    // Subtracts the steps actually used: given 1,000,000 and 999,400 left afterwards, the run
    // loses 600; a StepsLeft below zero counts as the whole amount given.
    void endSteps(qint64 given) { runSteps -= given - std::max<qint64>(StepsLeft, 0); }
    bool memoText(const TfrxMemoView *m, QString &text, QVariant &number);
    QString formatValue(const TfrxMemoView *m, const QVariant &v, QChar kind, const QString &fmt);
    QString wrap(const QString &text, const QFontMetricsF &fm, double width) const;
    bool build(const TfrxBand *b, Built &built);
    void place(Built &built, double y);
    bool showBand(const TfrxBand *b);
    bool startPage();
    bool endPage(bool last);
    bool newPage();
    bool runBlock(const Block &blk);
    bool feed(const TfrxBand *data);
    // Clears the aggregates shown by band `b`; bands that show none are not in `shows` and are
    // skipped.
    void resetShown(const TfrxBand *b)
    {
        auto it = shows.find(b);
        if (it != shows.end())
            for (auto &c : it->second)
                c->Reset();
    }
};

// memos[m] creates an empty entry on first use; the font is then made from the template font with
// pixel size |Height| but at least 1, and style bits 1, 2, 4 and 8 for bold, italic, underline and
// strike-out. The same font goes into out.Fonts so painting measures text as the preparation did.
MemoInfo &TfrxPreparer::info(const TfrxMemoView *m)
{
    MemoInfo &mi = memos[m];
    if (!mi.Metrics) {
        QFont f(m->Font.Name);
        f.setPixelSize(std::max(1, std::abs(m->Font.Height)));
        f.setBold(m->Font.Style & 1);
        f.setItalic(m->Font.Style & 2);
        f.setUnderline(m->Font.Style & 4);
        f.setStrikeOut(m->Font.Style & 8);
        mi.Font = f;
        mi.Metrics = std::make_shared<QFontMetricsF>(f);
        out.Fonts[m] = f;
    }
    return mi;
}

// Compiles every memo of every page before any band is shown and wires each aggregate to the data
// band that feeds it and to the non-data band that shows it; the first compile error stops the
// run.
bool TfrxPreparer::compileAll()
{
    for (const auto &p : tpl.Pages) {
        // An aggregate without a band name is fed by the first MasterData band in the page's band
        // list; on a page without one it is fed by nothing.
        const TfrxBand *firstData = nullptr;
        for (const auto &b : p->Bands)
            if (b->BandType == TfrxBandType::MasterData && !firstData)
                firstData = b.get();
        for (const auto &b : p->Bands) {
            for (const auto &v : b->Objects) {
                const auto *m = dynamic_cast<const TfrxMemoView *>(v.get());
                if (!m)
                    continue;
                MemoInfo &mi = info(m);
                object = m;
                objectText = m->Text;
                QString why;
                // With expressions allowed, the memo's own delimiters split the text into literal
                // and expression parts.
                if (m->AllowExpressions && !mi.Text.Compile(m->Text, m->ExpressionDelimiters, &why))
                    return fail(why);
                // Memos without expressions are compiled from an empty text instead of their own,
                // so their text is never scanned for expressions here.
                if (!m->AllowExpressions)
                    mi.Text.Compile(QString(), QString(), nullptr);
                mi.Compiled = true;
                // Either spelling makes PrepareReport run a second time once the page count is
                // known.
                if (mi.Text.Uses(QStringLiteral("TotalPages#")) ||
                    mi.Text.Uses(QStringLiteral("TotalPages")))
                    usesTotal = true;
                for (const auto &part : mi.Text.Parts()) {
                    if (!part.Expr)
                        continue;
                    for (const auto &agg : part.Expr->Aggregates()) {
                        const TfrxBand *data = firstData;
                        // A named band must be a data band on the same page; any other name fails
                        // the whole run.
                        if (!agg->BandName.isEmpty()) {
                            data = p->FindBand(agg->BandName);
                            if (!data || !data->IsDataBand())
                                return fail(
                                    QStringLiteral("no data band \"%1\"").arg(agg->BandName));
                        }
                        if (data)
                            feeds[data].push_back(agg);
                        // A data band both feeding and showing an aggregate is not registered to
                        // show it, so it is never reset by resetShown.
                        if (!b->IsDataBand())
                            shows[b.get()].push_back(agg);
                        // Every aggregate starts the run at zero.
                        agg->Reset();
                    }
                }
            }
        }
    }
    object = nullptr;
    return true;
}

// Turns the page's bands into blocks by walking them top to bottom: headers and group headers wait
// for the next MasterData band, details attach to the current master, group footers close the
// innermost open group first, and a footer goes to the open detail, otherwise to the master.
// Example: GroupHeader A at Top 10, GroupHeader B at 20, MasterData at 30, GroupFooter at 40 and
// 50 gives Groups [A, B], with the footer at 40 closing B and the one at 50 closing A.
std::vector<Block> TfrxPreparer::blocksOf(const TfrxReportPage &p)
{
    std::vector<const TfrxBand *> bands;
    for (const auto &b : p.Bands)
        bands.push_back(b.get());
    // A stable sort keeps the template order for bands with the same Top.
    std::stable_sort(bands.begin(), bands.end(),
                     [](const TfrxBand *a, const TfrxBand *b) { return a->Top < b->Top; });
    std::vector<Block> blocks;
    const TfrxBand *pendingHeader = nullptr;
    std::vector<const TfrxBand *> pendingGroups;
    Block *master = nullptr;
    Block *detail = nullptr;
    size_t groupFootersSeen = 0;
    for (const TfrxBand *b : bands) {
        switch (b->BandType) {
        case TfrxBandType::Header:
            pendingHeader = b;
            break;
        case TfrxBandType::GroupHeader:
            pendingGroups.push_back(b);
            break;
        case TfrxBandType::MasterData:
            blocks.push_back(Block{});
            // master is taken again right after the push because push_back may move the earlier
            // blocks.
            master = &blocks.back();
            master->Header = pendingHeader;
            master->Groups = pendingGroups;
            master->GroupFooters.assign(pendingGroups.size(), nullptr);
            master->Data = b;
            pendingHeader = nullptr;
            pendingGroups.clear();
            detail = nullptr;
            groupFootersSeen = 0;
            break;
        case TfrxBandType::DetailData:
        case TfrxBandType::SubdetailData:
            // A detail band above every master band belongs to no block and is left out.
            if (!master)
                break;
            master->Details.push_back(Block{});
            detail = &master->Details.back();
            detail->Header = pendingHeader;
            detail->Data = b;
            pendingHeader = nullptr;
            break;
        case TfrxBandType::GroupFooter:
            // The first footer after the data closes the innermost group.
            if (master && groupFootersSeen < master->Groups.size()) {
                // Filled from the back: the first footer seen gets the last (innermost) group, the
                // second the one before it.
                master->GroupFooters[master->Groups.size() - 1 - groupFootersSeen] = b;
                ++groupFootersSeen;
            }
            detail = nullptr;
            break;
        case TfrxBandType::Footer:
            // A detail takes only one footer; a second footer after it goes to the master.
            if (detail && !detail->Footer)
                detail->Footer = b;
            else if (master && !master->Footer)
                master->Footer = b;
            detail = nullptr;
            break;
        default:
            break;
        }
    }
    return blocks;
}

// Built-in names are matched without regard to case and with or without "#"; Date is today at
// midnight and Time a "HH:mm:ss" string.
bool TfrxPreparer::Variable(const QString &name, QVariant &value)
{
    const QString n = name.toLower();
    if (n == QLatin1String("page#") || n == QLatin1String("page")) {
        value = qint64(pageNo);
        return true;
    }
    if (n == QLatin1String("totalpages#") || n == QLatin1String("totalpages")) {
        value = qint64(totalPages);
        return true;
    }
    if (n == QLatin1String("line#") || n == QLatin1String("line")) {
        // Without a data band shown yet, Line# is 0.
        value = qint64(lastData ? lineNo[lastData] : 0);
        return true;
    }
    if (n == QLatin1String("date")) {
        value = QDateTime(DateTimeToQDateTime(Now()).date(), QTime(0, 0));
        return true;
    }
    if (n == QLatin1String("time")) {
        value = DateTimeToQDateTime(Now()).time().toString(QStringLiteral("HH:mm:ss"));
        return true;
    }
    auto it = rep.m_values.constFind(n);
    if (it != rep.m_values.cend()) {
        value = it.value();
        return true;
    }
    // Template variables keep their written case, so they are searched one by one with a
    // case-insensitive compare.
    for (auto v = tpl.Variables.cbegin(); v != tpl.Variables.cend(); ++v) {
        if (v.key().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const QString key = v.key().toLower();
        // Example: A reads B and B reads A; evaluating A pushes "a", B pushes "b", and asking for
        // A again finds "a" active and fails.
        if (activeVariables.contains(key))
            return fail(QStringLiteral("variable \"%1\" refers to itself").arg(v.key()));
        // A chain of template variables nine deep fails on the ninth.
        if (activeVariables.size() >= MaxVariableDepth)
            return fail(QStringLiteral("variables refer to each other more than %1 deep")
                            .arg(MaxVariableDepth));
        // The reference into the hash is filled on first use, so each variable is compiled at most
        // once per run.
        std::shared_ptr<TfrxExpression> &e = variableExprs[key];
        QString why;
        if (!e) {
            auto compiled = std::make_shared<TfrxExpression>();
            if (!compiled->Compile(v.value(), &why))
                return fail(QStringLiteral("variable \"%1\": %2").arg(v.key(), why));
            e = std::move(compiled);
        }
        activeVariables.push_back(key);
        // Evaluated within the budget of the enclosing evaluation, since it runs on this same
        // context rather than through evaluate().
        const bool ok = e->Evaluate(*this, value, &why);
        activeVariables.removeLast();
        // The innermost reason is the one kept.
        return ok || fail(why);
    }
    // Not a known name: false without an error, leaving the decision to the caller.
    return false;
}

void TfrxPreparer::chartPoints(const TfrxChartView &c, std::vector<TfrxChartPoint> &points)
{
    points.clear();
    // An unknown or disabled data set gives an empty chart.
    TfrxDataSet *ds = rep.FindDataSet(c.DataSetName);
    if (!ds || !ds->Enabled)
        return;
    // A band may be walking the same data set: its record is put back afterwards.
    const int saved = ds->RecNo;
    // RecordCount past 5000 is cut to 5000, and a negative count makes no points.
    const int n = std::min(ds->RecordCount(), frx::MaxChartPoints);
    points.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        ds->RecNo = i;
        bool ok = false;
        // A value that does not convert to a number is charted as 0; the category is the field's
        // text.
        const double value = ds->Value(c.ValueField).toDouble(&ok);
        points.push_back({ds->Value(c.CategoryField).toString(), ok ? value : 0});
    }
    ds->RecNo = saved;
}

bool TfrxPreparer::Field(const QString &set, const QString &field, QVariant &value)
{
    TfrxDataSet *ds = rep.FindDataSet(set);
    if (!ds)
        return false;
    // An empty field list accepts any field name and leaves it to Value(); otherwise the name must
    // be among the fields, without regard to case.
    const QStringList fields = ds->Fields();
    if (!fields.isEmpty() && !fields.contains(field, Qt::CaseInsensitive))
        return false;
    value = ds->Value(field);
    return true;
}

bool TfrxPreparer::Call(const QString &name, const QVariantList &args, QVariant &value)
{
    // Only functions added by AddFunction are looked up here; a registered but empty function
    // answers false like an unknown name.
    auto it = rep.m_functions.constFind(name.toLower());
    if (it == rep.m_functions.cend() || !it.value())
        return false;
    value = it.value()(args);
    return true;
}

// One top-level evaluation with its own share of the run's steps; object and objectText must
// already be set by the caller for the error text.
bool TfrxPreparer::evaluate(const TfrxExpression &e, QVariant &v)
{
    QString why;
    const qint64 given = beginSteps();
    const bool ok = e.Evaluate(*this, v, &why);
    endSteps(given);
    return ok || fail(why);
}

// The same as evaluate() for one node of an expression, as used for aggregate arguments.
bool TfrxPreparer::evaluateNode(const TfrxExprNode &n, QVariant &v)
{
    QString why;
    const qint64 given = beginSteps();
    const bool ok = TfrxExpression::EvaluateNode(n, *this, v, &why);
    endSteps(given);
    return ok || fail(why);
}

// A format tag inside the memo text (kind 'n', 'd', anything else boolean) overrides the memo's
// DisplayFormat. Numeric formats starting with "%" go through Format and then take the memo's
// decimal separator, so "3.50" becomes "3,50" with separator ","; other numeric formats go through
// FormatFloat.
QString TfrxPreparer::formatValue(const TfrxMemoView *m, const QVariant &v, QChar kind,
                                  const QString &fmtTag)
{
    TfrxFormatKind k = m->DisplayFormat.Kind;
    QString fmt = m->DisplayFormat.FormatStr;
    if (!kind.isNull()) {
        k = kind == QLatin1Char('n')   ? TfrxFormatKind::fkNumeric
            : kind == QLatin1Char('d') ? TfrxFormatKind::fkDateTime
                                       : TfrxFormatKind::fkBoolean;
        fmt = fmtTag;
    }
    // HideZeros blanks any numeric value equal to 0, whatever the format.
    if (m->HideZeros && frx::IsNumber(v) && frx::ToNumber(v) == 0)
        return QString();
    if (fmt.isEmpty() || k == TfrxFormatKind::fkText)
        return frx::ToText(v);
    switch (k) {
    case TfrxFormatKind::fkNumeric: {
        bool ok = true;
        const double d = frx::ToNumber(v, &ok);
        // A value that does not convert to a number, or an invalid one, is shown as plain text.
        if (!ok || (!v.isValid()))
            return frx::ToText(v);
        QString s = fmt.startsWith(QLatin1Char('%')) ? Format(fmt, {d}) : FormatFloat(fmt, d);
        if (fmt.startsWith(QLatin1Char('%')) &&
            m->DisplayFormat.DecimalSeparator != QLatin1String("."))
            s.replace(QLatin1Char('.'), m->DisplayFormat.DecimalSeparator);
        return s;
    }
    case TfrxFormatKind::fkDateTime: {
        TDateTime dt = 0;
        // Date values may be a QDateTime, a string that parses as a date and time, or a number
        // taken as a TDateTime; an unparsable string is shown unchanged.
        if (v.typeId() == QMetaType::QDateTime)
            dt = QDateTimeToDateTime(v.toDateTime());
        else if (v.typeId() == QMetaType::QString) {
            if (!TryStrToDateTime(v.toString().trimmed(), dt))
                return v.toString();
        } else if (frx::IsNumber(v))
            dt = frx::ToNumber(v);
        else
            return frx::ToText(v);
        return FormatDateTime(fmt, dt);
    }
    case TfrxFormatKind::fkBoolean: {
        // The format lists the false and true texts: "No,Yes" shows "No" for false and "Yes" for
        // true; any other count of names shows the value as text.
        const QStringList names = fmt.split(QLatin1Char(','));
        const bool b = frx::ToBool(v);
        return names.size() == 2 ? names[b ? 1 : 0] : frx::ToText(v);
    }
    default:
        return frx::ToText(v);
    }
}

// Three cases: a memo with empty text and a data field shows the formatted field; a memo without
// expressions shows its text as is; otherwise literal parts and formatted expression values are
// joined. `number` gets the value a spreadsheet cell should hold, and stays invalid when there is
// none.
bool TfrxPreparer::memoText(const TfrxMemoView *m, QString &text, QVariant &number)
{
    MemoInfo &mi = info(m);
    object = m;
    objectText = m->Text;
    number = QVariant();
    if (m->Text.isEmpty() && !m->DataField.isEmpty()) {
        QVariant v;
        if (!Field(m->DataSetName, m->DataField, v))
            return fail(
                QStringLiteral("unknown field %1.\"%2\"").arg(m->DataSetName, m->DataField));
        text = formatValue(m, v, QChar(), QString());
        if (frx::IsNumber(v))
            number = frx::IsMoney(v) ? QVariant(frx::ToNumber(v)) : v;
        return true;
    }
    if (!m->AllowExpressions || !mi.Text.HasExpressions()) {
        text = m->Text;
        return true;
    }
    text.clear();
    for (const auto &part : mi.Text.Parts()) {
        if (!part.Expr) {
            text += part.Literal;
            continue;
        }
        QVariant v;
        if (!evaluate(*part.Expr, v))
            return false;
        text += formatValue(m, v, part.FormatKind, part.Format);
        if (text.size() > MaxTextChars)
            return fail(QStringLiteral("text too long"));
        // Only when the compiled text is a single expression does its value go to `number`; a
        // string such as "12.5" counts only under a numeric display format, and a blank string
        // never.
        if (mi.Text.IsSingleExpression()) {
            bool ok = false;
            const double d = frx::ToNumber(v, &ok);
            if (frx::IsNumber(v) || (ok && m->DisplayFormat.Kind == TfrxFormatKind::fkNumeric &&
                                     v.isValid() && !v.toString().trimmed().isEmpty()))
                number = d;
        }
    }
    return true;
}

// Splits the text into paragraphs on line breaks (CRLF made LF) and keeps each paragraph that
// fits; longer ones are broken greedily. Example with one unit per character and width 4: "ab cd"
// breaks after the blank, the blank is dropped and the result is "ab\ncd"; a word with no break
// point is cut at the character that no longer fits.
QString TfrxPreparer::wrap(const QString &text, const QFontMetricsF &fm, double width) const
{
    QString out;
    const QStringList paras =
        QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
    for (qsizetype pi = 0; pi < paras.size(); ++pi) {
        const QString &p = paras[pi];
        if (pi)
            out += QLatin1Char('\n');
        // A width of zero or less wraps nothing.
        if (width <= 0 || fm.horizontalAdvance(p) <= width) {
            out += p;
            continue;
        }
        // Greedy: break after the last blank, or before and after a CJK character.
        qsizetype lineStart = 0, lastBreak = -1, i = 0;
        double w = 0;
        while (i < p.size()) {
            const QChar c = p[i];
            const double cw = fm.horizontalAdvance(c);
            // `i > lineStart` keeps at least one character on each line, so a character wider than
            // the whole width cannot stop the loop from moving on.
            if (w + cw > width && i > lineStart) {
                const qsizetype cut = lastBreak > lineStart ? lastBreak : i;
                QString line = p.mid(lineStart, cut - lineStart);
                while (line.endsWith(QLatin1Char(' ')))
                    line.chop(1);
                out += line + QLatin1Char('\n');
                lineStart = cut;
                while (lineStart < i && p[lineStart] == QLatin1Char(' '))
                    ++lineStart;
                // The characters already passed after the cut start the next line, so its width is
                // measured again.
                w = lineStart < i ? fm.horizontalAdvance(p.mid(lineStart, i - lineStart)) : 0;
                lastBreak = -1;
                continue;
            }
            // Recording a break before a CJK character lets a line end just ahead of it.
            if (isCjk(c) && i > lineStart)
                lastBreak = i;
            w += cw;
            ++i;
            if (c == QLatin1Char(' ') || isCjk(c))
                lastBreak = i;
        }
        out += p.mid(lineStart);
    }
    return out;
}

// Builds all visible, printable objects of one band at band-relative positions; a band that must
// move to a new page is built again so texts such as the page number are right there.
bool TfrxPreparer::build(const TfrxBand *b, Built &built)
{
    built.Height = b->Height;
    built.Items.clear();
    built.Items.reserve(b->Objects.size());
    double stretched = b->Height;
    for (const auto &vp : b->Objects) {
        const TfrxView *v = vp.get();
        if (!v->Visible || !v->Printable)
            continue;
        TfrxPreparedItem it;
        it.View = v;
        it.Rect = QRectF(v->Left, v->Top, v->Width, v->Height);
        if (const auto *m = dynamic_cast<const TfrxMemoView *>(v)) {
            it.ItemKind = TfrxPreparedItem::Memo;
            QString text;
            if (!memoText(m, text, it.Value))
                return false;
            MemoInfo &mi = info(m);
            const QFontMetricsF &fm = *mi.Metrics;
            // The width becomes the widest line plus both gaps plus one unit, e.g. 50 + 2 × 2 + 1
            // = 55; right-aligned memos keep their right edge and centred ones their centre.
            if (m->AutoWidth) {
                double w = 0;
                for (const QString &line : text.split(QLatin1Char('\n')))
                    w = std::max(w, fm.horizontalAdvance(line));
                const double nw = w + 2 * m->GapX + 1;
                if (m->HAlign == TfrxHAlign::haRight)
                    it.Rect.setLeft(it.Rect.right() - nw);
                else if (m->HAlign == TfrxHAlign::haCenter)
                    it.Rect.setLeft(it.Rect.center().x() - nw / 2);
                it.Rect.setWidth(nw);
            } else if (m->WordWrap && !text.isEmpty()) {
                const double avail = it.Rect.width() - 2 * m->GapX;
                // Cheap test first: most cells are short.
                if (text.size() * fm.maxWidth() > avail || text.contains(QLatin1Char('\n')))
                    text = wrap(text, fm, avail);
            }
            it.Text = std::move(text);
            // Needed height: lines × line height + spacing between lines + both vertical gaps; 3
            // lines of height 14 with spacing 2 and GapY 1 need 42 + 4 + 2 = 48 units.
            if (b->Stretched && m->StretchMode != TfrxStretchMode::smDontStretch) {
                const qsizetype lines = it.Text.count(QLatin1Char('\n')) + 1;
                const double need =
                    lines * fm.height() + (lines - 1) * m->LineSpacing + 2 * m->GapY;
                if (need > it.Rect.height())
                    it.Rect.setHeight(need);
                stretched = std::max(stretched, it.Rect.bottom());
            }
        } else if (const auto *p = dynamic_cast<const TfrxPictureView *>(v)) {
            it.ItemKind = TfrxPreparedItem::Picture;
            if (!p->DataField.isEmpty()) {
                QVariant val;
                object = p;
                objectText = p->DataSetName + QLatin1Char('.') + p->DataField;
                if (!Field(p->DataSetName, p->DataField, val))
                    return fail(QStringLiteral("unknown field"));
                // Read without a picture budget; bytes that are no picture leave the image null.
                frx::ReadPicture(val.toByteArray(), it.Image);
            }
        } else if (const auto *c = dynamic_cast<const TfrxChartView *>(v)) {
            it.ItemKind = TfrxPreparedItem::Chart;
            chartPoints(*c, it.Points);
        } else if (dynamic_cast<const TfrxLineView *>(v)) {
            it.ItemKind = TfrxPreparedItem::Line;
        } else if (dynamic_cast<const TfrxShapeView *>(v)) {
            it.ItemKind = TfrxPreparedItem::Shape;
        } else {
            it.ItemKind = TfrxPreparedItem::Frame;
        }
        built.Items.push_back(std::move(it));
    }
    // Memos with smMaxHeight are stretched to the final band height so they line up with the
    // tallest memo.
    if (b->Stretched) {
        built.Height = stretched;
        for (auto &it : built.Items) {
            const auto *m = dynamic_cast<const TfrxMemoView *>(it.View);
            if (m && m->StretchMode == TfrxStretchMode::smMaxHeight)
                it.Rect.setBottom(built.Height);
        }
    }
    object = nullptr;
    return true;
}

// Moves the band's items right by the left margin (in units) and down to `y`, then hands them to
// the current page; `built` is empty afterwards.
void TfrxPreparer::place(Built &built, double y)
{
    const double x0 = page->LeftMargin * frxUnitsPerMm;
    items += static_cast<qint64>(built.Items.size());
    for (auto &it : built.Items) {
        it.Rect.translate(x0, y);
        cur->Items.push_back(std::move(it));
    }
    built.Items.clear();
}

// A null band shows nothing and succeeds. A visible band breaks the page when it asks for a new
// page, or when it would reach below footerTop and is not the first on the page; a band taller
// than the page is therefore placed at the top and overflows instead of breaking forever.
// Endless-height pages never break.
bool TfrxPreparer::showBand(const TfrxBand *b)
{
    if (!b)
        return true;
    // Checked at every band so a stop from another thread ends the run soon.
    if (rep.Terminated.load())
        return fail(QStringLiteral("stopped"));
    if (items > frx::MaxPreparedItems)
        return fail(QStringLiteral("more than %1 objects on the pages").arg(frx::MaxPreparedItems));
    if (b->Visible) {
        // The 0.01-unit margin absorbs rounding in the summed band heights.
        const bool atTop = curY <= contentTop + 0.01;
        if (b->StartNewPage && !atTop && !newPage())
            return false;
        Built built;
        if (!build(b, built))
            return false;
        if (!page->EndlessHeight && curY + built.Height > footerTop + 0.01 &&
            curY > contentTop + 0.01) {
            if (!newPage())
                return false;
            // Texts such as [Page#] change with the page.
            if (!build(b, built))
                return false;
        }
        resetShown(b);
        place(built, curY);
        curY += built.Height;
    } else if (!b->PrintChildIfInvisible) {
        return true;
    }
    if (!b->Child.isEmpty()) {
        const TfrxBand *child = page->FindBand(b->Child);
        // Only a band of type Child, and not the band itself, is shown as a child.
        if (child && child != b && child->BandType == TfrxBandType::Child) {
            // A child naming an ancestor would loop; the depth of children stays small.
            static thread_local int depth = 0;
            // A chain of up to 17 child bands below one band prints; asking for an 18th fails. The
            // counter is per thread, so nested calls share it.
            if (depth > 16)
                return fail(QStringLiteral("child bands nested too deeply"));
            ++depth;
            const bool ok = showBand(child);
            --depth;
            return ok;
        }
    }
    return true;
}

// Opens a page: counts it, reports progress, reserves room for the page footer, lays the overlay
// at the top margin without moving curY, then shows the title (page 1 only), the page header (page
// 1 only with PrintOnFirstPage), the column header and the repeated headers.
bool TfrxPreparer::startPage()
{
    if (static_cast<int>(out.Pages.size()) >= frx::MaxPreparedPages)
        return fail(QStringLiteral("more than %1 pages").arg(frx::MaxPreparedPages));
    // Fails once the run reaches frx::MaxPreparedPages pages.
    out.Pages.emplace_back();
    cur = &out.Pages.back();
    cur->Width = page->PaperWidthUnits();
    cur->Height = page->PaperHeightUnits();
    cur->Landscape = page->Landscape;
    ++pageNo;
    if (rep.OnProgress)
        rep.OnProgress(pageNo);
    contentTop = page->TopMargin * frxUnitsPerMm;
    curY = contentTop;
    footerTop = cur->Height - page->BottomMargin * frxUnitsPerMm -
                (pageFooter && pageFooter->Visible ? pageFooter->Height : 0);
    if (overlay) {
        Built built;
        if (!build(overlay, built))
            return false;
        resetShown(overlay);
        // Objects on the page itself are placed from the top margin.
        place(built, contentTop);
    }
    if (pageNo == 1 && title && !showBand(title))
        return false;
    if (pageHeader && (pageNo > 1 || pageHeader->PrintOnFirstPage) && !showBand(pageHeader))
        return false;
    if (columnHeader && !showBand(columnHeader))
        return false;
    // Set before the repeated headers so that, for the first of them at least, a page break cannot
    // be asked for from inside startPage.
    contentTop = curY;
    for (const TfrxBand *h : reprint)
        if (!showBand(h))
            return false;
    return true;
}

// Closes the page: column footer, then for endless height the page shrinks to content plus bottom
// margin and footer, then the page footer, then for endless width the page grows to the rightmost
// item plus the right margin.
bool TfrxPreparer::endPage(bool last)
{
    if (columnFooter && !showBand(columnFooter))
        return false;
    if (page->EndlessHeight) {
        // On an endless page the footer sits right below the content.
        footerTop = curY;
        cur->Height = curY + page->BottomMargin * frxUnitsPerMm +
                      (pageFooter && pageFooter->Visible ? pageFooter->Height : 0);
    }
    // The page footer is skipped on the last page unless PrintOnLastPage, and on page 1 unless
    // PrintOnFirstPage.
    if (pageFooter && pageFooter->Visible && (!last || pageFooter->PrintOnLastPage) &&
        (pageNo > 1 || pageFooter->PrintOnFirstPage)) {
        Built built;
        if (!build(pageFooter, built))
            return false;
        resetShown(pageFooter);
        place(built, footerTop);
    }
    if (page->EndlessWidth) {
        double right = cur->Width;
        for (const auto &it : cur->Items)
            right = std::max(right, it.Rect.right() + page->RightMargin * frxUnitsPerMm);
        cur->Width = right;
    }
    return true;
}

bool TfrxPreparer::newPage()
{
    // Repeated headers are not shown again while the page is being closed.
    return endPage(false) && startPage();
}

// Counts one row of `data` and feeds its aggregates from the current record; Count needs no
// argument, Sum and Avg add the value, Min and Max keep the original value but compare as numbers
// (5, 3, 8 gives Min 3 and Max 8).
bool TfrxPreparer::feed(const TfrxBand *data)
{
    lastData = data;
    ++lineNo[data];
    auto it = feeds.find(data);
    if (it == feeds.end())
        return true;
    for (auto &c : it->second) {
        object = data;
        // Used as the text in error messages for every aggregate kind.
        objectText = QStringLiteral("SUM");
        if (c->Kind == TfrxAggregate::Count) {
            ++c->Count;
            continue;
        }
        QVariant v;
        if (!evaluateNode(*c->Arg, v))
            return false;
        ++c->Count;
        const double d = frx::ToNumber(v);
        switch (c->Kind) {
        case TfrxAggregate::Sum:
        case TfrxAggregate::Avg:
            c->AddValue(v);
            break;
        case TfrxAggregate::Min:
            if (!c->Value.isValid() || d < frx::ToNumber(c->Value))
                c->Value = v;
            break;
        case TfrxAggregate::Max:
            if (!c->Value.isValid() || d > frx::ToNumber(c->Value))
                c->Value = v;
            break;
        default:
            break;
        }
    }
    object = nullptr;
    return true;
}

// Runs one block: the row count comes from the data set, or from RowCount when the band names
// none; an unknown data set gives 0 rows, and a block with no rows shows neither header nor
// footer. Each row sets the record, closes and opens groups whose condition changed, shows the
// data band, feeds its aggregates and runs the detail blocks.
bool TfrxPreparer::runBlock(const Block &blk)
{
    TfrxDataSet *ds = nullptr;
    int rows = 0;
    if (!blk.Data->DataSetName.isEmpty()) {
        ds = rep.FindDataSet(blk.Data->DataSetName);
        rows = ds ? ds->RecordCount() : 0;
    } else {
        rows = blk.Data->RowCount;
    }
    if (rows <= 0)
        return true;
    std::vector<TfrxExpression> conds(blk.Groups.size());
    for (size_t i = 0; i < blk.Groups.size(); ++i) {
        object = blk.Groups[i];
        objectText = blk.Groups[i]->Condition;
        QString why;
        if (!conds[i].Compile(blk.Groups[i]->Condition, &why))
            return fail(why);
    }
    // The headers this block adds to the repeated ones are dropped again when it ends.
    const size_t reprintMark = reprint.size();
    if (!showBand(blk.Header))
        return false;
    if (blk.Header && blk.Header->ReprintOnNewPage)
        reprint.push_back(blk.Header);
    std::vector<QVariant> last(blk.Groups.size());
    // groupMarks[i] is the size of the repeated headers before group i opened; closing it
    // truncates back there, dropping its header and those of inner groups.
    std::vector<size_t> groupMarks(blk.Groups.size(), reprint.size());
    lineNo[blk.Data] = 0;
    // Closes from the innermost group out to `from`, showing each footer.
    auto closeGroups = [&](size_t from) {
        for (size_t i = blk.Groups.size(); i-- > from;) {
            if (!showBand(blk.GroupFooters[i]))
                return false;
            reprint.resize(std::min(reprint.size(), groupMarks[i]));
        }
        return true;
    };
    for (int r = 0; r < rows; ++r) {
        if (ds)
            ds->RecNo = r;
        std::vector<QVariant> vals(conds.size());
        for (size_t i = 0; i < conds.size(); ++i) {
            object = blk.Groups[i];
            objectText = blk.Groups[i]->Condition;
            if (!evaluate(conds[i], vals[i]))
                return false;
        }
        size_t level = 0;
        // `level` is the first group whose value changed by text or by type (so 1 and "1" differ).
        // With groups Region and City, going from (N, A) to (N, B) gives 1 and reopens only City;
        // going to (S, B) gives 0 and reopens both; no change gives the group count and opens
        // nothing. The first row opens all groups.
        if (r > 0) {
            level = conds.size();
            for (size_t i = 0; i < conds.size(); ++i)
                if (frx::ToText(vals[i]) != frx::ToText(last[i]) ||
                    vals[i].typeId() != last[i].typeId()) {
                    level = i;
                    break;
                }
            if (!closeGroups(level))
                return false;
        }
        for (size_t i = level; i < conds.size(); ++i) {
            groupMarks[i] = reprint.size();
            if (!showBand(blk.Groups[i]))
                return false;
            if (blk.Groups[i]->ReprintOnNewPage)
                reprint.push_back(blk.Groups[i]);
            // Line numbers restart at each new group.
            lineNo[blk.Data] = 0;
        }
        last = std::move(vals);
        // A master row whose detail blocks all have no rows is skipped, after its group headers
        // were shown; it is neither counted nor fed to aggregates. A detail without a data set
        // found falls back to its RowCount.
        if (!blk.Details.empty() && !blk.Data->PrintIfDetailEmpty) {
            bool any = false;
            for (const Block &d : blk.Details) {
                TfrxDataSet *dds = rep.FindDataSet(d.Data->DataSetName);
                any = any || (dds ? dds->RecordCount() > 0 : d.Data->RowCount > 0);
            }
            if (!any)
                continue;
        }
        // The row is counted while the band is shown so Line# gives it: the third row reads 3, is
        // put back to 2, and feed makes it 3 again.
        ++lineNo[blk.Data];
        lastData = blk.Data;
        if (!showBand(blk.Data))
            return false;
        --lineNo[blk.Data]; // feed counts the row
        if (!feed(blk.Data))
            return false;
        for (const Block &d : blk.Details) {
            if (!runBlock(d))
                return false;
            // Detail blocks set lastData to their own band; Line# after them is the master's
            // again.
            lastData = blk.Data;
        }
    }
    if (!closeGroups(0))
        return false;
    reprint.resize(reprintMark);
    return showBand(blk.Footer);
}

// The prepared report shares the template so its pages keep it alive. For each visible template
// page the band slots are filled anew, a page is started, the blocks run in Top order, the summary
// is shown and the last page closed; each template page begins on a new page.
bool TfrxPreparer::Run()
{
    out.Template = rep.m_tpl;
    out.Pages.clear();
    if (!compileAll())
        return false;
    for (const auto &p : tpl.Pages) {
        if (!p->Visible)
            continue;
        page = p.get();
        pageHeader = pageFooter = title = summary = columnHeader = columnFooter = overlay = nullptr;
        for (const auto &b : p->Bands) {
            const TfrxBand **slot = nullptr;
            switch (b->BandType) {
            case TfrxBandType::PageHeader:
                slot = &pageHeader;
                break;
            case TfrxBandType::PageFooter:
                slot = &pageFooter;
                break;
            case TfrxBandType::ReportTitle:
                slot = &title;
                break;
            case TfrxBandType::ReportSummary:
                slot = &summary;
                break;
            case TfrxBandType::ColumnHeader:
                slot = &columnHeader;
                break;
            case TfrxBandType::ColumnFooter:
                slot = &columnFooter;
                break;
            case TfrxBandType::Overlay:
                slot = &overlay;
                break;
            default:
                break;
            }
            // When a page has several bands of one type, the first in its band list is used.
            if (slot && !*slot)
                *slot = b.get();
        }
        reprint.clear();
        if (!startPage())
            return false;
        for (const Block &blk : blocksOf(*p))
            if (!runBlock(blk))
                return false;
        if (!showBand(summary) || !endPage(true))
            return false;
    }
    return true;
}

// Runs a preparer over fresh pages; when TotalPages is used, a second preparer runs with the first
// run's page count (a first run of 12 pages lets the second show 12) and its pages replace the
// first. OnEndDoc is called on success and failure alike; on failure the previous prepared pages
// are dropped.
bool TfrxReport::PrepareReport(QString *error)
{
    m_errors.clear();
    // A stop asked for before this call is discarded.
    Terminated = false;
    if (OnBeginDoc)
        OnBeginDoc();
    auto prepared = std::make_shared<TfrxPreparedReport>();
    QString why;
    bool ok = false;
    {
        TfrxPreparer p(*this, *prepared, 0);
        ok = p.Run();
        why = p.Error;
        // "[TotalPages#]" needs the count: a second run with it known.
        if (ok && p.UsesTotalPages()) {
            auto second = std::make_shared<TfrxPreparedReport>();
            TfrxPreparer p2(*this, *second, prepared->Count());
            ok = p2.Run();
            why = p2.Error;
            prepared = std::move(second);
        }
    }
    // Every added data set is put back on its first record whether the run succeeded or not.
    for (TfrxDataSet *ds : m_dataSets)
        ds->RecNo = 0;
    if (ok) {
        m_prepared = std::move(prepared);
    } else {
        m_prepared.reset();
        m_errors << why;
        if (error)
            *error = why;
    }
    if (OnEndDoc)
        OnEndDoc();
    return ok;
}
