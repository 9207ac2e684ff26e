/*
 * Edits the rich-text explanation that belongs to a report, kept in a file named after the report
 * file with a trailing "D". The toolbar drives the TkivRichview editor, and every font, size,
 * style and colour change goes through applyTextStyle. That function maps each selected run's
 * style number to an equal existing style or to a newly added one. syncTools copies the caret's
 * style back into the tools after each change, key release or click. LoadDoc must run first: it
 * sets the file that Save writes, and until then Save returns false. RegisterReportHelpDialog
 * makes TfReport open this form as a modal window.
 */
#include "modules/startup/reports/report_help.h"

#include "modules/startup/documents/doc_body.h"
#include "modules/startup/documents/doc_model.h"
#include "modules/startup/documents/doc_styles.h"
#include "modules/startup/documents/widgets/richview.h"
#include "modules/startup/reports/general_report.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/widgets/message_box.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace qel::startup
{

// Builds the toolbar and the editor in design mode, then installs event filters. They go on the
// viewport (wheel zoom, clicks), on the editor (key releases) and on both combo line edits
// (Enter).
TfReportHelp::TfReportHelp(QWidget *parent) : TQelForm(parent)
{
    setObjectName(QStringLiteral("fReportHelp"));
    setWindowTitle(QStringLiteral("报表说明"));
    resize(900, 600);
    auto *lay = new QVBoxLayout(this);
    auto *tools = new QHBoxLayout;
    btnSave = new QPushButton(QStringLiteral("保存"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    cbbZoom = new QComboBox(this);
    cbbZoom->setObjectName(QStringLiteral("cbbZoom"));
    cbbZoom->setEditable(true);
    // The zoom box is editable, so any typed text reaches ZoomOf, which turns text that is not a
    // positive number into 100.
    for (int z : {25, 50, 75, 100, 150, 200, 500})
        cbbZoom->addItem(QString::number(z));
    cbbZoom->setCurrentText(QStringLiteral("100"));
    cbbFont = new QFontComboBox(this);
    cbbFont->setObjectName(QStringLiteral("cbbFont"));
    cbbFont->setInsertPolicy(QComboBox::NoInsert);
    cbbFontSize = new QComboBox(this);
    cbbFontSize->setObjectName(QStringLiteral("cbbFontSize"));
    cbbFontSize->setEditable(true);
    cbbFontSize->setInsertPolicy(QComboBox::NoInsert);
    for (int z : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        cbbFontSize->addItem(QString::number(z));
    // The buttons take no focus, so clicking one leaves the editor's selection and caret where
    // they are for the style change.
    auto tool = [this](const char *name, const QString &text, const QString &tip) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(tip);
        b->setFocusPolicy(Qt::NoFocus); // the selection stays in the editor
        return b;
    };
    btnBold = tool("btnBold", QStringLiteral("B"), QStringLiteral("粗体"));
    btnItalic = tool("btnItalic", QStringLiteral("I"), QStringLiteral("斜体"));
    btnUnderline = tool("btnUnderline", QStringLiteral("U"), QStringLiteral("下划线"));
    btnColor = tool("btnColor", QStringLiteral("A"), QStringLiteral("文字颜色"));
    btnBackColor = tool("btnBackColor", QStringLiteral("背景"), QStringLiteral("背景颜色"));
    btnPicture = tool("btnPicture", QStringLiteral("图片"), QStringLiteral("插入图片"));
    for (QToolButton *b : {btnBold, btnItalic, btnUnderline})
        b->setCheckable(true);
    QFont f = btnBold->font();
    f.setBold(true);
    btnBold->setFont(f);
    f = btnItalic->font();
    f.setItalic(true);
    btnItalic->setFont(f);
    f = btnUnderline->font();
    f.setUnderline(true);
    btnUnderline->setFont(f);
    tools->addWidget(btnSave);
    tools->addWidget(cbbZoom);
    tools->addWidget(cbbFont);
    tools->addWidget(cbbFontSize);
    for (QToolButton *b : {btnBold, btnItalic, btnUnderline, btnColor, btnBackColor, btnPicture})
        tools->addWidget(b);
    tools->addStretch(1);
    lay->addLayout(tools);
    RV = new TkivRichview(this);
    RV->setObjectName(QStringLiteral("RV"));
    RV->setQelEditMode(emDesign);
    RV->Loaded();
    lay->addWidget(RV, 1);
    RV->viewport()->installEventFilter(this);
    RV->installEventFilter(this);
    // These three hooks are plain function members; every caller checks them for null before
    // calling.
    Beep = [] { QApplication::beep(); };
    PickColor = [this](const QColor &initial, QColor &chosen) {
        chosen = QColorDialog::getColor(initial, this);
        return chosen.isValid();
    };
    PickPicture = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("插入图片"), QString(),
                                            QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif)"));
    };
    // Fires on every edit of the text, so typing "150" applies 1, 15 and then 150 percent in turn.
    connect(cbbZoom, &QComboBox::currentTextChanged, this,
            [this](const QString &text) { RV->setZoomPercent(ZoomOf(text)); });
    // A choice from the list; Enter on a typed name or size goes through the event filter.
    connect(cbbFont, &QComboBox::textActivated, this,
            [this](const QString &t) { ApplyFontName(t); });
    connect(cbbFontSize, &QComboBox::textActivated, this,
            [this](const QString &t) { ApplyFontSize(t); });
    cbbFont->lineEdit()->installEventFilter(this);
    cbbFontSize->lineEdit()->installEventFilter(this);
    connect(btnBold, &QToolButton::clicked, this, [this] { ToggleFontStyle(fsBold); });
    connect(btnItalic, &QToolButton::clicked, this, [this] { ToggleFontStyle(fsItalic); });
    connect(btnUnderline, &QToolButton::clicked, this, [this] { ToggleFontStyle(fsUnderline); });
    connect(btnColor, &QToolButton::clicked, this, [this] { ApplyTextColor(false); });
    connect(btnBackColor, &QToolButton::clicked, this, [this] { ApplyTextColor(true); });
    connect(btnPicture, &QToolButton::clicked, this, [this] { InsertPicture(); });
    connect(btnSave, &QPushButton::clicked, this, [this] {
        if (Save())
            ShowHintMessage(QStringLiteral("保存成功！"), false, 1500);
    });
}

// A number is read after trimming, and anything not positive falls back to 100: " 150 " gives 150,
// while "abc", "0" or "-5" give 100. There is no upper cap here; only the wheel clamps to 500.
int TfReportHelp::ZoomOf(const QString &text)
{
    bool ok = false;
    const int z = text.trimmed().toInt(&ok);
    return ok && z > 0 ? z : 100;
}

// Returns false only for an empty name. Otherwise the name "sales.rpt" becomes "sales.rptD". A
// missing file opens a blank explanation that Save will create. A file the editor cannot read is
// marked old-format, so Save asks before replacing it.
bool TfReportHelp::LoadDoc(const QString &name)
{
    if (name.isEmpty())
        return false;
    m_file = name + QLatin1Char('D');
    m_oldFormat = false;
    RV->Clear();
    if (QFileInfo::exists(m_file) && !RV->QelLoadDoc(m_file)) {
        // The old engine's files: the explanation starts again rather than failing.
        m_oldFormat = true;
        RV->Clear();
        ShowHintMessage(QStringLiteral("说明文件【") + QFileInfo(m_file).fileName() +
                            QStringLiteral("】是旧格式，无法读取，已打开空白说明"),
                        true, 1500);
    }
    // Every load, including a blank one, is set to landscape by swapping a portrait page's width
    // and height, with PageMarginMm on all four margins.
    TPageSetup page = RV->document().pageSetup();
    if (page.width < page.height)
        std::swap(page.width, page.height);
    page.left = page.top = page.right = page.bottom = PageMarginMm;
    RV->document().setPageSetup(page);
    RV->pageSetupChanged();
    // The reload resets the editor, so the zoom shown in the box is applied again.
    RV->setZoomPercent(ZoomOf(cbbZoom->currentText()));
    syncTools();
    return true;
}

// A typing-style number outside the part's style list falls back to style 0, which assumes the
// list is never empty.
const TTextStyle &TfReportHelp::typingStyle() const
{
    const auto &styles = RV->document().textStyles(RV->activePart());
    const int n = RV->typingStyle();
    return styles[n >= 0 && size_t(n) < styles.size() ? size_t(n) : 0];
}

void TfReportHelp::applyTextStyle(const std::function<void(TTextStyle &)> &change)
{
    TQelDocument &doc = RV->document();
    const TDocPartKind part = RV->activePart();
    // The style of a run after the change: an equal one is shared, else one is added.
    auto changed = [&](int styleNo) {
        const auto &styles = doc.textStyles(part);
        if (styleNo < 0 || size_t(styleNo) >= styles.size())
            styleNo = 0;
        TTextStyle s = styles[size_t(styleNo)];
        if (s.isMarker() || (s.protection & tpStyleProtect))
            return styleNo;
        change(s);
        const auto it = std::find(styles.begin(), styles.end(), s);
        return it != styles.end() ? int(it - styles.begin()) : doc.addTextStyle(part, s);
    };
    const QTextCursor cur = RV->textCursor();
    // With no selection only the style used for further typing changes; the text itself is
    // untouched.
    if (!cur.hasSelection()) {
        RV->setTypingStyle(changed(RV->typingStyle()));
        RV->setFocus();
        syncTools();
        return;
    }
    QTextDocument *td = doc.document(part);
    const int from = cur.selectionStart(), to = cur.selectionEnd();
    struct Piece {
        int from, to;
        QTextCharFormat format;
    };
    // The runs are collected first and changed afterwards, so the format edits do not disturb the
    // walk over blocks and fragments.
    std::vector<Piece> pieces;
    // Blocks in document order, table cells included; pictures and controls are no runs.
    for (QTextBlock b = td->findBlock(from); b.isValid() && b.position() < to; b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            // Each fragment is clipped to the selection: a fragment at 10..30 with a selection of
            // 15..20 becomes a piece at 15..20.
            const int fs = std::max(fr.position(), from);
            const int fe = std::min(fr.position() + fr.length(), to);
            const QTextCharFormat f = fr.charFormat();
            // Only plain text runs carrying a style number are changed; objects and images keep
            // their format.
            if (fs < fe && f.objectType() == QTextFormat::NoObject && !f.isImageFormat() &&
                f.hasProperty(qeldoc::StyleNo))
                pieces.push_back({fs, fe, f});
        }
    {
        // All the run edits happen inside one TDocEditGroup, which closes at the end of this scope
        // before contentChanged is called.
        TDocEditGroup group(doc, part);
        for (const Piece &p : pieces) {
            const int n = changed(p.format.intProperty(qeldoc::StyleNo));
            QTextCursor c(td);
            c.setPosition(p.from);
            c.setPosition(p.to, QTextCursor::KeepAnchor);
            // The run format is rebuilt from the new style number, while the run's Tag and Hint
            // are carried over.
            c.setCharFormat(doc.runFormat(part, n, p.format.stringProperty(qeldoc::Tag),
                                          p.format.stringProperty(qeldoc::Hint)));
        }
    }
    RV->contentChanged();
    RV->setFocus();
    syncTools();
}

void TfReportHelp::syncTools()
{
    const TTextStyle &s = typingStyle();
    // The blockers stop the boxes' signals while they are filled, so showing the caret's style
    // does not reach the connected handlers.
    const QSignalBlocker blockFont(cbbFont), blockSize(cbbFontSize);
    cbbFont->setEditText(s.fontName);
    cbbFontSize->setEditText(QString::number(s.size));
    btnBold->setChecked(s.fontStyle & fsBold);
    btnItalic->setChecked(s.fontStyle & fsItalic);
    btnUnderline->setChecked(s.fontStyle & fsUnderline);
}

void TfReportHelp::ApplyFontName(const QString &name)
{
    const QString n = name.trimmed();
    const QStringList families = QFontDatabase::families();
    // The name is matched without regard to case, and the installed family's own spelling is
    // stored, so "arial" is saved as "Arial".
    const auto known = std::find_if(families.begin(), families.end(), [&](const QString &f) {
        return f.compare(n, Qt::CaseInsensitive) == 0;
    });
    if (n.isEmpty() || known == families.end()) {
        if (Beep)
            Beep();
        return;
    }
    applyTextStyle([family = *known](TTextStyle &s) { s.fontName = family; });
}

void TfReportHelp::ApplyFontSize(const QString &text)
{
    bool ok = false;
    const int size = text.trimmed().toInt(&ok);
    // Sizes from 1 to 1638 are accepted. Texts such as "0", "abc" or "2000" only beep and change
    // nothing.
    if (!ok || size <= 0 || size > 1638) {
        if (Beep)
            Beep();
        return;
    }
    applyTextStyle([size](TTextStyle &s) { s.size = size; });
}

void TfReportHelp::ToggleFontStyle(int fontStyleBit)
{
    // The caret's style decides: set when it lacks the style, cleared when it has it.
    const bool on = !(typingStyle().fontStyle & fontStyleBit);
    applyTextStyle([fontStyleBit, on](TTextStyle &s) {
        s.fontStyle = on ? (s.fontStyle | fontStyleBit) : (s.fontStyle & ~fontStyleBit);
    });
}

void TfReportHelp::ApplyTextColor(bool background)
{
    const TTextStyle &now = typingStyle();
    const TColor current = background ? now.backColor : now.color;
    QColor chosen;
    // A style without a colour (clNone) opens the picker at white. A cancelled dialog gives an
    // invalid colour, and then nothing changes.
    if (!PickColor || !PickColor(QelColor(current == clNone ? clWhite : current), chosen) ||
        !chosen.isValid())
        return;
    const TColor c = RGBColor(chosen.red(), chosen.green(), chosen.blue());
    applyTextStyle([c, background](TTextStyle &s) { (background ? s.backColor : s.color) = c; });
}

void TfReportHelp::InsertPicture()
{
    const QString file = PickPicture ? PickPicture() : QString();
    // An empty path means the picker was cancelled or is not set.
    if (file.isEmpty())
        return;
    QImage image;
    if (!image.load(file) || image.isNull()) {
        ShowHintMessage(QStringLiteral("图片【") + QFileInfo(file).fileName() +
                            QStringLiteral("】无法读取"),
                        true, 1500);
        return;
    }
    QTextCursor c = RV->textCursor();
    // The selection is dropped first, so the picture is inserted at the caret instead of replacing
    // text. It is named after the file's base name, for example "logo" from "logo.png".
    c.clearSelection();
    RV->document().insertPicture(c, image, QFileInfo(file).completeBaseName());
    RV->setTextCursor(c);
    RV->contentChanged();
    RV->setFocus();
}

bool TfReportHelp::eventFilter(QObject *watched, QEvent *e)
{
    // Ctrl+wheel zooms the editor in steps of 10; the zoom box follows.
    if (watched == RV->viewport() && e->type() == QEvent::Wheel) {
        auto *w = static_cast<QWheelEvent *>(e);
        if (w->modifiers() & Qt::ControlModifier) {
            // One wheel notch is 120 units. Two notches up from 100 gives 120, clamped to 10..500.
            // A delta below one notch gives no step, but the Ctrl+wheel event is still consumed.
            const int steps = w->angleDelta().y() / 120;
            if (steps != 0) {
                RV->setZoomPercent(std::clamp(RV->zoomPercent() + 10 * steps, 10, 500));
                // Setting the box text emits currentTextChanged, which applies the same zoom once
                // more.
                cbbZoom->setCurrentText(QString::number(RV->zoomPercent()));
            }
            return true;
        }
    }
    // Keys and clicks move the caret: the tools follow it.
    if ((watched == RV && e->type() == QEvent::KeyRelease) ||
        (watched == RV->viewport() && e->type() == QEvent::MouseButtonRelease))
        syncTools();
    // Enter in either line edit applies the typed text, and returning true keeps the key from the
    // combo box.
    if (e->type() == QEvent::KeyPress &&
        (watched == cbbFont->lineEdit() || watched == cbbFontSize->lineEdit())) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == cbbFont->lineEdit())
                ApplyFontName(cbbFont->lineEdit()->text());
            else
                ApplyFontSize(cbbFontSize->lineEdit()->text());
            return true;
        }
    }
    return TQelForm::eventFilter(watched, e);
}

bool TfReportHelp::Save()
{
    if (m_file.isEmpty())
        return false;
    // Replacing an old-format file needs a Yes; any other answer saves nothing.
    if (m_oldFormat &&
        QelMessageBox(QStringLiteral("说明文件【") + m_file +
                          QStringLiteral("】是旧格式，保存将替换它，是否继续？"),
                      QStringLiteral("提示"), MB_YESNO | MB_ICONQUESTION, this) != IDYES)
        return false;
    // QSaveFile writes to a temporary file and only replaces the target on commit, so a failed
    // write leaves the existing file as it was.
    QSaveFile f(m_file);
    if (!f.open(QIODevice::WriteOnly) || f.write(WriteBody(RV->document())) < 0 || !f.commit()) {
        ShowHintMessage(QStringLiteral("说明文件【") + m_file + QStringLiteral("】无法保存"),
                        true, 1500);
        return false;
    }
    // Once saved, the file is in the current format, so later saves no longer ask.
    m_oldFormat = false;
    return true;
}

void RegisterReportHelpDialog()
{
    // The dialog lives on the stack with the report form as parent but shows as its own window,
    // titled with the given caption. It reports false only when LoadDoc refuses an empty file
    // name.
    TfReport::HelpDialog = [](TfReport *form, const QString &file, const QString &caption) {
        TfReportHelp dialog(form);
        dialog.setWindowFlag(Qt::Window);
        dialog.setWindowTitle(caption);
        if (!dialog.LoadDoc(file))
            return false;
        dialog.qelShowModal(wsNormal);
        return true;
    };
}

} // namespace qel::startup
