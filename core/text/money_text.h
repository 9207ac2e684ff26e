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
