/*
 * Builds the main window's status bar and its navigation desk. THisStatusBar paints a bell twice,
 * once quiet and once in the flash colour, into two one-image lists. It hands them to the skinned
 * bar as its image list and its flash list, and passes the bar's image double-click on to
 * OnImageDblClick. The panel accessors check the index and fall back to 0 or an empty string.
 * BuildNavigationDesk creates five navigation bars on the page, sets each one up between
 * BeginUpdate and EndUpdate, and lays them out as a top row over three columns.
 */
#include "client/his_main_parts.h"

#include "platform/vcl/widgets/image_list.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QLabel>

namespace
{

// The announcement bell on white (the bar keys white out): grey while quiet, orange in the
// flash phase while an announcement waits.
QImage BellPicture(bool flash)
{
    // RGB32 has no alpha, so the white fill stays as the background; 16x16 matches both image
    // lists.
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Orange in the flash phase, grey-blue when quiet; the outline is a darker shade of the same
    // body colour so the edge shows on white.
    const QColor body = flash ? QColor(240, 120, 0) : QColor(96, 110, 130);
    p.setPen(QPen(body.darker(130), 1));
    p.setBrush(body);
    // The outline starts at the top centre (8,1.5), curves down the left side and flares into a
    // rim along y 12.5 from x 1.5 to 14.5. It then climbs the right side back to the start.
    QPainterPath bell;
    bell.moveTo(8, 1.5);
    bell.cubicTo(4, 1.5, 3.5, 5, 3.5, 8);
    bell.lineTo(3.5, 10.5);
    bell.lineTo(1.5, 12.5);
    bell.lineTo(14.5, 12.5);
    bell.lineTo(12.5, 10.5);
    bell.lineTo(12.5, 8);
    bell.cubicTo(12.5, 5, 12, 1.5, 8, 1.5);
    p.drawPath(bell);
    // The clapper is a small disc centred under the rim.
    p.drawEllipse(QPointF(8, 14), 1.6, 1.6);
    return img;
}

} // namespace

// Both lists are owned here and must outlive the bar's use of them; the destructor detaches them
// before the unique_ptrs free them.
THisStatusBar::THisStatusBar(QWidget *parent)
    : TkivStatusBar(parent), ilSB(std::make_unique<TImageList>(16, 16)),
      ilSB2(std::make_unique<TImageList>(16, 16))
{
    setQelFlashInterval(700);
    // The bell is index 0 in each list, and SetImageFlashing addresses image 0, so these must stay
    // the first entries.
    ilSB->Add(BellPicture(false));
    ilSB2->Add(BellPicture(true));
    setQelImageList(ilSB.get());
    setQelImageChange(ilSB2.get());
    // The sender from the bar's own callback is dropped and only the image index is passed on;
    // nothing happens while OnImageDblClick is unset.
    OnQelImageDblClick = [this](QObject *, int index) {
        if (OnImageDblClick)
            OnImageDblClick(index);
    };
}

THisStatusBar::~THisStatusBar()
{
    // The bar must not paint with the lists once they are gone.
    setQelImageChange(nullptr);
    setQelImageList(nullptr);
}

// Rebuilds every panel from widths: panel i gets widths[i] and empty text. For example, five
// widths give panels 0 to 4 with 0 and 1 right-justified; panel 6 is right-justified only when at
// least seven widths are given.
void THisStatusBar::SetPanels(const QList<int> &widths)
{
    ClearPanels();
    for (int i = 0; i < widths.size(); ++i) {
        AddPanel(QString(), widths[i]);
        if (i == 0 || i == 1 || i == 6)
            setPanelAlignment(i, spaRightJustify);
    }
}

int THisStatusBar::PanelWidth(int index) const
{
    // Any index out of range, negative included, gives 0 without reaching Panel.
    return index >= 0 && index < PanelCount() ? Panel(index).Width : 0;
}

void THisStatusBar::SetPanelWidth(int index, int width)
{
    // Indexes out of range are ignored; a negative width is clamped, so -5 becomes 0.
    if (index >= 0 && index < PanelCount())
        setPanelWidth(index, qMax(0, width));
}

QString THisStatusBar::PanelText(int index) const
{
    // An index out of range gives an empty string.
    return index >= 0 && index < PanelCount() ? Panel(index).Text : QString();
}

void THisStatusBar::SetPanelText(int index, const QString &text)
{
    if (index >= 0 && index < PanelCount())
        setPanelText(index, text);
}

void THisStatusBar::SetImageFlashing(bool on, const QString &hint)
{
    // The hint is kept only while flashing, so turning flashing off clears it and ImageHint()
    // returns empty afterwards. Both fields are set before the bar is told.
    m_flashing = on;
    m_imageHint = on ? hint : QString();
    SetImageHint(0, m_imageHint);
    SetImageFlash(on, 0);
}

THisNavigationDesk BuildNavigationDesk(QWidget *page)
{
    // Value-initialised, so all five pointers start null; each bar is then created with page as
    // parent, and page owns it.
    THisNavigationDesk d{};
    d.nvTop = new TkivNavigate(page);
    d.nvReport = new TkivNavigate(page);
    d.nvModule = new TkivNavigate(page);
    d.sn_Flow = new TkivNavigate(page);
    d.kivNavigate2 = new TkivNavigate(page);
    // kivNavigate2 gets no settings and stays hidden; it only holds a slot under the flow area.
    d.kivNavigate2->hide();
    d.nvTop->setObjectName(QStringLiteral("nvTop"));
    d.nvReport->setObjectName(QStringLiteral("nvReport"));
    d.nvModule->setObjectName(QStringLiteral("nvModule"));
    d.sn_Flow->setObjectName(QStringLiteral("sn_Flow"));
    d.kivNavigate2->setObjectName(QStringLiteral("kivNavigate2"));

    // Top bar: the logo, then the buttons from the far end.
    TkivNavigate *top = d.nvTop;
    top->BeginUpdate();
    top->setQelHorzAlign(true);
    top->setQelTopPicName(QStringLiteral("CTRL_LOGO"));
    top->setQelBodyPicName(QStringLiteral("CTRL_HEAD"));
    top->setQelTopSize(300);
    top->setQelBottomSize(0);
    top->setQelModuleHeight(70);
    top->setQelIconWidth(32);
    top->setQelIconHeight(32);
    // Horizontal, with modules aligned right; the fixed height of 70 equals the module height, so
    // the bar is one module row tall.
    top->setQelModuleAlign(Qt::AlignRight);
    top->setFixedHeight(70);
    top->EndUpdate();

    TkivNavigate *report = d.nvReport;
    report->BeginUpdate();
    report->setQelTopPicName(QStringLiteral("CTRL_BBZX"));
    report->setQelBodyPicName(QStringLiteral("CTRL_RIGHT"));
    report->setQelBottomPicName(QStringLiteral("CTRL_BOTTOM"));
    report->setQelTopSize(40);
    report->setQelBottomSize(160);
    report->setQelModuleHeight(40);
    report->setQelIconWidth(16);
    report->setQelIconHeight(16);
    // The report and module columns are fixed at 170 pixels; the flow area between them takes what
    // width is left.
    report->setFixedWidth(170);
    report->EndUpdate();

    TkivNavigate *modules = d.nvModule;
    modules->BeginUpdate();
    modules->setQelBodyPicName(QStringLiteral("CTRL_BODY"));
    modules->setQelBottomPicName(QStringLiteral("CTRL_BOTTOM"));
    modules->setQelTopSize(10);
    modules->setQelBottomSize(160);
    modules->setQelModuleHeight(36);
    modules->setQelIconWidth(22);
    modules->setQelIconHeight(22);
    modules->setQelModuleIconName(QStringLiteral("ModuleIcon"));
    modules->setFixedWidth(170);
    modules->EndUpdate();

    TkivNavigate *flow = d.sn_Flow;
    flow->BeginUpdate();
    // The flow bar has no top or bottom band and uses 48-pixel icons.
    flow->setQelImageFlow(true);
    flow->setQelBodyPicName(QStringLiteral("CTRL_DOWN"));
    flow->setQelTopSize(0);
    flow->setQelBottomSize(0);
    flow->setQelIconWidth(48);
    flow->setQelIconHeight(48);
    flow->EndUpdate();

    // nvTop runs across the top. Below it sit nvModule, a centre column and nvReport. Stretch 1 on
    // the centre column and on sn_Flow gives them all spare space, so the fixed-width side columns
    // and the hidden kivNavigate2 keep their size.
    auto *rows = new QVBoxLayout(page);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(d.nvTop);
    auto *columns = new QHBoxLayout;
    columns->setSpacing(0);
    columns->addWidget(d.nvModule);
    auto *centre = new QVBoxLayout;
    centre->setSpacing(0);
    centre->addWidget(d.sn_Flow, 1);
    centre->addWidget(d.kivNavigate2);
    columns->addLayout(centre, 1);
    columns->addWidget(d.nvReport);
    // The lower row also gets stretch 1, so the fixed-height top bar keeps its 70 pixels.
    rows->addLayout(columns, 1);
    return d;
}
