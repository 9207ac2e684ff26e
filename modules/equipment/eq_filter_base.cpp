/*
 * Adapts the shared filtered list form for the equipment views. The search lists on every change,
 * the page panel is driven by PageOK, and BuildToolBar tags and lays out the common actions.
 * Subclasses set their names, call BuildToolBar and then FormCreate. showEvent sets page 1 and
 * kPageSize on the first show, while rowChosen and showDialog serve the modal add and modify
 * dialogs.
 */
#include "modules/equipment/eq_filter_base.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "modules/shared/baseforms/set_page.h"

#include "platform/vcl/sysutils.h"

#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>

namespace qel::equipment
{

TfEqFilterBase::TfEqFilterBase(QWidget *parent, qint64 tag) : ::TfFilterBase(parent, tag)
{
    m_bHintNoRow = false;
    ac_Reload->setShortcut(QKeySequence());
    act_PrintPreview->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    // The query runs on every change; the pause timer of the shared base never fires.
    bteSearch->setQelSearchWaitMs(0);
    bteSearch->OnQelDelayChange = nullptr;
    bteSearch->OnQelChange = [this](QObject *) { searchChanged(); };
    ac_Export->OnExecute = [this](QObject *) { ExportList(); };

    // The page panel as this module has it: any size may be typed and is brought into 1 to
    // 1000 on leaving; a page beyond the last shows the last; nothing is stored.
    QSpinBox *size = frSetPage1->sedtPageSize;
    // The wide range lets any size be typed, and editingFinished then clamps it: 0 becomes 1, and
    // 5000 becomes MaxPageSize.
    size->setRange(0, 99999);
    connect(size, &QAbstractSpinBox::editingFinished, this,
            [size] { size->setValue(std::clamp(size->value(), 1, TfrSetPage::MaxPageSize)); });
    // The frame's own handlers are removed, so PageOK alone answers OK and Enter.
    disconnect(frSetPage1->btnOK, &QPushButton::clicked, frSetPage1, nullptr);
    disconnect(frSetPage1->edtPage, &QLineEdit::returnPressed, frSetPage1, nullptr);
    connect(frSetPage1->btnOK, &QPushButton::clicked, this, [this] { PageOK(); });
    connect(frSetPage1->edtPage, &QLineEdit::returnPressed, this, [this] { PageOK(); });
}

bool TfEqFilterBase::rowChosen(const QString &keyField)
{
    // The cursor must be on a data row, past the fixed rows and before RowCount, with a non-empty
    // key cell.
    if (SG->Row() >= SG->FixedRows() && SG->Row() < SG->RowCount() &&
        !SG->GetValue(keyField).trimmed().isEmpty())
        return true;
    ShowHintMessage(QStringLiteral("请选择设备"), true);
    return false;
}

bool TfEqFilterBase::showDialog(TfInputBase &dialog)
{
    qel::baseforms::ShowModalDialog(&dialog);
    return dialog.m_isOK;
}

void TfEqFilterBase::PageOK()
{
    TfrSetPage *f = frSetPage1;
    const int size = std::clamp(f->sedtPageSize->value(), 1, TfrSetPage::MaxPageSize);
    f->sedtPageSize->setValue(size);
    const int total = f->TotalRecord();
    // For example, 25 records at size 10 give 3 pages, and typing 7 shows page 3. With 0 records
    // there are 0 pages, so the page drops to 0 and then to 1. Any size not below the total also
    // gives page 1.
    const int pages = (total + size - 1) / size;
    // Text that is not a number reads as page 1.
    int page = StrToIntDef(f->edtPage->text().trimmed(), 1);
    if (page > pages)
        page = pages;
    if (page < 1 || size >= total)
        page = 1;
    f->setPageSize(size);
    f->setPageNumber(page);
    f->pnlSetPage->hide();
    SetSelectedRow();
}

void TfEqFilterBase::BuildToolBar(const TToolTags &tags)
{
    SetComponentTag(act_Add, tags.add);
    SetComponentTag(act_Modify, tags.modify);
    SetComponentTag(ac_Export, tags.exportList);
    SetComponentTag(act_Refresh, tags.refresh);
    for (QObject *print : {act_Print, act_PrintPreview, act_PrintDesign})
        SetComponentTag(print, tags.print);
    SetComponentTag(ac_ShowCol, tags.showCol);
    act_Add->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    act_Modify->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    // QList::value gives nullptr when the toolbar is empty, and then Add and Modify are appended
    // instead of inserted before the first action.
    QAction *stateButton = ToolBar2->actions().value(0);
    btnAdd = AddToolButton("btnAdd", act_Add, stateButton);
    btnModify = AddToolButton("btnModify", act_Modify, stateButton);
    btnExport = AddToolButton("btnExport", ac_Export);
    btnPrint = AddToolButton("btnPrint", act_Print);
    pmPrint = new QMenu(btnPrint);
    pmPrint->addAction(act_PrintDesign);
    pmPrint->addAction(act_PrintPreview);
    btnPrint->setMenu(pmPrint);
    // MenuButtonPopup makes the button's face print and its arrow offer design and preview.
    btnPrint->setPopupMode(QToolButton::MenuButtonPopup);
    btnRefresh = AddToolButton("btnRefresh", act_Refresh);
    btnShowCol = AddToolButton("btnShowCol", ac_ShowCol);
    btnHelp = AddToolButton("btnHelp", ac_help);
    btnClose = AddToolButton("btnClose", act_Close);
}

void TfEqFilterBase::ExportList()
{
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Export);
    if (lock.Skipped())
        return;
    // Only with m_bExportNamed does the file get the window title plus .xls as its name.
    const QString name = m_bExportNamed ? windowTitle() + QStringLiteral(".xls") : QString();
    SG->SaveToExcellSheet(name, windowTitle(), true);
}

QToolButton *TfEqFilterBase::AddToolButton(const char *name, QAction *action, QAction *before)
{
    auto *b = new QToolButton(ToolBar2);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setDefaultAction(action);
    if (before)
        ToolBar2->insertWidget(before, b);
    else
        ToolBar2->addWidget(b);
    return b;
}

void TfEqFilterBase::searchChanged()
{
    // The search timer is stopped so no delayed run follows this immediate one.
    bteSearch->SearchTimer().stop();
    frSetPage1->setPageNumber(1);
    // Before the first showing the show itself lists.
    if (isVisible())
        bteSearchQelDelayChange();
}

void TfEqFilterBase::showEvent(QShowEvent *e)
{
    // Spontaneous shows, such as a restore from minimised, keep the page the user had, and m_paged
    // limits the reset to once.
    if (!e->spontaneous() && !m_paged) {
        m_paged = true;
        frSetPage1->setPageNumber(1);
        frSetPage1->setPageSize(kPageSize);
    }
    ::TfFilterBase::showEvent(e);
}

bool TfEqFilterBase::FormKeyDown(QKeyEvent *e)
{
    // Goes straight to TQelForm's handler rather than through ::TfFilterBase.
    return TQelForm::FormKeyDown(e);
}

} // namespace qel::equipment
