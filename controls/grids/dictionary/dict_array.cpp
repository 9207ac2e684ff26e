#include "controls/grids/dictionary/dict_array.h"

#include "core/data/query_cache.h"
#include "core/text/field_text.h"
#include "core/text/hash_object.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/sysutils.h"

#include <QHash>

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
    return arr.empty() ? -1 : arr.front().IndexOf(name);
}

int FindDictArrRow(const TDictArr &arr, const QString &name, const QString &value)
{
    const int col = GetDictArrFieldIndex(arr, name);
    if (col < 0)
        return -1;
    for (int row = 1; row < static_cast<int>(arr.size()); ++row)
        if (DictArrValue(arr, row, col).compare(value, Qt::CaseInsensitive) == 0)
            return row;
    return -1;
}

void GetDictArrValue(const TDictArr &arr, int row, int col, QString &value)
{
    value.clear();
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

void FreeDictArrRows(TDictArr &arr)
{
    while (!arr.empty())
        arr.pop_back();
}

void FillDictArr(TADOQuery *query, TDictArr &arr, TQelCacheParam *cacheParam)
{
    const bool useCache = cacheParam && cacheParam->UseCacheData && cacheParam->CacheData;
    if (useCache) {
        TQelCacheData *cache = cacheParam->CacheData;
        if (cacheParam->RefreshTS == cache->RefreshTS()) {
            if (const TQelCacheParam *slice = cache->GetCacheParam(cacheParam->FilterValue)) {
                cacheParam->StartNo = slice->StartNo;
                cacheParam->EndNo = slice->EndNo;
            }
        }
        const auto &rows = cache->DataList();
        if (arr.empty() && !rows.empty())
            arr.push_back(rows.front()->AValues);
        const int last = std::min(cacheParam->EndNo, static_cast<int>(rows.size()) - 1);
        for (int i = std::max(1, cacheParam->StartNo); i <= last; ++i)
            arr.push_back(rows[i]->AValues);
        return;
    }
    if (!query || !query->Active())
        return;
    if (arr.empty()) {
        TStringList head;
        for (int i = 0; i < query->FieldCount(); ++i)
            head.Add(query->Fields(i)->FieldName().toLower());
        arr.push_back(head);
    }
    if (query->IsEmpty())
        return;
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
TAlignment alignOf(int v)
{
    return v == 1 ? taRightJustify : v == 2 ? taCenter : taLeftJustify;
}
} // namespace

void DictArr2InputPara(const TDictArr &arr, int row, TInputPara &para)
{
    para.InputType = itString;
    if (row >= static_cast<int>(arr.size()))
        return;
    auto value = [&](const char *name) {
        return DictArrValue(arr, row, GetDictArrFieldIndex(arr, QString::fromLatin1(name)));
    };
    para.b_ReadOnly = value("f_UseState") == QLatin1String("2");
    para.FieldName = value("f_Name");
    para.DisplayName = value("f_DisplayName");
    para.s_SQL = value("f_SQL");
    para.InputType = DataTypeToInputType(value("f_DataType"));
    if (!para.s_SQL.isEmpty())
        para.InputType = itSearch;
    para.DataValue.clear();
    para.DataNull = true;
    para.f_Order = StrToIntDef(value("f_Order"), 0);
    para.Length = StrToIntDef(value("f_Length"), 255);
    para.ShowLen = StrToIntDef(value("f_ShowLen"), 80);
    para.Required = value("f_Required") == QLatin1String("1");
    para.DataIndex = StrToIntDef(value("f_DataIndex"), 0);
    para.ShowIndex = StrToIntDef(value("f_ShowIndex"), 1);
    para.Scale = StrToIntDef(value("f_Scale"), 0);
    para.FTag = value("f_Tag");
    para.HAlign = alignOf(StrToIntDef(value("f_Align"), 0));
}

bool DataSetToInputPara(TInputPara &para, TADOQuery *dataSet, QString *missing)
{
    para.InputType = itString;
    if (!dataSet || !dataSet->Active() || dataSet->Eof())
        return true;
    bool ok = true;
    auto field = [&](const char *name) -> TField * {
        TField *f = dataSet->FindField(QString::fromLatin1(name));
        if (!f && ok) {
            ok = false;
            if (missing)
                *missing = QString::fromLatin1(name);
        }
        return f;
    };
    auto text = [&](const char *name) { return ok ? FieldStringOf(field(name)) : QString(); };
    auto number = [&](const char *name) { return ok ? FieldIntegerOf(field(name)) : 0; };
    para.b_ReadOnly = number("f_UseState") == 2;
    para.FieldName = text("f_Name");
    para.DisplayName = text("f_DisplayName");
    para.s_SQL = text("f_SQL");
    para.InputType = DataTypeToInputType(text("f_DataType"));
    if (!para.s_SQL.isEmpty())
        para.InputType = itSearch;
    para.DataValue.clear();
    para.DataNull = true;
    para.f_Order = number("f_Order");
    para.Length = number("f_Length");
    para.ShowLen = number("f_ShowLen");
    para.Required = number("f_Required") == 1;
    para.DataIndex = number("f_DataIndex");
    para.ShowIndex = number("f_ShowIndex");
    para.Scale = number("f_Scale");
    para.FTag = text("f_Tag");
    para.HAlign = alignOf(number("f_Align"));
    return ok;
}
