#pragma once
// TqelButtonGroup: the patient and bed card board. One card per record of a query, each a
// button of the group, drawn from a card template kept in the database: the card size and
// colours, items placed on the card (texts, pictures, lines, framed labels) and, per item,
// parameter rows chosen per record by simple field conditions.
//
// Template (a TQelResolve text, one record per row, kind by "CL"):
//   CL 0: H, W, C, SC, Gap   card size, card and selected colour, gap
//   CL 1: ID, IT, L, T, R, B, C   an item (IT 0 text, 1 picture, 2 line, 3 framed label)
//   CL 2: ID, TX, PM, FH, FB, I, C   a parameter row of item ID (PM "field=value" or
//         "field!=value"; an empty field reads "@null")
// At most 200 items and 200 parameter rows are read; the rest of a longer template is
// ignored with one line in the system log. The board owns its copy of the records. Main
// thread only.

#include "controls/skin/button_group.h"
#include "core/data/qel_data_set.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QString>
#include <vector>

class TADOQuery;
class TQelDB;

struct TqelCardDict {
    QString ID;
    int IT = 0;
    int L = 0, T = 0, R = 0, B = 0;
    TColor C = clWindowText;
    int Index = -1; // the record of the card being painted
};

struct TqelCardParamet {
    QString ID;
    QString TX;
    TColor C = clWindowText;
    int FH = 0;
    bool FB = false;
    int I = -1;
    QString PM;
};

class TqelButtonGroup : public TkivButtonGroup
{
    Q_OBJECT
public:
    static constexpr int MaxCardItems = 200;

    explicit TqelButtonGroup(QWidget *parent = nullptr);
    ~TqelButtonGroup() override;

    TColor CardColor() const { return m_cardColor; }
    void setCardColor(TColor c);
    TColor SelectedColor() const { return m_selectedColor; }
    void setSelectedColor(TColor c);
    bool m_isSkinColor = true;
    int m_iGap = 3;
    QString m_sPath = QStringLiteral(".\\");
    // Raised after the group's own double-click handling.
    std::function<void(QObject *Sender)> OnDblClick;

    // No selection, no records, no cards.
    void Clear();
    // Reads the card template (replacing items and parameter rows) and repaints.
    void ResolveStr(const QString &text);
    // One card per record, from the first; no selection.
    void refreshDate(TQelDB &query);
    void refreshDate(TADOQuery &query);
    void setButtonCount(int n);
    // The named field of record Index; sDefault when there is none or it is empty.
    QString getValue(int Index, const QString &name, const QString &sDefault = QString()) const;
    // Selects the first card whose field equals Value, else card iIndex (card 0 past the
    // last), and scrolls it into view.
    void SetSelect(const QString &fieldName, const QString &Value, int iIndex);
    // Selects the card under a client point; its index, -1 for none.
    int SetIndexByXY(int X, int Y);
    // The last item (template order) whose rectangle strictly contains the card point.
    QString GetCardID(const QPoint &cardPoint) const;
    QString GetCursorCardID() const;

    const std::vector<TqelCardDict> &CardItems() const { return m_items; }
    const std::vector<TqelCardParamet> &CardParams() const { return m_params; }
    const TQelDataSet &Records() const { return m_data; }
    // The parameter row an item uses on a record (null: the item is not drawn) and the
    // text it shows.
    const TqelCardParamet *ItemParam(const TqelCardDict &item, int record,
                                     QString *text = nullptr) const;
    // A card condition on a record.
    bool Condition(const QString &pm, int record) const;

    void PaintButton(int Index, QPainter &Canvas, TButtonDrawState State,
                     const QRect &Rect) override;
    bool PaintsWholeButton() const override { return true; }
    void setQelSkinData(TkivSkinData *skin) override;

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void applySkinColors();
    void drawItems(int index, QPainter &canvas, const QRect &card);
    bool drawPicture(const TqelCardDict &item, const QString &name, QPainter &canvas,
                     const QRect &rect);

    // A card picture decoded once per board (every card and every paint draws the same few),
    // by folder and name; a null image when it was not found or not readable. A new template
    // or skin reads them again.
    QImage picture(const QString &name);
    QHash<QString, QImage> m_pictures;
    const TkivSkinData *m_picturesSkin = nullptr;
    // Each parameter row's font (the board's font with the row's size and weight) and that
    // font's key, made again when the board's font or the template changes.
    struct TParamFont {
        QFont font;
        QString key;
    };
    const TParamFont &paramFont(const TqelCardParamet &p);
    std::vector<TParamFont> m_paramFonts;
    QFont m_paramFontsFor;

    TColor m_cardColor;
    TColor m_selectedColor;
    TQelDataSet m_data;
    std::vector<TqelCardDict> m_items;
    std::vector<TqelCardParamet> m_params;
};
