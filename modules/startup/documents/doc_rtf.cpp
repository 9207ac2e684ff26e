#include "modules/startup/documents/doc_rtf.h"

#include "platform/vcl/ansi_codec.h"

#include <QHash>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <map>
#include <vector>

namespace {

enum class RtfDest { Text, FontTable, ColorTable, Skip };

struct RtfChar {
    int font = -1;
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int color = 0;  // colour table index; 0 is "auto"
};

struct RtfPara {
    TParaAlign align = TParaAlign::Left;
    bool inTable = false;
};

struct RtfState {
    RtfDest dest = RtfDest::Text;
    RtfChar chr;
    RtfPara para;
    int uc = 1;
};

// Destinations whose content is never text of the document.
bool isSkippedDestination(const QByteArray &word)
{
    static const char *const words[] = {
        "stylesheet", "info", "header", "headerl", "headerr", "headerf", "footer", "footerl",
        "footerr", "footerf", "footnote", "annotation", "listtable", "listoverridetable",
        "revtbl", "rsidtbl", "xmlnstbl", "pntext", "pntxta", "pntxtb", "template", "filetbl",
        "themedata", "colorschememapping", "datastore", "latentstyles", "pgdsctbl", "private",
        "generator", "userprops", "docvar", "fldinst", "bkmkstart", "bkmkend", "atnid",
        "atnauthor", "comment", "objdata", "nonshppict", "macpict", "pmmetafile", "wmetafile",
        "dibitmap", "wbitmap", "blipuid", "txe", "xe", "tc", "mmathPr"};
    for (const char *w : words)
        if (word == w)
            return true;
    return false;
}

class RtfReader
{
public:
    explicit RtfReader(const QByteArray &bytes) : m_in(bytes) {}

    bool read(TBodyTree &tree, QStringList *leftOut, QString *error)
    {
        bool ok = parse() && m_error.isEmpty();
        if (ok) {
            finishParagraph(false);
            ok = m_error.isEmpty();
        }
        if (!ok) {
            if (error)
                *error = m_error;
            return false;
        }
        if (m_blocks.empty())
            m_blocks.push_back(emptyBlock());
        TBodyPart &part = tree.parts[0];
        part.textStyles = m_styles.empty() ? std::vector<TTextStyle>{TTextStyle{}} : m_styles;
        part.paraStyles = m_paras.empty() ? std::vector<TParaStyle>{TParaStyle{}} : m_paras;
        part.blocks = std::move(m_blocks);
        if (leftOut)
            *leftOut = m_leftOut;
        return true;
    }

private:
    bool fail(const QString &why)
    {
        if (m_error.isEmpty())
            m_error = why;
        return false;
    }

    bool parse()
    {
        if (m_in.size() > QelRtfMaxBytes)
            return fail(QStringLiteral("RTF 数据过大"));
        qsizetype i = 0;
        while (i < m_in.size() && isspace(static_cast<uchar>(m_in.at(i))))
            ++i;
        if (!m_in.mid(i, 5).startsWith("{\\rtf"))
            return fail(QStringLiteral("不是 RTF 数据"));
        m_pos = i;
        while (m_pos < m_in.size() && m_error.isEmpty()) {
            const char c = m_in.at(m_pos++);
            if (c == '{') {
                flushBytes();
                if (m_stack.size() >= QelRtfMaxDepth)
                    return fail(QStringLiteral("RTF 分组嵌套超过 %1 层").arg(QelRtfMaxDepth));
                m_stack.push_back(m_state);
                m_groupStart = true;
                continue;
            }
            if (c == '}') {
                flushBytes();
                if (m_stack.empty())
                    return fail(QStringLiteral("RTF 分组不配对"));
                const RtfDest leaving = m_state.dest;
                m_state = m_stack.back();
                m_stack.pop_back();
                if (leaving == RtfDest::FontTable && m_state.dest != RtfDest::FontTable)
                    endFontEntry();
                m_skip = 0;
                m_groupStart = false;
                if (m_stack.empty())
                    return true;  // the outermost group closed; what follows is ignored
                continue;
            }
            if (c == '\\') {
                if (!control())
                    return false;
                m_groupStart = false;
                continue;
            }
            m_groupStart = false;
            if (c == '\r' || c == '\n')
                continue;
            textByte(static_cast<uchar>(c));
        }
        return m_error.isEmpty() ? fail(QStringLiteral("RTF 数据不完整：分组未结束")) : false;
    }

    // A control word or symbol after the backslash.
    bool control()
    {
        if (m_pos >= m_in.size())
            return fail(QStringLiteral("RTF 数据不完整"));
        const char c = m_in.at(m_pos);
        if (!isalpha(static_cast<uchar>(c))) {
            ++m_pos;
            switch (c) {
            case '\'': {
                if (m_in.size() - m_pos < 2)
                    return fail(QStringLiteral("RTF 数据不完整"));
                bool ok = false;
                const int byte = m_in.mid(m_pos, 2).toInt(&ok, 16);
                m_pos += 2;
                if (!ok)
                    return fail(QStringLiteral("RTF 转义字节无效"));
                textByte(static_cast<uchar>(byte));
                return true;
            }
            case '\\':
            case '{':
            case '}': textByte(static_cast<uchar>(c)); return true;
            case '~': flushBytes(); appendText(QString(QChar(0xA0))); return true;
            case '_': flushBytes(); appendText(QStringLiteral("-")); return true;
            case '*':
                // An ignorable destination: skipped whole unless we know its first word.
                if (m_groupStart || m_state.dest == RtfDest::Skip)
                    m_state.dest = RtfDest::Skip;
                return true;
            case '\r':
            case '\n': flushBytes(); paragraph(); return true;
            default: return true;  // \- \| \: and others carry nothing for us
            }
        }
        QByteArray word;
        while (m_pos < m_in.size() && isalpha(static_cast<uchar>(m_in.at(m_pos))) &&
               word.size() < 32)
            word.append(m_in.at(m_pos++));
        bool hasParam = false;
        bool negative = false;
        qint64 value = 0;
        if (m_pos < m_in.size() && m_in.at(m_pos) == '-') {
            negative = true;
            ++m_pos;
        }
        int digits = 0;
        while (m_pos < m_in.size() && isdigit(static_cast<uchar>(m_in.at(m_pos)))) {
            if (digits++ < 10)
                value = value * 10 + (m_in.at(m_pos) - '0');
            ++m_pos;
            hasParam = true;
        }
        if (m_pos < m_in.size() && m_in.at(m_pos) == ' ')
            ++m_pos;
        value = std::clamp<qint64>(negative ? -value : value, -2147483647LL, 2147483647LL);
        const int param = static_cast<int>(value);
        flushBytes();
        if (word != "u" && word != "uc")
            m_skip = 0;
        return controlWord(word, hasParam, param);
    }

    bool controlWord(const QByteArray &w, bool hasParam, int param)
    {
        // Destinations.
        if (w == "fonttbl") {
            m_state.dest = RtfDest::FontTable;
            return true;
        }
        if (w == "colortbl") {
            m_state.dest = RtfDest::ColorTable;
            return true;
        }
        if (w == "pict" || w == "shppict") {
            leave(QStringLiteral("图片"));
            m_state.dest = RtfDest::Skip;
            return true;
        }
        if (w == "object" || w == "shp" || w == "shpinst") {
            leave(QStringLiteral("对象"));
            m_state.dest = RtfDest::Skip;
            return true;
        }
        if (isSkippedDestination(w)) {
            m_state.dest = RtfDest::Skip;
            return true;
        }
        if (m_state.dest == RtfDest::Skip)
            return true;
        // Font and colour tables.
        if (m_state.dest == RtfDest::FontTable) {
            if (w == "f") {
                endFontEntry();
                m_fontNo = param;
            }
            return true;
        }
        if (m_state.dest == RtfDest::ColorTable) {
            const int v = std::clamp(param, 0, 255);
            if (w == "red")
                m_rgb[0] = v, m_rgbSet = true;
            else if (w == "green")
                m_rgb[1] = v, m_rgbSet = true;
            else if (w == "blue")
                m_rgb[2] = v, m_rgbSet = true;
            return true;
        }
        // Text.
        RtfChar &chr = m_state.chr;
        const bool on = !hasParam || param != 0;
        if (w == "par" || w == "line" || w == "sect" || w == "page") {
            paragraph();
        } else if (w == "tab") {
            appendText(QStringLiteral("\t"));
        } else if (w == "emdash") {
            appendText(QString(QChar(0x2014)));
        } else if (w == "endash") {
            appendText(QString(QChar(0x2013)));
        } else if (w == "bullet") {
            appendText(QString(QChar(0x2022)));
        } else if (w == "lquote" || w == "rquote") {
            appendText(QString(QChar(w == "lquote" ? 0x2018 : 0x2019)));
        } else if (w == "ldblquote" || w == "rdblquote") {
            appendText(QString(QChar(w == "ldblquote" ? 0x201C : 0x201D)));
        } else if (w == "u") {
            unicode(param);
        } else if (w == "uc") {
            m_state.uc = std::clamp(param, 0, 8);
        } else if (w == "b") {
            chr.bold = on;
        } else if (w == "i") {
            chr.italic = on;
        } else if (w == "ul") {
            chr.underline = on;
        } else if (w == "ulnone") {
            chr.underline = false;
        } else if (w == "fs") {
            chr.halfPoints = hasParam ? std::clamp(param, 2, 3276) : 24;
        } else if (w == "f") {
            chr.font = param;
        } else if (w == "cf") {
            chr.color = param;
        } else if (w == "plain") {
            chr = RtfChar{};
        } else if (w == "pard") {
            m_state.para = RtfPara{};
        } else if (w == "ql") {
            m_state.para.align = TParaAlign::Left;
        } else if (w == "qc") {
            m_state.para.align = TParaAlign::Center;
        } else if (w == "qr") {
            m_state.para.align = TParaAlign::Right;
        } else if (w == "qj") {
            m_state.para.align = TParaAlign::Justify;
        } else if (w == "intbl" || (w == "itap" && param > 0)) {
            m_state.para.inTable = true;
            leave(QStringLiteral("表格"));
        } else if (w == "trowd") {
            leave(QStringLiteral("表格"));
        } else if (w == "deff") {
            m_defaultFont = param;
        } else if (w == "cell" || w == "row" || w == "nestcell" || w == "nestrow") {
            leave(QStringLiteral("表格"));
            dropParagraph();
        }
        return true;
    }

    void leave(const QString &what)
    {
        if (!m_leftOut.contains(what))
            m_leftOut.append(what);
    }

    void unicode(int value)
    {
        if (m_state.dest == RtfDest::FontTable) {
            m_fontName.append(QChar(static_cast<char16_t>(value < 0 ? value + 65536 : value)));
        } else if (m_state.dest == RtfDest::Text) {
            const char16_t u = static_cast<char16_t>(value < 0 ? value + 65536 : value);
            if (QChar::isHighSurrogate(u)) {
                m_high = u;
            } else if (QChar::isLowSurrogate(u)) {
                if (m_high)
                    appendText(QString(QChar(m_high)) + QChar(u));
                m_high = 0;
            } else {
                m_high = 0;
                appendText(QString(QChar(u)));
            }
        }
        m_skip = m_state.uc;
    }

    void textByte(uchar b)
    {
        if (m_skip > 0) {
            --m_skip;
            return;
        }
        switch (m_state.dest) {
        case RtfDest::Skip: return;
        case RtfDest::ColorTable:
            if (b == ';') {
                if (m_colors.size() < QelRtfMaxTableEntries)
                    m_colors.push_back(m_rgbSet ? RGBColor(m_rgb[0], m_rgb[1], m_rgb[2]) : clWindowText);
                m_rgb[0] = m_rgb[1] = m_rgb[2] = 0;
                m_rgbSet = false;
            }
            return;
        case RtfDest::FontTable:
            if (b == ';') {
                endFontEntry();
                return;
            }
            if (m_fontBytes.size() < 256)
                m_fontBytes.append(static_cast<char>(b));
            return;
        case RtfDest::Text: m_bytes.append(static_cast<char>(b)); return;
        }
    }

    void flushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        const QString text = qel::ansi::decode(m_bytes);
        m_bytes.clear();
        appendText(text);
    }

    void endFontEntry()
    {
        if (m_fontNo < 0)
            return;
        QString name = m_fontName + qel::ansi::decode(m_fontBytes);
        name = name.trimmed().left(64);
        if (!name.isEmpty() && (m_fonts.contains(m_fontNo) || m_fonts.size() < QelRtfMaxTableEntries))
            m_fonts.insert(m_fontNo, name);
        m_fontBytes.clear();
        m_fontName.clear();
        m_fontNo = -1;
    }

    int styleOf(const RtfChar &c)
    {
        TTextStyle s;
        s.fontName = m_fonts.value(c.font >= 0 ? c.font : m_defaultFont, QStringLiteral("宋体"));
        s.size = std::max(1, (c.halfPoints + 1) / 2);
        s.color = c.color > 0 && c.color < static_cast<int>(m_colors.size()) ? m_colors[c.color]
                                                                            : clWindowText;
        s.fontStyle = (c.bold ? fsBold : 0) | (c.italic ? fsItalic : 0) |
                      (c.underline ? fsUnderline : 0);
        const auto it = m_styleIndex.constFind(s);
        if (it != m_styleIndex.constEnd())
            return *it;
        if (static_cast<int>(m_styles.size()) >= QelRtfMaxStyles)
            return 0;
        m_fontKeys.insert(FontKey(s));
        if (m_fontKeys.size() > QelBodyMaxFonts) {
            fail(QStringLiteral("RTF 的字体过多（超过%1种）").arg(QelBodyMaxFonts));
            return 0;
        }
        m_styles.push_back(s);
        m_styleIndex.insert(s, static_cast<int>(m_styles.size()) - 1);
        return static_cast<int>(m_styles.size()) - 1;
    }

    int paraOf(const RtfPara &p)
    {
        TParaStyle s;
        s.align = p.align;
        const auto it = std::find(m_paras.begin(), m_paras.end(), s); // one per alignment
        if (it != m_paras.end())
            return static_cast<int>(it - m_paras.begin());
        m_paras.push_back(s);
        return static_cast<int>(m_paras.size()) - 1;
    }

    // What the import builds, counted against the body's limits.
    bool countText(qint64 chars, bool newRun)
    {
        m_chars += chars;
        if (newRun)
            ++m_items;
        if (m_chars > QelBodyLimits.chars)
            return fail(QStringLiteral("RTF 的文字过多（超过%1个字符）").arg(QelBodyLimits.chars));
        if (m_items > QelBodyLimits.items)
            return fail(QStringLiteral("RTF 的格式段过多（超过%1个）").arg(QelBodyLimits.items));
        return true;
    }

    void appendText(const QString &text)
    {
        if (text.isEmpty() || m_state.dest != RtfDest::Text)
            return;
        if (m_state.para.inTable)
            return;
        const int style = styleOf(m_state.chr);
        std::vector<TBodyRun> &runs = m_current.runs;
        const bool join =
            !runs.empty() && runs.back().kind == TItemKind::Text && runs.back().style == style;
        if (!countText(text.size(), !join))
            return;
        if (join) {
            runs.back().text += text;
        } else {
            TBodyRun run;
            run.style = style;
            run.text = text;
            runs.push_back(std::move(run));
        }
        m_current.paraNo = paraOf(m_state.para);
    }

    TBodyBlock emptyBlock()
    {
        TBodyBlock b;
        b.paraNo = paraOf(m_state.para);
        TBodyRun run;
        run.style = styleOf(m_state.chr);
        b.runs.push_back(std::move(run));
        return b;
    }

    void paragraph()
    {
        if (m_state.dest != RtfDest::Text)
            return;
        if (m_state.para.inTable) {
            dropParagraph();
            return;
        }
        finishParagraph(true);
    }

    void dropParagraph() { m_current = TBodyBlock{}; }

    void finishParagraph(bool always)
    {
        if (m_current.runs.empty()) {
            if (!always)
                return;
            m_current = emptyBlock();
        }
        if (++m_paragraphs > QelBodyLimits.paragraphs) {
            fail(QStringLiteral("RTF 的段落过多（超过%1段）").arg(QelBodyLimits.paragraphs));
            return;
        }
        m_blocks.push_back(std::move(m_current));
        m_current = TBodyBlock{};
    }

    const QByteArray &m_in;
    qsizetype m_pos = 0;
    QString m_error;
    RtfState m_state;
    std::vector<RtfState> m_stack;
    bool m_groupStart = false;
    int m_skip = 0;
    char16_t m_high = 0;
    QByteArray m_bytes;
    // Tables.
    QHash<int, QString> m_fonts;
    int m_defaultFont = 0;
    int m_fontNo = -1;
    QByteArray m_fontBytes;
    QString m_fontName;
    std::vector<TColor> m_colors;
    int m_rgb[3] = {0, 0, 0};
    bool m_rgbSet = false;
    // Output.
    std::vector<TTextStyle> m_styles;
    QHash<TTextStyle, int> m_styleIndex;
    QSet<QString> m_fontKeys;
    qint64 m_chars = 0;
    qint64 m_items = 0;
    qint64 m_paragraphs = 0;
    std::vector<TParaStyle> m_paras;
    std::vector<TBodyBlock> m_blocks;
    TBodyBlock m_current;
    QStringList m_leftOut;
};

}  // namespace

bool ParseRtf(const QByteArray &bytes, TBodyTree &fragment, QStringList *leftOut, QString *error)
{
    return RtfReader(bytes).read(fragment, leftOut, error);
}

bool RtfToText(const QByteArray &bytes, QString &text, QString *error)
{
    TBodyTree tree;
    if (!ParseRtf(bytes, tree, nullptr, error))
        return false;
    QStringList lines;
    for (const TBodyBlock &b : tree.parts[0].blocks) {
        QString line;
        for (const TBodyRun &r : b.runs)
            line += r.text;
        lines.append(line);
    }
    text = lines.join(QLatin1String("\r\n"));
    return true;
}

bool LoadRtfBody(TQelDocument &doc, const QByteArray &bytes)
{
    TBodyTree tree;
    QStringList leftOut;
    QString error;
    if (!ParseRtf(bytes, tree, &leftOut, &error)) {
        doc.setLastError(error);
        return false;
    }
    if (!leftOut.isEmpty())
        qInfo().noquote() << QStringLiteral("RTF 导入略去了：%1").arg(leftOut.join(QStringLiteral("、")));
    const TDocPartKind body = TDocPartKind::Body;
    QTextDocument *d = doc.document(body);
    d->setUndoRedoEnabled(false);
    {
        TDocLayoutPause pause(d);
        d->clear();
        doc.setStyleTables(body, {}, {});
        TDocEditGroup group(doc, body);
        QTextCursor c(d);
        c.setBlockFormat(doc.paraFormat(body, 0));
        TQelDocument::setEmptyRunFormat(c, doc.runFormat(body, 0));
        InsertFragment(doc, c, tree);
    }
    d->setUndoRedoEnabled(true);
    d->setModified(false);
    return true;
}
