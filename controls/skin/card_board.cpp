#include "controls/skin/card_board.h"

#include "controls/skin/skin_data.h"
#include "core/data/qel_db.h"
#include "core/text/qel_resolve.h"
#include "core/transport/log_thread.h"
#include "core/ui/canvas_draw.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/safe_path.h"
#include "platform/vcl/widgets/image_list.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QMouseEvent>
#include <QPainter>
#include <QStaticText>
#include <QStyleOptionButton>
#include <QtEndian>

namespace
{
TColor shadow(TColor c, int by)
{
    return AdjustColorBrightness(ColorToRGB(c), -by);
}

TColor colorOr(const QString &text, TColor def)
{
    TColor c;
    return TryStringToColor(text, c) ? c : def;
}

int intOr(const QString &text, int def)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : def;
}
} // namespace

TqelButtonGroup::TqelButtonGroup(QWidget *parent)
    : TkivButtonGroup(parent), m_cardColor(RGBColor(196, 218, 241)),
      m_selectedColor(RGBColor(254, 202, 115))
{
    setButtonHeight(150);
    setButtonWidth(120);
    setButtonOptions(gboGroupStyle | gboShowCaptions);
}

TqelButtonGroup::~TqelButtonGroup() = default;

void TqelButtonGroup::setCardColor(TColor c)
{
    m_cardColor = c;
    viewport()->update();
}

void TqelButtonGroup::setSelectedColor(TColor c)
{
    m_selectedColor = c;
    viewport()->update();
}

void TqelButtonGroup::setQelSkinData(TkivSkinData *skin)
{
    TkivButtonGroup::setQelSkinData(skin);
    applySkinColors();
}

void TqelButtonGroup::applySkinColors()
{
    if (!m_isSkinColor || !QelSkinData())
        return;
    m_cardColor = QelSkinData()->MainColor();
    m_selectedColor = shadow(m_cardColor, 25);
}

void TqelButtonGroup::Clear()
{
    setItemIndex(-1);
    m_data.Clear(true);
    setButtonCount(0);
}

namespace
{
// The values a card template's rows give, by key; a row without a key gives "".
using TCardRow = QHash<QString, QString>;

// A window reads its card template at every opening: the rows of the last few texts are
// kept.
QList<TCardRow> cardRows(const QString &text)
{
    static const char *const keys[] = {"CL", "Gap", "H",  "W",  "C",  "SC", "ID", "IT", "L",
                                       "T",  "R",   "B",  "TX", "PM", "FH", "FB", "I"};
    thread_local QHash<QString, QList<TCardRow>> kept;
    if (const auto it = kept.constFind(text); it != kept.constEnd())
        return *it;
    if (kept.size() >= 16)
        kept.clear();
    QList<TCardRow> rows;
    TQelResolve resolve;
    resolve.init(text, false);
    while (resolve.next()) {
        TCardRow row;
        for (const char *key : keys)
            row.insert(QLatin1String(key), resolve.getValue(QLatin1String(key)));
        rows.push_back(std::move(row));
    }
    kept.insert(text, rows);
    return rows;
}
} // namespace

void TqelButtonGroup::ResolveStr(const QString &text)
{
    m_items.clear();
    m_params.clear();
    m_paramFonts.clear();
    m_pictures.clear();
    const QFontInfo fi(font());
    int dropped = 0;
    const QList<TCardRow> rows = cardRows(text);
    for (const TCardRow &row : rows) {
        const auto value = [&row](const char *key) { return row.value(QLatin1String(key)); };
        const QString cl = value("CL").trimmed();
        if (cl == QLatin1String("0")) {
            const int gap = intOr(value("Gap"), m_iGap);
            const int h = intOr(value("H"), ButtonHeight() - m_iGap);
            const int w = intOr(value("W"), ButtonWidth() - m_iGap);
            m_cardColor = colorOr(value("C"), m_cardColor);
            m_selectedColor = colorOr(value("SC"), m_selectedColor);
            m_iGap = gap;
            setButtonHeight(h + gap);
            setButtonWidth(w + gap);
        } else if (cl == QLatin1String("1")) {
            if (static_cast<int>(m_items.size()) >= MaxCardItems) {
                ++dropped;
                continue;
            }
            TqelCardDict d;
            d.ID = value("ID");
            d.IT = intOr(value("IT"), 0);
            d.L = intOr(value("L"), 0);
            d.T = intOr(value("T"), 0);
            d.R = intOr(value("R"), 0);
            d.B = intOr(value("B"), 0);
            d.C = colorOr(value("C"), clWindowText);
            m_items.push_back(d);
        } else if (cl == QLatin1String("2")) {
            if (static_cast<int>(m_params.size()) >= MaxCardItems) {
                ++dropped;
                continue;
            }
            TqelCardParamet p;
            p.ID = value("ID");
            p.TX = value("TX");
            p.PM = value("PM");
            p.FH = intOr(value("FH"), fi.pointSize());
            p.FB = value("FB").trimmed() == QLatin1String("1");
            p.I = intOr(value("I"), -1);
            p.C = colorOr(value("C"), clWindowText);
            m_params.push_back(p);
        }
    }
    if (dropped > 0)
        TLogThread::ShowLog(QStringLiteral("[card board] template longer than %1 items or %1 "
                                           "parameter rows: %2 rows ignored")
                                .arg(MaxCardItems)
                                .arg(dropped),
                            true, ltSysError);
    viewport()->update();
}

void TqelButtonGroup::refreshDate(TQelDB &query)
{
    setItemIndex(-1);
    m_data.UpdateData(query);
    setButtonCount(static_cast<int>(m_data.getRecordCount()));
}

void TqelButtonGroup::refreshDate(TADOQuery &query)
{
    setItemIndex(-1);
    m_data.UpdateData(query, QString());
    setButtonCount(static_cast<int>(m_data.getRecordCount()));
}

void TqelButtonGroup::setButtonCount(int n)
{
    TGrpButtonItems *items = Items();
    items->BeginUpdate();
    while (items->Count() < n)
        items->Add();
    while (items->Count() > qMax(0, n))
        items->Delete(items->Count() - 1);
    items->EndUpdate();
    viewport()->update();
}

QString TqelButtonGroup::getValue(int Index, const QString &name, const QString &sDefault) const
{
    if (Index < 0 || Index >= m_data.getRecordCount())
        return sDefault;
    const QString v = m_data.getValueByName(name, QString(), Index);
    return v.isEmpty() ? sDefault : v;
}

void TqelButtonGroup::SetSelect(const QString &fieldName, const QString &Value, int iIndex)
{
    const int count = Items()->Count();
    if (count < 1)
        return;
    int index = m_data.GetRowByValue(fieldName, Value);
    if (index < 0 || index >= count)
        index = iIndex >= 0 && iIndex < count ? iIndex : 0;
    setItemIndex(index);
    ScrollIntoView(index);
}

int TqelButtonGroup::SetIndexByXY(int X, int Y)
{
    const int index = IndexOfButtonAt(X, Y);
    if (index >= 0)
        setItemIndex(index);
    return index;
}

QString TqelButtonGroup::GetCardID(const QPoint &pt) const
{
    QString id;
    for (const TqelCardDict &d : m_items)
        if (pt.x() > d.L && pt.x() < d.R && pt.y() > d.T && pt.y() < d.B)
            id = d.ID;
    return id;
}

QString TqelButtonGroup::GetCursorCardID() const
{
    const QPoint pos = viewport()->mapFromGlobal(QCursor::pos());
    const int index = IndexOfButtonAt(pos.x(), pos.y());
    if (index < 0)
        return QString();
    return GetCardID(pos - GetButtonRect(index).topLeft());
}

bool TqelButtonGroup::Condition(const QString &pm, int record) const
{
    qsizetype at = pm.indexOf(QLatin1String("!="));
    bool equal = false;
    if (at < 0) {
        at = pm.indexOf(QLatin1Char('='));
        if (at < 0)
            return false;
        equal = true;
    }
    const QString field = pm.left(at).trimmed();
    const QString value = pm.mid(at + (equal ? 1 : 2)).trimmed();
    QString actual = m_data.getValueByName(field, QString(), record);
    if (actual.isEmpty())
        actual = QStringLiteral("@null");
    return (actual == value) == equal;
}

const TqelCardParamet *TqelButtonGroup::ItemParam(const TqelCardDict &item, int record,
                                                  QString *text) const
{
    for (const TqelCardParamet &p : m_params) {
        if (p.ID != item.ID)
            continue;
        if (!p.PM.trimmed().isEmpty() && !Condition(p.PM, record))
            continue;
        if (text)
            *text =
                (item.IT == 0 && p.I == 1) ? m_data.getValueByName(p.TX, QString(), record) : p.TX;
        return &p;
    }
    return nullptr;
}

QImage TqelButtonGroup::picture(const QString &name)
{
    const QString folder =
        (m_sPath.isEmpty() || m_sPath == QLatin1String(".\\")) ? QString() : m_sPath;
    if (m_picturesSkin != QelSkinData()) {
        m_pictures.clear();
        m_picturesSkin = QelSkinData();
    }
    const QString key = folder + QLatin1Char('\n') + name;
    if (const auto it = m_pictures.constFind(key); it != m_pictures.constEnd())
        return *it;
    QImage &image = m_pictures[key];
    QByteArray bytes;
    const QString file = qel::path::ProgramPath(folder + name);
    QFile f(file);
    if (!file.isEmpty() && f.exists() && f.open(QIODevice::ReadOnly)) {
        bytes = f.readAll();
    } else if (QelSkinData()) {
        TMemoryStream stream;
        if (!QelSkinData()->GetFileStream(name, stream) &&
            !QelSkinData()->GetFileStream(QStringLiteral("\\images\\") + name, stream))
            return image;
        bytes = stream.Bytes();
    } else {
        return image;
    }
    if (bytes.size() < 2)
        return image;
    const qint16 kind = qFromLittleEndian<qint16>(bytes.constData());
    const char *format = kind == 19778 ? "BMP" : kind == 20617 ? "PNG" : nullptr;
    if (format && !image.loadFromData(bytes, format))
        image = QImage();
    return image;
}

bool TqelButtonGroup::drawPicture(const TqelCardDict &, const QString &name, QPainter &canvas,
                                  const QRect &rect)
{
    if (name.isEmpty())
        return false;
    const QImage image = picture(name);
    if (image.isNull())
        return false;
    canvas.drawImage(rect, image);
    return true;
}

namespace
{
// A card text laid out once for the whole program: a board paints every visible card again
// on each hover and selection, and beds, names and doctors come back in every window. Laying
// a text out is about half of drawing it. Main thread only (painting).
const QStaticText &cardText(const QString &text, const QFont &font, const QString &fontKey)
{
    static QHash<QString, QStaticText> texts;
    const QString key = fontKey + QChar(0) + text;
    if (const auto it = texts.constFind(key); it != texts.constEnd())
        return *it;
    if (texts.size() >= 4096) // a bound, not a working set: a board shows a few hundred
        texts.clear();
    QStaticText laid(text);
    laid.setTextFormat(Qt::PlainText);
    laid.setPerformanceHint(QStaticText::AggressiveCaching);
    laid.prepare(QTransform(), font);
    return *texts.insert(key, laid);
}

// Line breaks and tabs are what a one-line drawText treats specially; such a text is drawn
// that way instead.
bool plainLine(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator ||
            c.unicode() == 0x85)
            return false;
    return true;
}
} // namespace

const TqelButtonGroup::TParamFont &TqelButtonGroup::paramFont(const TqelCardParamet &p)
{
    if (m_paramFonts.size() != m_params.size() || m_paramFontsFor != font()) {
        m_paramFontsFor = font();
        m_paramFonts.clear();
        m_paramFonts.reserve(m_params.size());
        for (const TqelCardParamet &q : m_params) {
            QFont f = font();
            if (q.FH > 0)
                f.setPointSize(q.FH);
            f.setBold(q.FB);
            m_paramFonts.push_back({f, f.key()});
        }
    }
    return m_paramFonts[size_t(&p - m_params.data())];
}

void TqelButtonGroup::drawItems(int index, QPainter &canvas, const QRect &card)
{
    canvas.save();
    for (TqelCardDict &d : m_items) {
        d.Index = index;
        const QRect r =
            QRect(QPoint(d.L, d.T), QPoint(d.R - 1, d.B - 1)).translated(card.topLeft());
        if (r.top() >= card.bottom() + 1 || r.left() >= card.right() + 1)
            continue;
        QString text;
        const TqelCardParamet *p = ItemParam(d, index, &text);
        if (!p)
            continue;
        const TParamFont &pf = paramFont(*p);
        const QFont &f = pf.font;
        switch (d.IT) {
        case 0:
            if (text.isEmpty())
                break;
            canvas.setFont(f);
            canvas.setPen(ToQColorRGB(p->C));
            if (!plainLine(text)) {
                canvas.save();
                canvas.setClipRect(r);
                canvas.drawText(r.adjusted(2, 2, 0, 0),
                                Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
                canvas.restore();
                break;
            }
            // A text well inside its box needs no clip (two pixels spare on the right for a
            // glyph reaching past its advance); setting one costs more than the text.
            if (const QStaticText &laid = cardText(text, f, pf.key);
                laid.size().width() + 4 <= r.width() && laid.size().height() + 2 <= r.height()) {
                canvas.drawStaticText(r.topLeft() + QPoint(2, 2), laid);
            } else {
                canvas.save();
                canvas.setClipRect(r);
                canvas.drawStaticText(r.topLeft() + QPoint(2, 2), laid);
                canvas.restore();
            }
            break;
        case 1:
            if (!drawPicture(d, p->TX, canvas, r) && Images() && p->I >= 0 &&
                p->I < Images()->Count())
                Images()->Draw(canvas, r.left() - 1, r.top(), p->I);
            break;
        case 2:
            canvas.setPen(ToQColorRGB(clWindowText));
            canvas.drawLine(r.topLeft(), QPoint(d.R, d.B) + card.topLeft());
            break;
        case 3: {
            if (text.isEmpty())
                break;
            QStyleOptionButton opt;
            opt.rect = r;
            opt.state = QStyle::State_Enabled | QStyle::State_Raised;
            style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &canvas, this);
            canvas.setFont(f);
            canvas.setPen(ToQColorRGB(p->C));
            canvas.drawText(r.adjusted(5, 0, -5, 0),
                            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
            break;
        }
        default:
            break;
        }
    }
    canvas.restore();
}

void TqelButtonGroup::PaintButton(int Index, QPainter &Canvas, TButtonDrawState State,
                                  const QRect &Rect)
{
    Canvas.fillRect(Rect, ToQColorRGB(QelColor()));
    Canvas.setFont(font());
    TColor brush = m_cardColor;
    if (State & bdsSelected)
        brush = m_selectedColor;
    else if (State & bdsDown)
        brush = shadow(m_cardColor, 25);
    TColor frame = shadow(brush, 25);
    if ((State & bdsHot) && !(State & bdsDown))
        frame = shadow(frame, 50);
    QRect card = Rect.adjusted(m_iGap, m_iGap, -m_iGap, -m_iGap);
    Canvas.fillRect(card, ToQColorRGB(brush));
    const QRect framed = card.adjusted(3, 3, -3, -3);
    FrameRectPixels(Canvas, framed, ToQColorRGB(frame));
    if (!m_items.empty()) {
        drawItems(Index, Canvas, card);
    } else {
        TGrpButtonItem *item = Items()->Items(Index);
        int left = framed.left() + 4;
        if (item && Images() && item->ImageIndex() >= 0 && item->ImageIndex() < Images()->Count()) {
            Images()->Draw(Canvas, left - 1,
                           framed.top() + (framed.height() - Images()->Height()) / 2,
                           item->ImageIndex());
            left += Images()->Width() + 1;
        }
        if (item && (ButtonOptions() & gboShowCaptions)) {
            Canvas.setPen(ToQColorRGB(clBtnText));
            Canvas.drawText(QRect(left, framed.top(), framed.right() - left, framed.height()),
                            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item->Caption());
        }
        const QColor mark = ToQColorRGB(shadow(frame, 50));
        if (State & bdsInsertLeft)
            Canvas.fillRect(QRect(framed.left(), framed.top(), 2, framed.height()), mark);
        if (State & bdsInsertRight)
            Canvas.fillRect(QRect(framed.right() - 1, framed.top(), 2, framed.height()), mark);
        if (State & bdsInsertTop)
            Canvas.fillRect(QRect(framed.left(), framed.top(), framed.width(), 2), mark);
        if (State & bdsInsertBottom)
            Canvas.fillRect(QRect(framed.left(), framed.bottom() - 1, framed.width(), 2), mark);
    }
    if (State & bdsFocused) {
        QPen dots(ToQColorRGB(clBtnText));
        dots.setStyle(Qt::DotLine);
        Canvas.setPen(dots);
        Canvas.setBrush(Qt::NoBrush);
        Canvas.drawRect(framed.adjusted(2, 2, -3, -3));
    }
}

void TqelButtonGroup::mouseDoubleClickEvent(QMouseEvent *event)
{
    TkivButtonGroup::mouseDoubleClickEvent(event);
    if (OnDblClick)
        OnDblClick(this);
}
