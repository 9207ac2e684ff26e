#include "modules/startup/documents/doc_body.h"

#include "modules/startup/documents/doc_bitmap.h"

#include <QBuffer>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

namespace {

const char *const PartNames[QelDocPartCount] = {"body", "header", "footer"};

QString colorText(TColor c)
{
    return QStringLiteral("%1").arg(static_cast<quint32>(c), 8, 16, QLatin1Char('0')).toUpper();
}

QString mmText(double v)
{
    QString s = QString::number(v, 'f', 2);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

// Characters XML cannot carry are left out.
QString xmlSafe(const QString &s)
{
    auto bad = [](const QString &t, qsizetype i) {
        const char16_t c = t.at(i).unicode();
        if (c < 0x20)
            return c != '\t' && c != '\n' && c != '\r';
        if (c == 0xFFFE || c == 0xFFFF)
            return true;
        if (QChar::isHighSurrogate(c))
            return i + 1 >= t.size() || !t.at(i + 1).isLowSurrogate();
        if (QChar::isLowSurrogate(c))
            return i == 0 || !t.at(i - 1).isHighSurrogate();
        return false;
    };
    qsizetype i = 0;
    while (i < s.size() && !bad(s, i))
        ++i;
    if (i == s.size())
        return s;
    QString out = s.left(i);
    for (; i < s.size(); ++i)
        if (!bad(s, i))
            out.append(s.at(i));
    return out;
}

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool isObject(const QTextCharFormat &f)
{
    return f.isImageFormat() || f.objectType() == qeldoc::ControlObjectType;
}

// --- Writer ------------------------------------------------------------------------------

class BodyWriter
{
public:
    BodyWriter(const TQelDocument &doc, QByteArray *out, bool embed)
        : m_doc(doc), m_w(out), m_embed(embed)
    {
    }

    void writeDocument()
    {
        m_w.writeStartDocument();
        m_w.writeStartElement(QStringLiteral("qeldoc"));
        m_w.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
        const TPageSetup &page = m_doc.pageSetup();
        m_w.writeStartElement(QStringLiteral("page"));
        m_w.writeAttribute(QStringLiteral("width"), mmText(page.width));
        m_w.writeAttribute(QStringLiteral("height"), mmText(page.height));
        m_w.writeAttribute(QStringLiteral("left"), mmText(page.left));
        m_w.writeAttribute(QStringLiteral("top"), mmText(page.top));
        m_w.writeAttribute(QStringLiteral("right"), mmText(page.right));
        m_w.writeAttribute(QStringLiteral("bottom"), mmText(page.bottom));
        m_w.writeAttribute(QStringLiteral("header"), mmText(page.header));
        m_w.writeAttribute(QStringLiteral("footer"), mmText(page.footer));
        m_w.writeEndElement();
        for (TDocPartKind kind : QelDocParts) {
            m_kind = kind;
            m_w.writeStartElement(QLatin1String(PartNames[static_cast<int>(kind)]));
            std::vector<int> text(m_doc.textStyles(kind).size());
            std::vector<int> para(m_doc.paraStyles(kind).size());
            for (size_t i = 0; i < text.size(); ++i)
                text[i] = static_cast<int>(i);
            for (size_t i = 0; i < para.size(); ++i)
                para[i] = static_cast<int>(i);
            writeStyles(text, para);
            m_w.writeStartElement(QStringLiteral("items"));
            writeList(m_doc.document(kind)->rootFrame()->begin(), 0, INT_MAX);
            m_w.writeEndElement();
            m_w.writeEndElement();
        }
        m_w.writeEndElement();
        m_w.writeEndDocument();
    }

    void writeFragment(const TItemList &list, int from, int to)
    {
        m_kind = list.part;
        // The styles the range uses, in ascending order of their numbers.
        std::map<int, int> text, para;
        collect(iteratorOf(list), from, to, text, para);
        std::vector<int> textOrder, paraOrder;
        for (auto &[n, mapped] : text) {
            mapped = static_cast<int>(textOrder.size());
            textOrder.push_back(n);
        }
        for (auto &[n, mapped] : para) {
            mapped = static_cast<int>(paraOrder.size());
            paraOrder.push_back(n);
        }
        m_textMap = &text;
        m_paraMap = &para;
        m_w.writeStartDocument();
        m_w.writeStartElement(QStringLiteral("qelfrag"));
        m_w.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
        writeStyles(textOrder, paraOrder);
        m_w.writeStartElement(QStringLiteral("items"));
        writeList(iteratorOf(list), from, to);
        m_w.writeEndElement();
        m_w.writeEndElement();
        m_w.writeEndDocument();
    }

private:
    QTextFrame::iterator iteratorOf(const TItemList &list) const
    {
        if (!list.table)
            return m_doc.document(list.part)->rootFrame()->begin();
        return list.table->cellAt(list.row, list.column).begin();
    }

    static int clampedNo(int n, size_t count) { return n >= 0 && size_t(n) < count ? n : 0; }

    int textNo(int n) const
    {
        n = clampedNo(n, m_doc.textStyles(m_kind).size());
        return m_textMap ? m_textMap->at(n) : n;
    }
    int paraNo(int n) const
    {
        n = clampedNo(n, m_doc.paraStyles(m_kind).size());
        return m_paraMap ? m_paraMap->at(n) : n;
    }

    static bool tableInRange(const QTextTable *t, int from, int to)
    {
        return t->firstPosition() - 1 >= from && t->firstPosition() - 1 < to;
    }
    static bool blockInRange(const QTextBlock &b, int from, int to)
    {
        return b.position() < to && b.position() + b.length() - 1 >= from;
    }

    void collect(QTextFrame::iterator it, int from, int to, std::map<int, int> &text,
                 std::map<int, int> &para) const
    {
        const size_t textCount = m_doc.textStyles(m_kind).size();
        const size_t paraCount = m_doc.paraStyles(m_kind).size();
        for (; !it.atEnd(); ++it) {
            if (auto *t = qobject_cast<QTextTable *>(it.currentFrame())) {
                if (!tableInRange(t, from, to))
                    continue;
                for (int r = 0; r < t->rows(); ++r)
                    for (int c = 0; c < t->columns(); ++c) {
                        const QTextTableCell cell = t->cellAt(r, c);
                        if (cell.row() == r && cell.column() == c)
                            collect(cell.begin(), 0, INT_MAX, text, para);
                    }
                continue;
            }
            const QTextBlock b = it.currentBlock();
            if (!b.isValid() || !blockInRange(b, from, to))
                continue;
            para[clampedNo(b.blockFormat().intProperty(qeldoc::ParaNo), paraCount)];
            bool any = false;
            for (QTextBlock::iterator fi = b.begin(); !fi.atEnd(); ++fi) {
                const QTextFragment frag = fi.fragment();
                if (!frag.isValid() || frag.position() >= to ||
                    frag.position() + frag.length() <= from)
                    continue;
                any = true;
                if (!isObject(frag.charFormat()))
                    text[clampedNo(frag.charFormat().intProperty(qeldoc::StyleNo), textCount)];
            }
            if (!any)
                text[clampedNo(TQelDocument::emptyRunFormat(b).intProperty(qeldoc::StyleNo),
                               textCount)];
        }
    }

    void writeStyles(const std::vector<int> &text, const std::vector<int> &para)
    {
        m_w.writeStartElement(QStringLiteral("textstyles"));
        for (int n : text) {
            const TTextStyle &s = m_doc.textStyles(m_kind)[n];
            m_w.writeEmptyElement(QStringLiteral("ts"));
            m_w.writeAttribute(QStringLiteral("font"), xmlSafe(s.fontName));
            m_w.writeAttribute(QStringLiteral("size"), QString::number(s.size));
            m_w.writeAttribute(QStringLiteral("color"), colorText(s.color));
            m_w.writeAttribute(QStringLiteral("back"), colorText(s.backColor));
            m_w.writeAttribute(QStringLiteral("style"), QString::number(s.fontStyle));
            m_w.writeAttribute(QStringLiteral("hidden"), QString::number(s.hidden ? 1 : 0));
            m_w.writeAttribute(QStringLiteral("protect"), QString::number(s.protection));
            m_w.writeAttribute(QStringLiteral("unicode"), QString::number(s.unicode ? 1 : 0));
            m_w.writeAttribute(QStringLiteral("charset"), QString::number(s.charset));
        }
        m_w.writeEndElement();
        m_w.writeStartElement(QStringLiteral("parastyles"));
        for (int n : para) {
            const TParaStyle &s = m_doc.paraStyles(m_kind)[n];
            m_w.writeEmptyElement(QStringLiteral("ps"));
            m_w.writeAttribute(QStringLiteral("align"), QString::number(static_cast<int>(s.align)));
            m_w.writeAttribute(QStringLiteral("spacing"), QString::number(s.lineSpacing));
            m_w.writeAttribute(QStringLiteral("first"), QString::number(s.firstIndent));
            m_w.writeAttribute(QStringLiteral("left"), QString::number(s.leftIndent));
            m_w.writeAttribute(QStringLiteral("right"), QString::number(s.rightIndent));
            m_w.writeAttribute(QStringLiteral("before"), QString::number(s.spaceBefore));
            m_w.writeAttribute(QStringLiteral("after"), QString::number(s.spaceAfter));
        }
        m_w.writeEndElement();
    }

    void optional(const QString &name, const QString &value)
    {
        if (!value.isEmpty())
            m_w.writeAttribute(name, xmlSafe(value));
    }

    void writeList(QTextFrame::iterator it, int from, int to)
    {
        for (; !it.atEnd(); ++it) {
            if (QTextFrame *frame = it.currentFrame()) {
                auto *t = qobject_cast<QTextTable *>(frame);
                if (t && tableInRange(t, from, to))
                    writeTable(t);
                continue;
            }
            const QTextBlock b = it.currentBlock();
            if (b.isValid() && blockInRange(b, from, to))
                writeBlock(b, from, to);
        }
    }

    void writeBlock(const QTextBlock &b, int from, int to)
    {
        m_w.writeStartElement(QStringLiteral("p"));
        m_w.writeAttribute(QStringLiteral("s"),
                           QString::number(paraNo(b.blockFormat().intProperty(qeldoc::ParaNo))));
        bool any = false;
        for (QTextBlock::iterator fi = b.begin(); !fi.atEnd(); ++fi) {
            const QTextFragment frag = fi.fragment();
            if (!frag.isValid())
                continue;
            const int a = std::max(frag.position(), from);
            const int e = std::min(frag.position() + frag.length(), to);
            if (a >= e)
                continue;
            any = true;
            const QTextCharFormat f = frag.charFormat();
            const QString text = frag.text().mid(a - frag.position(), e - a);
            if (!isObject(f)) {
                writeRun(f, text);
                continue;
            }
            for (qsizetype i = 0; i < text.size(); ++i)
                writeObject(f);
        }
        if (!any)
            writeRun(TQelDocument::emptyRunFormat(b), QString());
        m_w.writeEndElement();
    }

    void writeRun(const QTextCharFormat &f, const QString &text)
    {
        m_w.writeStartElement(QStringLiteral("t"));
        m_w.writeAttribute(QStringLiteral("s"), QString::number(textNo(f.intProperty(qeldoc::StyleNo))));
        optional(QStringLiteral("tag"), f.stringProperty(qeldoc::Tag));
        optional(QStringLiteral("hint"), f.stringProperty(qeldoc::Hint));
        const QString safe = xmlSafe(text);
        if (!safe.isEmpty())
            m_w.writeCharacters(safe);
        m_w.writeEndElement();
    }

    QImage resourceImage(const QString &name) const
    {
        return m_doc.document(m_kind)
            ->resource(QTextDocument::ImageResource, QUrl(name))
            .value<QImage>();
    }

    void writeObject(const QTextCharFormat &f)
    {
        if (f.isImageFormat()) {
            const QTextImageFormat img = f.toImageFormat();
            m_w.writeStartElement(QStringLiteral("img"));
            optional(QStringLiteral("name"), f.stringProperty(qeldoc::ObjectName));
            m_w.writeAttribute(QStringLiteral("w"), QString::number(qRound(img.width())));
            m_w.writeAttribute(QStringLiteral("h"), QString::number(qRound(img.height())));
            optional(QStringLiteral("tag"), f.stringProperty(qeldoc::Tag));
            optional(QStringLiteral("hint"), f.stringProperty(qeldoc::Hint));
            const QImage image = resourceImage(img.name());
            if (!image.isNull())
                m_w.writeCharacters(QString::fromLatin1(pngBytes(image).toBase64()));
            m_w.writeEndElement();
            return;
        }
        m_w.writeStartElement(QStringLiteral("ctl"));
        m_w.writeAttribute(QStringLiteral("name"), xmlSafe(f.stringProperty(qeldoc::ObjectName)));
        optional(QStringLiteral("tag"), f.stringProperty(qeldoc::Tag));
        optional(QStringLiteral("hint"), f.stringProperty(qeldoc::Hint));
        m_w.writeAttribute(QStringLiteral("w"), QString::number(f.intProperty(qeldoc::ObjectWidth)));
        m_w.writeAttribute(QStringLiteral("h"), QString::number(f.intProperty(qeldoc::ObjectHeight)));
        // A picture's look, where it is not the default.
        const TPictureLook look = TQelDocument::pictureLookOf(f), def;
        if (look.scale != def.scale)
            m_w.writeAttribute(QStringLiteral("scale"), QString::number(look.scale));
        if (look.keyColor != def.keyColor)
            m_w.writeAttribute(QStringLiteral("key"), colorText(look.keyColor));
        if (look.border != def.border)
            m_w.writeAttribute(QStringLiteral("border"), QStringLiteral("0"));
        if (look.autoSize != def.autoSize)
            m_w.writeAttribute(QStringLiteral("autosize"), QStringLiteral("1"));
        const QString res = f.stringProperty(qeldoc::ObjectImage);
        if (m_embed && !res.isEmpty()) {
            const QImage image = resourceImage(res);
            if (!image.isNull())
                m_w.writeCharacters(QString::fromLatin1(pngBytes(image).toBase64()));
        }
        m_w.writeEndElement();
    }

    void writeTable(QTextTable *t)
    {
        const TTableInfo info = m_doc.tableInfo(t);
        m_w.writeStartElement(QStringLiteral("table"));
        m_w.writeAttribute(QStringLiteral("rows"), QString::number(t->rows()));
        m_w.writeAttribute(QStringLiteral("cols"), QString::number(t->columns()));
        optional(QStringLiteral("tag"), info.tag);
        optional(QStringLiteral("hint"), info.hint);
        m_w.writeAttribute(QStringLiteral("border"), QString::number(info.borderWidth));
        m_w.writeAttribute(QStringLiteral("bordercolor"), colorText(info.borderColor));
        m_w.writeAttribute(QStringLiteral("cellborder"), QString::number(info.cellBorderWidth));
        m_w.writeAttribute(QStringLiteral("cellbordercolor"), colorText(info.cellBorderColor));
        m_w.writeAttribute(QStringLiteral("spacing"), QString::number(info.cellSpacing));
        m_w.writeAttribute(QStringLiteral("width"), QString::number(info.bestWidth));
        if (info.sizeLocked)
            m_w.writeAttribute(QStringLiteral("sizelock"), QStringLiteral("1"));
        for (int r = 0; r < t->rows(); ++r) {
            m_w.writeStartElement(QStringLiteral("tr"));
            for (int c = 0; c < t->columns(); ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                if (cell.row() != r || cell.column() != c)
                    continue;
                const TCellInfo ci = m_doc.cellInfo(t, r, c);
                m_w.writeStartElement(QStringLiteral("td"));
                optional(QStringLiteral("hint"), ci.hint);
                m_w.writeAttribute(QStringLiteral("color"), colorText(ci.color));
                m_w.writeAttribute(QStringLiteral("borders"), QString::number(ci.visibleBorders));
                m_w.writeAttribute(QStringLiteral("pad"), QStringLiteral("%1,%2,%3,%4")
                                                              .arg(ci.padding[0])
                                                              .arg(ci.padding[1])
                                                              .arg(ci.padding[2])
                                                              .arg(ci.padding[3]));
                m_w.writeAttribute(QStringLiteral("bw"), QString::number(ci.bestWidth));
                m_w.writeAttribute(QStringLiteral("bh"), QString::number(ci.bestHeight));
                if (ci.vAlign != TCellVAlign::Top)
                    m_w.writeAttribute(QStringLiteral("valign"),
                                       QString::number(static_cast<int>(ci.vAlign)));
                if (cell.rowSpan() > 1)
                    m_w.writeAttribute(QStringLiteral("rs"), QString::number(cell.rowSpan()));
                if (cell.columnSpan() > 1)
                    m_w.writeAttribute(QStringLiteral("cs"), QString::number(cell.columnSpan()));
                writeList(cell.begin(), 0, INT_MAX);
                m_w.writeEndElement();
            }
            m_w.writeEndElement();
        }
        m_w.writeEndElement();
    }

    const TQelDocument &m_doc;
    QXmlStreamWriter m_w;
    bool m_embed = false;
    TDocPartKind m_kind = TDocPartKind::Body;
    const std::map<int, int> *m_textMap = nullptr;
    const std::map<int, int> *m_paraMap = nullptr;
};

// --- Reader ------------------------------------------------------------------------------

class BodyReader
{
public:
    BodyReader(const QByteArray &bytes, qint64 &budget, const TDocLimits &limits)
        : m_r(bytes), m_budget(budget), m_limits(limits), m_size(bytes.size())
    {
    }

    bool read(TBodyTree &tree, bool fragment, QString *error)
    {
        const bool ok = m_size > QelDocMaxBytes ? fail(QStringLiteral("文档内容过大：超过 %1 MB")
                                                           .arg(QelDocMaxBytes / (1024 * 1024)))
                                                : readRoot(tree, fragment);
        if (ok && m_flattened)
            qInfo().noquote() << QStringLiteral(
                                     "文档内容的表格嵌套超过%1层，更深的表格只保留了内容")
                                     .arg(QelMaxTableDepth);
        if (!ok && error)
            *error = m_error.isEmpty()
                         ? QStringLiteral("文档内容已损坏：%1（第%2行第%3列）")
                               .arg(m_r.errorString())
                               .arg(m_r.lineNumber())
                               .arg(m_r.columnNumber())
                         : m_error;
        return ok;
    }

private:
    bool fail(const QString &why)
    {
        if (m_error.isEmpty())
            m_error = why;
        return false;
    }

    // Counts what the input makes the builder build against the limits; what goes into a
    // cell of a table at that nesting level as often as it is laid out (doc_limits.h).
    bool countParagraph(int level)
    {
        m_paragraphs += QelNestingWeight(level);
        if (m_paragraphs > m_limits.paragraphs)
            return fail(QStringLiteral("文档内容的段落过多（超过%1段）").arg(m_limits.paragraphs));
        return true;
    }
    bool countItem(qint64 chars, int level)
    {
        m_items += QelNestingWeight(level);
        if (m_items > m_limits.items)
            return fail(QStringLiteral("文档内容的项目过多（超过%1个）").arg(m_limits.items));
        m_chars += chars * QelNestingWeight(level);
        if (m_chars > m_limits.chars)
            return fail(QStringLiteral("文档内容的文字过多（超过%1个字符）").arg(m_limits.chars));
        return true;
    }

    int intAttr(const char *name, int def) const
    {
        bool ok = false;
        const int v = m_r.attributes().value(QLatin1String(name)).toInt(&ok);
        return ok ? v : def;
    }
    double mmAttr(const char *name, double def, double lo, double hi) const
    {
        bool ok = false;
        const double v = m_r.attributes().value(QLatin1String(name)).toDouble(&ok);
        return ok && v >= lo && v <= hi ? v : def;
    }
    TColor colorAttr(const char *name, TColor def) const
    {
        bool ok = false;
        const uint v = m_r.attributes().value(QLatin1String(name)).toUInt(&ok, 16);
        return ok ? static_cast<TColor>(v) : def;
    }
    QString textAttr(const char *name) const
    {
        return m_r.attributes().value(QLatin1String(name)).toString();
    }
    bool named(const char *name) const { return m_r.name() == QLatin1String(name); }

    bool readRoot(TBodyTree &tree, bool fragment)
    {
        while (!m_r.atEnd()) {
            const auto token = m_r.readNext();
            if (token == QXmlStreamReader::DTD)
                return fail(QStringLiteral("文档内容含有文档类型定义，不予读取"));
            if (token == QXmlStreamReader::StartElement)
                break;
        }
        if (m_r.hasError())
            return false;
        if (!named(fragment ? "qelfrag" : "qeldoc"))
            return fail(QStringLiteral("文档内容格式不受支持"));
        const QString version = textAttr("version");
        if (version != QLatin1String("1"))
            return fail(QStringLiteral("文档内容版本不受支持：%1").arg(version));
        if (fragment) {
            if (!readPart(tree.parts[0], 1))
                return false;
        } else {
            bool seen[QelDocPartCount] = {};
            while (m_r.readNextStartElement()) {
                int partNo = -1;
                for (int i = 0; i < QelDocPartCount; ++i)
                    if (named(PartNames[i]))
                        partNo = i;
                if (named("page")) {
                    readPage(tree.page);
                    m_r.skipCurrentElement();
                } else if (partNo >= 0 && !seen[partNo]) {
                    seen[partNo] = true;
                    if (!readPart(tree.parts[partNo], 2))
                        return false;
                } else {
                    m_r.skipCurrentElement();
                }
            }
        }
        if (m_r.hasError() || !m_error.isEmpty())
            return false;
        // Anything after the root element must still be well-formed.
        while (!m_r.atEnd())
            m_r.readNext();
        return !m_r.hasError();
    }

    void readPage(TPageSetup &page)
    {
        TPageSetup p;
        p.width = mmAttr("width", p.width, 10, 5000);
        p.height = mmAttr("height", p.height, 10, 5000);
        p.left = mmAttr("left", p.left, 0, 1000);
        p.top = mmAttr("top", p.top, 0, 1000);
        p.right = mmAttr("right", p.right, 0, 1000);
        p.bottom = mmAttr("bottom", p.bottom, 0, 1000);
        p.header = mmAttr("header", p.header, 0, 1000);
        p.footer = mmAttr("footer", p.footer, 0, 1000);
        if (p.left + p.right < p.width - 1 && p.top + p.bottom < p.height - 1)
            page = p;
    }

    // The children of a part (or fragment) element at the given depth.
    bool readPart(TBodyPart &part, int depth)
    {
        // The entries of a style table, each read by read(), at most QelBodyMaxStyles.
        auto styles = [this](const char *entry, auto &table, auto read) {
            while (m_r.readNextStartElement()) {
                if (named(entry)) {
                    if (table.size() >= QelBodyMaxStyles)
                        return fail(QStringLiteral("文档内容的风格过多"));
                    table.push_back(read());
                }
                m_r.skipCurrentElement();
            }
            return true;
        };
        while (m_r.readNextStartElement()) {
            if (named("textstyles")) {
                if (!styles("ts", part.textStyles, [this] { return readTextStyle(); }))
                    return false;
                for (const TTextStyle &t : part.textStyles)
                    m_fonts.insert(FontKey(t));
                if (m_fonts.size() > QelBodyMaxFonts)
                    return fail(
                        QStringLiteral("文档内容的字体过多（超过%1种）").arg(QelBodyMaxFonts));
            } else if (named("parastyles")) {
                if (!styles("ps", part.paraStyles, [this] { return readParaStyle(); }))
                    return false;
            } else if (named("items")) {
                if (!readItems(part.blocks, depth + 1, 0))
                    return false;
            } else {
                m_r.skipCurrentElement();
            }
        }
        return !m_r.hasError();
    }

    TTextStyle readTextStyle() const
    {
        TTextStyle s;
        s.fontName = textAttr("font");
        if (s.fontName.isEmpty())
            s.fontName = TTextStyle{}.fontName;
        s.size = std::clamp(intAttr("size", s.size), 1, 1638);
        s.color = colorAttr("color", s.color);
        s.backColor = colorAttr("back", s.backColor);
        s.fontStyle = intAttr("style", 0) & 15;
        s.hidden = intAttr("hidden", 0) != 0;
        s.protection = intAttr("protect", 0) & 0xFFFF;
        s.unicode = intAttr("unicode", 1) != 0;
        s.charset = std::clamp(intAttr("charset", s.charset), 0, 255);
        return s;
    }

    TParaStyle readParaStyle() const
    {
        TParaStyle s;
        s.align = static_cast<TParaAlign>(std::clamp(intAttr("align", 0), 0, 3));
        s.lineSpacing = std::clamp(intAttr("spacing", 100), 10, 1000);
        s.firstIndent = std::clamp(intAttr("first", 0), -10000, 10000);
        s.leftIndent = std::clamp(intAttr("left", 0), 0, 10000);
        s.rightIndent = std::clamp(intAttr("right", 0), 0, 10000);
        s.spaceBefore = std::clamp(intAttr("before", 0), 0, 10000);
        s.spaceAfter = std::clamp(intAttr("after", 0), 0, 10000);
        return s;
    }

    // Paragraphs and tables of an item list in a cell of a table at that nesting level (0:
    // outside tables).
    bool readItems(std::vector<TBodyBlock> &blocks, int depth, int level)
    {
        if (depth > QelBodyMaxDepth)
            return fail(QStringLiteral("文档内容嵌套过深"));
        while (m_r.readNextStartElement()) {
            if (named("p")) {
                TBodyBlock b;
                b.paraNo = intAttr("s", 0);
                if (!countParagraph(level) || !readRuns(b.runs, level))
                    return false;
                blocks.push_back(std::move(b));
            } else if (named("table") && level >= QelMaxTableDepth) {
                if (!readContentOnly(blocks, depth + 1, level))
                    return false;
            } else if (named("table")) {
                TBodyBlock b;
                b.table = std::make_unique<TBodyTable>();
                if (!readTable(*b.table, depth + 1, level + 1))
                    return false;
                blocks.push_back(std::move(b));
            } else {
                m_r.skipCurrentElement();
            }
        }
        return !m_r.hasError();
    }

    QImage readPicture()
    {
        const QByteArray data = QByteArray::fromBase64(
            m_r.readElementText(QXmlStreamReader::SkipChildElements).toLatin1());
        QImage image;
        if (!data.isEmpty())
            ReadDocPicture(data, "PNG", m_budget, image);
        return image;
    }

    bool readRuns(std::vector<TBodyRun> &runs, int level)
    {
        while (m_r.readNextStartElement()) {
            TBodyRun run;
            if (named("t")) {
                run.kind = TItemKind::Text;
                run.style = intAttr("s", 0);
                run.tag = textAttr("tag");
                run.hint = textAttr("hint");
                run.text = m_r.readElementText(QXmlStreamReader::SkipChildElements);
            } else if (named("img") || named("ctl")) {
                const bool picture = named("img");
                run.kind = picture ? TItemKind::Picture : TItemKind::Control;
                run.name = textAttr("name");
                run.tag = textAttr("tag");
                run.hint = textAttr("hint");
                run.w = std::clamp(intAttr("w", -1), -1, 32767);
                run.h = std::clamp(intAttr("h", -1), -1, 32767);
                run.look.scale = std::clamp(intAttr("scale", 0), 0, 4);
                run.look.keyColor = colorAttr("key", run.look.keyColor);
                run.look.border = intAttr("border", 1) != 0;
                run.look.autoSize = intAttr("autosize", 0) != 0;
                if (QImage image = readPicture(); !image.isNull())
                    run.image = std::move(image);
                if (picture && !run.image)
                    continue;  // a picture whose pixels are lost is left out
            } else {
                m_r.skipCurrentElement();
                continue;
            }
            if (m_r.hasError() || !countItem(run.text.size(), level))
                return false;
            runs.push_back(std::move(run));
        }
        return !m_r.hasError();
    }

    // A table nested past QelMaxTableDepth: its cells' content, in reading order, joins the
    // cell around it (as the RTF import does), and the table itself is not built.
    bool readContentOnly(std::vector<TBodyBlock> &blocks, int depth, int level)
    {
        if (depth > QelBodyMaxDepth)
            return fail(QStringLiteral("文档内容嵌套过深"));
        m_flattened = true;
        while (m_r.readNextStartElement()) {
            if (!named("tr")) {
                m_r.skipCurrentElement();
                continue;
            }
            while (m_r.readNextStartElement()) {
                if (!named("td"))
                    m_r.skipCurrentElement();
                else if (!readItems(blocks, depth + 2, level))
                    return false;
            }
        }
        return !m_r.hasError();
    }

    // A table at that nesting level (1: in the text outside tables).
    bool readTable(TBodyTable &table, int depth, int level)
    {
        if (depth > QelBodyMaxDepth)
            return fail(QStringLiteral("文档内容嵌套过深"));
        table.rows = intAttr("rows", 0);
        table.cols = intAttr("cols", 0);
        if (table.rows < 1 || table.cols < 1 || table.rows > QelBodyMaxTableRows ||
            table.cols > QelBodyMaxTableCols ||
            qint64(table.rows) * table.cols > QelBodyMaxTableCells)
            return fail(QStringLiteral("文档内容的表格过大：%1行%2列")
                            .arg(textAttr("rows"), textAttr("cols")));
        m_cells += qint64(table.rows) * table.cols * QelNestingWeight(level);
        if (m_cells > m_limits.cells)
            return fail(QStringLiteral("文档内容的表格单元格过多（超过%1个）").arg(m_limits.cells));
        TTableInfo &info = table.info;
        info.tag = textAttr("tag");
        info.hint = textAttr("hint");
        info.borderWidth = std::clamp(intAttr("border", 1), 0, 100);
        info.borderColor = colorAttr("bordercolor", clBlack);
        info.cellBorderWidth = std::clamp(intAttr("cellborder", 1), 0, 100);
        info.cellBorderColor = colorAttr("cellbordercolor", clBlack);
        info.cellSpacing = std::clamp(intAttr("spacing", 0), 0, 100);
        info.bestWidth = std::clamp(intAttr("width", 0), -100, 100000);
        info.sizeLocked = intAttr("sizelock", 0) == 1;
        std::vector<char> covered(size_t(table.rows) * table.cols, 0);
        int row = -1;
        while (m_r.readNextStartElement()) {
            if (!named("tr")) {
                m_r.skipCurrentElement();
                continue;
            }
            if (++row >= table.rows)
                return fail(QStringLiteral("文档内容的表格行数与声明不符"));
            int col = 0;
            while (m_r.readNextStartElement()) {
                if (!named("td")) {
                    m_r.skipCurrentElement();
                    continue;
                }
                while (col < table.cols && covered[size_t(row) * table.cols + col])
                    ++col;
                if (col >= table.cols)
                    return fail(QStringLiteral("文档内容的表格列数与声明不符"));
                TBodyCell cell;
                cell.row = row;
                cell.column = col;
                cell.rowSpan = intAttr("rs", 1);
                cell.colSpan = intAttr("cs", 1);
                if (cell.rowSpan < 1 || cell.colSpan < 1 || cell.rowSpan > table.rows - row ||
                    cell.colSpan > table.cols - col)
                    return fail(QStringLiteral("文档内容的表格合并单元格越界"));
                for (int r = row; r < row + cell.rowSpan; ++r)
                    for (int c = col; c < col + cell.colSpan; ++c) {
                        char &slot = covered[size_t(r) * table.cols + c];
                        if (slot)
                            return fail(QStringLiteral("文档内容的表格合并单元格重叠"));
                        slot = 1;
                    }
                TCellInfo &ci = cell.info;
                ci.hint = textAttr("hint");
                ci.color = colorAttr("color", clNone);
                ci.visibleBorders = intAttr("borders", cbAll) & cbAll;
                const QStringList pad = textAttr("pad").split(QLatin1Char(','));
                if (pad.size() == 4)
                    for (int i = 0; i < 4; ++i)
                        ci.padding[i] = std::clamp(pad[i].toInt(), 0, 1000);
                ci.bestWidth = std::clamp(intAttr("bw", 0), -100, 100000);
                ci.bestHeight = std::clamp(intAttr("bh", 0), 0, 100000);
                ci.vAlign = static_cast<TCellVAlign>(std::clamp(intAttr("valign", 0), 0, 2));
                if (!readItems(cell.blocks, depth + 2, level))
                    return false;
                col += cell.colSpan;
                table.cells.push_back(std::move(cell));
            }
            if (m_r.hasError())
                return false;
        }
        if (m_r.hasError())
            return false;
        // Our writer writes every cell: a table whose cells are not all in the bytes is damaged,
        // and building the cells it only declares would cost far more than its bytes.
        if (std::find(covered.begin(), covered.end(), 0) != covered.end())
            return fail(QStringLiteral("文档内容的表格缺少单元格"));
        return true;
    }

    QXmlStreamReader m_r;
    qint64 &m_budget;
    const TDocLimits m_limits;
    const qint64 m_size;
    QString m_error;
    qint64 m_cells = 0;
    qint64 m_chars = 0;
    qint64 m_items = 0;
    qint64 m_paragraphs = 0;
    QSet<QString> m_fonts;
    bool m_flattened = false; // a table nested too deep was read as its content
};

// --- Building ----------------------------------------------------------------------------

class BodyBuilder
{
public:
    BodyBuilder(TQelDocument &doc, TDocPartKind kind, const TPicturePool *pool, qint64 &budget)
        : m_doc(doc), m_kind(kind), m_pool(pool), m_budget(budget)
    {
        const size_t n = doc.textStyles(kind).size();
        m_base.reserve(n);
        for (size_t i = 0; i < n; ++i)
            m_base.push_back(doc.runFormat(kind, static_cast<int>(i)));
        for (size_t i = 0; i < doc.paraStyles(kind).size(); ++i)
            m_para.push_back(doc.paraFormat(kind, static_cast<int>(i)));
    }

    std::vector<int> textMap;  // fragment style number -> the part's; empty: the same
    std::vector<int> paraMap;

    // Items of one item list at the cursor; the first paragraph goes into the cursor's block,
    // which takes its style unless keepFirstFormat (a fragment inserted into running text).
    void blocks(QTextCursor &c, const std::vector<TBodyBlock> &blocks, bool keepFirstFormat)
    {
        enum { None, Para, Table } prev = None;
        for (const TBodyBlock &b : blocks) {
            if (b.table) {
                table(c, *b.table);
                prev = Table;
                continue;
            }
            const bool ownBlock = !(keepFirstFormat && prev == None);
            if (prev == Para)
                c.insertBlock(paraFormat(b.paraNo));
            else if (ownBlock)
                c.setBlockFormat(paraFormat(b.paraNo));
            runs(c, b.runs, ownBlock);
            prev = Para;
        }
    }

private:
    int mapText(int n) const
    {
        if (!textMap.empty())
            return n >= 0 && size_t(n) < textMap.size() ? textMap[n] : textMap[0];
        return n >= 0 && size_t(n) < m_base.size() ? n : 0;
    }
    QTextBlockFormat paraFormat(int n) const
    {
        if (!paraMap.empty())
            n = n >= 0 && size_t(n) < paraMap.size() ? paraMap[n] : paraMap[0];
        return m_para[n >= 0 && size_t(n) < m_para.size() ? n : 0];
    }
    QTextCharFormat runFormat(int style, const QString &tag, const QString &hint) const
    {
        QTextCharFormat f = m_base[mapText(style)];
        if (!tag.isEmpty())
            f.setProperty(qeldoc::Tag, tag);
        if (!hint.isEmpty())
            f.setProperty(qeldoc::Hint, hint);
        return f;
    }

    // ownBlock: the paragraph is the fragment's own, so an empty one sets its style.
    void runs(QTextCursor &c, const std::vector<TBodyRun> &runs, bool ownBlock)
    {
        const bool emptyParagraph = runs.size() == 1 && runs[0].kind == TItemKind::Text &&
                                    runs[0].text.isEmpty();
        for (const TBodyRun &run : runs) {
            switch (run.kind) {
            case TItemKind::Text:
                if (!run.text.isEmpty())
                    c.insertText(run.text, runFormat(run.style, run.tag, run.hint));
                else if (emptyParagraph && ownBlock)
                    TQelDocument::setEmptyRunFormat(c, runFormat(run.style, run.tag, run.hint));
                break;
            case TItemKind::Picture: picture(c, run); break;
            case TItemKind::Control: control(c, run); break;
            case TItemKind::Table: break;
            }
        }
    }

    void picture(QTextCursor &c, const TBodyRun &run)
    {
        QTextImageFormat f;
        const QImage image = run.image.value_or(QImage());
        f.setName(m_doc.addImageResource(m_kind, image));
        f.setWidth(run.w >= 0 ? run.w : image.width());
        f.setHeight(run.h >= 0 ? run.h : image.height());
        if (!run.name.isEmpty())
            f.setProperty(qeldoc::ObjectName, run.name);
        if (!run.tag.isEmpty())
            f.setProperty(qeldoc::Tag, run.tag);
        if (!run.hint.isEmpty())
            f.setProperty(qeldoc::Hint, run.hint);
        c.insertImage(f);
    }

    void control(QTextCursor &c, const TBodyRun &run)
    {
        const TControlKind kind = ControlKindOf(run.name);
        const QString base = run.name.mid(1);
        QSize size = run.w >= 0 && run.h >= 0 ? QSize(run.w, run.h) : DefaultControlSize(kind);
        QImage image = run.image.value_or(QImage());
        if (kind != TControlKind::Unknown && m_pool) {
            const QString sizeKey = base + QStringLiteral("_Para");
            if (m_pool->contains(sizeKey)) {
                ReadControlSizeEntry(m_pool->value(sizeKey), size);
            }
            if (kind == TControlKind::Picture && m_pool->contains(base)) {
                image = QImage();
                ReadDocPicture(m_pool->value(base), "BMP", m_budget, image);
            }
        }
        // Embedded controls never stay at no size.
        if (kind != TControlKind::Unknown && kind != TControlKind::Button &&
            (size.width() <= 0 || size.height() <= 0))
            size = QSize(80, 40);
        QTextCharFormat f;
        f.setObjectType(qeldoc::ControlObjectType);
        f.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        f.setProperty(qeldoc::ObjectName, run.name);
        if (!run.tag.isEmpty())
            f.setProperty(qeldoc::Tag, run.tag);
        if (!run.hint.isEmpty())
            f.setProperty(qeldoc::Hint, run.hint);
        f.setProperty(qeldoc::ObjectWidth, std::max(0, size.width()));
        f.setProperty(qeldoc::ObjectHeight, std::max(0, size.height()));
        if (kind == TControlKind::Picture && !image.isNull())
            f.setProperty(qeldoc::ObjectImage, m_doc.addImageResource(m_kind, image));
        if (kind == TControlKind::Picture)
            TQelDocument::applyPictureLook(f, run.look);
        c.insertText(QString(QChar(QChar::ObjectReplacementCharacter)), f);
    }

    void table(QTextCursor &c, const TBodyTable &t)
    {
        QTextTable *table = c.insertTable(t.rows, t.cols, TQelDocument::tableFormat(t.info));
        std::vector<char> given(size_t(t.rows) * t.cols, 0);
        for (const TBodyCell &cell : t.cells) {
            if (cell.rowSpan > 1 || cell.colSpan > 1)
                table->mergeCells(cell.row, cell.column, cell.rowSpan, cell.colSpan);
            if (cell.row >= 0 && cell.row < t.rows && cell.column >= 0 && cell.column < t.cols)
                given[size_t(cell.row) * t.cols + cell.column] = 1;
        }
        // Cells the bytes left out keep the defaults (each cell's format is set once: a
        // document at the cell caps has 20,000 of them).
        for (int r = 0; r < t.rows; ++r)
            for (int col = 0; col < t.cols; ++col) {
                if (given[size_t(r) * t.cols + col])
                    continue;
                QTextTableCell cell = table->cellAt(r, col);
                if (cell.row() == r && cell.column() == col)
                    cell.setFormat(TQelDocument::cellFormat(TCellInfo{}, t.info));
            }
        for (const TBodyCell &cell : t.cells) {
            QTextTableCell qc = table->cellAt(cell.row, cell.column);
            qc.setFormat(TQelDocument::cellFormat(cell.info, t.info));
            QTextCursor cc = qc.firstCursorPosition();
            blocks(cc, cell.blocks, false);
        }
        c.setPosition(table->lastPosition() + 1);
    }

    TQelDocument &m_doc;
    TDocPartKind m_kind;
    const TPicturePool *m_pool;
    qint64 &m_budget;
    std::vector<QTextCharFormat> m_base;
    std::vector<QTextBlockFormat> m_para;
};

}  // namespace

bool ReadControlSizeEntry(const QByteArray &entry, QSize &size)
{
    const QJsonDocument json = QJsonDocument::fromJson(entry);
    if (!json.isObject())
        return false;
    const QJsonObject o = json.object();
    auto dimension = [&](QLatin1String key, int &out) {
        const QJsonValue v = o.value(key);
        if (!v.isDouble())
            return false;
        const double d = v.toDouble();
        if (d != std::floor(d) || d < 1 || d > QelControlMaxSide)
            return false;
        out = static_cast<int>(d);
        return true;
    };
    int w = 0, h = 0;
    if (!dimension(QLatin1String("w"), w) || !dimension(QLatin1String("h"), h))
        return false;
    size = QSize(w, h);
    return true;
}

QByteArray WriteBody(const TQelDocument &doc, bool embedControlPictures)
{
    QByteArray out;
    BodyWriter(doc, &out, embedControlPictures).writeDocument();
    return out;
}

QByteArray WriteFragment(const TQelDocument &doc, const TItemList &list, int from, int to)
{
    QByteArray out;
    if (from < to)
        BodyWriter(doc, &out, true).writeFragment(list, from, to);
    return out;
}

bool LooksLikeBody(const QByteArray &bytes)
{
    return bytes.startsWith("<?xml") || bytes.startsWith("<qeldoc");
}

bool ParseBody(const QByteArray &bytes, TBodyTree &tree, qint64 &budget, QString *error)
{
    return BodyReader(bytes, budget, QelBodyLimits).read(tree, false, error);
}

bool ParseFragment(const QByteArray &bytes, TBodyTree &tree, qint64 &budget, QString *error,
                   const TDocLimits &limits)
{
    return BodyReader(bytes, budget, limits).read(tree, true, error);
}

void BuildPart(TQelDocument &doc, TDocPartKind kind, const TBodyPart &src,
               const TPicturePool *pool, qint64 &budget)
{
    QTextDocument *d = doc.document(kind);
    d->setUndoRedoEnabled(false);
    {
        TDocLayoutPause pause(d);
        d->clear();
        doc.setStyleTables(kind, src.textStyles, src.paraStyles);
        // One edit block: the document reports its change once, not once an insertion.
        TDocEditGroup group(doc, kind);
        QTextCursor c(d);
        c.setBlockFormat(doc.paraFormat(kind, 0));
        TQelDocument::setEmptyRunFormat(c, doc.runFormat(kind, 0));
        BodyBuilder builder(doc, kind, pool, budget);
        builder.blocks(c, src.blocks, false);
        // Before the layout resumes: it lays out once, and in linear time.
        doc.wrapLongWords(kind);
        doc.applyTableWidths(kind);
    }
    // Row heights need the layout (the widths are in place by now).
    doc.applyTableLocks(kind);
    d->setUndoRedoEnabled(true);
    d->setModified(false);
}

void BuildBody(TQelDocument &doc, const TBodyTree &tree, const TPicturePool &pool, qint64 &budget)
{
    doc.setPageSetup(tree.page);
    for (TDocPartKind kind : QelDocParts)
        BuildPart(doc, kind, tree.parts[static_cast<int>(kind)], &pool, budget);
}

QByteArray WritePart(const TQelDocument &doc, TDocPartKind kind)
{
    // The whole part, its closing paragraph mark included, so an empty part is one paragraph.
    return WriteFragment(doc, TItemList{kind}, 0, doc.document(kind)->characterCount());
}

bool ReadPart(TQelDocument &doc, TDocPartKind kind, const QByteArray &bytes, QString *error)
{
    TBodyTree tree;
    qint64 budget = QelMaxLoadPixels;
    if (!ParseFragment(bytes, tree, budget, error,
                       kind == TDocPartKind::Body ? QelBodyLimits : QelPartLimits))
        return false;
    BuildPart(doc, kind, tree.parts[0], nullptr, budget);
    return true;
}

namespace
{

// Switches the part to breaking lines anywhere when a paragraph of the blocks (in table cells
// too) has an unbreakable stretch past QelLongWordChars.
void noteLongWords(TQelDocument &doc, TDocPartKind kind, const std::vector<TBodyBlock> &blocks)
{
    for (const TBodyBlock &b : blocks) {
        if (doc.wrapsAnywhere(kind))
            return;
        if (b.table) {
            for (const TBodyCell &cell : b.table->cells)
                noteLongWords(doc, kind, cell.blocks);
            continue;
        }
        int carry = 0;
        for (const TBodyRun &run : b.runs)
            if (LongestUnbreakable(run.text, carry) > QelLongWordChars) {
                doc.setWrapAnywhere(kind);
                return;
            }
    }
}

} // namespace

void InsertFragment(TQelDocument &doc, QTextCursor &cursor, const TBodyTree &fragment)
{
    const TDocPartKind kind = doc.partOf(cursor.document());
    const TBodyPart &src = fragment.parts[0];
    noteLongWords(doc, kind, src.blocks);
    // Each of the fragment's styles becomes the part's first equal style, or a new one: looked
    // up by hash, so a fragment of many styles costs one pass over both tables.
    auto mapStyles = [](const auto &have, const auto &wanted, auto add) {
        using Style = std::decay_t<decltype(have[0])>;
        QHash<Style, int> index;
        index.reserve(static_cast<qsizetype>(have.size() + wanted.size()));
        for (size_t i = have.size(); i-- > 0;)
            index.insert(have[i], static_cast<int>(i)); // the first of equal ones wins
        std::vector<int> map;
        map.reserve(wanted.size());
        for (const Style &s : wanted) {
            auto it = index.constFind(s);
            if (it == index.constEnd())
                it = index.insert(s, add(s));
            map.push_back(*it);
        }
        return map;
    };
    std::vector<int> textMap =
        mapStyles(doc.textStyles(kind), src.textStyles,
                  [&](const TTextStyle &s) { return doc.addTextStyle(kind, s); });
    std::vector<int> paraMap =
        mapStyles(doc.paraStyles(kind), src.paraStyles,
                  [&](const TParaStyle &s) { return doc.addParaStyle(kind, s); });
    if (textMap.empty())
        textMap.push_back(0);
    if (paraMap.empty())
        paraMap.push_back(0);
    qint64 budget = 0;  // pictures were read with the fragment
    TDocEditGroup group(doc, kind);
    BodyBuilder builder(doc, kind, nullptr, budget);
    builder.textMap = std::move(textMap);
    builder.paraMap = std::move(paraMap);
    builder.blocks(cursor, src.blocks, true);
}

bool InsertFragment(TQelDocument &doc, QTextCursor &cursor, const QByteArray &bytes,
                    QString *error)
{
    TBodyTree tree;
    qint64 budget = QelMaxLoadPixels;
    if (!ParseFragment(bytes, tree, budget, error))
        return false;
    InsertFragment(doc, cursor, tree);
    return true;
}
