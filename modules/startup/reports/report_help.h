#pragma once
// TfReportHelp: the explanation of a general report ("报表说明"), edited in the document
// editor in design mode on landscape pages with 5 mm margins. The file is the report's
// name + "D"; saving writes the document's plain body (no head), which the document loader
// reads back. A file the loader cannot read (the old engine's format) opens as an empty
// document with a hint, and is replaced only after the user agrees to it by name.
// Call order: construct, LoadDoc, show modally. Main thread only.

#include "framework/qel_form.h"

#include <QColor>
#include <functional>

class QComboBox;
class QFontComboBox;
class QPushButton;
class QToolButton;
class TkivRichview;
struct TTextStyle;

namespace qel::startup
{

class TfReportHelp : public TQelForm
{
    Q_OBJECT
public:
    static constexpr double PageMarginMm = 5;

    explicit TfReportHelp(QWidget *parent = nullptr);

    // name: the file name without the final "D"; false only for an empty name.
    bool LoadDoc(const QString &name);
    // Writes the document to the file; false when declined or the file cannot be written.
    bool Save();
    QString FileName() const { return m_file; }
    // The file exists in a format the loader cannot read.
    bool OldFormat() const { return m_oldFormat; }
    // A zoom box text as a percentage: a non-number counts as 100.
    static int ZoomOf(const QString &text);

    // The text tools: each changes only its own property of the selected runs (of the
    // typing style without a selection), then gives the editor the focus. Marker and
    // style-protected runs keep their style.
    void ApplyFontName(const QString &name);
    void ApplyFontSize(const QString &text);
    void ToggleFontStyle(int fontStyleBit);
    void ApplyTextColor(bool background);
    void InsertPicture();

    TkivRichview *RV = nullptr;
    QComboBox *cbbZoom = nullptr;
    QPushButton *btnSave = nullptr; // "保存"
    QFontComboBox *cbbFont = nullptr;
    QComboBox *cbbFontSize = nullptr;
    QToolButton *btnBold = nullptr;
    QToolButton *btnItalic = nullptr;
    QToolButton *btnUnderline = nullptr;
    QToolButton *btnColor = nullptr;     // text colour
    QToolButton *btnBackColor = nullptr; // background colour
    QToolButton *btnPicture = nullptr;

    // What the tools ask the user; tests answer instead. Beep: an unknown font name or a
    // size that is no number. PickColor: false when cancelled. PickPicture: a picture file,
    // empty when cancelled.
    std::function<void()> Beep;
    std::function<bool(const QColor &initial, QColor &chosen)> PickColor;
    std::function<QString()> PickPicture;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // The tools show the style at the caret.
    void syncTools();
    void applyTextStyle(const std::function<void(TTextStyle &)> &change);
    const TTextStyle &typingStyle() const;

    QString m_file;
    bool m_oldFormat = false;
};

// Makes TfReportHelp the general report's help dialog.
void RegisterReportHelpDialog();

} // namespace qel::startup
