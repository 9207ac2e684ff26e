/*
 * Builds the shared chrome of the small add and modify dialogs onto a form and keeps it working.
 * The constructor lays out a client panel, a bottom bar (record navigator, continuous box, save
 * and close buttons) and a two-panel status bar, and stores each new widget in the caller's
 * TEditDialogParts. Shown restores the continuous box from the "AddAlter" key of the INI section
 * given at construction, and the box's click handler writes that key back. BindGrid gives the
 * navigator a callback into GotoRow, which moves the bound grid's current row and runs the form's
 * ac_Reload. ContinueAfterSave either closes the dialog or steps the navigator forward, and the
 * caption methods keep the first window title so that one mark can be appended and later replaced.
 */
#include "modules/shared/baseforms/edit_dialog_frame.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/skinned_controls.h"
#include "controls/skin/status_bar.h"
#include "core/session/qel_ini.h"
#include "framework/form_ex.h"
#include "framework/fr_record.h"
#include "framework/qel_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace
{
// One key name is shared by the write in the box's click handler and the read in Shown, so both
// touch the same INI value.
const char *const kAddAlterKey = "AddAlter";
} // namespace

TEditDialogFrame::TEditDialogFrame(TQelForm *form, TEditDialogParts &parts,
                                   const QString &iniSection)
    : m_form(form), m_parts(parts), m_section(iniSection)
{
    // These are reference aliases into parts, so assigning a new widget to one stores it in the
    // caller's struct. m_parts refers to that same struct, which is how the lambdas and later
    // methods find the widgets.
    QWidget *&pnlClient = parts.pnlClient, *&pnlBottom = parts.pnlBottom;
    TfrRecord *&frRecord1 = parts.frRecord1;
    QCheckBox *&chkSeries = parts.chkSeries;
    TkivBitBtn *&btnSave = parts.btnSave, *&btnClose = parts.btnClose;
    TkivStatusBar *&SB = parts.SB;
    // The vertical layout stacks three rows in this order: the client panel (stretch 1, so it
    // takes the spare height), the fixed 50-pixel bottom bar and the status bar.
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pnlClient = new QWidget(form);
    pnlClient->setObjectName(QStringLiteral("pnlClient"));
    pnlClient->setContentsMargins(8, 12, 8, 0);
    layout->addWidget(pnlClient, 1);

    pnlBottom = new QWidget(form);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setFixedHeight(50);
    auto *bottom = new QHBoxLayout(pnlBottom);
    bottom->setContentsMargins(8, 0, 8, 0);
    frRecord1 = new TfrRecord(pnlBottom);
    frRecord1->setObjectName(QStringLiteral("frRecord1"));
    bottom->addWidget(frRecord1);
    // The stretch keeps the navigator at the left and pushes the box and both buttons to the right
    // edge.
    bottom->addStretch(1);
    chkSeries = new QCheckBox(QStringLiteral("连续增加"), pnlBottom);
    chkSeries->setObjectName(QStringLiteral("chkSeries"));
    // The box starts checked here, and Shown may then change it from the stored setting.
    chkSeries->setChecked(true);
    bottom->addWidget(chkSeries);
    btnSave = new TkivBitBtn(pnlBottom);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    // The buttons take the form's action texts as they are at construction time.
    btnSave->setText(form->act_Save->text());
    bottom->addWidget(btnSave);
    btnClose = new TkivBitBtn(pnlBottom);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setText(form->act_Close->text());
    bottom->addWidget(btnClose);
    layout->addWidget(pnlBottom);

    SB = new TkivStatusBar(form);
    SB->setObjectName(QStringLiteral("SB"));
    // The status bar gets two panels: panel 0 for hints from ShowHint and panel 1 for the key hint
    // that Shown writes.
    SB->AddPanel();
    SB->AddPanel();
    layout->addWidget(SB);

    // A button click runs the form's action with the button as sender, so the action's own
    // handling applies. Using the form as context ends the connections when the form is destroyed.
    QObject::connect(btnSave, &QPushButton::clicked, form,
                     [this] { m_form->act_Save->Execute(m_parts.btnSave); });
    QObject::connect(btnClose, &QPushButton::clicked, form,
                     [this] { m_form->act_Close->Execute(m_parts.btnClose); });
    // clicked fires only on user interaction, so the setChecked calls in Shown and BindGrid do not
    // rewrite the setting; a user click stores "1" or "0".
    QObject::connect(chkSeries, &QCheckBox::clicked, form, [this](bool checked) {
        GetQelParam()->qelIni()->writeIni(m_section, QLatin1String(kAddAlterKey),
                                          checked ? QStringLiteral("1") : QStringLiteral("0"));
    });
}

void TEditDialogFrame::Shown()
{
    // The title is captured before any mark is appended, so BaseCaption's cache holds the unmarked
    // caption.
    BaseCaption();
    m_parts.SB->setPanelWidth(0, 434);
    m_parts.SB->setPanelWidth(1, 400);
    m_parts.SB->setPanelText(1, QStringLiteral("Ctrl+S 保存, ESC 退出"));
    m_form->QelFormEx1->SetControlHint();
    m_form->QelFormEx1->SetFormHint(m_form->GetFormHint());
    // The default "1" checks the box when the key is missing.
    const QString addAlter = GetQelParam()->qelIni()->readIni(
        m_section, QLatin1String(kAddAlterKey), QStringLiteral("1"));
    if (addAlter == QLatin1String("1"))
        m_parts.chkSeries->setChecked(true);
    else if (addAlter == QLatin1String("0"))
        m_parts.chkSeries->setChecked(false);
}

void TEditDialogFrame::ShowHint(const QString &sHint)
{
    // The two leading blanks pad the hint inside panel 0.
    m_parts.SB->setPanelText(0, QStringLiteral("  ") + sHint);
}

void TEditDialogFrame::BindGrid(TkivInputGrid *sg)
{
    // m_sg is a QPointer, so once the grid is destroyed both Grid() and GotoRow see null.
    m_sg = sg;
    if (!sg) {
        // Unbinding sets the navigator back to index 1 with no move callback and navigation turned
        // off.
        m_parts.frRecord1->setIndex(1, nullptr, false);
        return;
    }
    // The navigator starts at the grid's current row, and every later move is routed through
    // GotoRow.
    m_parts.frRecord1->setIndex(
        sg->Row(), [this](int index, int &count) { return GotoRow(index, count); }, true);
    // With a grid bound, the box means continuous modify, so its caption changes and it is checked
    // whatever the stored setting says.
    m_parts.chkSeries->setText(QStringLiteral("连续修改"));
    m_parts.chkSeries->setChecked(true);
}

TkivInputGrid *TEditDialogFrame::Grid() const
{
    return m_sg;
}

bool TEditDialogFrame::GotoRow(int Index, int &Count)
{
    if (!m_sg)
        return false;
    // Count leaves out the title row: with 11 used rows Count is 10, and the data rows are 1..10.
    Count = m_sg->GetUseRowCount() - 1;
    // Worked clamping: 0 or a negative index becomes 1, and 15 with Count 10 becomes 10. With no
    // data rows Count is 0, so Index ends at 0, the current row stays as it is, and the reload
    // below still runs.
    if (Index < 2)
        Index = 1;
    if (Index > Count)
        Index = Count;
    if (Index >= 1)
        m_sg->setRow(Index);
    // The reload handler reports failure through m_isNoErr, and that flag becomes this method's
    // answer.
    m_form->ac_Reload->Execute(m_form->ac_Reload);
    return m_form->m_isNoErr;
}

bool TEditDialogFrame::ContinueAfterSave()
{
    // With the box unchecked, modal result 1 closes the dialog, and false tells the caller to
    // stop.
    if (!m_parts.chkSeries->isChecked()) {
        m_form->setModalResult(1);
        return false;
    }
    // The navigator advances only when a grid is bound, its next handler exists and it is not on
    // the last record. For example, index 10 of count 10 stays put, but the answer is still true.
    if (m_sg && m_parts.frRecord1->imgNext->OnClick &&
        m_parts.frRecord1->Index() < m_parts.frRecord1->Count())
        m_parts.frRecord1->imgNext->OnClick();
    return true;
}

QString TEditDialogFrame::BaseCaption() const
{
    // The title is cached on the first call with a non-empty title (mutable allows this in a const
    // method). After that, later title changes, including those made by SetCaptionMark, do not
    // touch the cache.
    if (m_caption.isEmpty())
        m_caption = m_form->windowTitle();
    return m_caption;
}

void TEditDialogFrame::SetCaptionMark(const QString &mark)
{
    // Because the base comes from the cache, setting mark A and then mark B gives base+B rather
    // than base+A+B.
    m_form->setWindowTitle(BaseCaption() + mark);
}
