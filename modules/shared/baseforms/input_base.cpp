/*
 * Base form for the small add and modify dialogs. The constructor builds the shared frame with INI
 * section "BasParam", passing the form itself as the parts, so the frame lays its panels and
 * buttons onto this form's own part members. Control hints go through the frame to status panel 0,
 * and the form hint goes to panel 1. initAltBySG binds the frame to a caller's grid for continuous
 * modify, and GotoSGRow forwards navigator moves to the frame. The helpers create labelled edits,
 * lookups, pages and buttons at fixed geometry on the client panel, and setBEdit points a lookup
 * at the code-detail list of a numeric class tag.
 */
#include "modules/shared/baseforms/input_base.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/input_para.h"
#include "controls/grids/edits/line_edits.h"
#include "framework/dm.h"
#include "framework/form_ex.h"

#include <QImage>
#include <QPalette>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

TfInputBase::TfInputBase(QWidget *parent, qint64 tag)
    : TQelForm(parent, tag), m_frame(this, *this, QStringLiteral("BasParam"))
{
    setObjectName(QStringLiteral("fInputBase"));
    setWindowTitle(QStringLiteral("基础录入"));
    resize(600, 420);
    ac_DrugCopy = new TQelAction(QStringLiteral("ac_DrugCopy"), QStringLiteral("复制"),
                                 QKeySequence(Qt::CTRL | Qt::Key_T), this);
    ac_CancelCopy = new TQelAction(QStringLiteral("ac_CancelCopy"), QStringLiteral("取消复制"),
                                   QKeySequence(), this);
    QelFormEx1->OnQelShowHint = [this](const QString &hint, const QString &) {
        m_frame.ShowHint(hint);
    };
    QelFormEx1->OnQelFormHint = [this](const QString &hint, const QString &) {
        // Form hints replace the text of panel 1, which the frame created.
        SB->setPanelText(1, hint);
    };
}

void TfInputBase::FormCreate()
{
    Loaded();
    // The caption the leaf set before FormCreate is cached here, so later marks are appended to
    // it.
    BaseCaption();
}

void TfInputBase::showEvent(QShowEvent *e)
{
    TQelForm::showEvent(e);
    // Unlike the filter base there is no once-guard: each non-spontaneous show re-applies the
    // frame's Shown, which also re-reads "AddAlter".
    if (!e->spontaneous())
        m_frame.Shown();
}

bool TfInputBase::initAltBySG(TkivInputGrid *sg, const QString &sValue, int iPrivilegeID)
{
    // m_isNoErr is reset to true before binding, so a false answer comes only from what this bind
    // runs.
    m_isNoErr = true;
    m_sValue = sValue;
    m_iPrivilegeID = iPrivilegeID;
    m_frame.BindGrid(sg);
    return m_isNoErr;
}

bool TfInputBase::GotoSGRow(int Index, int &Count)
{
    return m_frame.GotoRow(Index, Count);
}

void TfInputBase::setBEdit(TkivButtonedEdit *edt, const QString &qelTag, bool isSearch)
{
    if (!edt)
        return;
    // The tag is stored even when it is empty, but an empty tag stops before the SQL and the
    // basic-parameter lookup.
    edt->QelInputPara()->setQelTag(qelTag);
    edt->QelHideColCount = 1;
    edt->QelShowTitle = false;
    if (qelTag.isEmpty())
        return;
    // The tag is spliced into the SQL only as the number it must be.
    bool isNumber = false;
    // A lookup SQL is built only when the trimmed tag parses as an integer. For example, " 12"
    // gives classid = 12, while "abc" leaves s_SQL unchanged.
    const qint64 classId = qelTag.trimmed().toLongLong(&isNumber);
    if (isNumber) {
        QString sql = QStringLiteral("select code 编号,name 名称  from t_bas_code_detail  where "
                                     "state = 0  and classid = ") +
                      QString::number(classId);
        if (isSearch) {
            // In search mode, name, pinyin and wb are each matched against the same pattern.
            const QString like = QStringLiteral(" like '%{QELHISV3}%' ");
            sql += QStringLiteral(" and (name ") + like + QStringLiteral(" or pinyin ") + like +
                   QStringLiteral(" or wb ") + like + QLatin1Char(')');
        }
        // Rows are ordered by length of name and then by name, so shorter names come first.
        edt->QelInputPara()->s_SQL = sql + QStringLiteral(" order by len(name),name");
    }
    TqelParam *session = GetQelParam();
    // Separately from the numeric check, a tag that matches a basic parameter preloads the edit
    // with that parameter's "I" and "N" values.
    if (session->findBasicParamByKey(qelTag))
        edt->InitValue(session->getBasicParam(QStringLiteral("I")),
                       session->getBasicParam(QStringLiteral("N")));
}

void TfInputBase::LoadBackground()
{
    TDM *dm = GetDM();
    QImage picture;
    // A missing data module, a failed load or a null image leaves the panel unchanged.
    if (!dm || !dm->LoadPngFileByPicture(picture, QStringLiteral("Images\\fm_BackBMP.png")) ||
        picture.isNull())
        return;
    QPalette palette = pnlClient->palette();
    palette.setBrush(QPalette::Window, QBrush(picture));
    pnlClient->setPalette(palette);
    // A plain QWidget paints its palette's Window brush only when autoFillBackground is on.
    pnlClient->setAutoFillBackground(true);
}

TkivLabeledEdit *TfInputBase::NewEdit(const char *name, const QString &caption, int maxLength,
                                      const QRect &geometry)
{
    return NewEditOn(pnlClient, name, caption, maxLength, geometry);
}

TkivLabeledEdit *TfInputBase::NewEditOn(QWidget *parent, const char *name, const QString &caption,
                                        int maxLength, const QRect &geometry)
{
    auto *edit = new TkivLabeledEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setLabelPosition(lpLeft);
    edit->setQelCaption(caption);
    // A maxLength of 0 or less keeps the edit's default length.
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    // The edit is placed at an absolute geometry, since pnlClient has no layout unless NewPages
    // gives it one.
    edit->setGeometry(geometry);
    edit->Loaded();
    return edit;
}

TkivButtonedEdit *TfInputBase::NewLookup(const char *name, const QString &caption,
                                         const QRect &geometry)
{
    return NewLookupOn(pnlClient, name, caption, geometry);
}

QTabWidget *TfInputBase::NewPages()
{
    // NewPages gives pnlClient its layout, with the tab widget filling it apart from 4-pixel
    // margins; Qt refuses a second layout on the same widget.
    auto *layout = new QVBoxLayout(pnlClient);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *pages = new QTabWidget(pnlClient);
    pages->setObjectName(QStringLiteral("PC"));
    layout->addWidget(pages);
    return pages;
}

QWidget *TfInputBase::NewPage(QTabWidget *pages, const char *name, const QString &caption)
{
    auto *page = new QWidget(pages);
    page->setObjectName(QLatin1String(name));
    pages->addTab(page, caption);
    return page;
}

QToolButton *TfInputBase::NewButtonOn(QWidget *parent, const char *name, const QString &text,
                                      const QRect &geometry, qint64 privilegeId)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setGeometry(geometry);
    // A privilege id of 0 leaves the button untagged; any other value is registered through
    // SetComponentTag.
    if (privilegeId)
        SetComponentTag(b, privilegeId);
    return b;
}

TkivButtonedEdit *TfInputBase::NewLookupOn(QWidget *parent, const char *name,
                                           const QString &caption, const QRect &geometry)
{
    auto *edit = new TkivButtonedEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setQelLabelPosition(lpLeft);
    edit->setQelCaption(caption);
    edit->setQelLabelVisible(true);
    edit->setQelHasButton(true);
    edit->setGeometry(geometry);
    edit->Loaded();
    return edit;
}
