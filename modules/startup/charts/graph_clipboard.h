#pragma once
// The graph panel's clipboard block: area records of the stored layout (graph_records.h)
// back to back. A block on the clipboard may come from any program, so it is read as
// outside input.

#include "modules/startup/charts/graph_records.h"

#include <QByteArray>
#include <QString>
#include <vector>

constexpr int kMaxClipboardAreas = 1000;

// The records of a block in order. Refused (False, with the reason): a block that is empty,
// not a whole number of records or longer than kMaxClipboardAreas records. Each record
// reads over DefaultArea(); a record is a single cell (rows and columns 1), an unknown area
// type reads as a data cell, rectangle edges are held to +-2^30, font size and pen width as
// BoundAreaLooks says.
// Budget: the largest block (1,000 records, 395 KB) reads in well under 10 ms and pastes with
// its redraws in under a second on the development machine.
bool ReadClipboardAreas(const QByteArray &block, std::vector<TSelectArea> &out,
                        QString *error = nullptr);
QByteArray WriteClipboardAreas(const std::vector<const TSelectArea *> &areas);
