/*
 * Keeps each line as a text and object pair in one vector. A sorted list places each new line by
 * the binary search in Find, using CompareStrings for the case rule, and re-sorts with a stable
 * sort whenever a text or the case rule changes. Delete, Clear, setObjects and the destructor free
 * objects only through freeObject, which deletes only while the list owns them. Name=value access
 * reads a line up to its first separator. Text and delimited forms turn the list into one string
 * and back; files are read as UTF-8 after a BOM and otherwise through the ANSI codec.
 */
#include "platform/vcl/string_list.h"

#include "platform/vcl/ansi_codec.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <stdexcept>

// Built through operator=, so a copy gets the other list's settings and lines but never ownership
// of its objects.
TStringList::TStringList(const TStringList &other)
{
    *this = other;
}

TStringList &TStringList::operator=(const TStringList &other)
{
    if (this == &other)
        return *this;
    // Clear runs while this list's own ownership flag still holds, so its old objects are freed
    // before the other list's pointers replace them.
    Clear();
    m_delimiter = other.m_delimiter;
    m_quoteChar = other.m_quoteChar;
    m_nameValueSeparator = other.m_nameValueSeparator;
    m_lineBreak = other.m_lineBreak;
    m_strictDelimiter = other.m_strictDelimiter;
    m_sorted = other.m_sorted;
    m_caseSensitive = other.m_caseSensitive;
    m_duplicates = other.m_duplicates;
    m_ownsObjects = false;  // a copy never owns the objects it points at
    m_items = other.m_items;
    return *this;
}

TStringList::~TStringList()
{
    // Objects are deleted only when the list owns them; a copied list, or one built without
    // ownership, leaves them alone.
    Clear();
}

void TStringList::freeObject(TObject *obj)
{
    if (m_ownsObjects)
        delete obj;
}

int TStringList::CompareStrings(const QString &a, const QString &b) const
{
    return QString::compare(a, b, m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

// Lower-bound binary search, valid only on a list kept in CompareStrings order. For a,b,b,c and s
// = "b" it answers true with index 1; for "bb" it answers false with index 3, where the text would
// go.
bool TStringList::Find(const QString &s, int &index) const
{
    // First position whose text is not below s.
    int lo = 0, hi = Count();
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (CompareStrings(m_items[mid].text, s) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    index = lo;
    // With equal texts the index found is the earliest of them.
    return lo < Count() && CompareStrings(m_items[lo].text, s) == 0;
}

int TStringList::Add(const QString &s)
{
    return AddObject(s, nullptr);
}

int TStringList::AddObject(const QString &s, TObject *obj)
{
    // An unsorted list appends without any duplicate check; Duplicates applies only to sorted
    // lists.
    if (!m_sorted) {
        m_items.push_back({s, obj});
        return Count() - 1;
    }
    int index;
    if (Find(s, index)) {
        // The existing line's index is returned and the object passed in is not stored.
        if (m_duplicates == TDuplicates::dupIgnore)
            return index;
        if (m_duplicates == TDuplicates::dupError)
            throw std::runtime_error("String list does not allow duplicates");
        // Equal texts keep the order in which they came.
        while (index < Count() && CompareStrings(m_items[index].text, s) == 0)
            ++index;
    }
    m_items.insert(m_items.begin() + index, Item{s, obj});
    return index;
}

void TStringList::AddStrings(const TStringList &other)
{
    // Each line goes through AddObject, so a sorted target places and duplicate-checks it; both
    // lists then hold the same object pointers.
    for (int i = 0; i < other.Count(); ++i)
        AddObject(other[i], other.Objects(i));
}

void TStringList::AddStrings(const QStringList &other)
{
    for (const QString &s : other)
        Add(s);
}

void TStringList::Insert(int index, const QString &s)
{
    InsertObject(index, s, nullptr);
}

void TStringList::InsertObject(int index, const QString &s, TObject *obj)
{
    // The index is ignored; the line goes where the sort puts it.
    if (m_sorted) {  // a sorted list keeps its order
        AddObject(s, obj);
        return;
    }
    // Out-of-range indexes are clamped: -5 inserts at the front and Count() + 3 appends.
    index = std::clamp(index, 0, Count());
    m_items.insert(m_items.begin() + index, Item{s, obj});
}

void TStringList::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    // The pointer is read before erase and freed after it, so the list no longer refers to an
    // object while it is being deleted.
    TObject *obj = m_items[index].object;
    m_items.erase(m_items.begin() + index);
    freeObject(obj);
}

void TStringList::Clear()
{
    // Swapping into a local empties the list before any object is freed.
    std::vector<Item> items;
    items.swap(m_items);
    for (Item &it : items)
        freeObject(it.object);
}

void TStringList::Exchange(int a, int b)
{
    if (a < 0 || b < 0 || a >= Count() || b >= Count())
        return;
    std::swap(m_items[a], m_items[b]);
}

void TStringList::Move(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= Count() || to >= Count())
        return;
    // The item is copied before erase. `to` is the final index after removal: moving 0 to 2 in
    // a,b,c,d gives b,c,a,d.
    Item it = m_items[from];
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, it);
}

void TStringList::Assign(const TStringList &other)
{
    if (this == &other)
        return;
    // Only the delimiter, quote, separator and strict flag come across; this list keeps its own
    // sorting, case rule, duplicate setting and line break.
    Clear();
    m_delimiter = other.m_delimiter;
    m_quoteChar = other.m_quoteChar;
    m_nameValueSeparator = other.m_nameValueSeparator;
    m_strictDelimiter = other.m_strictDelimiter;
    m_items.reserve(other.m_items.size());
    for (const Item &it : other.m_items)
        m_items.push_back(it);
    // Lines are copied in the other list's order and then re-sorted here, so Duplicates does not
    // filter them.
    if (m_sorted)
        sortItems();
}

// A static empty text gives Strings a reference to return for indexes out of range.
const QString &TStringList::EmptyText()
{
    static const QString empty;
    return empty;
}

void TStringList::setStrings(int index, const QString &s)
{
    if (index < 0 || index >= Count())
        return;
    m_items[index].text = s;
    // After a change in a sorted list, the line may move away from `index`.
    if (m_sorted)
        sortItems();
}

TObject *TStringList::Objects(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_items[index].object;
}

void TStringList::setObjects(int index, TObject *obj)
{
    if (index < 0 || index >= Count())
        return;
    // Storing the same pointer again keeps it; a different pointer frees the old object first,
    // when the list owns it.
    if (m_items[index].object != obj)
        freeObject(m_items[index].object);
    m_items[index].object = obj;
}

int TStringList::IndexOf(const QString &s) const
{
    if (m_sorted) {
        int index;
        return Find(s, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(m_items[i].text, s) == 0)
            return i;
    return -1;
}

namespace
{
// True when two characters differ with or without regard to case, told only for ASCII.
bool asciiDiffer(QChar a, QChar b)
{
    const char16_t x = a.unicode(), y = b.unicode();
    // ASCII letters are folded with bit 0x20. For 'A' and 'b' that gives 0x61 and 0x62, so they
    // differ. Any non-ASCII character answers false and leaves the decision to the full compare.
    return x < 128 && y < 128 && (x | 0x20) != (y | 0x20);
}
} // namespace

int TStringList::IndexOfName(const QString &name) const
{
    // A line's name runs to its first separator, so a name holding one matches nothing, and
    // a matching line has the separator right after the name. Checked in place: row value
    // lists are searched for every cell written or read.
    if (name.contains(m_nameValueSeparator))
        return -1;
    const qsizetype n = name.size();
    const QStringView want(name);
    for (int i = 0; i < Count(); ++i) {
        const QString &t = m_items[i].text;
        // For the name "Port" a line must be longer than four characters and have the separator at
        // position 4.
        if (t.size() <= n || t.at(n) != m_nameValueSeparator)
            continue;
        const QStringView have = QStringView(t).first(n);
        // Most names come as they were written; two first letters that differ in any case
        // settle it without the folding compare.
        if (have == want)
            return i;
        // n > 0 guards front(); an empty name has already matched at the equality test above when
        // the line starts with the separator.
        if (m_caseSensitive || (n > 0 && asciiDiffer(have.front(), want.front())))
            continue;
        if (have.compare(want, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TStringList::IndexOfObject(const TObject *obj) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[i].object == obj)
            return i;
    return -1;
}

QString TStringList::Names(int index) const
{
    const QString &t = Strings(index);
    // Splits at the first separator, so "a=b=c" has the name "a" and the value "b=c".
    int p = t.indexOf(m_nameValueSeparator);
    return p >= 0 ? t.left(p) : QString();
}

QString TStringList::ValueFromIndex(int index) const
{
    const QString &t = Strings(index);
    int p = t.indexOf(m_nameValueSeparator);
    return p >= 0 ? t.mid(p + 1) : QString();
}

void TStringList::setValueFromIndex(int index, const QString &value)
{
    // An empty value deletes the line, and a negative index appends a line with an empty name.
    if (value.isEmpty()) {
        Delete(index);
        return;
    }
    if (index < 0) {
        Add(m_nameValueSeparator + value);
        return;
    }
    // A line without a separator has an empty name, so "abc" becomes "=value".
    setStrings(index, Names(index) + m_nameValueSeparator + value);
}

QString TStringList::Values(const QString &name) const
{
    // A line found by name has its first separator right after the name.
    const int i = IndexOfName(name);
    return i >= 0 ? m_items[size_t(i)].text.mid(name.size() + 1) : QString();
}

void TStringList::setValues(const QString &name, const QString &value)
{
    int i = IndexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    QString line;
    line.reserve(name.size() + 1 + value.size());
    line.append(name).append(m_nameValueSeparator).append(value);
    if (i < 0)
        Add(line);
    else
        setStrings(i, line);
}

QString TStringList::Text() const
{
    QString out;
    // Every line, the last one included, is followed by the line break: a,b gives "a\r\nb\r\n",
    // and an empty list gives an empty text.
    for (const Item &it : m_items) {
        out += it.text;
        out += m_lineBreak;
    }
    return out;
}

void TStringList::setText(const QString &text)
{
    Clear();
    const QChar *p = text.constData();
    const QChar *end = p + text.size();
    while (p < end) {
        const QChar *start = p;
        // CRLF, a lone CR and a lone LF each end one line, and a final break adds no empty line:
        // "a\n\nb" gives a, "", b. Lines go through Add, so a sorted list sorts them.
        while (p < end && *p != QLatin1Char('\r') && *p != QLatin1Char('\n'))
            ++p;
        Add(QString(start, p - start));
        if (p < end && *p == QLatin1Char('\r'))
            ++p;
        if (p < end && *p == QLatin1Char('\n'))
            ++p;
    }
}

QString TStringList::quoteItem(const QString &s) const
{
    bool needs = false;
    for (QChar c : s) {
        if (c == m_quoteChar || c == m_delimiter ||
            (!m_strictDelimiter && c.unicode() <= ' ') || c.unicode() == 0) {
            needs = true;
            break;
        }
    }
    if (!needs)
        return s;
    QString q(m_quoteChar);
    for (QChar c : s) {
        q += c;
        if (c == m_quoteChar)
            q += c;
    }
    q += m_quoteChar;
    return q;
}

QString TStringList::DelimitedText() const
{
    // One empty line would otherwise give an empty text, which reads back as no lines; two quotes
    // read back as one empty line.
    if (Count() == 1 && m_items[0].text.isEmpty())
        return QString(m_quoteChar) + m_quoteChar;
    QString out;
    for (int i = 0; i < Count(); ++i) {
        if (i > 0)
            out += m_delimiter;
        out += quoteItem(m_items[i].text);
    }
    return out;
}

void TStringList::setDelimitedText(const QString &text)
{
    Clear();
    // A NUL character ends the text, as it ends the original's character pointer; reading
    // on would find a piece that takes no character and add empty lines for ever.
    const qsizetype nul = text.indexOf(QChar(0));
    const int n = nul >= 0 ? static_cast<int>(nul) : text.size();
    int i = 0;
    // Blanks are the characters from 1 up to space.
    auto isBlank = [&](int k) { return k < n && text[k].unicode() >= 1 && text[k].unicode() <= ' '; };
    if (!m_strictDelimiter)
        while (isBlank(i))
            ++i;
    while (i < n) {
        QString s;
        if (text[i] == m_quoteChar) {
            ++i;
            while (i < n) {
                if (text[i] == m_quoteChar) {
                    // A doubled quote inside a quoted piece stands for one quote character.
                    if (i + 1 < n && text[i + 1] == m_quoteChar) {
                        s += m_quoteChar;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                s += text[i++];
            }
        } else {
            int start = i;
            // Without strict delimiting an unquoted piece also ends at any blank, so "a b" reads
            // as the two lines a and b.
            while (i < n && text[i] != m_delimiter &&
                   (m_strictDelimiter || text[i].unicode() > ' '))
                ++i;
            s = text.mid(start, i - start);
        }
        Add(s);
        if (!m_strictDelimiter)
            while (isBlank(i))
                ++i;
        if (i < n && text[i] == m_delimiter) {
            // A delimiter at the very end still stands for a final empty item: "a," gives a and
            // "". Between two delimiters the piece reader finds nothing and adds "", so "a,,b"
            // gives a, "", b.
            if (i + 1 == n)
                Add(QString());
            ++i;
            if (!m_strictDelimiter)
                while (isBlank(i))
                    ++i;
        }
    }
}

QString TStringList::CommaText() const
{
    // The temporary list has the default comma and double quote, so this list's own delimiter and
    // quote are not used.
    TStringList tmp;
    tmp.m_items = m_items;
    tmp.m_strictDelimiter = false;
    QString out = tmp.DelimitedText();
    tmp.m_items.clear();
    return out;
}

void TStringList::setCommaText(const QString &text)
{
    // The list's own settings are saved, switched to comma, double quote and non-strict for the
    // parse, then put back.
    QChar d = m_delimiter, q = m_quoteChar;
    bool strict = m_strictDelimiter;
    m_delimiter = QLatin1Char(',');
    m_quoteChar = QLatin1Char('"');
    m_strictDelimiter = false;
    setDelimitedText(text);
    m_delimiter = d;
    m_quoteChar = q;
    m_strictDelimiter = strict;
}

void TStringList::setSorted(bool v)
{
    // Turning sorting on sorts once; turning it off keeps the current order. Existing duplicates
    // remain either way.
    if (v && !m_sorted) {
        m_sorted = true;
        sortItems();
    }
    m_sorted = v;
}

void TStringList::setCaseSensitive(bool v)
{
    m_caseSensitive = v;
    // Order depends on the case rule, so a sorted list must be re-sorted.
    if (m_sorted)
        sortItems();
}

void TStringList::sortItems()
{
    // A stable sort keeps equal texts in their relative order, as AddObject does when it places a
    // duplicate after its equals.
    std::stable_sort(m_items.begin(), m_items.end(), [this](const Item &a, const Item &b) {
        return CompareStrings(a.text, b.text) < 0;
    });
}

void TStringList::Sort()
{
    // This works on an unsorted list too, but later Adds still append.
    sortItems();
}

void TStringList::CustomSort(const std::function<int(const TStringList &, int, int)> &compare)
{
    // Sort an index permutation, then apply it, so compare sees the list unchanged.
    std::vector<int> order(m_items.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    // Stable, so items that compare equal keep their order.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return compare(*this, a, b) < 0; });
    std::vector<Item> sorted;
    sorted.reserve(m_items.size());
    for (int i : order)
        sorted.push_back(m_items[i]);
    m_items.swap(sorted);
}

bool TStringList::LoadFromFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = f.readAll();
    // Text after a UTF-8 byte order mark is read as UTF-8 and everything else as ANSI. SaveToFile
    // always writes ANSI without a mark.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        setText(QString::fromUtf8(bytes.mid(3)));
    else
        setText(qel::ansi::decode(bytes));
    return true;
}

bool TStringList::SaveToFile(const QString &fileName) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes = qel::ansi::encode(Text());
    if (f.write(bytes) != bytes.size())
        return false;
    return f.commit();
}

QStringList TStringList::toQStringList() const
{
    QStringList out;
    out.reserve(Count());
    for (const Item &it : m_items)
        out << it.text;
    return out;
}

TStringList TStringList::fromQStringList(const QStringList &list)
{
    // Filled through AddStrings on a default unsorted list, so the order is kept.
    TStringList out;
    out.AddStrings(list);
    return out;
}
