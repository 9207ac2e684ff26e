/*
 * A dialog that edits a formula widget's settings. It shows a grid of formula types read from the
 * widget's layout list, a grid of the chosen type's parameters with editable values, a font size,
 * a colour and a preview widget. SetRVFomula fills the type grid, copies an outside widget's data
 * into the preview, and selects the type named by the "Style" value. SelectType fills the value
 * grid from that type's Param text. Edits rebuild a "|"-separated string with GetRVFomulaStr and
 * load it into the preview, while m_initing holds refreshes back during SetRVFomula; EditFomula
 * writes the string back on OK.
 */
#include "modules/startup/documents/widgets/formula_editor.h"

#include "controls/grids/crmgrid/crm_grid.h"
#include "modules/startup/documents/widgets/rv_controls.h"
#include "platform/vcl/color.h"
#include "platform/vcl/string_list.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>

namespace {

// The first dictionary line names the fields, and each row string gives one column's values in
// that order, separated by "|".
void setupFormulaGrid(TCrmGrid *grid, const QStringList &rows)
{
    TStringList dict;
    dict.Add(QStringLiteral("f_Name|f_DisplayName|f_UseState|f_ShowOrder|f_ShowLen|f_DataType|f_SQL|f_Align"));
    for (const QString &r : rows)
        dict.Add(r);
    grid->InitDict(dict);
    grid->setRowHeights(0, 0);
}

// Offered after the "auto" entry; SetRVFomula finds a colour again by its ColorToString name.
const TColor formulaColors[] = {clBlack, clMaroon, clGreen, clOlive, clNavy, clPurple,
                                clTeal,  clGray,   clRed,   clLime,  clBlue, clFuchsia};

}  // namespace

TfEditRVFomula::TfEditRVFomula(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("公式编辑器"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(560, 420);
    auto *typeBox = new QGroupBox(QStringLiteral("公式类型"), this);
    typeBox->setGeometry(8, 8, 160, 260);
    sgType = new TCrmGrid(typeBox);
    sgType->setGeometry(6, 20, 148, 232);
    setupFormulaGrid(sgType, {QStringLiteral("ID|ID|1|0|0|varchar||0"),
                              QStringLiteral("Param|Param|1|0|0|varchar||0"),
                              QStringLiteral("Name|Name|1|1|120|varchar||3")});
    // Whole rows are selected and cells are read-only; the viewport filter turns each mouse
    // release into a SelectType of the current row.
    sgType->setOptions((sgType->Options() | goRowSelect) & ~goEditing);
    sgType->viewport()->installEventFilter(this);
    auto *valueBox = new QGroupBox(QStringLiteral("内容："), this);
    valueBox->setGeometry(176, 8, 376, 160);
    sgValue = new TCrmGrid(valueBox);
    sgValue->setGeometry(6, 20, 364, 132);
    setupFormulaGrid(sgValue, {QStringLiteral("ID|ID|1|0|0|varchar||0"),
                               QStringLiteral("Name|Name|1|1|100|varchar||1"),
                               QStringLiteral("Value|Value|1|2|150|varchar||3")});
    sgValue->setOptions(sgValue->Options() | goEditing);
    sgValue->OnQelChangeEditCell = [this](QObject *, int, int, bool &) { refreshPreview(); };
    auto *sizeLabel = new QLabel(QStringLiteral("字体大小:"), this);
    sizeLabel->setGeometry(180, 178, 60, 22);
    cbeFontSize = new QComboBox(this);
    cbeFontSize->setEditable(true);
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18})
        cbeFontSize->addItem(QString::number(s));
    cbeFontSize->setCurrentText(QStringLiteral("10"));
    cbeFontSize->setGeometry(244, 178, 70, 22);
    cmbFontColor = new QComboBox(this);
    // The auto entry carries an invalid QVariant, so GetRVFomulaStr writes no FontColor for it.
    cmbFontColor->addItem(QStringLiteral("自动"), QVariant());
    for (TColor c : formulaColors)
        cmbFontColor->addItem(ColorToString(c), QVariant::fromValue(qint64(c)));
    cmbFontColor->setGeometry(324, 178, 110, 22);
    auto fontChanged = [this] {
        if (!m_initing)
            refreshPreview();
    };
    connect(cbeFontSize, &QComboBox::currentTextChanged, this, fontChanged);
    connect(cmbFontColor, &QComboBox::currentIndexChanged, this, fontChanged);
    auto *previewBox = new QGroupBox(QStringLiteral("效果预览"), this);
    previewBox->setGeometry(176, 208, 376, 160);
    auto *scroll = new QScrollArea(previewBox);
    scroll->setGeometry(6, 20, 364, 132);
    srvf = new TkivRVFomula;
    srvf->setAutoSize(true);
    scroll->setWidget(srvf);
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setDefault(true);
    btnOk->setGeometry(380, 380, 80, 28);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setGeometry(468, 380, 80, 28);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfEditRVFomula::~TfEditRVFomula() = default;

void TfEditRVFomula::SetRVFomula(TkivRVFomula *vf)
{
    // With no widget the dialog's own preview stands in: its layout list is read, but no data is
    // copied and no font is read back.
    if (!vf)
        vf = srvf;
    setWindowTitle(QStringLiteral("公式编辑器 - ") + vf->objectName().mid(1));
    m_initing = true;
    const QStringList layouts = vf->GetDrawRVFomulaList();
    // Row 0 is the header. Each layout is "ID=param", and the shown name is the text after
    // "style=" up to the next "|" (at most 50 characters), else the ID. For example,
    // "A=style=Big|id=x" gives ID "A", param "style=Big|id=x" and name "Big".
    sgType->ClearGrid(1 + int(layouts.size()));
    for (int i = 0; i < layouts.size(); ++i) {
        const QString style = layouts.at(i).section(QLatin1Char('='), 0, 0);
        const QString param = layouts.at(i).mid(style.size() + 1);
        const qsizetype at = param.indexOf(QStringLiteral("style="));
        const QString name = at < 0 ? style
                                    : param.mid(at + 6, 50).section(QLatin1Char('|'), 0, 0);
        sgType->SetValue(QStringLiteral("ID"), style, i + 1);
        sgType->SetValue(QStringLiteral("Param"), param, i + 1);
        sgType->SetValue(QStringLiteral("Name"), name, i + 1);
    }
    if (vf != srvf) {
        srvf->SetData(vf->FomulaData().lines());
        const QColor c = srvf->fontColor();
        // Red goes in the low byte so the name matches the combo's items; a missing name (-1) and
        // index 0 both select auto.
        const TColor color = TColor(c.red() | (c.green() << 8) | (c.blue() << 16));
        const int colorIndex = cmbFontColor->findText(ColorToString(color));
        cmbFontColor->setCurrentIndex(colorIndex > 0 ? colorIndex : 0);
        cbeFontSize->setCurrentText(QString::number(srvf->font().pointSize()));
    }
    // The last row whose ID equals Style, ignoring case, wins; without a match row 1 is used.
    const QString style = srvf->GetFomulaValue(QStringLiteral("Style"));
    int row = 1;
    for (int r = 1; r <= int(layouts.size()); ++r)
        if (sgType->GetValue(QStringLiteral("ID"), QString(), r).compare(style, Qt::CaseInsensitive) == 0)
            row = r;
    // m_initing is still true here, so this SelectType draws no preview.
    SelectType(row);
    m_initing = false;
}

void TfEditRVFomula::SelectType(int row)
{
    // Only rows from 1 to the used row count minus one are accepted, so with no layouts nothing
    // changes.
    if (row < 1 || row >= sgType->GetUseRowCount())
        return;
    sgType->setRow(row);
    const QString param = sgType->GetValue(QStringLiteral("Param"), QString(), row);
    // Param holds "|"-separated groups of comma-separated key=value pairs, and only groups with an
    // id give a row. For example, "id=a,name=Alpha|name=B" gives one row, a/Alpha, whose value
    // comes from the preview. An empty Param leaves the value grid as it was.
    if (!param.isEmpty()) {
        QStringList ids, names;
        for (const QString &part : param.split(QLatin1Char('|'))) {
            QString id, name;
            for (const QString &pair : part.split(QLatin1Char(','))) {
                const QString key = pair.section(QLatin1Char('='), 0, 0).trimmed();
                const QString value = pair.section(QLatin1Char('='), 1);
                if (key.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0)
                    id = value;
                else if (key.compare(QLatin1String("name"), Qt::CaseInsensitive) == 0)
                    name = value;
            }
            if (!id.isEmpty()) {
                ids << id;
                names << name;
            }
        }
        // At least two rows are kept, so one empty data row remains when no ids are found.
        sgValue->ClearGrid(std::max(2, 1 + int(ids.size())));
        for (int i = 0; i < ids.size(); ++i) {
            sgValue->SetValue(QStringLiteral("ID"), ids.at(i), i + 1);
            sgValue->SetValue(QStringLiteral("Name"), names.at(i), i + 1);
            sgValue->SetValue(QStringLiteral("Value"), srvf->GetFomulaValue(ids.at(i)), i + 1);
        }
    }
    if (!m_initing)
        refreshPreview();
}

// Empty sizes, the auto colour and rows missing an id or a value are skipped. For example, type A,
// size 10, auto colour and row x=5 give "Style=A|FontSize=10|x=5".
QString TfEditRVFomula::GetRVFomulaStr() const
{
    QString s = QStringLiteral("Style=") + sgType->GetValue(QStringLiteral("ID"), QString(), sgType->Row());
    if (!cbeFontSize->currentText().trimmed().isEmpty())
        s += QStringLiteral("|FontSize=") + cbeFontSize->currentText().trimmed();
    const QVariant color = cmbFontColor->currentData();
    if (color.isValid())
        s += QStringLiteral("|FontColor=") + ColorToString(TColor(color.toLongLong()));
    for (int r = 1; r < sgValue->GetUseRowCount(); ++r) {
        const QString id = sgValue->GetValue(QStringLiteral("ID"), QString(), r);
        const QString value = sgValue->GetValue(QStringLiteral("Value"), QString(), r);
        if (!id.isEmpty() && !value.isEmpty())
            s += QLatin1Char('|') + id + QLatin1Char('=') + value;
    }
    return s;
}

void TfEditRVFomula::refreshPreview()
{
    if (!m_initing)
        srvf->SetData(GetRVFomulaStr(), QLatin1Char('|'));
}

bool TfEditRVFomula::eventFilter(QObject *watched, QEvent *event)
{
    // On each release over the type grid, the type in its current row is loaded, and the base
    // filter's answer is still returned.
    if (watched == sgType->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const bool handled = QDialog::eventFilter(watched, event);
        SelectType(sgType->Row());
        return handled;
    }
    return QDialog::eventFilter(watched, event);
}

bool EditFomula(TkivRVFomula *formula)
{
    // The preview takes the widget's size and auto-size before SetRVFomula copies its data. The
    // function returns true only when OK was chosen, after the widget received the new string.
    TfEditRVFomula form(formula ? formula->window() : nullptr);
    form.srvf->resize(formula->size());
    form.srvf->setAutoSize(formula->AutoSize());
    form.SetRVFomula(formula);
    if (form.exec() != QDialog::Accepted)
        return false;
    formula->SetData(form.GetRVFomulaStr(), QLatin1Char('|'));
    return true;
}
