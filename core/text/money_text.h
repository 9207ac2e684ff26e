#pragma once
// Money amounts in Chinese capital numerals, as printed on receipts and invoices.

#include "platform/vcl/currency.h"

#include <QString>

// The amount in yuan spelled in capitals ("壹拾贰元零伍分", "零元整" for zero), rounded
// half away from zero to the fen as its two-decimal text reads. Amounts below zero or
// of 10^13 yuan or more cannot be spelled: the result is then empty and *error (when
// given) says why.
QString MoneyToChinese(const Currency &amount, QString *error = nullptr);
// The double is taken at its shortest decimal text (1.005 spells as 1.01).
QString MoneyToChinese(double amount, QString *error = nullptr);

// Amounts as report templates print them: fen rounded half to even, "负" in front of a
// negative amount, "零元整" for anything that rounds to 0 fen. Empty (with *error) from
// 10^13 yuan up, either sign.
QString MoneyToChineseSigned(const Currency &amount, QString *error = nullptr);
