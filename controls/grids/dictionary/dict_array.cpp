/*
 * Builds, reads and edits the dictionary array, a vector of string lists whose list 0 names the
 * attributes and whose later lists each describe one field, and turns dictionary rows into field
 * input bindings. Lookups go through GetDictArrFieldIndex on the header and then DictArrValue,
 * which reads out-of-range positions as empty text, so short rows and absent attributes yield
 * empty values rather than failing. FillDictArr loads rows either from a cached slice or by
 * walking an open query, adding a header first when the array is empty. DictArr2InputPara and
 * DataSetToInputPara both fill a binding through fillBinding and a BindingSource of three
 * callables, so the two sources share one set of attribute defaults.
 */
#include "controls/grids/dictionary/dict_array.h"

#include "core/data/query_cache.h"
#include "core/text/field_text.h"
#include "core/text/hash_object.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/ado_types.h"
#include "platform/vcl/sysutils.h"

#include <QHash>
#include <algorithm>
#include <functional>

// Built once, on the first call, and handed out by reference to the same static list on every
// later call.
const QStringList &DefaultDictHead()
{
    static const QStringList head = {
        "t_Name",       "t_DisplayName", "f_Order",  "f_ShowOrder",   "f_Name",
        "f_DataType",   "f_Length",      "f_ShowLen", "f_Scale",      "f_Required",
        "f_Default",    "f_DisplayName", "f_UseState", "f_SQL",       "f_DataIndex",
        "f_ShowIndex",  "f_Align",       "f_Tag"};
    return head;
}

int GetDictArrFieldIndex(const TDictArr &arr, const QString &name)
{
    // Only the header (list 0) is searched; an array with no lists has no header, hence -1.
    return arr.empty() ? -1 : arr.front().IndexOf(name);
}

int FindDictArrRow(const TDictArr &arr, const QString &name, const QString &value)
{
    const int col = GetDictArrFieldIndex(arr, name);
    if (col < 0)
        return -1;
    // Starts at 1 to skip the header; DictArrValue reads entries missing from short rows as empty
    // text, so an empty value matches such rows.
    for (int row = 1; row < static_cast<int>(arr.size()); ++row)
        if (DictArrValue(arr, row, col).compare(value, Qt::CaseInsensitive) == 0)
            return row;
    return -1;
}

void GetDictArrValue(const TDictArr &arr, int row, int col, QString &value)
{
    // Cleared first so every early return below yields empty text.
    value.clear();
    // The column is checked against this row's own length, since rows may be shorter than the
    // header.
    if (row < 0 || col < 0 || row >= static_cast<int>(arr.size()) || col >= arr[row].Count())
        return;
    value = arr[row].Strings(col);
}

QString DictArrValue(const TDictArr &arr, int row, int col)
{
    QString v;
    GetDictArrValue(arr, row, col, v);
    return v;
}

int FindDictArrFieldRow(const TDictArr &arr, const QString &f_Name)
{
    const int col = GetDictArrFieldIndex(arr, QStringLiteral("f_Name"));
    if (col < 0)
        return -1;
    // Both sides are lowered and compared exactly, so the match ignores case; rows too short to
    // hold the name column are passed over.
    const QString key = f_Name.toLower();
    for (int row = 1; row < static_cast<int>(arr.size()); ++row)
        if (col < arr[row].Count() && arr[row].Strings(col).toLower() == key)
            return row;
    return -1;
}

int SetDictArrAttribute(TDictArr &arr, const QString &f_Name, const QString &f_Field,
                        const QString &f_Value, bool *known)
{
    // Reset first so known reads false on every early return, including a header without a name
    // column.
    if (known)
        *known = false;
    const int nameCol = GetDictArrFieldIndex(arr, QStringLiteral("f_name"));
    if (nameCol < 0)
        return -1;
    int row = FindDictArrFieldRow(arr, f_Name);
    // A new row gets one entry per header entry, empty except f_Name at the name column, so any
    // attribute column can be written. Example: an 18-entry header with nameCol 4 gives an
    // 18-entry row whose entry 4 is f_Name; it is appended, so its row number is arr.size() - 1.
    if (row < 0) {
        TStringList entries;
        for (int i = 0; i < arr.front().Count(); ++i)
            entries.Add(i == nameCol ? f_Name : QString());
        arr.push_back(entries);
        row = static_cast<int>(arr.size()) - 1;
    }
    const int col = GetDictArrFieldIndex(arr, f_Field);
    if (col >= 0) {
        if (known)
            *known = true;
        // An existing row shorter than the header keeps its length: the attribute is reported
        // known but not written.
        if (col < arr[row].Count())
            arr[row].setStrings(col, f_Value);
    }
    return row;
}

void SortDictArrByShowOrder(TDictArr &arr)
{
    const int orderCol = GetDictArrFieldIndex(arr, QStringLiteral("f_ShowOrder"));
    // With fewer than two data rows (size 2 or less) there is nothing to order.
    if (orderCol < 0 || arr.size() <= 2)
        return;
    std::vector<TStringList> placed;
    std::vector<int> keys;
    // Insertion keeps keys sorted: each row goes before the first key already placed that is equal
    // or greater. Example: orders 3, 1, 3 for rows A, B, C give [A]; then [B, A]; then C goes
    // before A, ending [B, C, A], so equal orders come out reversed.
    for (size_t i = 1; i < arr.size(); ++i) {
        const int key = StrToIntDef(DictArrValue(arr, int(i), orderCol), 0);
        const auto at = std::find_if(keys.begin(), keys.end(), [key](int k) { return k >= key; });
        const auto pos = at - keys.begin();
        keys.insert(at, key);
        // Rows are moved out of arr; the loop below writes every moved-from slot 1..n back, and
        // the header at 0 is never touched.
        placed.insert(placed.begin() + pos, std::move(arr[i]));
    }
    for (size_t i = 0; i < placed.size(); ++i)
        arr[i + 1] = std::move(placed[i]);
}

QStringList DictArrShownFields(const TDictArr &arr)
{
    // A missing f_UseState column gives -1, which reads as empty text, which StrToIntDef turns
    // into 0, so no names are returned.
    const int useCol = GetDictArrFieldIndex(arr, QStringLiteral("f_UseState"));
    const int nameCol = GetDictArrFieldIndex(arr, QStringLiteral("f_Name"));
    QStringList names;
    for (int i = 1; i < static_cast<int>(arr.size()); ++i)
        if (StrToIntDef(DictArrValue(arr, i, useCol), 0) > 0)
            names << DictArrValue(arr, i, nameCol);
    return names;
}

void FreeDictArrRows(TDictArr &arr)
{
    while (!arr.empty())
        arr.pop_back();
}

void FillDictArr(TADOQuery *query, TDictArr &arr, TQelCacheParam *cacheParam)
{
    // The cache is read only when a parameter exists, its cache use is on and it points at cache
    // data; otherwise the query is read.
    const bool useCache = cacheParam && cacheParam->UseCacheData && cacheParam->CacheData;
    if (useCache) {
        TQelCacheData *cache = cacheParam->CacheData;
        // The slice bounds are taken from the cache only when the stamps agree and the cache has a
        // slice for the filter value; otherwise the StartNo and EndNo already held are used.
        if (cacheParam->RefreshTS == cache->RefreshTS()) {
            if (const TQelCacheParam *slice = cache->GetCacheParam(cacheParam->FilterValue)) {
                cacheParam->StartNo = slice->StartNo;
                cacheParam->EndNo = slice->EndNo;
            }
        }
        const auto &rows = cache->DataList();
        // Cache row 0 serves as the header, added only when the array has no lists yet.
        if (arr.empty() && !rows.empty())
            arr.push_back(rows.front()->AValues);
        // The range is clamped to the cache's last row and starts at 1 at least, so the cache
        // header is never copied as data. Example: StartNo 0, EndNo 50 and 20 cache rows give rows
        // 1..19.
        const int last = std::min(cacheParam->EndNo, static_cast<int>(rows.size()) - 1);
        for (int i = std::max(1, cacheParam->StartNo); i <= last; ++i)
            arr.push_back(rows[i]->AValues);
        return;
    }
    // A null or closed query leaves the array as it was, without a header.
    if (!query || !query->Active())
        return;
    if (arr.empty()) {
        TStringList head;
        for (int i = 0; i < query->FieldCount(); ++i)
            head.Add(query->Fields(i)->FieldName().toLower());
        arr.push_back(head);
    }
    // An empty result still keeps the header added above, so attribute lookups on the array keep
    // working.
    if (query->IsEmpty())
        return;
    // First() rewinds, so the whole result is read whatever the cursor position; the cursor is
    // left at Eof.
    query->First();
    while (!query->Eof()) {
        TStringList row;
        for (int i = 0; i < query->FieldCount(); ++i)
            row.Add(ADOFieldValueToText(*query->Fields(i)));
        arr.push_back(row);
        query->Next();
    }
}

void DataSetToDictArr(TADOQuery *query, TDictArr &arr)
{
    FillDictArr(query, arr, nullptr);
}

TInputType DataTypeToInputType(const QString &dataType)
{
    // Built once; keys are lower case to match the lowering of the lookup below. Several SQL types
    // share an input kind, e.g. bit and tinyint both give itCheckbox.
    static const QHash<QString, TInputType> table = {
        {"varchar", itString},     {"nvarchar", itString},      {"char", itString},
        {"nchar", itString},       {"sysname", itString},       {"smallint", itInteger},
        {"int", itInteger},        {"word", itWord},            {"money", itMoney},
        {"count", itCount},        {"image", itImageFile},      {"color", itColor},
        {"card", itCard},          {"text", itTextMemo},        {"ntext", itTextMemo},
        {"datetime", itDateTime},  {"smalldatetime", itDateTime}, {"date", itDate},
        {"time", itTime},          {"boolean", itCheckbox},     {"bool", itCheckbox},
        {"bit", itCheckbox},       {"tinyint", itCheckbox},     {"absfloat", itABSFloat},
        {"real", itFloat},         {"float", itFloat},          {"numeric", itFloat},
        {"decimal", itFloat},      {"code", itCode},            {"button", itButton},
        {"search", itSearch}};
    return table.value(dataType.toLower(), itUnknow);
}

namespace {
// Reads one attribute of a dictionary row: its text, its integer (def when the text is no
// number) and whether it equals a value (as text or as integer, by the source's rule).
struct BindingSource {
    std::function<QString(const char *)> text;
    std::function<int(const char *, int def)> number;
    // Each source compares its own way: the array source compares the text with the number written
    // out, the query source compares integers.
    std::function<bool(const char *, int value)> is;
};

void fillBinding(TInputPara &para, const BindingSource &src)
{
    // f_UseState 2 marks a read-only field; DictArrShownFields counts any value above 0 as in use.
    para.b_ReadOnly = src.is("f_UseState", 2);
    para.FieldName = src.text("f_Name");
    para.DisplayName = src.text("f_DisplayName");
    para.s_SQL = src.text("f_SQL");
    para.InputType = DataTypeToInputType(src.text("f_DataType"));
    // A non-empty lookup SQL overrides the data type, so such a field always gets a search input.
    if (!para.s_SQL.isEmpty())
        para.InputType = itSearch;
    // The current value is reset to null on each fill, so a rebound para never keeps a previous
    // field's value.
    para.DataValue.clear();
    para.DataNull = true;
    para.f_Order = src.number("f_Order", 0);
    // The defaults (length 255, show length 80, show index 1) apply to the array source when the
    // text is no number; the query source ignores def.
    para.Length = src.number("f_Length", 255);
    para.ShowLen = src.number("f_ShowLen", 80);
    para.Required = src.is("f_Required", 1);
    para.DataIndex = src.number("f_DataIndex", 0);
    para.ShowIndex = src.number("f_ShowIndex", 1);
    para.Scale = src.number("f_Scale", 0);
    para.FTag = src.text("f_Tag");
    const int align = src.number("f_Align", 0);
    // Align 1 is right, 2 is centre, any other value is left.
    para.HAlign = align == 1 ? taRightJustify : align == 2 ? taCenter : taLeftJustify;
}
} // namespace

void DictArr2InputPara(const TDictArr &arr, int row, TInputPara &para)
{
    para.InputType = itString;
    // A negative row passes this check; DictArrValue then reads every attribute as empty, so para
    // gets the empty-text defaults.
    if (row >= static_cast<int>(arr.size()))
        return;
    BindingSource src;
    src.text = [&](const char *name) {
        // The attribute is looked up in the header by name on each read; an absent name gives
        // column -1 and so empty text.
        return DictArrValue(arr, row, GetDictArrFieldIndex(arr, QString::fromLatin1(name)));
    };
    src.number = [&](const char *name, int def) { return StrToIntDef(src.text(name), def); };
    // A text comparison: "02" does not equal 2 here, though the query source, comparing integers,
    // would count it equal.
    src.is = [&](const char *name, int value) { return src.text(name) == QString::number(value); };
    fillBinding(para, src);
}

bool DataSetToInputPara(TInputPara &para, TADOQuery *dataSet, QString *missing)
{
    para.InputType = itString;
    // An absent, closed or exhausted query fills nothing yet returns true; only a missing
    // attribute counts as failure.
    if (!dataSet || !dataSet->Active() || dataSet->Eof())
        return true;
    // A data set lacking an attribute is refused, as reading a missing field fails.
    for (const char *name : {"f_UseState", "f_Name", "f_DisplayName", "f_SQL", "f_DataType",
                             "f_Order", "f_Length", "f_ShowLen", "f_Required", "f_DataIndex",
                             "f_ShowIndex", "f_Scale", "f_Tag", "f_Align"}) {
        // Every attribute is checked before fillBinding runs, so para is never left half filled.
        if (!dataSet->FindField(QString::fromLatin1(name))) {
            if (missing)
                *missing = QString::fromLatin1(name);
            return false;
        }
    }
    BindingSource src;
    src.text = [&](const char *name) {
        return FieldStringOf(dataSet->FindField(QString::fromLatin1(name)));
    };
    // The default is unused: the field's own integer conversion decides the value.
    src.number = [&](const char *name, int) {
        return FieldIntegerOf(dataSet->FindField(QString::fromLatin1(name)));
    };
    src.is = [&](const char *name, int value) { return src.number(name, 0) == value; };
    fillBinding(para, src);
    return true;
}

std::vector<std::pair<QString, QString>> FieldDictAttributes(const IQelField &field, int AIndex)
{
    const QString n = field.FieldName();
    // Order is the position times ten, e.g. AIndex 3 gives "30"; f_ShowOrder gets the same value.
    const QString order = QString::number(AIndex * 10);
    const int size = field.DefinedSize();
    QString type = QStringLiteral("varchar");
    QString align = QStringLiteral("0");
    // Whole-number types become "count" and float types "float", both right aligned ("1"); date
    // and time types become "datetime"; every other type stays "varchar", left aligned.
    switch (field.DataType()) {
    case adSmallInt:
    case adInteger:
    case adUnsignedSmallInt:
    case adBigInt:
    case adUnsignedInt:
        type = QStringLiteral("count");
        align = QStringLiteral("1");
        break;
    case adDouble:
    case adCurrency:
    case adSingle:
        type = QStringLiteral("float");
        align = QStringLiteral("1");
        break;
    case adDate:
    case adDBDate:
    case adDBTime:
    case adDBTimeStamp:
        type = QStringLiteral("datetime");
        break;
    default:
        break;
    }
    // Show length is eight times the defined size, e.g. size 20 gives "160".
    return {{QStringLiteral("f_Name"), n},
            {QStringLiteral("f_DisplayName"), n},
            {QStringLiteral("f_Order"), order},
            {QStringLiteral("f_ShowOrder"), order},
            {QStringLiteral("f_UseState"), QStringLiteral("1")},
            {QStringLiteral("f_Length"), QString::number(size)},
            {QStringLiteral("f_ShowLen"), QString::number(size * 8)},
            {QStringLiteral("f_DataType"), type},
            {QStringLiteral("f_Align"), align}};
}
