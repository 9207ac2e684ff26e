#include "controls/grids/crmgrid/crm_button_edit.h"

#include "core/data/qel_db.h"
#include "core/text/field_text.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"

#include <QFontMetrics>
#include <QHash>
#include <QMouseEvent>
#include <algorithm>

namespace
{

int IntOr(const QString &s, int def)
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    return ok ? v : def;
}

QString Key(const char *name, int i)
{
    return QLatin1String(name) + QString::number(i);
}

} // namespace

// ---- TCRMGridView

TCRMGridView::TCRMGridView(TCRMButtonEdit *edit) : TkivGridView(edit), m_crmEdit(edit)
{
    setDefaultRowHeight(20);
}

void TCRMGridView::mouseReleaseEvent(QMouseEvent *e)
{
    TkivGridView::mouseReleaseEvent(e);
    if (!m_crmEdit->QelClickSelect || e->button() != Qt::LeftButton)
        return;
    int col = 0, row = 0;
    if (!MouseToCell(int(e->position().x()), int(e->position().y()), col, row) || row < 1)
        return;
    if (m_crmEdit->QelMultiSelect && col == 0)
        return;
    m_crmEdit->CloseUp(true, true, Qt::NoModifier);
}

// ---- TCRMButtonEdit

TCRMButtonEdit::TCRMButtonEdit(QWidget *parent) : TkivButtonedEdit(parent)
{
    delete m_grid;
    m_grid = new TCRMGridView(this);
    m_grid->resize(QelDropDownWidth, QelDropDownHeight);
    LoadButtonImages();
}

TCRMButtonEdit::~TCRMButtonEdit() = default;

TCRMGridView *TCRMButtonEdit::QelDropDownGrid() const
{
    return static_cast<TCRMGridView *>(m_grid);
}

bool TCRMButtonEdit::HasData() const
{
    return !m_all.empty() || m_dataCache.UseCacheData;
}

bool TCRMButtonEdit::HasDict() const
{
    return m_dictList.Count() > 0 || m_dictCache.UseCacheData;
}

int TCRMButtonEdit::GetIndexCount() const
{
    int n = 0;
    while (m_dictList.IndexOfName(Key("Index", n)) >= 0)
        ++n;
    return n;
}

QString TCRMButtonEdit::GetIndexName(int AIndex) const
{
    return m_dictList.Values(Key("Name", AIndex));
}

QString TCRMButtonEdit::GetIndexValue(const TStringList &lData, int AIndex) const
{
    return AIndex < 0 ? QString() : lData.Values(GetIndexName(AIndex));
}

std::vector<TStringList> TCRMButtonEdit::QelListData() const
{
    std::vector<TStringList> out;
    out.reserve(m_rows.size());
    for (const TQelListRow &row : m_rows) {
        TStringList l;
        for (int c = 0; c < m_listNames.size() && c < row.size(); ++c)
            l.Add(m_listNames[c] + QLatin1Char('=') + row[c]);
        out.push_back(std::move(l));
    }
    return out;
}

void TCRMButtonEdit::dictFromFields(const QStringList &names, const std::vector<int> &types,
                                    const std::vector<int> &sizes)
{
    m_dictList.Clear();
    const int defWidth = m_grid->DefaultColWidth();
    auto refine = [&](int i, int f) {
        if (IsNumericFieldType(types[f]))
            m_dictList.setValues(Key("Align", i), QStringLiteral("1"));
        m_dictList.setValues(Key("ShowLen", i), QString::number(std::min(sizes[f] * 8, 200)));
    };
    auto add = [&](int i, const QString &name, const QString &title) {
        m_dictList.Add(Key("Index", i) + QLatin1Char('=') + QString::number(i));
        m_dictList.Add(Key("Name", i) + QLatin1Char('=') + name.toLower());
        m_dictList.Add(Key("DisplayName", i) + QLatin1Char('=') + title);
        m_dictList.Add(Key("ShowLen", i) + QLatin1Char('=') + QString::number(defWidth));
        m_dictList.Add(Key("Align", i) + QLatin1Char('=') + QStringLiteral("0"));
    };
    if (!QelShowField.isEmpty()) {
        const QStringList shown = QelShowField.split(QLatin1Char('|'), Qt::SkipEmptyParts);
        for (int i = 0; i < shown.size(); ++i) {
            add(i, shown[i], shown[i]);
            for (int f = 0; f < names.size(); ++f)
                if (names[f].compare(shown[i], Qt::CaseInsensitive) == 0) {
                    refine(i, f);
                    break;
                }
        }
        return;
    }
    for (int f = 0; f < names.size(); ++f) {
        add(f, names[f], names[f]);
        refine(f, f);
    }
}

void TCRMButtonEdit::PrepareRows()
{
    // The shared fill reads the shown columns: those from QelHideColCount on.
    m_dict.clear();
    const int n = GetIndexCount();
    for (int k = std::max(0, QelHideColCount); k < n; ++k)
        m_dict.push_back({GetIndexName(k).toLower(), m_dictList.Values(Key("DisplayName", k)),
                          IntOr(m_dictList.Values(Key("ShowLen", k)), 0),
                          IntOr(m_dictList.Values(Key("Align", k)), 0)});
    if (HasDict()) {
        if (!m_dataDict->Active())
            m_dataDict->setRecordset(std::make_shared<TRecordset>(
                std::vector<TFieldDef>{MakeFieldDef(QStringLiteral("f_Name"), adVarWChar, 50)}));
    } else if (m_dataDict->Active()) {
        m_dataDict->Close();
    }
}

void TCRMButtonEdit::publishRows()
{
    // Columns in dictionary order first, so a dictionary index is a field position.
    QStringList names;
    QHash<QString, int> at;
    std::vector<int> types;
    const int n = GetIndexCount();
    for (int i = 0; i < n; ++i) {
        QString name = GetIndexName(i).toLower();
        if (name.isEmpty())
            name = QStringLiteral("column%1").arg(i); // keeps the positions in step
        if (at.contains(name))
            name += QStringLiteral("#%1").arg(i);
        at.insert(name, int(names.size()));
        names << name;
        types.push_back(m_dictList.Values(Key("DataType", i))
                                    .compare(QLatin1String("number"), Qt::CaseInsensitive) == 0
                            ? adDouble
                            : adVarWChar);
    }
    for (const TStringList &row : m_all)
        for (int j = 0; j < row.Count(); ++j) {
            const QString name = row.Names(j).toLower();
            if (!name.isEmpty() && !at.contains(name)) {
                at.insert(name, int(names.size()));
                names << name;
                types.push_back(adVarWChar);
            }
        }
    std::vector<TFieldDef> defs;
    for (int c = 0; c < names.size(); ++c)
        defs.push_back(MakeFieldDef(names[c], types[c], types[c] == adVarWChar ? 4000 : 0));
    auto rs = std::make_shared<TRecordset>(std::move(defs));
    rs->ReserveRows(int(m_all.size()));
    for (const TStringList &row : m_all) {
        const int r = rs->AddRawRow();
        for (int j = 0; j < row.Count(); ++j) {
            const int c = at.value(row.Names(j).toLower(), -1);
            if (c < 0)
                continue;
            const QString v = row.ValueFromIndex(j);
            if (types[c] == adVarWChar)
                rs->SetRawText(r, c, v);
            else if (!v.isEmpty())
                rs->SetRawValue(r, c, v.toDouble());
        }
    }
    rs->RawRowsChanged();
    m_dataSet->setRecordset(rs);
    PrepareRows();
}

void TCRMButtonEdit::ApplyDictColumns()
{
    PrepareRows();
    const int C = QelMultiSelect ? 1 : 0;
    TkivGridView *g = m_grid;
    g->setColCount(std::max(1, int(m_dict.size()) + C));
    const QFontMetrics fm(g->font());
    for (size_t k = 0; k < m_dict.size(); ++k) {
        const int col = C + int(k);
        g->setCells(col, 0, m_dict[k].DisplayName);
        g->setColWidths(col, QelGridAutoWidth ? fm.horizontalAdvance(m_dict[k].DisplayName) + 10
                             : m_dict[k].ShowLen > 0 ? m_dict[k].ShowLen
                                                     : g->DefaultColWidth());
    }
}

bool TCRMButtonEdit::UpdateData(TADOQuery *DataSet)
{
    if (!DataSet || !DataSet->Active())
        return false;
    if (!HasDict()) {
        QStringList names;
        std::vector<int> types, sizes;
        for (int c = 0; c < DataSet->FieldCount(); ++c) {
            names << DataSet->Fields(c)->FieldName();
            types.push_back(DataSet->Fields(c)->DataType());
            sizes.push_back(DataSet->Fields(c)->DefinedSize());
        }
        dictFromFields(names, types, sizes);
        ApplyDictColumns();
    }
    m_all.clear();
    DataSet->DisableControls();
    for (DataSet->First(); !DataSet->Eof(); DataSet->Next()) {
        TStringList row;
        for (int c = 0; c < DataSet->FieldCount(); ++c)
            row.Add(DataSet->Fields(c)->FieldName() + QLatin1Char('=') +
                    ADOFieldValueToText(*DataSet->Fields(c)));
        m_all.push_back(std::move(row));
    }
    DataSet->EnableControls();
    publishRows();
    LoadListData(text());
    return true;
}

bool TCRMButtonEdit::UpdateData(TQelDB *DataSet)
{
    if (!DataSet)
        return false;
    if (!HasDict()) {
        QStringList names;
        std::vector<int> types, sizes;
        for (int c = 0; c < DataSet->FieldCount(); ++c) {
            names << DataSet->getFieldName(c);
            const TQelField *f = DataSet->getField(c);
            types.push_back(f ? f->DataType() : adVarChar);
            sizes.push_back(f ? f->DataSize() : 100);
        }
        dictFromFields(names, types, sizes);
        ApplyDictColumns();
    }
    m_all.clear();
    const quint32 count = DataSet->RecordCount();
    if (count > 0) {
        DataSet->First();
        m_all.reserve(count);
        for (quint32 i = 0; i < count; ++i) {
            TStringList row;
            DataSet->GetValueList(row, true);
            m_all.push_back(std::move(row));
            DataSet->Next();
        }
    }
    publishRows();
    LoadListData(text());
    return true;
}

bool TCRMButtonEdit::UpdateDict(TADOQuery *DataSet)
{
    if (!DataSet)
        return false;
    DataSet->DisableControls();
    struct Enable {
        TADOQuery *q;
        ~Enable() { q->EnableControls(); }
    } enable{DataSet};
    if (!DataSet->Active())
        return false;
    m_dictList.Clear();
    auto field = [&](const char *name) {
        const TField *f = DataSet->FindField(QLatin1String(name));
        return f ? f->AsString() : QString();
    };
    int i = 0;
    for (DataSet->First(); !DataSet->Eof(); DataSet->Next()) {
        if (IntOr(field("f_UseState"), 0) <= 0)
            continue;
        m_dictList.Add(Key("Index", i) + QLatin1Char('=') + QString::number(i));
        m_dictList.Add(Key("Name", i) + QLatin1Char('=') + field("f_Name").toLower());
        m_dictList.Add(Key("DisplayName", i) + QLatin1Char('=') + field("f_DisplayName"));
        m_dictList.Add(Key("ShowLen", i) + QLatin1Char('=') + field("f_ShowLen"));
        m_dictList.Add(Key("Align", i) + QLatin1Char('=') + field("f_Align"));
        ++i;
    }
    ApplyDictColumns();
    if (!m_all.empty())
        publishRows();
    FillDropDownGrid(text());
    return true;
}

bool TCRMButtonEdit::CopyData(TCRMButtonEdit *From)
{
    if (!From)
        return false;
    m_all = From->m_all;
    m_dictList = From->m_dictList;
    QelHideColCount = From->QelHideColCount;
    QelShowTitle = From->QelShowTitle;
    QelInputPara()->setQelFieldSQL(From->QelInputPara()->QelFieldSQL());
    publishRows();
    return true;
}

void TCRMButtonEdit::CloseDict()
{
    m_dictList.Clear();
    PrepareRows();
}

void TCRMButtonEdit::SetText(const QString &sText)
{
    TInputPara *p = QelInputPara();
    LoadListData(QString());
    for (const TQelListRow &row : m_rows) {
        if (RowValue(row, p->ShowIndex).compare(sText, Qt::CaseInsensitive) != 0)
            continue;
        const QString key = RowValue(row, p->DataIndex);
        if (!AskBeforeSet(key))
            return;
        m_values.clear();
        for (int c = 0; c < m_listNames.size() && c < row.size(); ++c)
            m_values << m_listNames[c] + QLatin1Char('=') + row[c];
        TakeFoundText(p, sText, key);
        return;
    }
}

void TCRMButtonEdit::SetValue(const QString &value, bool ForceOpen)
{
    const bool was = m_dropDowning;
    m_dropDowning = true;
    m_settingValue = value;
    if (ForceOpen)
        RunSearch(TSearchSource::None, true, false);
    LocateValue(value);
    m_dropDowning = was;
}

void TCRMButtonEdit::SetDefaultValue()
{
    // Supplied rows are never opened for: the shared step runs without the owner's answer.
    auto open = std::move(OnQelOpenData);
    OnQelOpenData = nullptr;
    auto opened = std::move(OnQelOpenedData);
    OnQelOpenedData = nullptr;
    TkivButtonedEdit::SetDefaultValue();
    OnQelOpenData = std::move(open);
    OnQelOpenedData = std::move(opened);
}

void TCRMButtonEdit::ReadData(bool bNext, Qt::KeyboardModifiers Shift)
{
    m_waitNext = bNext;
    if (!QelAutoSearch)
        Selected();
    TkivButtonedEdit::ReadData(bNext, Shift);
}

QString TCRMButtonEdit::GetValue(const QString &Default) const
{
    return text().isEmpty() ? Default : TkivButtonedEdit::GetValue(Default);
}

void TCRMButtonEdit::SetLocateValue(const QString &AValue)
{
    TInputPara *p = QelInputPara();
    FillDropDownGrid(QString());
    if (!QelAutoLocate)
        return;
    TkivGridView *g = m_grid;
    const int shown = g->RowCount() - 1;
    int select = -1;
    const QStringList chosen = AValue.split(QelSplitChar);
    for (int s = 1; s <= shown && s <= int(m_rows.size()); ++s) {
        const QString key = RowValue(m_rows[s - 1], p->DataIndex);
        if (QelMultiSelect)
            g->setCells(0, s, chosen.contains(key) ? QStringLiteral("1") : QStringLiteral("0"));
        else if (!p->FieldValue.isEmpty() && key == AValue)
            select = s;
    }
    if (!QelMultiSelect && select < 0)
        for (int s = 1; s <= shown && s <= int(m_rows.size()); ++s)
            if (RowValue(m_rows[s - 1], p->ShowIndex) == p->DataValue) {
                select = s;
                break;
            }
    if (QelMultiSelect)
        g->CheckAllChecked();
    if (select > 0)
        g->setRow(select);
}

void TCRMButtonEdit::AutoColWidth()
{
    TkivGridView *g = m_grid;
    const QFontMetrics fm(g->font());
    for (int c = 0; c < g->ColCount(); ++c) {
        int w = g->DefaultColWidth();
        for (int r = 0; r < g->RowCount(); ++r)
            if (g->RowHeights(r) > 0)
                w = std::max(w, fm.horizontalAdvance(g->Cells(c, r)) + 10);
        g->setColWidths(c, w);
    }
}

void TCRMButtonEdit::ClearGrid()
{
    TkivGridView *g = m_grid;
    for (int c = 0; c < g->ColCount(); ++c)
        for (int r = 0; r < g->RowCount(); ++r)
            g->setCells(c, r, QString());
    if (g->RowCount() > 1)
        g->setRow(1);
    g->setRowCount(2);
}

void TCRMButtonEdit::Clear()
{
    clear();
    ClearGrid();
}

void TCRMButtonEdit::CheckText()
{
    TInputPara *p = QelInputPara();
    if (!QelAutoOpen || !QelAutoSearch || !QelNeeded())
        return;
    LoadListData(QString());
    for (const TQelListRow &row : m_rows)
        if (RowValue(row, p->ShowIndex).compare(text(), Qt::CaseInsensitive) == 0) {
            if (p->FieldValue.isEmpty()) {
                p->FieldValue = RowValue(row, p->DataIndex);
                m_values.clear();
                for (int c = 0; c < m_listNames.size() && c < row.size(); ++c)
                    m_values << m_listNames[c] + QLatin1Char('=') + row[c];
            }
            return;
        }
    RefuseUnmatchedText(p);
}

void TCRMButtonEdit::DropDown()
{
    TkivButtonedEdit::DropDown();
    if (QelDropSelfWidth && m_gridVisible && m_grid->isVisible())
        m_grid->resize(width(), m_grid->height());
}
