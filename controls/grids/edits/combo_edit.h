#pragma once
// TkivComboEdit: the drop-down list of the edit family for short code lists. Every entry is a
// "text=value" line of the value list; the list shows the texts, the control's value is the
// chosen entry's value. An optional root entry (a fixed first choice such as "all") stands
// first. Entries come from an SQL the owner runs, a record cursor, an open query, another combo
// edit or the value list set by code.

#include "controls/grids/edits/edit_base.h"
#include "controls/grids/edits/input_para.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/string_list.h"

#include <vector>

class TQelDB;

using TkivComboEditBase = TQelLabelled<TQelDataEdit<QComboBox>>;

class TkivComboEdit : public TkivComboEditBase
{
    Q_OBJECT
public:
    explicit TkivComboEdit(QWidget *parent = nullptr);

    TEditKind EditKind() const override { return TEditKind::ComboEdit; }
    QString EditValue() const override { return QelValue(); }

    const TStringList &QelValueList() const { return m_values; }
    // Copies the lines and shows their texts.
    void setQelValueList(const TStringList &list);
    // The chosen entry's value (empty with none chosen).
    QString QelValue() const;
    // Chooses the first entry whose value equals value, ignoring case; none when missing.
    void setQelValue(const QString &value);
    QString QelRootValue() const { return m_rootValue; }
    void setQelRootValue(const QString &v) { m_rootValue = v; }
    QString QelRootText() const { return m_rootText; }
    void setQelRootText(const QString &v) { m_rootText = v; }
    bool QelSelectChange() const { return m_selectChange; }
    void setQelSelectChange(bool on) { m_selectChange = on; }
    TEditStyle QelEditStyle() const { return m_editStyle; }
    void setQelEditStyle(TEditStyle s) { m_editStyle = s; }
    void setQelLockHeight(bool on);
    // The text shown greyed while nothing is chosen.
    QString TextHint() const { return m_textHint; }
    void setTextHint(const QString &text);

    TADOQuery &QelDataSet() { return m_query; }
    TQelGetData OnQelOpenData;

    // The owner runs sql on the item query (cached by the session with asqlCache); with two
    // or more fields, field 1 gives the texts and field 0 the values. The owner's answer.
    bool OpenData(const QString &sql, bool asqlCache);
    // From the first record of the cursor; an empty cursor keeps the entries shown.
    bool UpdateData(TQelDB &dataSet);
    // From the first record of an open query with two or more fields; False otherwise.
    bool UpdateData(TADOQuery &dataSet);
    // Shows the value list's texts and chooses the first.
    void UpdateItems();
    // Takes the other control's entries, each keeping its own root entry.
    void CopyData(const TkivComboEdit &from);
    // Chooses the entry with that text (ignoring case); False and none chosen when missing.
    bool QelSetText(const QString &value);
    // A field of the item query's record index (the current item for a negative index);
    // def when out of range or empty. The index counts records, not entries.
    QString GetValue(const QString &fieldName, int index, const QString &def) const;
    void SetDefaultValue();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    bool hasRoot() const { return !m_rootText.isEmpty() && !m_rootValue.isEmpty(); }
    void startList();
    // The first item whose text (or value) equals s ignoring case; -1 for none.
    int findItem(const QString &s, bool byValue) const;
    // Sets the current item; with QelSelectChange the change handling runs again.
    void chooseItem(int index);
    void changed();

    TStringList m_values;
    // Value-list line of every item.
    std::vector<int> m_itemLines;
    QString m_rootValue;
    QString m_rootText;
    QString m_textHint;
    bool m_selectChange = false;
    bool m_styleApplied = false;
    TEditStyle m_editStyle = esDefault;
    mutable TADOQuery m_query;
    int m_changing = 0;
};
