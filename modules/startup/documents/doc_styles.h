#pragma once
// Text and paragraph styles of a structured document. Every text run of a document part
// carries the number of a text style and every paragraph the number of a paragraph style;
// the tables below hold what those numbers mean, and the run and block formats of the part's
// QTextDocument are derived from them (styleCharFormat, paraBlockFormat). A style change is
// made through TQelDocument::setTextStyle, which re-applies it to every run of that number.

#include "platform/vcl/color.h"

#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <vector>

// Protections of a text style; the editor enforces them, the model only keeps them.
enum TTextProtect : int {
    tpNone = 0,
    tpStyleProtect = 1,     // the style may not be changed by the user
    tpModifyProtect = 2,    // the text may not be edited
    tpDeleteProtect = 4,    // the run may not be deleted
    tpConcateProtect = 8,   // the run is never joined with its neighbours
    tpInsertProtect = 16,   // nothing may be inserted from a stream into the run
};

enum TFontStyle : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// Document colour and the colour of field markers.
constexpr TColor QelDocColor = clWhite;
constexpr TColor QelMarkerColor = clSilver;
constexpr int QelMarkerDefaultSize = 12;

struct TTextStyle {
    QString fontName = QStringLiteral("宋体");
    int size = 10;                 // points
    TColor color = clWindowText;
    TColor backColor = clNone;     // clNone: transparent
    int fontStyle = 0;             // TFontStyle bits
    bool hidden = false;           // hidden text; a hidden style is a field-marker style
    int protection = tpNone;       // TTextProtect bits
    bool unicode = true;
    int charset = 134;             // GB2312

    bool operator==(const TTextStyle &) const = default;
    bool isMarker() const { return hidden; }
    // The visual part of a run's format (font, size, colours, font style).
    QTextCharFormat charFormat() const;
};

// The field-marker style: "宋体" at the given size, $C0C0C0, no font style, hidden, protected
// against deletion and joining.
TTextStyle MarkerTextStyle(int size = QelMarkerDefaultSize);

enum class TParaAlign : int { Left = 0, Right = 1, Center = 2, Justify = 3 };

struct TParaStyle {
    TParaAlign align = TParaAlign::Left;
    int lineSpacing = 100;  // percent of the single line height
    int firstIndent = 0;    // pixels
    int leftIndent = 0;
    int rightIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;

    bool operator==(const TParaStyle &) const = default;
    QTextBlockFormat blockFormat() const;
};

// What makes a font engine of a style (face, size, bold, italic), as one text.
QString FontKey(const TTextStyle &style);

// Hashes of styles, so that tables of many styles are matched in one pass (equal styles hash
// equally).
size_t qHash(const TTextStyle &style, size_t seed = 0) noexcept;
size_t qHash(const TParaStyle &style, size_t seed = 0) noexcept;

// QColor of a colour value (system colours through the fixed palette); clNone is invalid.
QColor QelColor(TColor c);
