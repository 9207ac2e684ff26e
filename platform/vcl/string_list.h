#pragma once
// TStringList with the semantics the system's texts and files depend on:
// case-insensitive by default, name=value lines, CRLF text, comma/delimited text
// with quoting, optional sorting, and an object pointer per line.

#include "platform/vcl/object.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList : public TObject
{
public:
    TStringList() = default;
    explicit TStringList(bool ownsObjects) : m_ownsObjects(ownsObjects) {}
    TStringList(const TStringList &other);
    TStringList &operator=(const TStringList &other);
    ~TStringList() override;

    int Count() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    // Room for n lines, so a list filled to a known count grows once (it never shrinks).
    void setCapacity(int n)
    {
        if (n > 0)
            m_items.reserve(size_t(n));
    }

    // Adds a line; in a sorted list it goes to its place and duplicates follow
    // Duplicates (dupError throws std::runtime_error). Answers its index, or -1
    // when a duplicate was ignored.
    int Add(const QString &s);
    int AddObject(const QString &s, TObject *obj);
    void AddStrings(const TStringList &other);
    void AddStrings(const QStringList &other);
    void Insert(int index, const QString &s);
    void InsertObject(int index, const QString &s, TObject *obj);
    void Delete(int index);
    void Clear();
    void Exchange(int a, int b);
    void Move(int from, int to);
    void Assign(const TStringList &other);

    // Inline: lookups by name walk lists line by line.
    const QString &Strings(int index) const
    {
        return index >= 0 && index < Count() ? m_items[size_t(index)].text : EmptyText();
    }
    const QString &operator[](int index) const { return Strings(index); }
    void setStrings(int index, const QString &s);
    TObject *Objects(int index) const;
    void setObjects(int index, TObject *obj);

    int IndexOf(const QString &s) const;
    int IndexOfName(const QString &name) const;
    int IndexOfObject(const TObject *obj) const;
    // Binary search in a sorted list; index is where s is or would go.
    bool Find(const QString &s, int &index) const;

    // Name=value access. Names() of a line without separator is empty.
    QString Names(int index) const;
    QString ValueFromIndex(int index) const;
    void setValueFromIndex(int index, const QString &value);
    QString Values(const QString &name) const;
    // Assigning an empty value deletes the line; a missing name is appended.
    void setValues(const QString &name, const QString &value);

    // Lines joined by LineBreak (CRLF) with a trailing line break; reading splits
    // at CRLF, LF or CR.
    QString Text() const;
    void setText(const QString &text);
    QString CommaText() const;
    void setCommaText(const QString &text);
    QString DelimitedText() const;
    void setDelimitedText(const QString &text);

    QChar Delimiter() const { return m_delimiter; }
    void setDelimiter(QChar c) { m_delimiter = c; }
    QChar QuoteChar() const { return m_quoteChar; }
    void setQuoteChar(QChar c) { m_quoteChar = c; }
    QChar NameValueSeparator() const { return m_nameValueSeparator; }
    void setNameValueSeparator(QChar c) { m_nameValueSeparator = c; }
    bool StrictDelimiter() const { return m_strictDelimiter; }
    void setStrictDelimiter(bool v) { m_strictDelimiter = v; }
    QString LineBreak() const { return m_lineBreak; }
    void setLineBreak(const QString &lb) { m_lineBreak = lb; }

    bool Sorted() const { return m_sorted; }
    void setSorted(bool v);
    TDuplicates Duplicates() const { return m_duplicates; }
    void setDuplicates(TDuplicates d) { m_duplicates = d; }
    bool CaseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool v);
    bool OwnsObjects() const { return m_ownsObjects; }
    void setOwnsObjects(bool v) { m_ownsObjects = v; }

    void Sort();
    // compare answers <0, 0, >0 like the original's list sort compare.
    void CustomSort(const std::function<int(const TStringList &, int, int)> &compare);

    // Files and streams hold ANSI text (the workstation code page).
    bool LoadFromFile(const QString &fileName);
    bool SaveToFile(const QString &fileName) const;

    QStringList toQStringList() const;
    static TStringList fromQStringList(const QStringList &list);

    // Compares two texts with the list's case rule.
    int CompareStrings(const QString &a, const QString &b) const;

private:
    static const QString &EmptyText();
    struct Item {
        QString text;
        TObject *object = nullptr;
    };
    std::vector<Item> m_items;
    QChar m_delimiter = QLatin1Char(',');
    QChar m_quoteChar = QLatin1Char('"');
    QChar m_nameValueSeparator = QLatin1Char('=');
    QString m_lineBreak = QStringLiteral("\r\n");
    bool m_strictDelimiter = false;
    bool m_sorted = false;
    bool m_caseSensitive = false;
    bool m_ownsObjects = false;
    TDuplicates m_duplicates = TDuplicates::dupIgnore;

    void freeObject(TObject *obj);
    void sortItems();
    QString quoteItem(const QString &s) const;
};
