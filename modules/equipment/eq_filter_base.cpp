#include "modules/equipment/eq_filter_base.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "framework/form_ex.h"
#include "modules/inpatient/registration/shared/set_page.h"

#include <QKeySequence>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>

namespace qel::equipment
{

TfFilterBase::TfFilterBase(QWidget *parent, qint64 tag) : ::TfFilterBase(parent, tag)
{
    m_bHintNoRow = false;
    ac_Reload->setShortcut(QKeySequence());
    act_PrintPreview->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    // The query runs on every change; the pause timer of the shared base never fires.
    bteSearch->setQelSearchWaitMs(0);
    bteSearch->OnQelDelayChange = nullptr;
    bteSearch->OnQelChange = [this](QObject *) { searchChanged(); };
    ac_Export->OnExecute = [this](QObject *) { ExportList(); };
}

void TfFilterBase::ExportList()
{
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Export);
    if (lock.Skipped())
        return;
    const QString name = m_bExportNamed ? windowTitle() + QStringLiteral(".xls") : QString();
    SG->SaveToExcellSheet(name, windowTitle(), true);
}

QToolButton *TfFilterBase::AddToolButton(const char *name, QAction *action, QAction *before)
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

void TfFilterBase::searchChanged()
{
    bteSearch->SearchTimer().stop();
    frSetPage1->setPageNumber(1);
    // Before the first showing the show itself lists.
    if (isVisible())
        bteSearchQelDelayChange();
}

void TfFilterBase::showEvent(QShowEvent *e)
{
    if (!e->spontaneous() && !m_paged) {
        m_paged = true;
        frSetPage1->setPageNumber(1);
        frSetPage1->setPageSize(kPageSize);
    }
    ::TfFilterBase::showEvent(e);
}

bool TfFilterBase::FormKeyDown(QKeyEvent *e)
{
    return TQelForm::FormKeyDown(e);
}

} // namespace qel::equipment
