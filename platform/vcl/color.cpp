/*
 * Converts TColor values to and from names and text, and resolves system colours to plain RGB. One
 * table, Names, serves both directions. TryStringToColor searches it by name before falling back
 * to an integer, and ColorToString searches it by value before falling back to hex, so a listed
 * colour round-trips through its name.
 */
#include "platform/vcl/color.h"

#include "platform/vcl/sysutils.h"

#include <iterator>

namespace {

struct NamedColor {
    TColor value;
    const char *name;
};

// Both lookups scan this table in order and take the first match.
const NamedColor Names[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"}, {clSkyBlue, "clSkyBlue"}, {clCream, "clCream"},
    {clMedGray, "clMedGray"}, {clNone, "clNone"}, {clDefault, "clDefault"},
    {clScrollBar, "clScrollBar"}, {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"}, {clWindow, "clWindow"},
    {clWindowText, "clWindowText"}, {clInactiveBorder, "clInactiveBorder"}, {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"}, {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"}, {clGrayText, "clGrayText"}, {clBtnText, "clBtnText"},
    {clBtnHighlight, "clBtnHighlight"}, {cl3DLight, "cl3DLight"},
    {clWindowFrame, "clWindowFrame"},
    {clInfoText, "clInfoText"}, {clInfoBk, "clInfoBk"},
};

}  // namespace

TColor ColorToRGB(TColor c)
{
    // Only values whose top byte is 0xFF count as system colours; everything else, including
    // clNone and clDefault, comes back unchanged.
    if ((static_cast<std::uint32_t>(c) & 0xFF000000u) != 0xFF000000u)
        return c;
    // The classic light desktop palette.
    switch (c & 0xFF) {
    case 0x00: return 0xC8C8C8;  // scroll bar
    case 0x01: return 0x000000;
    case 0x02: return 0xD1B499;
    case 0x05: return 0xFFFFFF;  // window
    case 0x06: return 0x646464;  // window frame
    case 0x08: return 0x000000;  // window text
    case 0x0B: return 0xFCF7F4;  // inactive border
    case 0x0D: return 0xD77800;  // highlight
    case 0x0E: return 0xFFFFFF;
    case 0x0F: return 0xF0F0F0;  // button face
    case 0x10: return 0xA0A0A0;
    case 0x11: return 0x6D6D6D;
    case 0x12: return 0x000000;
    case 0x14: return 0xFFFFFF;  // button highlight
    case 0x16: return 0xE3E3E3;  // 3-D light
    case 0x17: return 0x000000;
    case 0x18: return 0xE1FFFF;  // info background
    // A system index with no entry here resolves to black.
    default: return 0x000000;
    }
}

bool TryStringToColor(const QString &input, TColor &out)
{
    // Names match without regard to case after trimming. Any other text must pass TryStrToInt64;
    // otherwise false comes back and out is left as it was.
    QString s = input.trimmed();
    for (const NamedColor &nc : Names) {
        if (s.compare(QLatin1String(nc.name), Qt::CaseInsensitive) == 0) {
            out = nc.value;
            return true;
        }
    }
    qint64 v;
    if (!TryStrToInt64(s, v))
        return false;
    out = static_cast<TColor>(v);
    return true;
}

TColor StringToColor(const QString &s, TColor def)
{
    TColor c;
    return TryStringToColor(s, c) ? c : def;
}

QString ColorToString(TColor c)
{
    for (const NamedColor &nc : Names)
        if (nc.value == c)
            return QLatin1String(nc.name);
    // A value with no name is written as '$' and eight hex digits of its 32-bit pattern, e.g.
    // RGBColor(1,2,3) gives "$00030201".
    return QLatin1Char('$') + IntToHex(static_cast<std::uint32_t>(c), 8);
}
