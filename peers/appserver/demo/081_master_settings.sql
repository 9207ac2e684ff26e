-- Hospital-wide settings (code class 2), the scan-code payment merchants (flow parameters
-- 103 WeChat Pay, 104 Alipay in class 36; the memo is the packed JSON of the merchant), the
-- lists the settings windows offer (prescription types 26, print formats 83, cash schemes
-- 95), the warehouses of the workstation parameters and the server's daily tasks.
--
-- The WeChat Pay merchant's API key is left empty: the demo payment peer makes a random one
-- with its folder (merchants.json), to be typed into "系统设置" before paying.

create table if not exists T_Bas_Drug_Warehouse (
  id bigint primary key,
  code varchar(20) collate QELCI not null,
  name nvarchar(60) not null,
  type int not null default 1,
  state int not null default 0
);
alter table T_Bas_Drug_Warehouse add column code varchar(20) not null default '';
alter table T_Bas_Drug_Warehouse add column name nvarchar(60) not null default '';
alter table T_Bas_Drug_Warehouse add column state int not null default 0;
-- 0: a drug warehouse; other item types (goods, consumables) are not offered.
alter table T_Bas_Drug_Warehouse add column itemtype int not null default 0;
insert or ignore into T_Bas_Drug_Warehouse(id, code, name, type, state) values
  (1, '01', '住院西药房', 1, 0),
  (2, '02', '中药房', 0, 0);

-- Daily tasks (p_AddTask): a name, the SQL it runs and its time of day (HHmmss).
create table if not exists T_Sys_Task (
  taskname varchar(100) collate QELCI primary key,
  sqltext nvarchar(2000) not null default '',
  runtime char(6) not null default '000000',
  enabled int not null default 1
);
alter table T_Sys_Task add column sqltext nvarchar(2000) not null default '';
alter table T_Sys_Task add column runtime char(6) not null default '000000';
alter table T_Sys_Task add column enabled int not null default 1;
create table if not exists T_Sys_Task_Run (
  id integer primary key autoincrement,
  taskname varchar(100) not null,
  rundate datetime not null
);
-- Server-side switches: IhpAutoFee 0 automatic inpatient charging on, 1 off.
create table if not exists T_Sys_Switch (
  name varchar(100) collate QELCI primary key,
  value nvarchar(200) not null default ''
);
alter table T_Sys_Switch add column value nvarchar(200) not null default '';
insert or ignore into T_Sys_Switch(name, value) values ('IhpAutoFee', '1');

insert or ignore into T_Bas_code_detail(classid, code, name, value, orderno) values
  (2, '3', '检索参数：', '958', 3),
  (2, '4', '药品字典 零售价=成本价× ', '1.15', 4),
  (2, '7', '处方只有项目时可不填写诊断', '0', 7),
  (2, '8', '一职称对多挂号费', '1', 8),
  (2, '9', '门诊处方必须录入诊断', '0', 9),
  (2, '10', '划价修改项目单价', '1', 10),
  (2, '11', '划价修改药品单价', '1', 11),
  (2, '14', '开启门诊自动发药', '1', 14),
  (2, '15', '会员自动优惠', '0', 15),
  (2, '18', '挂号后才能就诊', '0', 18),
  (2, '21', '挂号累计次数：', '0', 21),
  (2, '22', '退药有效天数：', '-1', 22),
  (2, '25', '时间1:', '08:00:00', 25),
  (2, '26', '时间2：', '12:00:00', 26),
  (2, '27', '时间3：', '20:00:00', 27),
  (2, '28', '自动备份时间：', '02:00:00', 28),
  (2, '30', '开启门诊预约模式', '1', 30),
  (2, '33', '开启按医生挂号（必须指定医生）', '1', 33),
  (2, '34', '界面自动刷新时间：', '0', 34),
  (2, '36', '开启刷卡模式', '1', 36),
  (2, '40', '', '1', 40),
  (2, '41', '开启结账模式', '0', 41),
  (2, '42', '新增用户时默认开启参数权限', '0', 42),
  (2, '46', '文件名：', 'MTFiles', 46),
  (2, '47', '开启扣取其它执行科室费用', '1', 47),
  (2, '48', '处方类型跟随发药仓库', '0', 48),
  (2, '50', '挂号有效天数：', '1', 50),
  (2, '53', '住院处方医生默认设置：', '1', 53),
  (2, '54', '处方保存后不清空界面', '0', 54),
  (2, '56', '分床必选责任护士', '1', 56),
  (2, '57', '挂号费、诊查费为0时不显示', '1', 57),
  (2, '59', '门诊工作站开立处方必填设置：西药：频次', '1', 59),
  (2, '60', '门诊工作站开立处方必填设置：西药：用法', '1', 60),
  (2, '71', '住院工作站开处方必须填写项设置：西药：频次', '1', 71),
  (2, '72', '住院工作站开处方必须填写项设置：西药：用法', '1', 72),
  (2, '83', '库存启用药品字典系数不可修改', '1', 83),
  (2, '84', '库存启用药品字典单价不可修改', '0', 84),
  (2, '85', '已执行项目支持退费', '1', 85),
  (2, '87', '门诊简明病历自动归档：', '7', 87),
  (2, '88', '报表默认时间：', '0', 88),
  (2, '89', '门诊欠款收费提示', '1', 89),
  (2, '93', '待出院不自动扣床位费', '1', 93),
  (2, '96', '门诊待诊人数提示刷新间隔：', '5', 96),
  (2, '97', '住院自动发药', '1', 97);

insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno) values
  (36, '103', '微信支付', '1', 'eF6rVnIsKPB0UbJSKq9IMUg1SDSAA0MlHSXf5AywpKGlJUQcJAjU4Z1aCRQFsgNSc90yc1KBnOTUopKYmPLU5IxEIJ1YkJmck5maVxIPEtcrSM0FKgbqIqA4O7USqjagKD+lNLnEKT8FZNPFu6f2Xdp7ZZfu9YVXdm2/ePmwUi0AcstCFQ==', 103),
  (36, '104', '支付宝支付', '0', 'eF6rVnIsKPB0UbJSMjIwMjRAAEMlHaWA1Fy3zJxUoGRyalFJTExiTmZBYiWQLiiILyjKLEssSY3PTq3UK0jNBakuTcrJTPZOrcSqJx2ouDyxMr4ArApZW1F+SmlyiVN+SiXQoot3T+27tPfKLt3rC6/s2n7x8mGlWgAJmT3N', 104);

insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno) values
  (26, '0', '中草药', '', '', 'ZCY', 'KAA', 1),
  (26, '1', '西药', '', '', 'XY', 'SA', 2),
  (83, '1', '标准收据', '', '', 'bzsj', '', 1),
  (83, '2', '医保收据', '', '', 'ybsj', '', 2),
  (95, '0', '精确到分', '', '收银金额保留到分，不舍入', 'JQDF', '', 1),
  (95, '1', '四舍五入到角', '', '现金收款四舍五入到角，差额记入舍入金额', 'SSWRDJ', '', 2),
  (95, '2', '舍去分', '', '现金收款舍去分，差额让利给病人', 'SQF', '', 3);

-- The settings windows for the demo user's role.
insert into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag)
  select 3, p.id, 1 from t_sys_privilege p
  where p.id in (80126000, 80127000)
    and not exists (select 1 from T_Sys_Role_Privilege r where r.roleid = 3 and r.privilegeid = p.id);
