#include "modules/startup/documents/doc_rtf.h"

#include "modules/startup/documents/doc_bitmap.h"
#include "platform/vcl/ansi_codec.h"

#include <QHash>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace {

enum class RtfDest { Text, FontTable, ColorTable, Picture, Skip };

struct RtfChar {
    int font = -1;
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int color = 0;  // colour table index; 0 is "auto"
    // Associated bold and italic (\ab, \ai): some writers give double-byte text (\dbch) its
    // bold and italic so.
    bool doubleByte = false;
    bool assocBold = false;
    bool assocItalic = false;
};

struct RtfPara {
    TParaAlign align = TParaAlign::Left;
    int level = 0;  // table nesting (\intbl, \itapN); 0 outside tables
};

struct RtfState {
    RtfDest dest = RtfDest::Text;
    RtfChar chr;
    RtfPara para;
    int uc = 1;
    bool nestedRowProps = false;  // in \nesttableprops: the nested level's row definition
};

// What a font table entry says about the code page of text in that font.
struct RtfFont {
    QString name;
    int charset = -1;
    int codePage = 0;  // \cpgN
    // Resolved once when the entry ends; null: the document's code page.
    std::shared_ptr<qel::ansi::CodePageDecoder> decoder;
};

// A cell as a row definition declares it: \cellx and the cell words before it.
struct RtfCellDef {
    int right = 0;  // twips
    int borders = 0;
    int shading = 0;  // colour table index, 0 none
    TCellVAlign vAlign = TCellVAlign::Top;
    bool vMerged = false;  // \clvmrg: continues the cell above
    bool hMerged = false;  // \clmrg: continues the cell before
};

struct RtfRowDef {
    int left = 0;  // twips
    std::vector<RtfCellDef> cells;
    RtfCellDef next;     // the cell being declared
    int borderSide = 0;  // the cell side the next border words describe
};

using RtfCellItems = std::vector<TBodyBlock>;

struct RtfRow {
    std::vector<RtfCellItems> cells;
    RtfRowDef def;
};

// A table being read: its rows, the cells of the row being read and the items of its cell.
struct RtfTable {
    std::vector<RtfRow> rows;
    std::vector<RtfCellItems> cells;
    RtfCellItems items;
};

struct RtfPicture {
    const char *format = nullptr;  // a format we read ("PNG", "JPEG"), else null
    QByteArray data;
    int high = -1;  // the high half of a byte whose low half is still to come
    bool tooLarge = false;
    int goalW = 0, goalH = 0;  // twips
    int scaleX = 100, scaleY = 100;
};

// Twips per pixel at 96 dots per inch.
constexpr int TwipsPerPixel = 15;
// The width a cell gets that its row does not declare.
constexpr int DefaultCellTwips = 1440;
// Cell edges of different rows this close (twips) are one column edge.
constexpr int EdgeSnapTwips = 20;

// Destinations whose content is never text of the document.
bool isSkippedDestination(const QByteArray &word)
{
    static const char *const words[] = {
        "stylesheet", "info", "header", "headerl", "headerr", "headerf", "footer", "footerl",
        "footerr", "footerf", "footnote", "annotation", "listtable", "listoverridetable",
        "revtbl", "rsidtbl", "xmlnstbl", "pntext", "pntxta", "pntxtb", "template", "filetbl",
        "themedata", "colorschememapping", "datastore", "latentstyles", "pgdsctbl", "private",
        "generator", "userprops", "docvar", "fldinst", "bkmkstart", "bkmkend", "atnid",
        "atnauthor", "comment", "objdata", "nonshppict", "blipuid", "txe", "xe", "tc",
        "mmathPr", "nonesttables", "picprop"};
    for (const char *w : words)
        if (word == w)
            return true;
    return false;
}

// A border style word (\brdrs, \brdrdb, ...): not the width, colour, spacing or the sides of
// paragraph borders.
bool isBorderStyle(const QByteArray &w)
{
    static const char *const notStyles[] = {"brdrw", "brdrcf", "brdrsp", "brdrt", "brdrb",
                                            "brdrl", "brdrr", "brdrbtw", "brdrbar", "brdrart",
                                            "brdrnone", "brdrnil"};
    if (!w.startsWith("brdr"))
        return false;
    for (const char *n : notStyles)
        if (w == n)
            return false;
    return true;
}

// The iconv name of a Windows code page number; empty for none.
QByteArray codePageName(int number)
{
    if (number <= 0)
        return QByteArray();
    return number == 10000   ? QByteArray("MACINTOSH")
           : number == 65001 ? QByteArray("UTF-8")
                             : "CP" + QByteArray::number(number);
}

// The code page of a font's character set; empty for the document's own (0 ANSI, 1 default,
// 2 symbol and sets we do not know).
QByteArray charsetCodePage(int charset)
{
    switch (charset) {
    case 77: return "MACINTOSH";
    case 128: return "CP932";
    case 129: return "CP949";
    case 130: return "JOHAB";
    case 134: return "CP936";
    case 136: return "CP950";
    case 161: return "CP1253";
    case 162: return "CP1254";
    case 163: return "CP1258";
    case 177: return "CP1255";
    case 178: return "CP1256";
    case 186: return "CP1257";
    case 204: return "CP1251";
    case 222: return "CP874";
    case 238: return "CP1250";
    case 255: return "CP437";
    default: return QByteArray();
    }
}

bool hasContent(const RtfCellItems &items)
{
    for (const TBodyBlock &b : items) {
        if (b.table)
            return true;
        for (const TBodyRun &r : b.runs)
            if (r.kind != TItemKind::Text || !r.text.isEmpty())
                return true;
    }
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
            sync(0);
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
                if (leaving == RtfDest::Picture && m_state.dest != RtfDest::Picture)
                    finishPicture();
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
        if (word == "bin")
            return binary(param);
        if (word != "u" && word != "uc")
            m_skip = 0;
        return controlWord(word, hasParam, param);
    }

    // \binN: N bytes of data follow as they are (braces and backslashes included).
    bool binary(int count)
    {
        if (count < 0 || count > m_in.size() - m_pos)
            return fail(QStringLiteral("RTF 数据不完整"));
        if (m_state.dest == RtfDest::Picture)
            pictureBytes(m_in.constData() + m_pos, count);
        m_pos += count;
        return true;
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
        if (m_state.dest == RtfDest::Picture)
            return pictureWord(w, hasParam, param);
        // A picture inside a skipped group is another picture's stand-in ({\nonshppict}).
        if (w == "pict") {
            if (m_state.dest != RtfDest::Skip) {
                m_state.dest = RtfDest::Picture;
                m_picture = RtfPicture{};
            }
            return true;
        }
        // Known ignorable destinations of the body: the picture of {\*\shppict}, the row
        // definition of a nested table in {\*\nesttableprops}.
        if (w == "shppict" || w == "nesttableprops") {
            if (!m_stack.empty() && m_stack.back().dest == RtfDest::Text) {
                m_state.dest = RtfDest::Text;
                m_state.nestedRowProps = w == "nesttableprops";
            }
            return true;
        }
        if (w == "object" || w == "shp" || w == "shpinst") {
            if (m_state.dest != RtfDest::Skip)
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
            } else if (w == "fcharset") {
                m_font.charset = param;
            } else if (w == "cpg") {
                m_font.codePage = param;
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
        if (tableWord(w, param))
            return true;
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
        } else if (w == "ab") {
            chr.assocBold = on;
        } else if (w == "ai") {
            chr.assocItalic = on;
        } else if (w == "dbch" || w == "loch" || w == "hich" || w == "ltrch" || w == "rtlch") {
            chr.doubleByte = w == "dbch";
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
        } else if (w == "deff") {
            m_defaultFont = param;
        } else if (w == "ansicpg") {
            if (auto d = decoderFor(codePageName(param)))
                m_docDecoder = std::move(d);
        } else if (w == "mac" || w == "pc" || w == "pca") {
            m_docDecoder = decoderFor(w == "mac" ? "MACINTOSH" : w == "pc" ? "CP437" : "CP850");
        }
        return true;
    }

    // --- Tables ---------------------------------------------------------------------------
    // Paragraphs carry their nesting level (\intbl, \itapN); their items go into the cell
    // being read of the table at that level, tables being opened and closed to match. \cell
    // and \nestcell end a cell, \row and \nestrow a row. A row's cells are placed by the
    // row definition (\trowd, \cellx and the cell words) last read for its level before the
    // row ended: nested rows carry theirs in {\*\nesttableprops}, outer rows anywhere else.

    int level() const
    {
        const int level = std::min(m_state.para.level, QelMaxTableDepth);
        // A row that has begun keeps its table open: cells written without \intbl stay in it.
        for (size_t i = m_open.size(); i > size_t(level); --i)
            if (!m_open[i - 1].cells.empty())
                return static_cast<int>(i);
        return level;
    }

    RtfRowDef &rowDef()
    {
        const int level = m_state.nestedRowProps ? std::max(2, this->level()) : 1;
        return m_rowDefs[size_t(level)];
    }

    bool tableWord(const QByteArray &w, int param)
    {
        if (w == "intbl") {
            m_state.para.level = std::max(m_state.para.level, 1);
        } else if (w == "itap") {
            m_state.para.level = std::clamp(param, 0, 1000);
        } else if (w == "cell" || w == "nestcell" || w == "row" || w == "nestrow") {
            const bool nested = w.startsWith("nest");
            // Levels past the cap: their cells and rows read as paragraphs of the last one.
            if (nested && m_state.para.level > QelMaxTableDepth) {
                leave(QStringLiteral("表格"));
                paragraph();
            } else if (w.endsWith("cell")) {
                endCell(nested ? std::max(1, level()) : 1);
            } else {
                endRow(nested ? std::max(1, level()) : 1);
            }
        } else if (w == "trowd") {
            rowDef() = RtfRowDef{};
        } else if (w == "trleft") {
            rowDef().left = std::clamp(param, -100000, 1000000);
        } else if (w == "cellx") {
            RtfRowDef &def = rowDef();
            def.next.right = std::clamp(param, -100000, 1000000);
            if (def.cells.size() < size_t(QelBodyMaxTableCols))
                def.cells.push_back(def.next);
            def.next = RtfCellDef{};
            def.borderSide = 0;
        } else if (w == "clvmrg") {
            rowDef().next.vMerged = true;
        } else if (w == "clmrg") {
            rowDef().next.hMerged = true;
        } else if (w == "clvertalt" || w == "clvertalc" || w == "clvertalb") {
            rowDef().next.vAlign = w == "clvertalc"   ? TCellVAlign::Middle
                                   : w == "clvertalb" ? TCellVAlign::Bottom
                                                      : TCellVAlign::Top;
        } else if (w == "clcbpat") {
            rowDef().next.shading = param;
        } else if (w == "clbrdrt" || w == "clbrdrl" || w == "clbrdrb" || w == "clbrdrr") {
            rowDef().borderSide = w == "clbrdrt"   ? cbTop
                                  : w == "clbrdrl" ? cbLeft
                                  : w == "clbrdrb" ? cbBottom
                                                   : cbRight;
        } else if (w.startsWith("trbrdr") || w == "brdrt" || w == "brdrb" || w == "brdrl" ||
                   w == "brdrr" || w == "box") {
            rowDef().borderSide = 0;  // borders of rows or paragraphs, not of cells
        } else if (w == "brdrnone" || w == "brdrnil") {
            RtfRowDef &def = rowDef();
            def.next.borders &= ~def.borderSide;
        } else if (isBorderStyle(w)) {
            RtfRowDef &def = rowDef();
            def.next.borders |= def.borderSide;
        } else {
            return false;
        }
        return true;
    }

    // Items go to the body (level 0) or the open cell of the table at that level.
    RtfCellItems &items() { return m_open.empty() ? m_blocks : m_open.back().items; }

    // Opens and closes tables until the innermost open one is at that level; the paragraph
    // being read ends first where it was.
    void sync(int level)
    {
        if (m_open.size() == size_t(level))
            return;
        finishParagraph(false);
        while (m_open.size() > size_t(level) && m_error.isEmpty())
            closeTable();
        while (m_open.size() < size_t(level))
            m_open.emplace_back();
    }

    void endCell(int level)
    {
        sync(level);
        finishParagraph(true);  // the cell mark ends the cell's last paragraph
        if (++m_cellMarks > QelBodyLimits.cells) {
            fail(QStringLiteral("RTF 的表格单元格过多（超过%1个）").arg(QelBodyLimits.cells));
            return;
        }
        RtfTable &table = m_open.back();
        if (table.cells.size() >= size_t(QelBodyMaxTableCols)) {
            fail(QStringLiteral("RTF 的表格过大：一行超过%1个单元格").arg(QelBodyMaxTableCols));
            return;
        }
        table.cells.push_back(std::move(table.items));
        table.items.clear();
    }

    void endRow(int level)
    {
        sync(level);
        // Items after the last cell mark make a cell of their own.
        if (!m_current.runs.empty() || !m_open.back().items.empty())
            endCell(level);
        RtfTable &table = m_open.back();
        if (table.cells.empty() || !m_error.isEmpty())
            return;
        if (table.rows.size() >= size_t(QelBodyMaxTableRows)) {
            fail(QStringLiteral("RTF 的表格过大：超过%1行").arg(QelBodyMaxTableRows));
            return;
        }
        table.rows.push_back({std::move(table.cells), m_rowDefs[size_t(level)]});
        table.cells.clear();
    }

    // Ends the innermost open table (an unfinished cell or row counts as one) and adds it to
    // the items of the level below.
    void closeTable()
    {
        const int level = static_cast<int>(m_open.size());
        RtfTable t = std::move(m_open.back());
        m_open.pop_back();
        if (!t.items.empty())
            t.cells.push_back(std::move(t.items));
        if (!t.cells.empty())
            t.rows.push_back({std::move(t.cells), m_rowDefs[size_t(level)]});
        if (t.rows.empty())
            return;
        TBodyBlock block;
        block.table = buildTable(t.rows, level);
        if (block.table)
            items().push_back(std::move(block));
    }

    // The grid of a table at that nesting level: every cell edge of every row is a column edge
    // (edges a few twips apart are one), and a cell spans the columns between its edges. Cells
    // a row holds past its definition (some writers leave them) are dropped when empty and get
    // a width of their own otherwise; a row without a definition has cells of one inch. Merged
    // cells (\clvmrg, \clmrg) join the cell they continue.
    std::unique_ptr<TBodyTable> buildTable(std::vector<RtfRow> &rows, int level)
    {
        struct Edges {
            int left, right;
        };
        std::vector<std::vector<Edges>> edges(rows.size());
        std::vector<int> xs;
        for (size_t r = 0; r < rows.size(); ++r) {
            RtfRow &row = rows[r];
            const std::vector<RtfCellDef> &defs = row.def.cells;
            while (!defs.empty() && row.cells.size() > defs.size() &&
                   !hasContent(row.cells.back()))
                row.cells.pop_back();
            int x = row.def.left;
            for (size_t i = 0; i < row.cells.size(); ++i) {
                int right = i < defs.size() ? defs[i].right : 0;
                if (right <= x)
                    right = x + DefaultCellTwips;
                edges[r].push_back({x, right});
                xs.push_back(x);
                xs.push_back(right);
                x = right;
            }
        }
        std::sort(xs.begin(), xs.end());
        std::vector<int> grid;
        for (int x : xs)
            if (grid.empty() || x > grid.back() + EdgeSnapTwips)
                grid.push_back(x);
        const auto column = [&](int x) {
            return static_cast<int>(std::upper_bound(grid.begin(), grid.end(), x) - grid.begin()) -
                   1;
        };
        int cols = static_cast<int>(grid.size()) - 1;
        // Each cell's first column and the column after it.
        std::vector<std::vector<std::pair<int, int>>> spans(rows.size());
        bool fits = cols >= 1 && cols <= QelBodyMaxTableCols;
        for (size_t r = 0; fits && r < rows.size(); ++r) {
            int from = 0;
            for (const Edges &e : edges[r]) {
                const int start = std::max(column(e.left), from);
                from = std::max(column(e.right), start + 1);
                spans[r].push_back({start, from});
            }
            fits = from <= cols;
        }
        if (!fits) {
            // Edges that do not make a grid: one column a cell, the last cell of a row
            // spanning what is left.
            cols = 0;
            for (const RtfRow &row : rows)
                cols = std::max(cols, static_cast<int>(row.cells.size()));
            for (size_t r = 0; r < rows.size(); ++r) {
                spans[r].clear();
                const int n = static_cast<int>(rows[r].cells.size());
                for (int i = 0; i < n; ++i)
                    spans[r].push_back({i, i + 1 == n ? cols : i + 1});
            }
        }
        const qint64 rowCount = static_cast<qint64>(rows.size());
        if (rowCount > QelBodyMaxTableRows || cols > QelBodyMaxTableCols ||
            rowCount * cols > QelBodyMaxTableCells) {
            fail(QStringLiteral("RTF 的表格过大：%1行%2列").arg(rowCount).arg(cols));
            return nullptr;
        }
        // Nested cells count for the layouts they cost (doc_limits.h).
        m_gridCells += rowCount * cols * QelNestingWeight(level);
        if (m_gridCells > QelBodyLimits.cells) {
            fail(QStringLiteral("RTF 的表格单元格过多（超过%1个）").arg(QelBodyLimits.cells));
            return nullptr;
        }

        auto table = std::make_unique<TBodyTable>();
        table->rows = static_cast<int>(rowCount);
        table->cols = cols;
        std::vector<TBodyCell> &cells = table->cells;
        std::vector<int> owner(size_t(rowCount * cols), -1);  // the cell covering each slot
        const auto cover = [&](int r, int from, int to, int cell) {
            for (int c = from; c < to; ++c)
                owner[size_t(r) * cols + c] = cell;
        };
        const auto join = [](TBodyCell &into, RtfCellItems &from) {
            if (hasContent(from))
                for (TBodyBlock &b : from)
                    into.blocks.push_back(std::move(b));
        };
        for (int r = 0; r < rowCount; ++r) {
            RtfRow &row = rows[size_t(r)];
            int previous = -1;
            for (size_t i = 0; i < row.cells.size(); ++i) {
                const auto [start, end] = spans[size_t(r)][i];
                const RtfCellDef def = i < row.def.cells.size() ? row.def.cells[i] : RtfCellDef{};
                if (def.vMerged && r > 0) {
                    const int above = owner[size_t(r - 1) * cols + start];
                    if (above >= 0) {
                        TBodyCell &c = cells[size_t(above)];
                        if (c.column == start && c.colSpan == end - start &&
                            c.row + c.rowSpan == r) {
                            ++c.rowSpan;
                            cover(r, start, end, above);
                            join(c, row.cells[i]);
                            previous = above;
                            continue;
                        }
                    }
                }
                if (def.hMerged && previous >= 0) {
                    TBodyCell &c = cells[size_t(previous)];
                    if (c.row == r && c.rowSpan == 1 && c.column + c.colSpan == start) {
                        c.colSpan = end - c.column;
                        cover(r, start, end, previous);
                        join(c, row.cells[i]);
                        continue;
                    }
                }
                TBodyCell cell;
                cell.row = r;
                cell.column = start;
                cell.colSpan = end - start;
                const Edges &e = edges[size_t(r)][i];
                cell.info.bestWidth = std::clamp((e.right - e.left) / TwipsPerPixel, 1, 100000);
                cell.info.visibleBorders = def.borders;
                cell.info.vAlign = def.vAlign;
                if (def.shading > 0 && def.shading < static_cast<int>(m_colors.size()))
                    cell.info.color = m_colors[size_t(def.shading)];
                cell.blocks = std::move(row.cells[i]);
                previous = static_cast<int>(cells.size());
                cover(r, start, end, previous);
                cells.push_back(std::move(cell));
            }
        }
        return table;
    }

    // --- Pictures -------------------------------------------------------------------------

    bool pictureWord(const QByteArray &w, bool hasParam, int param)
    {
        RtfPicture &p = m_picture;
        if (w == "pngblip") {
            p.format = "PNG";
        } else if (w == "jpegblip") {
            p.format = "JPEG";
        } else if (w == "emfblip" || w == "wmetafile" || w == "macpict" || w == "pmmetafile" ||
                   w == "dibitmap" || w == "wbitmap") {
            p.format = nullptr;  // metafiles and device bitmaps are not read
        } else if (w == "picwgoal") {
            p.goalW = std::clamp(param, 0, 1000000);
        } else if (w == "pichgoal") {
            p.goalH = std::clamp(param, 0, 1000000);
        } else if (w == "picscalex" && hasParam) {
            p.scaleX = std::clamp(param, 1, 1000);
        } else if (w == "picscaley" && hasParam) {
            p.scaleY = std::clamp(param, 1, 1000);
        } else if (isSkippedDestination(w)) {
            m_state.dest = RtfDest::Skip;  // {\*\blipuid}, {\*\picprop}
        }
        return true;
    }

    void pictureBytes(const char *data, qsizetype n)
    {
        RtfPicture &p = m_picture;
        if (p.tooLarge || p.data.size() + n > QelRtfMaxPictureBytes) {
            p.tooLarge = true;
            return;
        }
        p.data.append(data, n);
    }

    // Hexadecimal digits of the picture's data.
    void pictureDigit(uchar c)
    {
        const int v = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
        if (v < 0)
            return;
        RtfPicture &p = m_picture;
        if (p.high < 0) {
            p.high = v;
            return;
        }
        const char byte = static_cast<char>(p.high << 4 | v);
        p.high = -1;
        pictureBytes(&byte, 1);
    }

    // A PNG or JPEG picture becomes a picture item at its shown size (its pixels checked
    // against the picture caps first); any other picture is left out and named.
    void finishPicture()
    {
        const RtfPicture p = std::move(m_picture);
        m_picture = RtfPicture{};
        if (m_state.dest != RtfDest::Text)
            return;
        QImage image;
        if (!p.format || p.tooLarge || p.data.isEmpty() ||
            !ReadDocPicture(p.data, p.format, m_pixelBudget, image)) {
            leave(QStringLiteral("图片"));
            return;
        }
        const auto shown = [](int goal, int scale, int pixels) {
            const qint64 v = qint64(goal) * scale / 100 / TwipsPerPixel;
            return static_cast<int>(std::clamp<qint64>(goal > 0 && v > 0 ? v : pixels, 1, 32767));
        };
        TBodyRun run;
        run.kind = TItemKind::Picture;
        run.w = shown(p.goalW, p.scaleX, image.width());
        run.h = shown(p.goalH, p.scaleY, image.height());
        run.image = std::move(image);
        if (!startItem(false))
            return;
        run.style = styleOf(m_state.chr);
        m_current.runs.push_back(std::move(run));
        m_current.paraNo = paraOf(m_state.para);
    }

    // --- Text -----------------------------------------------------------------------------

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
        case RtfDest::Picture: pictureDigit(b); return;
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

    // One decoder per code page the file names, shared by the fonts in it; null when iconv
    // does not know the name, and for names past as many as the font table holds.
    std::shared_ptr<qel::ansi::CodePageDecoder> decoderFor(const QByteArray &name)
    {
        if (name.isEmpty())
            return nullptr;
        auto it = m_decoders.find(name);
        if (it == m_decoders.end()) {
            if (m_decoders.size() >= QelRtfMaxTableEntries)
                return nullptr;
            it = m_decoders.insert(name, std::make_shared<qel::ansi::CodePageDecoder>(name));
        }
        return (*it)->known() ? *it : nullptr;
    }

    // Bytes in a font: in its \cpg, else its character set, else the document's \ansicpg,
    // else the system's code page.
    QString decodeIn(const RtfFont &font, const QByteArray &bytes)
    {
        qel::ansi::CodePageDecoder *d = font.decoder ? font.decoder.get() : m_docDecoder.get();
        return d ? d->decode(bytes.constData(), bytes.size())
                 : qel::ansi::decode(bytes.constData(), bytes.size());
    }

    // Bytes of text (\'hh and plain ones) in the current font's code page; the bytes of a
    // double-byte character are read together, whether written as \'hh or as they are.
    void flushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        const int font = m_state.chr.font >= 0 ? m_state.chr.font : m_defaultFont;
        static const RtfFont noFont;
        const auto it = m_fonts.constFind(font);
        const QString text = decodeIn(it == m_fonts.constEnd() ? noFont : *it, m_bytes);
        m_bytes.clear();
        appendText(text);
    }

    void endFontEntry()
    {
        if (m_fontNo < 0)
            return;
        m_font.decoder = decoderFor(codePageName(m_font.codePage));
        if (!m_font.decoder)
            m_font.decoder = decoderFor(charsetCodePage(m_font.charset));
        const QString bytes = decodeIn(m_font, m_fontBytes);
        m_font.name = (m_fontName + bytes).trimmed().left(64);
        if (m_fonts.contains(m_fontNo) || m_fonts.size() < QelRtfMaxTableEntries)
            m_fonts.insert(m_fontNo, m_font);
        m_font = RtfFont{};
        m_fontBytes.clear();
        m_fontName.clear();
        m_fontNo = -1;
    }

    int styleOf(const RtfChar &c)
    {
        TTextStyle s;
        s.fontName = m_fonts.value(c.font >= 0 ? c.font : m_defaultFont).name;
        if (s.fontName.isEmpty())
            s.fontName = QStringLiteral("宋体");
        s.size = std::max(1, (c.halfPoints + 1) / 2);
        s.color = c.color > 0 && c.color < static_cast<int>(m_colors.size()) ? m_colors[c.color]
                                                                            : clWindowText;
        const bool bold = c.bold || (c.doubleByte && c.assocBold);
        const bool italic = c.italic || (c.doubleByte && c.assocItalic);
        s.fontStyle =
            (bold ? fsBold : 0) | (italic ? fsItalic : 0) | (c.underline ? fsUnderline : 0);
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

    // What the import builds, counted against the body's limits (in nested cells as often as
    // they are laid out, doc_limits.h).
    qint64 weight() const { return QelNestingWeight(static_cast<int>(m_open.size())); }
    bool countText(qint64 chars, bool newRun)
    {
        m_chars += chars * weight();
        if (newRun)
            m_items += weight();
        if (m_chars > QelBodyLimits.chars)
            return fail(QStringLiteral("RTF 的文字过多（超过%1个字符）").arg(QelBodyLimits.chars));
        if (m_items > QelBodyLimits.items)
            return fail(QStringLiteral("RTF 的格式段过多（超过%1个）").arg(QelBodyLimits.items));
        return true;
    }

    // Before an item joins the paragraph being read: the paragraph goes where its first item
    // is (a change of level ends the one before), and the item counts.
    bool startItem(bool joinsRun, qint64 chars = 0)
    {
        if (m_current.runs.empty() || m_open.size() != size_t(level())) {
            sync(level());
            joinsRun = false;
        }
        return m_error.isEmpty() && countText(chars, !joinsRun);
    }

    void appendText(const QString &text)
    {
        if (text.isEmpty() || m_state.dest != RtfDest::Text)
            return;
        const int style = styleOf(m_state.chr);
        std::vector<TBodyRun> &runs = m_current.runs;
        bool join =
            !runs.empty() && runs.back().kind == TItemKind::Text && runs.back().style == style;
        if (!startItem(join, text.size()))
            return;
        join = join && !runs.empty();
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
        if (m_current.runs.empty())
            sync(level());
        finishParagraph(true);
    }

    // Ends the paragraph being read into the items of the innermost open table's cell (or
    // the body); an empty one only when always.
    void finishParagraph(bool always)
    {
        if (m_current.runs.empty()) {
            if (!always)
                return;
            m_current = emptyBlock();
        }
        m_paragraphs += weight();
        if (m_paragraphs > QelBodyLimits.paragraphs) {
            fail(QStringLiteral("RTF 的段落过多（超过%1段）").arg(QelBodyLimits.paragraphs));
            return;
        }
        items().push_back(std::move(m_current));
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
    // Fonts, colours and code pages.
    QHash<int, RtfFont> m_fonts;
    int m_defaultFont = 0;
    int m_fontNo = -1;
    RtfFont m_font;
    QByteArray m_fontBytes;
    QString m_fontName;
    QHash<QByteArray, std::shared_ptr<qel::ansi::CodePageDecoder>> m_decoders;
    std::shared_ptr<qel::ansi::CodePageDecoder> m_docDecoder;  // null: the system's
    std::vector<TColor> m_colors;
    int m_rgb[3] = {0, 0, 0};
    bool m_rgbSet = false;
    // Tables and pictures.
    std::vector<RtfTable> m_open;  // [0] is level 1
    RtfRowDef m_rowDefs[QelMaxTableDepth + 1];
    qint64 m_cellMarks = 0;
    qint64 m_gridCells = 0;
    RtfPicture m_picture;
    qint64 m_pixelBudget = QelMaxLoadPixels;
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

// Plain text of items: paragraphs on lines, a table row on a line with its cells apart by
// tabs (a cell of several paragraphs breaks the line).
void textOf(const std::vector<TBodyBlock> &blocks, QStringList &lines)
{
    for (const TBodyBlock &b : blocks) {
        if (!b.table) {
            QString line;
            for (const TBodyRun &r : b.runs)
                line += r.text;
            lines.append(line);
            continue;
        }
        int row = -1;
        QStringList cells;
        for (const TBodyCell &c : b.table->cells) {
            if (c.row != row && row >= 0) {
                lines.append(cells.join(QLatin1Char('\t')));
                cells.clear();
            }
            row = c.row;
            QStringList cellLines;
            textOf(c.blocks, cellLines);
            while (!cellLines.isEmpty() && cellLines.constLast().isEmpty())
                cellLines.removeLast();
            cells.append(cellLines.join(QLatin1String("\r\n")));
        }
        if (row >= 0)
            lines.append(cells.join(QLatin1Char('\t')));
    }
}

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
    textOf(tree.parts[0].blocks, lines);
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
        // Column widths from the cells' widths, as a loaded document gets them; while the
        // layout waits, so that many tables are laid out once rather than once a table.
        doc.applyTableWidths(body);
    }
    d->setUndoRedoEnabled(true);
    d->setModified(false);
    return true;
}
