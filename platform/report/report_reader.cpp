// .fr3 template reading and writing, and the report's model methods.
#include "platform/excel/workbook.h"
#include "platform/report/report.h"
#include "platform/vcl/ansi_codec.h"
#include "platform/vcl/safe_path.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cerrno>
#include <iconv.h>

namespace
{

constexpr int MaxReaderDepth = 32;
// Any attribute longer than 1 << 20 characters rejects the whole template. The only exception is
// Picture.PropData, which is limited by the picture size check instead.
constexpr int MaxAttributeLength = 1 << 20;

// Bytes of a declared non-Unicode encoding as UTF-8, or an empty array when iconv does
// not know the encoding or the bytes are not valid in it.
QByteArray toUtf8(const QByteArray &bytes, const QByteArray &encoding)
{
    // Converts in a single iconv call. The output buffer holds three bytes per input byte plus 16.
    // Any invalid or incomplete sequence makes iconv return -1, which gives an empty array. The
    // caller treats an empty result from non-empty input as a failure.
    iconv_t cd = iconv_open("UTF-8", encoding.constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    QByteArray out(bytes.size() * 3 + 16, Qt::Uninitialized);
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char *o = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    const size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1))
        return {};
    out.truncate(out.size() - static_cast<qsizetype>(outLeft));
    return out;
}

// The template as UTF-8 XML a Qt reader takes. Templates are copied between sites and
// written by other programs:
// - a UTF-8 byte-order mark and blank lines before the declaration are dropped;
// - a declared encoding other than a Unicode one (GB2312, GBK, windows-1252...) is
//   converted to UTF-8 and the declaration changed;
// - text declared (or taken by default) as UTF-8 whose bytes are not valid UTF-8 was
//   written in the ANSI code page by the Windows designer: it is read in the site's code
//   page (qel::ansi).
// UTF-16 files (with their byte-order mark) are left to the XML reader.
bool normalizeEncoding(QByteArray &xml, QString &error)
{
    // Text with a UTF-16 byte-order mark is returned unchanged.
    if (xml.startsWith("\xFF\xFE") || xml.startsWith("\xFE\xFF"))
        return true;
    // The UTF-8 byte-order mark and leading blanks are removed first, so the "<?xml" test below
    // looks at byte 0.
    qsizetype from = xml.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (from < xml.size() && (xml[from] == ' ' || xml[from] == '\t' || xml[from] == '\r' ||
                                 xml[from] == '\n'))
        ++from;
    if (from > 0)
        xml.remove(0, from);
    QByteArray declared = "utf-8";
    qsizetype bodyAt = 0;
    const qsizetype end = xml.indexOf("?>");
    // A declaration is used only when its "?>" ends within the first 512 bytes. The encoding name
    // is taken from it in lower case. Without a declaration, the whole text is the body and UTF-8
    // is assumed.
    if (xml.startsWith("<?xml") && end >= 0 && end <= 512) {
        static const QRegularExpression re(
            QStringLiteral("encoding\\s*=\\s*[\"']([^\"']+)[\"']"));
        const auto m = re.match(QString::fromLatin1(xml.left(end)));
        if (m.hasMatch())
            declared = m.captured(1).toLatin1().toLower();
        bodyAt = end + 2;
    }
    if (declared.startsWith("utf-16"))
        return true;
    const QByteArray body = xml.mid(bodyAt);
    QByteArray utf8;
    // Valid UTF-8 is returned untouched, keeping its original declaration. Only invalid UTF-8 is
    // decoded through the site's ANSI code page.
    if (declared == "utf-8" || declared == "utf8") {
        QStringDecoder strict(QStringDecoder::Utf8);
        const QString decoded = strict.decode(body);
        Q_UNUSED(decoded);
        if (!strict.hasError())
            return true;
        utf8 = qel::ansi::decode(body).toUtf8();
    } else {
        // GBK and GB18030 hold every GB2312 text; the designer's "GB2312" files use them.
        const QByteArray iconvName =
            declared == "gb2312" || declared == "gbk" || declared == "cp936" ? "GB18030"
                                                                              : declared;
        // An encoding name iconv does not know, like bytes that are invalid in it, gives an empty
        // result and the error below.
        utf8 = toUtf8(body, iconvName);
        if (utf8.isEmpty() && !body.isEmpty()) {
            error = QStringLiteral("text is not in its declared encoding %1")
                        .arg(QString::fromLatin1(declared));
            return false;
        }
    }
    // The rebuilt text always starts with a UTF-8 declaration. Other parts of the old declaration,
    // such as standalone, are dropped.
    xml = QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + utf8;
    return true;
}

// An empty value gives def. "true" in any case, or "1", gives true. Any other text gives false, so
// "yes" reads as false.
bool boolAttr(const QString &v, bool def)
{
    if (v.isEmpty())
        return def;
    return v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1");
}

// Parsing uses the C locale, so "1,5" is not a number and gives def, as do NaN and infinity.
// Values are clamped to plus or minus 1e6, so "2e7" reads as 1e6.
double numAttr(const QString &v, double def)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return def;
    // Sizes beyond a few metres are nonsense and only make painting slow.
    return std::clamp(d, -1e6, 1e6);
}

// A decimal integer is taken first. Only non-numeric text goes to TryStringToColor, and text it
// does not know gives def.
TColor colorAttr(const QString &v, TColor def)
{
    if (v.isEmpty())
        return def;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (ok)
        return static_cast<TColor>(n);
    TColor c = def;
    return TryStringToColor(v, c) ? c : def;
}

// Writes a class-name prefix followed by the PNG bytes as upper-case hex. ReadPicture reads this
// back because it looks for an image signature within the first 64 bytes.
QString hexOf(const QImage &img)
{
    return QString::fromLatin1((QByteArray("\x09TPngImage") + PngBytes(img)).toHex().toUpper());
}

struct BandKind {
    const char *cls;
    TfrxBandType type;
};
// One row per TfrxBandType, used both ways: loading matches class names to types, and saving maps
// types back to class names.
constexpr BandKind bandKinds[] = {
    {"TfrxReportTitle", TfrxBandType::ReportTitle},
    {"TfrxReportSummary", TfrxBandType::ReportSummary},
    {"TfrxPageHeader", TfrxBandType::PageHeader},
    {"TfrxPageFooter", TfrxBandType::PageFooter},
    {"TfrxColumnHeader", TfrxBandType::ColumnHeader},
    {"TfrxColumnFooter", TfrxBandType::ColumnFooter},
    {"TfrxHeader", TfrxBandType::Header},
    {"TfrxFooter", TfrxBandType::Footer},
    {"TfrxMasterData", TfrxBandType::MasterData},
    {"TfrxDetailData", TfrxBandType::DetailData},
    {"TfrxSubdetailData", TfrxBandType::SubdetailData},
    {"TfrxGroupHeader", TfrxBandType::GroupHeader},
    {"TfrxGroupFooter", TfrxBandType::GroupFooter},
    {"TfrxChild", TfrxBandType::Child},
    {"TfrxOverlay", TfrxBandType::Overlay},
};

// Every TfrxBandType value has a row, so the fallback is reached only for values outside the enum.
const char *bandClass(TfrxBandType t)
{
    for (const BandKind &k : bandKinds)
        if (k.type == t)
            return k.cls;
    return "TfrxMasterData";
}

// Returns the index of the name that matches case-insensitively, cast to E, so each name array
// must list its names in enum order. No match, including an empty value, gives def.
template <typename E, size_t N> E enumAttr(const QString &v, const char *const (&names)[N], E def)
{
    for (size_t i = 0; i < N; ++i)
        if (v.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return static_cast<E>(i);
    return def;
}

// These arrays follow the enum order of their types. writeView indexes them with int(enum) to
// write names back.
const char *const hAlignNames[] = {"haLeft", "haRight", "haCenter", "haBlock"};
const char *const vAlignNames[] = {"vaTop", "vaBottom", "vaCenter"};
const char *const stretchNames[] = {"smDontStretch", "smActualHeight", "smMaxHeight"};
const char *const formatKindNames[] = {"fkText", "fkNumeric", "fkDateTime", "fkBoolean"};
const char *const shapeNames[] = {"skRectangle", "skRoundRectangle", "skEllipse",  "skTriangle",
                                  "skDiamond",   "skDiagonal1",      "skDiagonal2"};
const char *const chartKindNames[] = {"ctLine", "ctPie"};
const char *const frameStyleNames[] = {"fsSolid",   "fsDash",       "fsDot",
                                       "fsDashDot", "fsDashDotDot", "fsDouble"};

// Fills one TfrxTemplate from one XML text. objects counts every page, band, view and variable
// across the whole template. pictureBudget shrinks by each decoded picture. warnedClasses limits
// warnings to one per unknown class.
class Reader
{
public:
    Reader(TfrxTemplate &t, QString folder, qint64 pictureBytes)
        : tpl(t), dir(std::move(folder)), pictureBudget(pictureBytes)
    {
    }

    // The first start element must be TfrxReport. Only that element is read, and reading stops
    // after it.
    bool read(const QByteArray &xml, QString &error)
    {
        QXmlStreamReader r(xml);
        bool sawReport = false;
        while (!r.atEnd()) {
            if (r.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (r.name() != QLatin1String("TfrxReport")) {
                error = QStringLiteral("not a report template (root element %1)")
                            .arg(r.name().toString());
                return false;
            }
            sawReport = true;
            tpl.PrinterName = r.attributes().value(QLatin1String("PrintOptions.Printer")).toString();
            if (!readReport(r, error)) {
                if (error.isEmpty())
                    error = describe(r);
                return false;
            }
            break;
        }
        // A premature end is accepted here only when no report was seen, for example an empty
        // file. That case gets the "no report" message instead of an XML error.
        if (r.hasError() &&
            (sawReport || r.error() != QXmlStreamReader::PrematureEndOfDocumentError)) {
            error = describe(r);
            return false;
        }
        if (!sawReport) {
            error = QStringLiteral("no report in the file");
            return false;
        }
        return true;
    }

    static QString describe(const QXmlStreamReader &r)
    {
        if (r.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            return QStringLiteral("the template ends too early");
        return QStringLiteral("line %1: %2").arg(r.lineNumber()).arg(r.errorString());
    }

private:
    TfrxTemplate &tpl;
    QString dir;
    int objects = 0;
    qint64 pictureBudget;
    QStringList warnedClasses;

    // Called once for each page, band, view and variable. The first one beyond MaxObjects fails
    // with the limit in the message.
    bool count(QString &error)
    {
        if (++objects > frx::MaxObjects) {
            error = QStringLiteral("more than %1 objects").arg(frx::MaxObjects);
            return false;
        }
        return true;
    }

    static QString attr(const QXmlStreamAttributes &a, QLatin1String name)
    {
        return a.value(name).toString();
    }

    // Only the first object of each unknown class adds a warning. Two objects of the same unknown
    // class give one warning, naming the first object.
    void warnOnce(const QString &cls, const QString &name)
    {
        if (warnedClasses.contains(cls))
            return;
        warnedClasses << cls;
        tpl.Warnings << QStringLiteral("%1: %2 (%3) is drawn as an empty frame")
                            .arg(QFileInfo(tpl.FileName).fileName(), cls, name);
    }

    // Pages are read through readPage and variables are read inline. Any other element is skipped
    // with its whole subtree.
    bool readReport(QXmlStreamReader &r, QString &error)
    {
        while (r.readNextStartElement()) {
            const QString n = r.name().toString();
            if (n == QLatin1String("TfrxReportPage")) {
                if (!count(error) || !readPage(r, error))
                    return false;
            } else if (n == QLatin1String("Variables")) {
                while (r.readNextStartElement()) {
                    const auto a = r.attributes();
                    const QString name = attr(a, QLatin1String("Name"));
                    // Names starting with a blank are categories.
                    if (!name.isEmpty() && !name.startsWith(QLatin1Char(' ')) && count(error))
                        tpl.Variables.insert(name, attr(a, QLatin1String("Value")));
                    r.skipCurrentElement();
                }
            } else {
                // Data sets, styles, dialog and data pages: nothing to draw.
                r.skipCurrentElement();
            }
            if (r.hasError())
                return false;
        }
        return !r.hasError();
    }

    // Paper sizes are clamped to 10–5000 mm and margins to 0–1000 mm. Only the exact value
    // "poLandscape" sets Landscape. A child that is not a band class becomes an object of one
    // Overlay band, created at the first such object.
    bool readPage(QXmlStreamReader &r, QString &error)
    {
        auto page = std::make_unique<TfrxReportPage>();
        const auto a = r.attributes();
        page->Name = attr(a, QLatin1String("Name"));
        page->PaperWidth =
            std::clamp(numAttr(attr(a, QLatin1String("PaperWidth")), 210), 10.0, 5000.0);
        page->PaperHeight =
            std::clamp(numAttr(attr(a, QLatin1String("PaperHeight")), 297), 10.0, 5000.0);
        page->LeftMargin =
            std::clamp(numAttr(attr(a, QLatin1String("LeftMargin")), 10), 0.0, 1000.0);
        page->RightMargin =
            std::clamp(numAttr(attr(a, QLatin1String("RightMargin")), 10), 0.0, 1000.0);
        page->TopMargin = std::clamp(numAttr(attr(a, QLatin1String("TopMargin")), 10), 0.0, 1000.0);
        page->BottomMargin =
            std::clamp(numAttr(attr(a, QLatin1String("BottomMargin")), 10), 0.0, 1000.0);
        page->Landscape = attr(a, QLatin1String("Orientation")) == QLatin1String("poLandscape");
        page->EndlessHeight = boolAttr(attr(a, QLatin1String("EndlessHeight")), false);
        page->EndlessWidth = boolAttr(attr(a, QLatin1String("EndlessWidth")), false);
        page->Color = colorAttr(attr(a, QLatin1String("Color")), clNone);
        page->Visible = boolAttr(attr(a, QLatin1String("Visible")), true);
        TfrxBand *loose = nullptr; // objects put straight on the page
        while (r.readNextStartElement()) {
            const QString cls = r.name().toString();
            // Each child is counted before it is classified, so bands and loose objects both
            // count.
            if (!count(error))
                return false;
            const BandKind *kind = nullptr;
            for (const BandKind &k : bandKinds)
                if (cls == QLatin1String(k.cls))
                    kind = &k;
            if (kind) {
                auto band = std::make_unique<TfrxBand>();
                band->BandType = kind->type;
                if (!readBand(r, *band, error))
                    return false;
                page->Bands.push_back(std::move(band));
            } else {
                if (!loose) {
                    auto band = std::make_unique<TfrxBand>();
                    band->BandType = TfrxBandType::Overlay;
                    band->ClassName = QStringLiteral("TfrxOverlay");
                    loose = band.get();
                    page->Bands.push_back(std::move(band));
                }
                if (!readView(r, *loose, error))
                    return false;
            }
        }
        if (r.hasError())
            return false;
        // The loose overlay spans the whole paper in units, with the orientation applied.
        if (loose) {
            // The overlay spans the page so its objects keep their places.
            loose->Height = page->PaperHeightUnits();
            loose->Width = page->PaperWidthUnits();
        }
        tpl.Pages.push_back(std::move(page));
        return true;
    }

    // Height is clamped to 0–20000 units. RowCount is clamped to 0–100000, with any fraction
    // dropped. DataSetName falls back to the DataSet attribute. Every child element, including a
    // nested band, is read as a view.
    bool readBand(QXmlStreamReader &r, TfrxBand &band, QString &error)
    {
        const auto a = r.attributes();
        band.ClassName = r.name().toString();
        band.Name = attr(a, QLatin1String("Name"));
        band.Left = numAttr(attr(a, QLatin1String("Left")), 0);
        band.Top = numAttr(attr(a, QLatin1String("Top")), 0);
        band.Width = numAttr(attr(a, QLatin1String("Width")), 0);
        band.Height = std::clamp(numAttr(attr(a, QLatin1String("Height")), 0), 0.0, 20000.0);
        band.Visible = boolAttr(attr(a, QLatin1String("Visible")), true);
        band.DataSetName = attr(a, QLatin1String("DataSetName"));
        if (band.DataSetName.isEmpty())
            band.DataSetName = attr(a, QLatin1String("DataSet"));
        band.RowCount = static_cast<int>(
            std::clamp(numAttr(attr(a, QLatin1String("RowCount")), 0), 0.0, 100000.0));
        band.PrintIfDetailEmpty = boolAttr(attr(a, QLatin1String("PrintIfDetailEmpty")), false);
        band.Condition = attr(a, QLatin1String("Condition"));
        band.ReprintOnNewPage = boolAttr(attr(a, QLatin1String("ReprintOnNewPage")), false);
        band.StartNewPage = boolAttr(attr(a, QLatin1String("StartNewPage")), false);
        band.Stretched = boolAttr(attr(a, QLatin1String("Stretched")), false);
        band.PrintOnFirstPage = boolAttr(attr(a, QLatin1String("PrintOnFirstPage")), true);
        band.PrintOnLastPage = boolAttr(attr(a, QLatin1String("PrintOnLastPage")), true);
        band.PrintChildIfInvisible =
            boolAttr(attr(a, QLatin1String("PrintChildIfInvisible")), false);
        band.Child = attr(a, QLatin1String("Child"));
        while (r.readNextStartElement()) {
            if (!count(error) || !readView(r, band, error))
                return false;
        }
        return !r.hasError();
    }

    // Runs after the type-specific attributes are read. Frame.Typ is masked to the four side bits,
    // so 31 becomes 15. Frame.Width is clamped to 0–100. An unknown frame style reads as fsSolid.
    void readCommon(const QXmlStreamAttributes &a, TfrxView &v)
    {
        v.Name = attr(a, QLatin1String("Name"));
        v.Left = numAttr(attr(a, QLatin1String("Left")), 0);
        v.Top = numAttr(attr(a, QLatin1String("Top")), 0);
        v.Width = numAttr(attr(a, QLatin1String("Width")), 0);
        v.Height = numAttr(attr(a, QLatin1String("Height")), 0);
        v.Visible = boolAttr(attr(a, QLatin1String("Visible")), true);
        v.Printable = boolAttr(attr(a, QLatin1String("Printable")), true);
        v.Color = colorAttr(attr(a, QLatin1String("Color")), clNone);
        v.DataSetName = attr(a, QLatin1String("DataSetName"));
        if (v.DataSetName.isEmpty())
            v.DataSetName = attr(a, QLatin1String("DataSet"));
        v.DataField = attr(a, QLatin1String("DataField"));
        v.Frame.Typ = static_cast<int>(numAttr(attr(a, QLatin1String("Frame.Typ")), 0)) & 15;
        v.Frame.Width = std::clamp(numAttr(attr(a, QLatin1String("Frame.Width")), 1), 0.0, 100.0);
        v.Frame.Color = colorAttr(attr(a, QLatin1String("Frame.Color")), clBlack);
        v.Frame.Style = enumAttr(attr(a, QLatin1String("Frame.Style")), frameStyleNames,
                                 TfrxFrameStyle::fsSolid);
    }

    // One attribute that is too long rejects the whole template, not just this object.
    bool readView(QXmlStreamReader &r, TfrxBand &band, QString &error)
    {
        const QString cls = r.name().toString();
        const auto a = r.attributes();
        for (const auto &at : a)
            if (at.value().size() > MaxAttributeLength &&
                at.name() != QLatin1String("Picture.PropData")) {
                error = QStringLiteral("attribute %1 of %2 is too long")
                            .arg(at.name().toString(), attr(a, QLatin1String("Name")));
                return false;
            }
        std::unique_ptr<TfrxView> view;
        // TfrxSysMemoView is read as a memo. The text comes from the first non-empty attribute
        // among Text, Memo.UTF8W, Memo.UTF8 and Memo.Text.
        if (cls == QLatin1String("TfrxMemoView") || cls == QLatin1String("TfrxSysMemoView")) {
            auto m = std::make_unique<TfrxMemoView>();
            m->Text = attr(a, QLatin1String("Text"));
            for (const char *alt : {"Memo.UTF8W", "Memo.UTF8", "Memo.Text"})
                if (m->Text.isEmpty())
                    m->Text = attr(a, QLatin1String(alt));
            // Font.Name changes only when the attribute is present, so an empty name in the file
            // stays empty.
            m->Font.Name = a.hasAttribute(QLatin1String("Font.Name"))
                               ? attr(a, QLatin1String("Font.Name"))
                               : m->Font.Name;
            // Font.Height is clamped to plus or minus 500. Font.Style is masked to its four style
            // bits.
            m->Font.Height = static_cast<int>(
                std::clamp(numAttr(attr(a, QLatin1String("Font.Height")), -13), -500.0, 500.0));
            m->Font.Style = static_cast<int>(numAttr(attr(a, QLatin1String("Font.Style")), 0)) & 15;
            m->Font.Color = colorAttr(attr(a, QLatin1String("Font.Color")), clBlack);
            m->HAlign = enumAttr(attr(a, QLatin1String("HAlign")), hAlignNames, TfrxHAlign::haLeft);
            m->VAlign = enumAttr(attr(a, QLatin1String("VAlign")), vAlignNames, TfrxVAlign::vaTop);
            m->WordWrap = boolAttr(attr(a, QLatin1String("WordWrap")), true);
            m->AutoWidth = boolAttr(attr(a, QLatin1String("AutoWidth")), false);
            m->AllowExpressions = boolAttr(attr(a, QLatin1String("AllowExpressions")), true);
            m->HideZeros = boolAttr(attr(a, QLatin1String("HideZeros")), false);
            if (a.hasAttribute(QLatin1String("ExpressionDelimiters")))
                m->ExpressionDelimiters = attr(a, QLatin1String("ExpressionDelimiters"));
            m->StretchMode = enumAttr(attr(a, QLatin1String("StretchMode")), stretchNames,
                                      TfrxStretchMode::smDontStretch);
            m->DisplayFormat.Kind = enumAttr(attr(a, QLatin1String("DisplayFormat.Kind")),
                                             formatKindNames, TfrxFormatKind::fkText);
            m->DisplayFormat.FormatStr = attr(a, QLatin1String("DisplayFormat.FormatStr"));
            if (a.hasAttribute(QLatin1String("DisplayFormat.DecimalSeparator")))
                m->DisplayFormat.DecimalSeparator =
                    attr(a, QLatin1String("DisplayFormat.DecimalSeparator"));
            // A format string without a Kind attribute is taken as numeric.
            if (!m->DisplayFormat.FormatStr.isEmpty() &&
                !a.hasAttribute(QLatin1String("DisplayFormat.Kind")))
                m->DisplayFormat.Kind = TfrxFormatKind::fkNumeric;
            m->GapX = std::clamp(numAttr(attr(a, QLatin1String("GapX")), 2), 0.0, 100.0);
            m->GapY = std::clamp(numAttr(attr(a, QLatin1String("GapY")), 1), 0.0, 100.0);
            m->LineSpacing =
                std::clamp(numAttr(attr(a, QLatin1String("LineSpacing")), 2), 0.0, 100.0);
            view = std::move(m);
        } else if (cls == QLatin1String("TfrxLineView")) {
            auto l = std::make_unique<TfrxLineView>();
            l->Diagonal = boolAttr(attr(a, QLatin1String("Diagonal")), false);
            view = std::move(l);
        } else if (cls == QLatin1String("TfrxShapeView")) {
            auto s = std::make_unique<TfrxShapeView>();
            s->Shape =
                enumAttr(attr(a, QLatin1String("Shape")), shapeNames, TfrxShapeKind::skRectangle);
            s->Curve = numAttr(attr(a, QLatin1String("Curve")), 2);
            view = std::move(s);
        } else if (cls == QLatin1String("TfrxPictureView")) {
            auto p = std::make_unique<TfrxPictureView>();
            p->Stretched = boolAttr(attr(a, QLatin1String("Stretched")), true);
            p->KeepAspectRatio = boolAttr(attr(a, QLatin1String("KeepAspectRatio")), true);
            p->Center = boolAttr(attr(a, QLatin1String("Center")), false);
            p->FileLink = attr(a, QLatin1String("FileLink"));
            const QString hex = attr(a, QLatin1String("Picture.PropData"));
            const QString name = attr(a, QLatin1String("Name"));
            // Hex uses two characters per byte, so the limit is twice MaxPictureBytes.
            if (hex.size() > 2 * frx::MaxPictureBytes) {
                error = QStringLiteral("picture %1 is too large").arg(name);
                return false;
            }
            // ReadPicture returns false only when the picture budget is used up. Bytes that cannot
            // be decoded leave the picture null without failing the load.
            const auto tooMany = [&] {
                error = QStringLiteral("the pictures take too much memory once decoded (at %1)")
                            .arg(name);
                return false;
            };
            if (!hex.isEmpty() &&
                !frx::ReadPicture(QByteArray::fromHex(hex.toLatin1()), p->Picture, &pictureBudget))
                return tooMany();
            // A FileLink containing '[' is not loaded here. Other links go through ConfinedPath,
            // and an empty result means the link was refused. Files over MaxPictureBytes and files
            // that cannot be opened are skipped silently.
            if (p->Picture.isNull() && !p->FileLink.isEmpty() &&
                !p->FileLink.contains(QLatin1Char('['))) {
                // Linked pictures stay inside the template folder.
                const QString path = qel::path::ConfinedPath(dir, p->FileLink);
                QFile f(path);
                if (!path.isEmpty() && f.size() <= frx::MaxPictureBytes &&
                    f.open(QIODevice::ReadOnly) &&
                    !frx::ReadPicture(f.readAll(), p->Picture, &pictureBudget))
                    return tooMany();
            }
            view = std::move(p);
        } else if (cls == QLatin1String("TfrxChartView")) {
            auto c = std::make_unique<TfrxChartView>();
            c->ChartKind = enumAttr(attr(a, QLatin1String("ChartType")), chartKindNames,
                                    TfrxChartKind::ctLine);
            c->CategoryField = attr(a, QLatin1String("CategoryField"));
            c->ValueField = attr(a, QLatin1String("ValueField"));
            c->Title = attr(a, QLatin1String("Title"));
            c->SeriesColor = colorAttr(attr(a, QLatin1String("SeriesColor")), clNone);
            view = std::move(c);
        } else {
            // Unknown classes are kept as plain views with their class name, so they are saved
            // again and drawn as empty frames.
            view = std::make_unique<TfrxView>();
            warnOnce(cls, attr(a, QLatin1String("Name")));
        }
        // The element name is stored for every class, so a TfrxSysMemoView keeps that name when
        // saved.
        view->ClassName = cls;
        readCommon(a, *view);
        // Parent is a plain pointer to a band owned by its page, and stays valid only as long as
        // that band lives.
        view->Parent = &band;
        band.Objects.push_back(std::move(view));
        // Children of objects (cells of a cross-tab, chart series) are not drawn.
        r.skipCurrentElement();
        return !r.hasError();
    }
};

// Writes up to 10 significant digits, so 0.1 + 0.2 is written as "0.3".
QString fmtNum(double d)
{
    return QString::number(d, 'g', 10);
}

// XML cannot carry control characters (other than tab and line breaks), lone surrogates or
// U+FFFE/U+FFFF; the stream writer answers such a text with an empty value and an error.
// They are left out, so every other character of the text is saved.
void putAttribute(QXmlStreamWriter &w, const QString &name, const QString &value)
{
    // Valid surrogate pairs are copied as a pair. Anything else that is dropped leaves its
    // neighbours joined: "a\x01b" is saved as "ab".
    QString clean;
    clean.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c.isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
            clean += c;
            clean += value[++i];
            continue;
        }
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || c.isSurrogate() || u >= 0xFFFE)
            continue;
        clean += c;
    }
    w.writeAttribute(name, clean);
}

// An empty ClassName is written as a memo. The type-specific attributes are chosen by the first
// dynamic_cast that succeeds. Plain views get only the common attributes, and flags are written
// only when they differ from their defaults.
void writeView(QXmlStreamWriter &w, const TfrxView &v)
{
    w.writeStartElement(v.ClassName.isEmpty() ? QStringLiteral("TfrxMemoView") : v.ClassName);
    putAttribute(w, QStringLiteral("Name"), v.Name);
    putAttribute(w, QStringLiteral("Left"), fmtNum(v.Left));
    putAttribute(w, QStringLiteral("Top"), fmtNum(v.Top));
    putAttribute(w, QStringLiteral("Width"), fmtNum(v.Width));
    putAttribute(w, QStringLiteral("Height"), fmtNum(v.Height));
    if (!v.Visible)
        putAttribute(w, QStringLiteral("Visible"), QStringLiteral("False"));
    // Colours are written as decimal integers, which colorAttr reads back first.
    if (v.Color != clNone)
        putAttribute(w, QStringLiteral("Color"), QString::number(v.Color));
    if (!v.DataSetName.isEmpty())
        putAttribute(w, QStringLiteral("DataSetName"), v.DataSetName);
    if (!v.DataField.isEmpty())
        putAttribute(w, QStringLiteral("DataField"), v.DataField);
    if (v.Frame.Typ) {
        putAttribute(w, QStringLiteral("Frame.Typ"), QString::number(v.Frame.Typ));
        putAttribute(w, QStringLiteral("Frame.Width"), fmtNum(v.Frame.Width));
    }
    if (const auto *m = dynamic_cast<const TfrxMemoView *>(&v)) {
        putAttribute(w, QStringLiteral("Font.Name"), m->Font.Name);
        putAttribute(w, QStringLiteral("Font.Height"), QString::number(m->Font.Height));
        putAttribute(w, QStringLiteral("Font.Style"), QString::number(m->Font.Style));
        putAttribute(w, QStringLiteral("Font.Color"), QString::number(m->Font.Color));
        putAttribute(w, QStringLiteral("HAlign"), QLatin1String(hAlignNames[int(m->HAlign)]));
        putAttribute(w, QStringLiteral("VAlign"), QLatin1String(vAlignNames[int(m->VAlign)]));
        if (!m->WordWrap)
            putAttribute(w, QStringLiteral("WordWrap"), QStringLiteral("False"));
        if (m->AutoWidth)
            putAttribute(w, QStringLiteral("AutoWidth"), QStringLiteral("True"));
        if (m->StretchMode != TfrxStretchMode::smDontStretch)
            putAttribute(w, QStringLiteral("StretchMode"),
                             QLatin1String(stretchNames[int(m->StretchMode)]));
        // Kind is written only together with a format string. This matches the reader, which
        // treats a format string without Kind as numeric.
        if (!m->DisplayFormat.FormatStr.isEmpty()) {
            putAttribute(w, QStringLiteral("DisplayFormat.FormatStr"), m->DisplayFormat.FormatStr);
            putAttribute(w, QStringLiteral("DisplayFormat.Kind"),
                             QLatin1String(formatKindNames[int(m->DisplayFormat.Kind)]));
        }
        putAttribute(w, QStringLiteral("Text"), m->Text);
    } else if (const auto *p = dynamic_cast<const TfrxPictureView *>(&v)) {
        if (!p->FileLink.isEmpty())
            putAttribute(w, QStringLiteral("FileLink"), p->FileLink);
        if (!p->Picture.isNull())
            putAttribute(w, QStringLiteral("Picture.PropData"), hexOf(p->Picture));
    } else if (const auto *s = dynamic_cast<const TfrxShapeView *>(&v)) {
        putAttribute(w, QStringLiteral("Shape"), QLatin1String(shapeNames[int(s->Shape)]));
    } else if (const auto *l = dynamic_cast<const TfrxLineView *>(&v)) {
        if (l->Diagonal)
            putAttribute(w, QStringLiteral("Diagonal"), QStringLiteral("True"));
    } else if (const auto *c = dynamic_cast<const TfrxChartView *>(&v)) {
        putAttribute(w, QStringLiteral("ChartType"),
                     QLatin1String(chartKindNames[int(c->ChartKind)]));
        putAttribute(w, QStringLiteral("CategoryField"), c->CategoryField);
        putAttribute(w, QStringLiteral("ValueField"), c->ValueField);
        if (!c->Title.isEmpty())
            putAttribute(w, QStringLiteral("Title"), c->Title);
        if (c->SeriesColor != clNone)
            putAttribute(w, QStringLiteral("SeriesColor"), QString::number(c->SeriesColor));
    }
    w.writeEndElement();
}

} // namespace

// ---------------------------------------------------------------------------------------

double TfrxReportPage::PaperWidthUnits() const
{
    // Landscape takes the longer side as the width, whichever order the paper sizes are stored in:
    // 210 by 297 gives 297 mm, about 1122.5 units.
    const double w = Landscape ? std::max(PaperWidth, PaperHeight) : PaperWidth;
    return w * frxUnitsPerMm;
}

double TfrxReportPage::PaperHeightUnits() const
{
    // Landscape takes the shorter side as the height: 210 mm, about 793.7 units.
    const double h = Landscape ? std::min(PaperWidth, PaperHeight) : PaperHeight;
    return h * frxUnitsPerMm;
}

TfrxBand *TfrxReportPage::FindBand(const QString &name) const
{
    // Returns the first band whose name matches case-insensitively. An empty name matches the
    // first unnamed band.
    for (const auto &b : Bands)
        if (b->Name.compare(name, Qt::CaseInsensitive) == 0)
            return b.get();
    return nullptr;
}

QVariant TfrxUserDataSet::Value(const QString &field) const
{
    // Without a handler every field reads as an invalid QVariant.
    return OnGetValue ? OnGetValue(*this, field) : QVariant();
}

// Each row is read by the column's index, so row values must follow the order of columns. RecNo
// goes back to the first record.
void TfrxTableDataSet::SetRecords(QStringList columns, std::vector<std::vector<QVariant>> rows)
{
    m_columns = std::move(columns);
    m_rows = std::move(rows);
    RecNo = 0;
}

// Builds a single record. A repeated name, compared case-insensitively, overwrites the earlier
// value in place and keeps the first spelling: ("A", 1) then ("a", 2) gives one field "A" with the
// value 2.
void TfrxTableDataSet::SetVariables(const std::vector<std::pair<QString, QVariant>> &pairs)
{
    m_columns.clear();
    m_rows.assign(1, {});
    for (const auto &[name, value] : pairs) {
        const qsizetype at = m_columns.indexOf(name, Qt::CaseInsensitive);
        if (at >= 0) {
            m_rows[0][static_cast<size_t>(at)] = value;
            continue;
        }
        m_columns << name;
        m_rows[0].push_back(value);
    }
    RecNo = 0;
}

QVariant TfrxTableDataSet::Value(const QString &field) const
{
    // A RecNo out of range, or a field not among the columns, gives an invalid value.
    if (RecNo < 0 || RecNo >= RecordCount())
        return {};
    const qsizetype at = m_columns.indexOf(field, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    return m_rows[static_cast<size_t>(RecNo)][static_cast<size_t>(at)];
}

TfrxReport::TfrxReport() : m_tpl(std::make_shared<TfrxTemplate>()) {}
TfrxReport::~TfrxReport() = default;

// Keeps the file name but drops the pages, the variables and the prepared result. Registered data
// sets, values and functions are not touched.
void TfrxReport::Clear()
{
    auto t = std::make_shared<TfrxTemplate>();
    t->FileName = m_tpl->FileName;
    m_tpl = std::move(t);
    m_prepared.reset();
}

TfrxReportPage *TfrxReport::AddPage()
{
    auto page = std::make_unique<TfrxReportPage>();
    // The new page is named after its position: with two pages, it becomes "Page3".
    page->Name = QStringLiteral("Page%1").arg(m_tpl->Pages.size() + 1);
    m_tpl->Pages.push_back(std::move(page));
    return m_tpl->Pages.back().get();
}

bool TfrxReport::LoadFromFile(const QString &fileName, QString *error)
{
    QFile f(fileName);
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(fileName, why);
        return false;
    };
    // The file's size is checked before it is read into memory. LoadFromText checks the size
    // again, for callers that pass text directly.
    if (!f.open(QIODevice::ReadOnly))
        return fail(f.errorString());
    if (f.size() > frx::MaxTemplateBytes)
        return fail(QStringLiteral("file too large"));
    const QByteArray bytes = f.readAll();
    return LoadFromText(bytes, fileName, error);
}

bool TfrxReport::LoadFromText(const QByteArray &xml, const QString &name, QString *error)
{
    // The template is built separately and replaces m_tpl only on success. A failed load leaves
    // the previous template and its prepared report in place.
    auto t = std::make_shared<TfrxTemplate>();
    t->FileName = name;
    QString why;
    QByteArray bytes = xml;
    bool ok = bytes.size() <= frx::MaxTemplateBytes;
    if (!ok)
        why = QStringLiteral("file too large");
    if (ok)
        ok = normalizeEncoding(bytes, why);
    if (ok) {
        // Linked pictures resolve against the folder of name. The reader works on its own copy of
        // PictureBudget, so each load starts with the full budget.
        Reader reader(*t, QFileInfo(name).absolutePath(), PictureBudget);
        ok = reader.read(bytes, why);
    }
    if (!ok) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(name, why);
        return false;
    }
    m_tpl = std::move(t);
    m_prepared.reset();
    return true;
}

bool TfrxReport::SaveToFile(const QString &fileName, QString *error) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit. A write error
    // cancels it and leaves any old file unchanged.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(fileName, f.errorString());
        return false;
    }
    QXmlStreamWriter w(&f);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("TfrxReport"));
    putAttribute(w, QStringLiteral("Version"), QStringLiteral("4.0"));
    if (!m_tpl->PrinterName.isEmpty())
        putAttribute(w, QStringLiteral("PrintOptions.Printer"), m_tpl->PrinterName);
    if (!m_tpl->Variables.isEmpty()) {
        w.writeStartElement(QStringLiteral("Variables"));
        for (auto it = m_tpl->Variables.cbegin(); it != m_tpl->Variables.cend(); ++it) {
            w.writeStartElement(QStringLiteral("item"));
            putAttribute(w, QStringLiteral("Name"), it.key());
            putAttribute(w, QStringLiteral("Value"), it.value());
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    for (const auto &p : m_tpl->Pages) {
        w.writeStartElement(QStringLiteral("TfrxReportPage"));
        putAttribute(w, QStringLiteral("Name"), p->Name);
        putAttribute(w, QStringLiteral("PaperWidth"), fmtNum(p->PaperWidth));
        putAttribute(w, QStringLiteral("PaperHeight"), fmtNum(p->PaperHeight));
        putAttribute(w, QStringLiteral("LeftMargin"), fmtNum(p->LeftMargin));
        putAttribute(w, QStringLiteral("RightMargin"), fmtNum(p->RightMargin));
        putAttribute(w, QStringLiteral("TopMargin"), fmtNum(p->TopMargin));
        putAttribute(w, QStringLiteral("BottomMargin"), fmtNum(p->BottomMargin));
        if (p->Landscape)
            putAttribute(w, QStringLiteral("Orientation"), QStringLiteral("poLandscape"));
        if (p->EndlessHeight)
            putAttribute(w, QStringLiteral("EndlessHeight"), QStringLiteral("True"));
        if (p->EndlessWidth)
            putAttribute(w, QStringLiteral("EndlessWidth"), QStringLiteral("True"));
        for (const auto &b : p->Bands) {
            // The unnamed Overlay that readPage makes for loose objects is not written as a band.
            // Its objects go straight under the page, and a reload puts them into a new overlay.
            // Named overlays are written like any other band.
            const bool loose = b->BandType == TfrxBandType::Overlay && b->Name.isEmpty();
            if (!loose) {
                w.writeStartElement(QLatin1String(bandClass(b->BandType)));
                putAttribute(w, QStringLiteral("Name"), b->Name);
                putAttribute(w, QStringLiteral("Left"), fmtNum(b->Left));
                putAttribute(w, QStringLiteral("Top"), fmtNum(b->Top));
                putAttribute(w, QStringLiteral("Width"), fmtNum(b->Width));
                putAttribute(w, QStringLiteral("Height"), fmtNum(b->Height));
                if (!b->DataSetName.isEmpty())
                    putAttribute(w, QStringLiteral("DataSetName"), b->DataSetName);
                if (b->RowCount)
                    putAttribute(w, QStringLiteral("RowCount"), QString::number(b->RowCount));
                if (!b->Condition.isEmpty())
                    putAttribute(w, QStringLiteral("Condition"), b->Condition);
                if (b->Stretched)
                    putAttribute(w, QStringLiteral("Stretched"), QStringLiteral("True"));
                if (b->StartNewPage)
                    putAttribute(w, QStringLiteral("StartNewPage"), QStringLiteral("True"));
                if (!b->Child.isEmpty())
                    putAttribute(w, QStringLiteral("Child"), b->Child);
            }
            for (const auto &v : b->Objects)
                writeView(w, *v);
            if (!loose)
                w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    if (w.hasError()) {
        f.cancelWriting();
        if (error)
            *error = QStringLiteral("%1: the template could not be written").arg(fileName);
        return false;
    }
    if (!f.commit()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(fileName, f.errorString());
        return false;
    }
    return true;
}

TfrxReportPage *TfrxReport::FindPage(const QString &name) const
{
    // Returns the first page whose name matches case-insensitively.
    for (const auto &p : m_tpl->Pages)
        if (p->Name.compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

TfrxComponent *TfrxReport::FindObject(const QString &name) const
{
    // Searches page by page: the page name first, then each band and its objects. The first match
    // wins, so a page and an object with the same name give the page. Unnamed bands are skipped,
    // but unnamed objects are not.
    for (const auto &p : m_tpl->Pages) {
        if (p->Name.compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
        for (const auto &b : p->Bands) {
            if (!b->Name.isEmpty() && b->Name.compare(name, Qt::CaseInsensitive) == 0)
                return b.get();
            for (const auto &v : b->Objects)
                if (v->Name.compare(name, Qt::CaseInsensitive) == 0)
                    return v.get();
        }
    }
    return nullptr;
}

bool TfrxReport::SetEndless(const QString &pageName, bool endless)
{
    TfrxReportPage *p = FindPage(pageName);
    if (!p)
        return false;
    // Sets both directions together. An unknown page name gives false and changes nothing.
    p->EndlessHeight = endless;
    p->EndlessWidth = endless;
    return true;
}

void TfrxReport::SetVariable(const QString &name, const QVariant &value)
{
    // Stored under the lower-case name, so "Total" and "TOTAL" set the same variable and the later
    // value wins.
    m_values.insert(name.toLower(), value);
}

void TfrxReport::AddDataSet(TfrxDataSet *ds)
{
    // Only the pointer is stored, and the caller keeps ownership. Null pointers and sets already
    // added are ignored.
    if (ds && std::find(m_dataSets.begin(), m_dataSets.end(), ds) == m_dataSets.end())
        m_dataSets.push_back(ds);
}

TfrxDataSet *TfrxReport::FindDataSet(const QString &name) const
{
    // Disabled sets are passed over. The first enabled set whose name matches case-insensitively
    // is returned.
    for (TfrxDataSet *ds : m_dataSets)
        if (ds->Enabled && ds->UserName.compare(name, Qt::CaseInsensitive) == 0)
            return ds;
    return nullptr;
}

void TfrxReport::AddFunction(const QString &name, TfrxFunction f)
{
    // Stored under the lower-case name, so a later function of the same name in any case replaces
    // the earlier one.
    m_functions.insert(name.toLower(), std::move(f));
}

bool TfrxReport::HasFunction(const QString &name) const
{
    return m_functions.contains(name.toLower());
}

// Returns false only when the picture does not fit the budget. Empty, oversized or undecodable
// bytes, and pictures over MaxPicturePixels, return true with a null image. Each pixel is charged
// 4 bytes, so a 1000 by 500 picture takes 2,000,000 from the budget.
bool frx::ReadPicture(const QByteArray &bytes, QImage &out, qint64 *budget)
{
    out = QImage();
    if (bytes.isEmpty() || bytes.size() > MaxPictureBytes)
        return true;
    static const QByteArray signatures[] = {QByteArray("\x89PNG", 4), QByteArray("\xFF\xD8\xFF", 3),
                                            QByteArray("GIF8"), QByteArray("BM")};
    // Takes the earliest known signature found within the first 64 bytes. Any bytes before it,
    // such as the prefix hexOf writes, are dropped.
    qsizetype start = -1;
    for (const QByteArray &sig : signatures) {
        const qsizetype at = bytes.indexOf(sig);
        if (at >= 0 && at < 64 && (start < 0 || at < start))
            start = at;
    }
    // Without a known signature the reader guesses the format from the bytes.
    QByteArray data = start > 0 ? bytes.mid(start) : bytes;
    QBuffer buf(&data);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf);
    // size() reads only the header, so the pixel limit and the budget are checked before any
    // decoding.
    const QSize size = reader.size();
    const qint64 pixels = qint64(size.width()) * size.height();
    if (!size.isValid() || pixels > MaxPicturePixels)
        return true;
    if (budget) {
        if (pixels * 4 > *budget)
            return false;
        *budget -= pixels * 4;
    }
    out = reader.read();
    return true;
}

QString frx::ResolveTemplate(const QString &folder, const QString &name)
{
    // A blank name, a path refused by ConfinedPath or a file that does not exist all give an empty
    // string.
    if (name.trimmed().isEmpty())
        return QString();
    const QString path = qel::path::ConfinedPath(folder, name);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return QString();
    return path;
}
