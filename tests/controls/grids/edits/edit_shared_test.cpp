/*
 * Tests the shared edit helpers directly, without driving key events through widgets.
 * FilterEditKey decides one key from the style, the whole current text and the caret.
 * IsPasteTextAllowed judges a whole string, and CanPasteForEditStyle judges the clipboard text.
 * ReadTypedNumber turns typed text into a plain number string or nothing, and InputTypeToEditStyle
 * maps each input type to an edit style. TInputPara's defaults and InitData are checked, and so is
 * GetControlInputPara, which can refresh DataValue from a control. Each case is a table row whose
 * name or style is printed when it fails.
 */
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/edit_shared.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/edits/plain_edits.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <gtest/gtest.h>

namespace
{

// A row gives the text already in the edit, the caret position and one Latin-1 key. passes says
// whether FilterEditKey keeps that key.
struct KeyCase {
    const char *name;
    TEditStyle style;
    const char *text;
    int selStart;
    char key;
    bool passes;
};

// The numeric keys are the control characters that their row names give. Enter is refused in every
// style listed, so it reaches navigation rather than the text.
const KeyCase kKeyCases[] = {
    {"default takes letters", esDefault, "ab", 2, 'x', true},
    {"integer minus at 0", esInteger, "12", 0, '-', true},
    {"integer minus at 2", esInteger, "12", 2, '-', false},
    {"integer digit", esInteger, "-1", 2, '7', true},
    {"integer letter", esInteger, "", 0, 'a', false},
    {"integer dot", esInteger, "1", 1, '.', false},
    {"abs integer minus", esABSInteger, "", 0, '-', false},
    {"abs integer digit", esABSInteger, "4", 1, '5', true},
    {"card digit", esCard, "123", 3, '4', true},
    {"card letter", esCard, "123", 3, 'A', false},
    {"float dot at 0", esFloat, "12", 0, '.', false},
    {"float dot behind minus", esFloat, "-12", 1, '.', false},
    {"float second dot", esFloat, "1.2", 3, '.', false},
    {"float dot", esFloat, "12", 2, '.', true},
    {"float dot at 2 behind minus", esFloat, "-1", 2, '.', true},
    {"float minus at 0", esFloat, "5", 0, '-', true},
    {"float minus at 1", esFloat, "5", 1, '-', false},
    {"abs float dot", esABSFloat, "5", 1, '.', true},
    {"abs float dot at 0", esABSFloat, "5", 0, '.', false},
    {"abs float minus", esABSFloat, "", 0, '-', false},
    {"code letters and dot", esCode, "A1", 2, '.', true},
    {"code lower letter", esCode, "", 0, 'z', true},
    {"code minus", esCode, "", 0, '-', false},
    // The whole text counts, not the selection: a dot replacing "1.5" is still refused.
    {"float dot with text selected", esFloat, "1.5", 1, '.', false},
    {"backspace passes", esInteger, "12", 2, '\b', true},
    {"ctrl+v passes", esCard, "", 0, 22, true},
    {"ctrl+a refused", esInteger, "", 0, 1, false},
    {"enter never passes", esDefault, "", 0, '\r', false},
    {"enter in card", esCard, "1", 1, '\r', false},
};

TEST(FilterEditKey, ByStyleAndCaret)
{
    for (const KeyCase &c : kKeyCases) {
        QChar key = QLatin1Char(c.key);
        // FilterEditKey takes the key by reference and refuses it by setting it to a null QChar. A
        // key that passes must come back unchanged.
        FilterEditKey(c.style, QString::fromLatin1(c.text), c.selStart, key);
        EXPECT_EQ(!key.isNull(), c.passes) << c.name;
        if (c.passes) {
            EXPECT_EQ(key, QLatin1Char(c.key)) << c.name;
        }
    }
}

struct PasteCase {
    const char *name;
    TEditStyle style;
    QString text;
    bool allowed;
};

TEST(CanPasteForEditStyle, ByStyle)
{
    const PasteCase cases[] = {
        {"minus first into float", esFloat, "-12", true},
        {"minus last into float", esFloat, "12-", false},
        {"digits into card", esCard, "123", false},
        {"empty into card", esCard, "", true},
        {"digits then letter into integer", esInteger, "12a", false},
        {"negative integer", esInteger, "-12", true},
        {"minus into abs integer", esABSInteger, "-1", false},
        {"abs float", esABSFloat, "3.14", true},
        {"code", esCode, "AB.12", true},
        {"code blank", esCode, "A B", false},
        {"chinese into default", esDefault, QStringLiteral("张三"), true},
        {"chinese into integer", esInteger, QStringLiteral("一"), false},
    };
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Each row is checked twice, on the string itself and through the clipboard, so both entry
    // points must agree.
    for (const PasteCase &c : cases) {
        EXPECT_EQ(IsPasteTextAllowed(c.style, c.text), c.allowed) << c.name;
        // CanPasteForEditStyle reads the current clipboard, so the text is placed there first.
        clipboard->setText(c.text);
        EXPECT_EQ(CanPasteForEditStyle(c.style), c.allowed) << c.name << " (clipboard)";
    }
}

// A number style's typed text as the number it stands for, or none ("-" in the table).
TEST(ReadTypedNumber, PlainGroupedExponentFullWidthOrNone)
{
    struct Case {
        TEditStyle style;
        const char *typed, *number;
    };
    // Commas must group by threes after a first group of one to three digits. Exponents are
    // expanded, with e30 the largest accepted. A leading '+' is dropped and "-0" becomes "0".
    // Leading zeros and a trailing dot are kept, and ".5" gains a 0. Full-width digits, signs,
    // dot, comma and space read as ASCII. Blank text gives "" rather than none. ABS styles refuse
    // any minus except on zero. Integer styles take a whole value, so "5.0" gives 5, "-1e3" gives
    // -1000, and "1e-1" is refused.
    const Case cases[] = {
        {esFloat, "0x10", "-"},
        {esFloat, "12abc", "-"},
        {esFloat, "3,5", "-"},
        {esFloat, "1,000", "1000"},
        {esFloat, "12,345.5", "12345.5"},
        {esFloat, "1,00", "-"},
        {esFloat, "1000,000", "-"},
        {esFloat, "0,001", "-"},
        {esFloat, ",100", "-"},
        {esFloat, "1,000.", "1000"},
        {esFloat, "1e3", "1000"},
        {esFloat, "2.5E-3", "0.0025"},
        {esFloat, "1e30", "1000000000000000000000000000000"},
        {esFloat, "1e31", "-"},
        {esFloat, "1e", "-"},
        {esFloat, "e3", "-"},
        {esFloat, "-0", "0"},
        {esFloat, "-0.00", "0.00"},
        {esFloat, "-5", "-5"},
        {esFloat, " 5 ", "5"},
        {esFloat, "+5", "5"},
        {esFloat, "007.50", "007.50"},
        {esFloat, ".5", "0.5"},
        {esFloat, "5.", "5."},
        {esFloat, "-", "-"},
        {esFloat, ".", "-"},
        {esFloat, "1.2.3", "-"},
        // Full-width forms, as a Chinese input method gives them, read as ASCII.
        {esFloat, "１２３", "123"},
        {esFloat, "１．５", "1.5"},
        {esFloat, "1，000", "1000"},
        {esFloat, "１，０００．２５", "1000.25"},
        {esFloat, "－５", "-5"},
        {esFloat, "＋５", "5"},
        {esFloat, "１ｅ３", "1000"},
        {esFloat, "\u3000１２\u3000", "12"},
        {esFloat, "3，5", "-"},
        {esFloat, "1。5", "-"},
        {esFloat, "1、000", "-"},
        {esFloat, "1²", "-"},
        {esFloat, "①", "-"},
        {esABSFloat, "－５", "-"},
        {esInteger, "１．５", "-"},
        {esABSInteger, "１２", "12"},
        {esFloat, "", ""},
        {esFloat, "  ", ""},
        {esABSFloat, "-5", "-"},
        {esABSFloat, "-0", "0"},
        {esABSFloat, "2.5", "2.5"},
        {esInteger, "1.5", "-"},
        {esInteger, "5.0", "5"},
        {esInteger, "-1e3", "-1000"},
        {esInteger, "1e-1", "-"},
        {esABSInteger, "-2", "-"},
        {esABSInteger, "12", "12"},
    };
    for (const Case &c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        const std::optional<QString> number = ReadTypedNumber(c.style, typed);
        // value_or turns "none" into "-" so the table can express it. No valid number reads as "-"
        // because that row itself gives none.
        EXPECT_EQ(number.value_or(QStringLiteral("-")).toStdString(), std::string(c.number))
            << int(c.style) << " \"" << c.typed << '"';
    }
    for (TEditStyle style : {esDefault, esCode, esCard})
        EXPECT_FALSE(IsNumberStyle(style));
}

TEST(InputTypeToEditStyle, EveryKind)
{
    // Every input type in the table maps to a style. Types that are not numeric, code or card fall
    // back to esDefault.
    const std::pair<TInputType, TEditStyle> cases[] = {
        {itInteger, esInteger}, {itWord, esABSInteger},  {itCount, esABSInteger},
        {itFloat, esFloat},     {itMoney, esFloat},      {itABSFloat, esABSFloat},
        {itCode, esCode},       {itCard, esCard},        {itUnknow, esDefault},
        {itString, esDefault},  {itDateTime, esDefault}, {itSearch, esDefault},
        {itColor, esDefault},   {itTextMemo, esDefault}, {itCheckbox, esDefault},
    };
    for (auto [type, style] : cases) {
        TInputPara para;
        para.InputType = type;
        EXPECT_EQ(InputTypeToEditStyle(para), style) << "input type " << int(type);
    }
}

TEST(InputPara, InitDataKeepsTagScaleKeyAndSql)
{
    TInputPara para;
    EXPECT_EQ(para.InputType, itString);
    EXPECT_EQ(para.Length, 255);
    EXPECT_EQ(para.ShowLen, 80);
    EXPECT_TRUE(para.DataNull);
    EXPECT_EQ(para.ShowIndex, 1);
    para.FTag = "cls";
    para.Scale = 2;
    para.FieldValue = "k";
    para.s_SQL = "select 1";
    para.DataValue = "v";
    para.DataNull = false;
    para.Required = true;
    // InitData resets the value, DataNull and Required, but keeps FTag, Scale, FieldValue and
    // s_SQL.
    para.InitData();
    EXPECT_EQ(para.FTag, "cls");
    EXPECT_EQ(para.Scale, 2);
    EXPECT_EQ(para.FieldValue, "k");
    EXPECT_EQ(para.s_SQL, "select 1");
    EXPECT_TRUE(para.DataValue.isEmpty());
    EXPECT_TRUE(para.DataNull);
    EXPECT_FALSE(para.Required);
}

// With false, the stored parameters come back untouched. With true, DataValue is refreshed from
// the control: memo lines joined by "\r\n", a checked box as "1", and a date in one fixed form. A
// spin edit, a plain label and nullptr give nullptr.
TEST(GetControlInputPara, CopiesTheValueOfEachKind)
{
    QWidget form;
    auto *edit = new TkivEdit(&form);
    edit->setText("abc");
    auto *memo = new TkivMemo(&form);
    memo->setText("a\nb");
    auto *check = new TkivCheckBox(&form);
    check->setChecked(true);
    auto *date = new TkivDateTimeEdit(&form);
    date->QelSetDateFormat("yyyy-MM-dd");
    date->setDateTime(EncodeDateTime(2024, 3, 5, 7, 8, 9, 0));
    auto *spin = new TkivSpinEdit(&form);
    auto *label = new QLabel(&form);

    for (QWidget *w : {static_cast<QWidget *>(edit), static_cast<QWidget *>(memo),
                       static_cast<QWidget *>(check), static_cast<QWidget *>(date)})
        dynamic_cast<IQelEdit *>(w)->QelInputPara()->DataValue = "stale";

    EXPECT_EQ(GetControlInputPara(edit, false)->DataValue, "stale");
    EXPECT_EQ(GetControlInputPara(edit, true)->DataValue, "abc");
    EXPECT_EQ(GetControlInputPara(memo, true)->DataValue, "a\r\nb");
    EXPECT_EQ(GetControlInputPara(check, true)->DataValue, "1");
    // One fixed form whatever the value format.
    EXPECT_EQ(GetControlInputPara(date, true)->DataValue, "2024-03-05 07:08:09");
    EXPECT_EQ(GetControlInputPara(spin, true), nullptr);
    EXPECT_EQ(GetControlInputPara(label, true), nullptr);
    EXPECT_EQ(GetControlInputPara(nullptr, true), nullptr);
}

} // namespace
