/*
 * Builds the shared list-window layout and gives the billing grids an emphasized quantity column.
 * The constructor creates every widget and stacks the condition panel, the tabbed grid area and
 * the status bar. The tool bar is created but left out of the layout, for the leaf to place.
 * EmphasizeQtColumn installs a cell-drawing hook, and AddQtDetailGroup wraps a new grid in a
 * captioned group with that hook already set.
 */
#include "modules/inpatient/billing/hospital_view_base.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/status_bar.h"
#include "modules/inpatient/registration/list_chrome.h"

#include <QGroupBox>
#include <QPainter>
#include <QSplitter>
#include <QVBoxLayout>

using namespace qel::inpatient;

TfuHospitalViewBase::TfuHospitalViewBase(QWidget *parent, qint64 tag) : TQelIhpFrom(parent, tag)
{
    auto *layout = NewListFormLayout(this);
    kivToolBar1 = NewListToolBar(this);
    kivToolBar1->setObjectName(QStringLiteral("kivToolBar1"));
    kivPanel1 = new QWidget(this);
    kivPanel1->setObjectName(QStringLiteral("kivPanel1"));
    kivPanel1->setMinimumHeight(50);
    kivPanel2 = new QWidget(this);
    kivPanel2->setObjectName(QStringLiteral("kivPanel2"));
    auto *inner = new QVBoxLayout(kivPanel2);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    // The tab strip keeps a fixed 26-pixel height above the splitter, so only the splitter takes
    // kivPanel2's extra height (stretch 1 below).
    TC = new TkivTabControl(kivPanel2);
    TC->setObjectName(QStringLiteral("TC"));
    TC->setFixedHeight(26);
    inner->addWidget(TC);
    Splitter1 = new QSplitter(Qt::Vertical, kivPanel2);
    SG1 = new TkivInputGrid(Splitter1);
    SG1->setObjectName(QStringLiteral("SG1"));
    kivGroupbox1 = new QGroupBox(QStringLiteral("处方明细："), Splitter1);
    kivGroupbox1->setObjectName(QStringLiteral("kivGroupbox1"));
    auto *gl = new QVBoxLayout(kivGroupbox1);
    gl->setContentsMargins(2, 2, 2, 2);
    SG2 = new TkivInputGrid(kivGroupbox1);
    SG2->setObjectName(QStringLiteral("SG2"));
    gl->addWidget(SG2);
    for (TkivInputGrid *g : {SG1, SG2}) {
        g->setQelRowSelect(true);
        g->setQelSumVisible(true);
    }
    Splitter1->addWidget(SG1);
    Splitter1->addWidget(kivGroupbox1);
    inner->addWidget(Splitter1, 1);
    SB = new TkivStatusBar(this);
    SB->setObjectName(QStringLiteral("SB"));
    // Three status panels, 360, 300 and 400 wide, start with empty text for the leaf to fill.
    for (int w : {360, 300, 400})
        SB->AddPanel(QString(), w);
    // The tool bar goes in first when the leaf fills it (AddListToolBar).
    layout->addWidget(kivPanel1);
    layout->addWidget(kivPanel2, 1);
    layout->addWidget(SB);
}

namespace qel::inpatient
{
void EmphasizeQtColumn(TkivInputGrid *grid, const QString &field)
{
    grid->OnQelDrawCell = [grid, field](QObject *, int col, int row, QString &, QPainter *canvas) {
        // The column is looked up by field on each drawn cell rather than once here, so the match
        // is made at drawing time.
        if (col != grid->GetFieldCol(field))
            return;
        // Row 0 is the title row: it only gets the blue pen and keeps its font.
        if (row == 0) {
            canvas->setPen(QColor(Qt::blue));
            return;
        }
        QFont f = canvas->font();
        f.setBold(true);
        // A font sized in pixels reports no point size, so the one-step increase goes to whichever
        // size the font has set.
        if (f.pointSizeF() > 0)
            f.setPointSizeF(f.pointSizeF() + 1);
        else if (f.pixelSize() > 0)
            f.setPixelSize(f.pixelSize() + 1);
        canvas->setFont(f);
    };
}

TkivInputGrid *AddQtDetailGroup(QWidget *parent, QVBoxLayout *layout, const QString &caption)
{
    auto *group = new QGroupBox(caption, parent);
    auto *groupLayout = new QVBoxLayout(group);
    auto *grid = new TkivInputGrid(group);
    grid->setObjectName(QStringLiteral("SG"));
    EmphasizeQtColumn(grid, QStringLiteral("qt"));
    groupLayout->addWidget(grid);
    layout->addWidget(group, 1);
    return grid;
}
} // namespace qel::inpatient
