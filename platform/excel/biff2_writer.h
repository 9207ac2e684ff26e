#pragma once
// TXlsWriter: a single-sheet Excel 2.x (BIFF2) worksheet file, for exports that need no
// office package. Create writes the opening records and the 21 built-in number formats;
// then any number of format, column-width and cell records in call order; Close writes the
// end record. The three cell attribute bytes are this writer's state (all 0 after Create)
// and go into every cell record.
//
// Limits of the format: rows 0..65535, columns 0..255, labels of at most 255 bytes. A cell
// outside that range is refused (false), never wrapped; an integer outside 0..65535 is
// written as a number record; a longer label is cut at a character boundary.

#include <QSaveFile>
#include <QString>
#include <memory>

class TXlsWriter
{
public:
    TXlsWriter() = default;
    ~TXlsWriter();
    TXlsWriter(const TXlsWriter &) = delete;
    TXlsWriter &operator=(const TXlsWriter &) = delete;

    // Creates (or replaces on Close) the file; false with ErrorString when it cannot.
    bool XlsCreate(const QString &fileName);
    // Writes the end record and replaces the file; false when any write failed (the old
    // file, if any, then stays as it was).
    bool XlsClose();
    bool IsOpen() const { return m_file != nullptr; }
    QString ErrorString() const { return m_error; }

    bool XlsWriteFormat(const QString &text);
    bool XlsWriteColWidth(int col, int chars);
    bool XlsWriteInteger(int row, int col, qint64 value);
    bool XlsWriteNumber(int row, int col, double value);
    bool XlsWriteLabel(int row, int col, const QString &text);

    void XlsSetCellProtection(bool hidden, bool locked);
    void XlsSetCellFormat(int fontIndex, int formatIndex);
    void XlsSetCellStyle(bool shaded, bool bottomBorder, bool topBorder, bool rightBorder,
                         bool leftBorder, quint8 align);

    // The built-in format texts, index 0..20, as written after Create.
    static const QStringList &BuiltinFormats();
    static constexpr int MaxRow = 65535;
    static constexpr int MaxCol = 255;
    static constexpr int MaxLabelBytes = 255;

private:
    bool record(quint16 type, const QByteArray &data);
    bool cellHead(QByteArray &data, int row, int col) const;

    std::unique_ptr<QSaveFile> m_file;
    quint8 m_attr[3] = {0, 0, 0};
    bool m_failed = false;
    QString m_error;
};

// The ANSI bytes of text, cut to at most maxBytes without splitting a character.
QByteArray AnsiBytesCut(const QString &text, int maxBytes);
