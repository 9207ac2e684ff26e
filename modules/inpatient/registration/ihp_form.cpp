/*
 * Sets up the common base of the inpatient windows. The constructor builds the inpatient actions
 * from one table that pairs each action member with its name, caption and image index.
 * IhpActions() walks the same table, so its list follows the table's order. FormCreate() runs the
 * base form's Loaded(), reads the discharge-bed flow parameter, then styles the display grids,
 * page and tab controls and input grids among the form's components. Controls created later get
 * the same look through InitLateControl and InitLateGrid. CheckInHospitalState reads the stay's
 * state with one query on the data module's shared query.
 */
#include "modules/inpatient/registration/ihp_form.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/display_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/page_control.h"
#include "core/session/flow_params.h"
#include "framework/class_rows.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/form_style.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/sysutils.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QPainter>

namespace
{
// One action per row: the form member the new action is stored in, its object name, its caption
// and its image index.
struct IhpActionRow {
    TQelAction *TQelIhpFrom::*member;
    const char *name;
    const char *caption;
    int imageIndex; // -1: none
};

// IhpActions returns the actions in this order; each of the 25 action members of the class has
// exactly one row here.
const IhpActionRow kIhpActions[] = {
    {&TQelIhpFrom::ac_Ihp_AllotBed, "ac_Ihp_AllotBed", "分床", 7},
    {&TQelIhpFrom::ac_Ihp_Nurse, "ac_Ihp_Nurse", "更换护理", 68},
    {&TQelIhpFrom::ac_Ihp_OutHospital, "ac_Ihp_OutHospital", "出院", 132},
    {&TQelIhpFrom::ac_Ihp_Transfer, "ac_Ihp_Transfer", "转科", 110},
    {&TQelIhpFrom::ac_Ihp_Dept_Accept, "ac_Ihp_Dept_Accept", "接收", -1},
    {&TQelIhpFrom::ac_Ihp_Dept_repulse, "ac_Ihp_Dept_repulse", "拒绝", -1},
    {&TQelIhpFrom::ac_Ihp_DispensingDrug, "ac_Ihp_DispensingDrug", "发药", 132},
    {&TQelIhpFrom::ac_Ihp_ReturnDrug, "ac_Ihp_ReturnDrug", "退药", 131},
    {&TQelIhpFrom::ac_Ihp_pay, "ac_Ihp_pay", "预交", 131},
    {&TQelIhpFrom::ac_Ihp_ReturnPay, "ac_Ihp_ReturnPay", "退款", 132},
    {&TQelIhpFrom::ac_Ihp_CheackOut, "ac_Ihp_CheackOut", "结账", 19},
    {&TQelIhpFrom::ac_Ihp_Favorable, "ac_Ihp_Favorable", "优惠", 29},
    {&TQelIhpFrom::ac_Ihp_ReturnPremium, "ac_Ihp_ReturnPremium", "退费", 132},
    {&TQelIhpFrom::ac_Ihp_Treaty, "ac_Ihp_Treaty", "协定", 20},
    {&TQelIhpFrom::ac_Ihp_Multiple, "ac_Ihp_Multiple", "倍数", 132},
    {&TQelIhpFrom::ac_Ihp_ChargeFree, "ac_Ihp_ChargeFree", "扣费", 131},
    {&TQelIhpFrom::ac_Ihp_Interface, "ac_Ihp_Interface", "接口", 37},
    {&TQelIhpFrom::ac_Ihp_CardReader, "ac_Ihp_CardReader", "读卡", 16},
    {&TQelIhpFrom::ac_Ihp_CancelCheckOut, "ac_Ihp_CancelCheckOut", "撤消", -1},
    {&TQelIhpFrom::ac_Ihp_Permission, "ac_Ihp_Permission", "权限", -1},
    {&TQelIhpFrom::ac_Ihp_Repair, "ac_Ihp_Repair", "修缮", -1},
    {&TQelIhpFrom::ac_Ihp_EmptyBed, "ac_Ihp_EmptyBed", "空床", -1},
    {&TQelIhpFrom::ac_Ihp_Table, "ac_Ihp_Table", "表格", -1},
    {&TQelIhpFrom::ac_Ihp_Recall, "ac_Ihp_Recall", "召回", -1},
    {&TQelIhpFrom::ac_Ihp_Invalid, "ac_Ihp_Invalid", "作废", -1},
};
} // namespace

TQelIhpFrom::TQelIhpFrom(QWidget *parent, qint64 tag) : TQelForm(parent, tag)
{
    setObjectName(QStringLiteral("QelIhpFrom"));
    setWindowTitle(QStringLiteral("住院模块所有基类"));
    // The inherited delete action gets the same caption as ac_Ihp_CancelCheckOut.
    act_Delete->setText(QStringLiteral("撤消"));
    createIhpActions();
}

void TQelIhpFrom::createIhpActions()
{
    // Each action is a child of the form and has no shortcut and no handler; it is written into
    // its member through the row's member pointer, so every member is set once the constructor
    // returns.
    for (const IhpActionRow &row : kIhpActions) {
        auto *a = new TQelAction(QLatin1String(row.name), QString::fromUtf8(row.caption),
                                 QKeySequence(), this);
        a->setProperty("Category", QStringLiteral("Ihp"));
        a->setProperty("ImageIndex", row.imageIndex);
        this->*(row.member) = a;
    }
}

// Read after construction, every entry is the action the constructor stored; none is null.
QList<TQelAction *> TQelIhpFrom::IhpActions() const
{
    QList<TQelAction *> out;
    for (const IhpActionRow &row : kIhpActions)
        out << this->*(row.member);
    return out;
}

namespace
{
// Inpatient grids show every float shortest ("%g").
void useIhpNumberFormat(TkivInputGrid *grid)
{
    grid->setQelFloatFormat(QStringLiteral("%g"));
    grid->setQelFormatAllFloat(true);
}
} // namespace

void TQelIhpFrom::FormCreate()
{
    Loaded();
    // With a default of 1, a site without this parameter keeps the flag false.
    m_isWaitOutBedNull = GetQelParam()->GetFlowParam(qel::params::kFlowKeepBedOnDischarge, 1) == 0;
    using TPartRows = TClassRows<TQelDisplayGrid, TDePageControl, TkivTabControl, TkivInputGrid>;
    // thread_local: the class table is built once per thread and then reused by every inpatient
    // form's FormCreate.
    thread_local TPartRows partRows;
    QelFormEx1->LoadFormComponents([](QObject *c, const QString &) {
        const std::uint64_t rows = partRows.of(c);
        // A component of none of the four classes gets nothing; for the others the first class
        // that matches picks the styling.
        if (!rows)
            return false;
        if (auto *dg = TPartRows::cast<TQelDisplayGrid>(c, rows)) {
            dg->OnGetQelDisplayFont = &TQelIhpFrom::dGDisplayFont;
            dg->setQelsNameSuffix(QStringLiteral(":"));
            // The caption column is made 5 pixels wider on top of the ":" suffix.
            dg->setQeliCaptionWidth(dg->QeliCaptionWidth() + 5);
        } else if (auto *pc = TPartRows::cast<TDePageControl>(c, rows)) {
            // The lambda hands the typed sender on to DrawTabText, which takes any QObject and
            // checks the class itself.
            pc->OnQelDrawTabText = [](TDePageControl *s, QPainter &p, int i, QRect &r, int &f) {
                DrawTabText(s, p, i, r, f);
            };
        } else if (auto *tc = TPartRows::cast<TkivTabControl>(c, rows)) {
            tc->OnQelDrawTabText = [](TkivTabControl *s, QPainter &p, int i, QRect &r, int &f) {
                DrawTabText(s, p, i, r, f);
            };
        } else if (auto *sg = TPartRows::cast<TkivInputGrid>(c, rows)) {
            useIhpNumberFormat(sg);
        }
        return false;
    });
}

void TQelIhpFrom::InitLateControl(QObject *control)
{
    // Without a data module nothing is applied; the form-style component is optional, the data
    // module's control style is not.
    if (TDM *dm = GetDM()) {
        if (dm->kivFormStyle1)
            dm->kivFormStyle1->InitLateControl(control, this);
        dm->InitControlStyle(control);
    }
}

void TQelIhpFrom::InitLateGrid(TkivInputGrid *grid)
{
    InitLateControl(grid);
    useIhpNumberFormat(grid);
}

void TQelIhpFrom::dGDisplayFont(QFont &font, TColor &color, const QString &sName, bool isValue)
{
    QString name = sName;
    name.remove(QLatin1Char(' '));
    // U+3000 is the full-width ideographic space, so a caption padded with either kind of blank
    // still matches.
    name.remove(QChar(0x3000));
    if (name == QStringLiteral("姓名") && isValue) {
        color = clRed;
        // A font set in pixels reports no point size, so the pixel size grows instead; with
        // neither size known, the value is still drawn red and bold.
        if (font.pointSize() > 0)
            font.setPointSize(font.pointSize() + 1);
        else if (font.pixelSize() > 0)
            font.setPixelSize(font.pixelSize() + 1);
        font.setBold(true);
        return;
    }
    // Captions, and values of other captions, are reset to the window-text colour on every call.
    color = clWindowText;
}

void TQelIhpFrom::DrawTabText(QObject *Sender, QPainter &canvas, int TabIndex, QRect &, int &)
{
    // Only a tab control of one of the two concrete classes is handled; for other tabs the
    // painter's pen is left as the caller set it.
    auto *tabs = dynamic_cast<TQelCustomTabControl *>(Sender);
    if (!tabs ||
        (!dynamic_cast<TDePageControl *>(Sender) && !dynamic_cast<TkivTabControl *>(Sender)))
        return;
    if (TabIndex == tabs->TabIndex())
        canvas.setPen(ToQColor(clBlue));
}

bool TQelIhpFrom::CheckInHospitalState(const QString &sInid, int allowedState)
{
    const std::optional<qint64> inid = qel::inpatient::RowId(sInid);
    if (!inid) {
        ShowHintMessage(QStringLiteral("病人住院ID为空，无法继续"), true, 1500);
        return false;
    }
    TDM *dm = GetDM();
    if (!dm || !OpenSQL(QStringLiteral("select state from t_ihp_inhospital where id =") +
                            QString::number(*inid),
                        dm->qry1))
        return false;
    // A state that is not a number reads as 0, which passes only when allowedState is 0.
    const int state = StrToIntDef(dm->getFieldByName(QStringLiteral("state")).trimmed(), 0);
    // -1 admits only state 1 and gives its own message. For example, allowedState 2 admits state 1
    // or 2, while state 3 shows the discharge hint and returns false.
    if (allowedState == -1) {
        if (state == 1)
            return true;
        ShowHintMessage(QStringLiteral("病人已经不是在院状态，无法继续"), true, 1500);
        return false;
    }
    if (state == 1 || state == allowedState)
        return true;
    ShowHintMessage(QStringLiteral("请确认该病人是否已经出院"), true, 1500);
    return false;
}

int TQelIhpFrom::ShowModalDialog(TQelForm *dialog)
{
    return qel::baseforms::ShowModalDialog(dialog);
}
