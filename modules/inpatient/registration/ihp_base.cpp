/*
 * Implements the shared dialog base by handing navigation, hints, caption marks and the after-save
 * choice to its TEditDialogFrame, which is built with this dialog and the "InhParam" section. The
 * methods here only forward to the frame or set the base's fields.
 */
#include "modules/inpatient/registration/ihp_base.h"

#include "controls/skin/skin_data.h"
#include "controls/skin/status_bar.h"
#include "framework/form_ex.h"

#include <QCheckBox>
#include <QShowEvent>

TfIhpBase::TfIhpBase(QWidget *parent, qint64 tag)
    : TQelIhpFrom(parent, tag), m_frame(this, *this, QStringLiteral("InhParam"))
{
    resize(600, 500);
    chkSeries->setChecked(false);
    chkSeries->setVisible(false);
    SB->setVisible(false);
    QelFormEx1->OnQelShowHint = [this](const QString &hint, const QString &) {
        m_frame.ShowHint(hint);
    };
}

void TfIhpBase::showEvent(QShowEvent *e)
{
    TQelIhpFrom::showEvent(e);
    if (!e->spontaneous())
        m_frame.Shown();
}

bool TfIhpBase::initAltBySG(TkivInputGrid *sg, const QString &sValue, int iPrivilegeID)
{
    // The flag is reset before BindGrid, so the answer is false only when the reload run during
    // binding reports a failure.
    m_isNoErr = true;
    m_sValue = sValue;
    m_iPrivilegeID = iPrivilegeID;
    m_frame.BindGrid(sg);
    return m_isNoErr;
}

bool TfIhpBase::GotoSGRow(int Index, int &Count)
{
    return m_frame.GotoRow(Index, Count);
}

bool TfIhpBase::ContinueAfterSave()
{
    return m_frame.ContinueAfterSave();
}

void TfIhpBase::ReloadBoundRow()
{
    TkivInputGrid *sg = BoundGrid();
    m_isNoErr = sg && initFm(2, sg->GetValue(QStringLiteral("id")), m_iPrivilegeID);
}

void TfIhpBase::SetCaptionMark(const QString &mark)
{
    m_frame.SetCaptionMark(mark);
}
