/*
 * Builds the fixed tables behind the system settings window: the 97 setting rows, the tab list and
 * the two scan-code payment groups, plus the statement that registers the daily automatic order
 * execution task. Each table is built on first call into a function-local static and handed out by
 * reference, so every caller shares one instance that lives until the program ends. buildSettings
 * pushes rows in code order, and addRequiredFields inserts codes 59 to 82 between codes 58 and 83.
 * The rule that an index equals its code minus one holds only while that order is kept.
 */
#include "modules/master/settings/sys_set_table.h"

#include <QTime>

namespace qel::master
{

namespace
{

// Fills one setting from narrow literals. Name, default and note are decoded as UTF-8 because they
// carry Chinese text, while the tab key and control name are Latin-1. The items are moved in. Left
// out, the trailing arguments give an empty default, no items, no note and a visible control.
TSysSetting row(int code, char tab, const char *name, TSetKind kind, const char *control,
                const char *def = "", QStringList items = {}, const char *note = "",
                bool hidden = false)
{
    TSysSetting s;
    s.code = code;
    s.tab = QLatin1Char(tab);
    s.name = QString::fromUtf8(name);
    s.kind = kind;
    s.control = QString::fromLatin1(control);
    s.def = QString::fromUtf8(def);
    s.items = std::move(items);
    s.note = QString::fromUtf8(note);
    s.hidden = hidden;
    return s;
}

// Turns UTF-8 literals into a list. For Radio and Index settings, an item's position here is the
// number that gets stored, so reordering items changes what stored values mean.
QStringList texts(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *t : list)
        out << QString::fromUtf8(t);
    return out;
}

// Short aliases that keep each table line readable. Inv is the inverted tick, where "0" means the
// option is on.
constexpr auto Tick = TSetKind::Tick;
constexpr auto Inv = TSetKind::InvTick;
constexpr auto Time = TSetKind::Time;
constexpr auto IntEdit = TSetKind::IntEdit;
constexpr auto Edit = TSetKind::Edit;
constexpr auto Radio = TSetKind::Radio;

// Codes 59 to 82: the required fields of prescriptions, group + kind + field as the name.
void addRequiredFields(std::vector<TSysSetting> &out)
{
    // One prescription kind: its first code, the two caption parts, the control-name prefix, the
    // field names in code order, and which of its codes are hidden.
    struct Kind {
        int first;
        const char *group;
        const char *kind;
        const char *prefix;
        std::vector<const char *> fields;
        std::vector<int> hidden;
    };
    const char *cli = "门诊工作站开立处方必填设置：";
    const char *ihp = "住院工作站开处方必须填写项设置：";
    const Kind kinds[] = {
        {59, cli, "西药：", "chkCliWst", {"频次", "用法", "天数", "仓库"}, {62}},
        {63, cli, "中药：", "chkCliCst", {"频次", "用法", "付数", "仓库", "脚注", "煎法"}, {66}},
        {69, cli, "检查：", "chkCliExam", {"频次", "执行科室"}, {}},
        {71, ihp, "西药：", "chkIhpWst", {"频次", "用法", "天数", "仓库"}, {73, 74}},
        {75, ihp, "中药：", "chkIhpCst", {"频次", "用法", "付数", "仓库", "脚注", "煎法"}, {78}},
        {81, ihp, "检查：", "chkIhpExam", {"频次", "执行科室"}, {}},
    };
    // Codes run on from each kind's first code, one per field. Clinic Western drugs start at 59
    // with four fields, giving 59 to 62. Chinese drugs take 63 to 68 and examinations 69 to 70.
    // The inpatient kinds take 71 to 74, 75 to 80 and 81 to 82. Each first code must equal the
    // previous first plus its field count, or codes would overlap or leave gaps.
    for (const Kind &k : kinds) {
        int code = k.first;
        for (const char *f : k.fields) {
            const QString name =
                QString::fromUtf8(k.group) + QString::fromUtf8(k.kind) + QString::fromUtf8(f);
            // Name and control are left empty here because they are composed below. Every
            // required-field row is a tick on the clinical tab, with default "0".
            TSysSetting s = row(code, 'C', "", Tick, "", "0");
            s.name = name;
            // The control name is the prefix plus the code, so the first clinic Western drug field
            // is chkCliWst59.
            s.control = QString::fromLatin1(k.prefix) + QString::number(code);
            // A row is hidden only when its own code is listed. For example, 62 hides the fourth
            // clinic Western drug field, the storehouse.
            s.hidden = std::find(k.hidden.begin(), k.hidden.end(), code) != k.hidden.end();
            out.push_back(s);
            ++code;
        }
    }
}

std::vector<TSysSetting> buildSettings()
{
    std::vector<TSysSetting> v;
    // 97 rows: 58 pushed before the required fields, 24 from addRequiredFields and 15 for codes 83
    // to 97.
    v.reserve(97);
    v.push_back(row(1, 'T', "收费结账时间：", Time, "dtmdtAccountDate"));
    v.push_back(
        row(2, 'X', "精确：", TSetKind::List, "cbbPrecise", "0", texts({"分", "角", "元"})));
    v.push_back(row(3, 'X', "检索参数：", Edit, "edtSearchParam"));
    v.push_back(row(4, 'X', "药品字典 零售价=成本价× ", Edit, "edtRatio"));
    v.push_back(row(5, 'T', "挂号选医生提醒时间：", Edit, "edtWarnTime", "", {}, "", true));
    v.push_back(row(6, 'O', "是否需要检索简码：(被隐藏)", Radio, "rdgrpSearchScode", "0",
                    texts({"是", "否"}), "", true));
    v.push_back(row(7, 'C', "处方只有项目时可不填写诊断", Tick, "chkItemDiagnosis", "0"));
    v.push_back(row(8, 'R', "一职称对多挂号费", Inv, "chkCliDocTitle", "0"));
    v.push_back(row(9, 'O', "门诊处方必须录入诊断", Inv, "chkCliDiagnosis", "0"));
    v.push_back(row(10, 'O', "划价修改项目单价", Inv, "chkItemUprice", "0"));
    v.push_back(row(11, 'O', "划价修改药品单价", Inv, "chkDrugUprice", "0"));
    v.push_back(row(12, 'O', "划价直接修改金额", Inv, "chkModAmount", "0"));
    v.push_back(row(13, 'O', "收费直接修改金额", Inv, "chkModAmountCharg", "0"));
    v.push_back(row(14, 'O', "开启门诊自动发药", Inv, "chkCliAutoDispen", "0"));
    v.push_back(row(15, 'O', "会员自动优惠", Inv, "chkAutoDiscount", "0"));
    v.push_back(row(16, 'O', "已发药处方是否允许作废[门诊]", Inv, "chkInvalid", "0"));
    v.push_back(row(17, 'C', "允许查看其他医生的处方", Inv, "chkCliLockRecipe", "0"));
    v.push_back(row(18, 'C', "挂号后才能就诊", Inv, "chkCliReg", "0"));
    v.push_back(row(19, 'O', "一张处方禁止重复开立同一种项目", Inv, "chkCliFeeNotRepeat", "0"));
    v.push_back(row(20, 'O', "门诊划价显示子项目信息", Inv, "chkChargeAgainst", "0"));
    v.push_back(row(21, 'R', "挂号累计次数：", IntEdit, "edtRegValid", "", {},
                    "备注：0为当天,1为累计1天(昨天与今天)"));
    v.push_back(row(22, 'R', "退药有效天数：", IntEdit, "edtReturnDrugvalid", "", {},
                    "备注：-1为不限制,0为当天,1为1天"));
    v.push_back(row(23, 'O', "开启门诊合并收费", Inv, "chkCliUnionChage", "0"));
    v.push_back(row(24, 'O', "开启合并发药[门诊]", Inv, "chkCliUnionDispen", "0"));
    v.push_back(row(25, 'T', "时间1:", Time, "dtmdtInhPaytime1"));
    v.push_back(row(26, 'T', "时间2：", Time, "dtmdtInhPaytime2"));
    v.push_back(row(27, 'T', "时间3：", Time, "dtmdtInhPaytime3"));
    v.push_back(row(28, 'T', "自动备份时间：", Time, "dtmdtAutoBackTime", "", {}, "", true));
    v.push_back(row(29, 'X', "收银方案：", TSetKind::List, "cbbScheme", "0"));
    v.push_back(row(30, 'R', "开启门诊预约模式", Inv, "chkCliOrders", "0"));
    v.push_back(row(31, 'R', "免费挂号，只免费挂号费", Inv, "chkCliRegAmt", "0"));
    v.push_back(row(32, 'O', "库存不足时，允许保存处方", Inv, "chkStockCheck", "0"));
    v.push_back(row(33, 'R', "开启按医生挂号（必须指定医生）", Inv, "chkCliRegDocMode", "0"));
    v.push_back(
        row(34, 'T', "界面自动刷新时间：", Edit, "edtUpdateTime", "", {}, "0：为不自动刷新"));
    v.push_back(row(35, 'O', "作废时，需要药房确认", Inv, "chkCliCancellation", "0"));
    v.push_back(row(36, 'X', "开启刷卡模式", Inv, "chkCardFlag", "0", {}, "-不支持手工检索"));
    v.push_back(row(37, 'R', "退号时，退还挂号金额", Inv, "chkCliReturnRegAmt", "0"));
    v.push_back(row(38, 'O', "开启判断最高价与最低价[项目]", Inv, "chkMaxMinuprice", "0"));
    v.push_back(
        row(39, 'T', "本机与服务器时间不一致提示：", Edit, "edtSysTime", "", {}, "0：为不提示"));
    v.push_back(row(40, 'T', "", Radio, "rdgrpIsAutoFee", "0", texts({"是", "否"})));
    v.push_back(row(41, 'X', "开启结账模式", Inv, "chkSettleAccounts", "0"));
    v.push_back(row(42, 'X', "新增用户时默认开启参数权限", Inv, "chkParamPrivilege", "0", {},
                    "-参数权限有：时间权限、收银权限、\r\n成本权限、报表权限、病人权限。"));
    v.push_back(row(43, 'O', "快捷收费支持检索病人", Inv, "chkCliPaySearchPatient", "0", {},
                    "不支持，则默认为新病人"));
    v.push_back(row(44, 'C', "IP地址：", Edit, "MTIP"));
    v.push_back(row(45, 'C', "端口：", Edit, "MTPort"));
    v.push_back(row(46, 'C', "文件名：", Edit, "MTFileName"));
    v.push_back(row(47, 'C', "开启扣取其它执行科室费用", Inv, "chkChargeOtherDept", "0", {},
                    "-支持开立处方之后，直接扣费"));
    v.push_back(row(48, 'O', "处方类型跟随发药仓库", Inv, "chkDispenseRecipeType", "0", {},
                    "本机支持中西处方2种仓库"));
    v.push_back(row(49, 'O', "更改处方类型，清空处方明细", Inv, "chkAlterTypeClearDetail", "0"));
    v.push_back(row(50, 'R', "挂号有效天数：", IntEdit, "edtRegValidDate", "0", {},
                    "备注：0为当天,-1不限天数,>0有效天数"));
    v.push_back(row(51, 'C', "允许给他人病人开立处方", Inv, "chkOpenPatRecipe", "0"));
    v.push_back(row(52, 'R', "挂号不收取诊查费", Inv, "chkdgcflag", "0", {},
                    "-挂号处，只收取挂号费，\r\n 工作站收取诊查费。"));
    v.push_back(row(53, 'X', "住院处方医生默认设置：", Radio, "rdgzydocDefault", "1",
                    texts({"当前用户", "主治医生"}), "-默认当前用户，处方医生不修改。"));
    v.push_back(row(54, 'C', "处方保存后不清空界面", Tick, "chkisKeepprescription", "0"));
    v.push_back(row(55, 'O', "中药处方允许开项目", Inv, "chkISRecipeOpenFee", "0"));
    v.push_back(row(56, 'X', "分床必选责任护士", Inv, "chkBedChargeNurse", "0"));
    v.push_back(row(57, 'R', "挂号费、诊查费为0时不显示", Tick, "chkghIS0AutoShow", "0"));
    // Sets the group box caption on the row just pushed, code 57. It therefore has to follow that
    // push_back directly.
    v.back().group = QStringLiteral("快捷收费自动生成挂号费：");
    v.push_back(
        row(58, 'R', "挂号费、诊查费允许修改", Tick, "chkghAutoisAlter", "0", {}, "", true));
    // Must come after code 58 and before code 83 to keep the table in code order.
    addRequiredFields(v);
    v.push_back(row(83, 'X', "库存启用药品字典系数不可修改", Tick, "chkBasYPRatioNotAlter", "0"));
    v.push_back(row(84, 'X', "库存启用药品字典单价不可修改", Tick, "chkBasYPUpriceNotAlter", "0"));
    v.push_back(row(85, 'C', "已执行项目支持退费", Inv, "chkEXeReturnableFee", "0"));
    // As with code 57, this gives the row just pushed, code 85, its group caption.
    v.back().group = QStringLiteral("医技工作站：");
    v.push_back(row(86, 'R', "挂号使用自定义界面", Tick, "chkRegUseCustomUI", "0", {}, "", true));
    v.push_back(row(87, 'C', "门诊简明病历自动归档：", TSetKind::Spin,
                    "speMedicalHistoryAUTOInterval", "0", {}, "备注：0为不归档，>0 自动归档间隔"));
    v.push_back(row(88, 'X', "报表默认时间：", TSetKind::Index, "cbeReportDefaultTime", "0",
                    texts({"结账时间", "0点到24点", "上次查询时间"})));
    v.push_back(row(89, 'O', "门诊欠款收费提示", Tick, "chkCliArrearsHint", "0"));
    v.push_back(row(90, 'C', "开启生成输液费提示", Tick, "chkGenerateInfusionFeesHint", "0"));
    v.push_back(row(91, 'C', "隐藏处方总额", Tick, "chkHideUIAmount", "0"));
    v.push_back(row(92, 'C', "就诊记录只显示当天", Tick, "chkMedicalRecordsShowDay", "0"));
    v.push_back(row(93, 'X', "待出院不自动扣床位费", Tick, "chkStayOutIhpBedFee", "0"));
    v.push_back(row(94, 'C', "处方保存提示药品金额不为0", Tick, "chkisDrugNotZero", "0"));
    v.push_back(row(95, 'C', "处方保存提示项目金额不为0", Tick, "chkisFeeNotZero", "0"));
    v.push_back(row(96, 'T', "门诊待诊人数提示刷新间隔：", Edit, "edtwarnDoctorTime"));
    v.push_back(row(97, 'O', "住院自动发药", Inv, "chkIHPAutoDispen", "1"));
    return v;
}

} // namespace

const std::vector<TSysSetting> &SysSettings()
{
    // The table is built once, on first call; C++ makes this first initialisation thread-safe. The
    // returned reference stays valid for the program's lifetime.
    static const std::vector<TSysSetting> table = buildSettings();
    return table;
}

const std::vector<TSysSetTab> &SysSetTabs()
{
    // The order here is the order of the pages. "P" has no rows in the settings table and holds
    // the payment groups instead.
    static const std::vector<TSysSetTab> tabs = {
        {QLatin1Char('R'), QStringLiteral("挂号参数")},
        {QLatin1Char('O'), QStringLiteral("门诊参数")},
        {QLatin1Char('C'), QStringLiteral("临床配置")},
        {QLatin1Char('T'), QStringLiteral("时间参数")},
        {QLatin1Char('X'), QStringLiteral("其它参数")},
        {QLatin1Char('P'), QStringLiteral("第三方支付配置")},
    };
    return tabs;
}

QString GetAutoAdviceTime(const QString &time)
{
    // Parses against "HH:mm:ss" and reformats without separators, so "07:30:00" becomes "073000".
    // Text that does not parse, including an empty string, yields "000000".
    const QTime t = QTime::fromString(time, QStringLiteral("HH:mm:ss"));
    return t.isValid() ? t.toString(QStringLiteral("HHmmss")) : QStringLiteral("000000");
}

QString GetAutoAdviceExe(const QString &taskName, const QString &time)
{
    // The task name goes inside single quotes. The task's statement is the fixed call to
    // P_Ihp_AutoExeAdvice, and the time follows unquoted as six digits. A name "A" with time
    // "07:30:00" gives "exec p_AddTask @taskname='A',  @sql='exec P_Ihp_AutoExeAdvice'
    // ,@time=073000".
    return QStringLiteral("exec p_AddTask @taskname='") + taskName +
           QStringLiteral("',  @sql='exec P_Ihp_AutoExeAdvice' ,@time=") + GetAutoAdviceTime(time);
}

const std::vector<TPayGroup> &PayGroups()
{
    // Group 103 has six edits and group 104 has four. Keys and captions pair by position, so both
    // lists must keep the same length and order. An edit's name is the prefix plus its key, such
    // as leWeChatAppID or leAliPemFile.
    static const std::vector<TPayGroup> groups = {
        {QStringLiteral("103"),
         QStringLiteral("leWeChat"),
         QStringLiteral("微信支付配置："),
         QStringLiteral("微信支付配置-"),
         {QStringLiteral("AppID"), QStringLiteral("MchID"), QStringLiteral("AppKey"),
          QStringLiteral("PemFile"), QStringLiteral("KeyFile"), QStringLiteral("ProductBody")},
         {QStringLiteral("公众账号ID："), QStringLiteral("微信支付商户号："),
          QStringLiteral("API密钥："), QStringLiteral("证书pem格式："),
          QStringLiteral("证书密钥pem格式："), QStringLiteral("商品描述：")}},
        {QStringLiteral("104"),
         QStringLiteral("leAli"),
         QStringLiteral("支付宝支付配置："),
         QStringLiteral("支付宝支付配置-"),
         {QStringLiteral("AppID"), QStringLiteral("PemFile"), QStringLiteral("PublicKeyFile"),
          QStringLiteral("ProductBody")},
         {QStringLiteral("应用ID："), QStringLiteral("RSA文件："),
          QStringLiteral("支付宝公钥文件："), QStringLiteral("商品描述：")}},
    };
    return groups;
}

} // namespace qel::master
