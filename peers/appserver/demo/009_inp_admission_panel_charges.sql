-- Admission entry panel: a record table and its dictionary "DemoAdmissionPanel", which uses
-- every kind of input the panel builds (a long varchar shown as a memo, a text, required
-- fields, a code-list lookup, a check box, the three date kinds, an image and an unused
-- field).
create table if not exists t_inp_admission (
  pid varchar(20) collate QELCI not null primary key,
  name nvarchar(50),
  sex char(1),
  isolated bit,
  birthday datetime,
  indate datetime,
  checktime varchar(8),
  deposit money,
  diagnosis varchar(300),
  history ntext,
  photo varchar(200),
  operid int
);

insert or ignore into t_inp_admission(pid, name, sex, isolated, birthday, indate, checktime, deposit,
    diagnosis, history, photo, operid) values
  ('Z2026001', '张伟', '1', 1, '1990-01-10', '2026-12-01 08:30:00', '09:15:00', 1234.50,
   '社区获得性肺炎，伴二型糖尿病', '高血压病史十年。' || char(13) || char(10) || '否认手术史。',
   NULL, 1),
  ('Z2026002', '王芳', '2', 0, '1991-02-11', '2026-12-02 10:00:00', '10:30:00', 0,
   '', NULL, NULL, 1);

insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('t_inp_admission', 'DemoAdmissionPanel', 1, 10, 'pid', 'varchar', '20', '90', '', '1', '',
   '住院号', '1', '', '', '', '0', '', '', 10, '住院号', '0', '90', '1'),
  ('t_inp_admission', 'DemoAdmissionPanel', 2, 20, 'name', 'nvarchar', '50', '80', '', '1', '',
   '姓名', '1', '', '', '', '0', '', '', 20, '姓名', '0', '80', '1'),
  ('t_inp_admission', 'DemoAdmissionPanel', 3, 30, 'sex', 'char', '1', '50', '', '1', '1',
   '性别', '1',
   'select code sex, name sexname, pinyin sexpinyin from t_code_detail where classid=1 and (pinyin like ''{QELHISV3}%'' or name like ''{QELHISV3}%'') order by orderno',
   '0', '1', '0', '', '性别从代码表选取；列名即面板字段名', 30, '性别', '0', '50', '1'),
  ('t_inp_admission', 'DemoAdmissionPanel', 4, 40, 'isolated', 'bit', '', '40', '', '', '0',
   '需隔离', '1', '', '', '', '2', '', '', 40, '需隔离', '2', '40', '1'),
  ('t_inp_admission', 'DemoAdmissionPanel', 5, 50, 'birthday', 'date', '', '90', '', '', '',
   '出生日期', '1', '', '', '', '0', '', '', 50, '出生日期', '0', '90', '1'),
  ('t_inp_admission', 'DemoAdmissionPanel', 6, 60, 'indate', 'datetime', '', '140', '', '1',
   '2026-12-01 08:00:00', '入院时间', '1', '', '', '', '0', '', '', 60, '入院时间', '0', '140',
   '1'),
  ('t_inp_admission', 'DemoAdmissionPanel', 7, 70, 'checktime', 'time', '', '70', '', '', '',
   '查房时间', '1', '', '', '', '0', '', '', 70, '查房时间', '0', '70', '1'),
  ('t_inp_admission', 'DemoAdmissionPanel', 8, 80, 'deposit', 'money', '', '90', '2', '', '500',
   '预交金', '1', '', '', '', '1', '', '', 80, '预交金', '1', '90', '1'),
  ('t_inp_admission', 'DemoAdmissionPanel', 9, 90, 'diagnosis', 'varchar', '300', '300', '', '',
   '', '入院诊断', '1', '', '', '', '0', '', '', 90, '入院诊断', '0', '300', '1'),
  ('t_inp_admission', 'DemoAdmissionPanel', 10, 100, 'history', 'text', '2000', '200', '', '',
   '', '既往史', '1', '', '', '', '0', '', '', 100, '既往史', '0', '200', '1'),
  ('t_inp_admission', 'DemoAdmissionPanel', 11, 110, 'photo', 'image', '', '80', '', '', '',
   '照片', '1', '', '', '', '2', '', '', 110, '照片', '2', '80', '1'),
  ('t_inp_admission', 'DemoAdmissionPanel', 12, 120, 'operid', 'int', '', '60', '', '', '',
   '录入人', '0', '', '', '', '1', '', '', 120, '录入人', '1', '60', '0');

-- Nursing levels: the code list a combo edit offers, shown under the root entry
-- "全部" = "%" that a filter form puts first.
insert or ignore into t_code_detail(classid, code, name, pinyin, wb, orderno) values
  (30, '0', '特级护理', 'TJHL', 'TXRR', 1),
  (30, '1', '一级护理', 'YJHL', 'GXRR', 2),
  (30, '2', '二级护理', 'EJHL', 'FXRR', 3),
  (30, '3', '三级护理', 'SJHL', 'DXRR', 4);

-- A patient's charges: the tree grid groups them by day and loads a day's single charges
-- when the day is expanded.
create table if not exists t_inp_charge (
  id integer primary key autoincrement,
  pid varchar(20) collate QELCI not null,
  chargeday varchar(10) not null,
  itemname nvarchar(100) not null,
  qty numeric(18,2) not null default 1,
  amount money not null default 0
);
create index if not exists ix_inp_charge_pid on t_inp_charge(pid, chargeday);

insert into t_inp_charge(pid, chargeday, itemname, qty, amount)
  select * from (values
    ('Z2026001', '2026-12-01', '床位费', 1, 50),
    ('Z2026001', '2026-12-01', '一级护理', 1, 28),
    ('Z2026001', '2026-12-01', '头孢呋辛钠注射液（静脉滴注，每日两次，皮试阴性后使用）', 2, 76.4),
    ('Z2026001', '2026-12-02', '床位费', 1, 50),
    ('Z2026002', '2026-12-02', '床位费', 1, 50)) v
  where not exists (select 1 from t_inp_charge c where c.pid = v.column1
                    and c.chargeday = v.column2 and c.itemname = v.column3);

insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('t_inp_charge', 'DemoChargeTree', 1, 10, 'chargeday', 'varchar', '10', '100', '', '', '',
   '日期', '1', '', '', '', '0', '', '', 10, '日期', '0', '100', '1'),
  ('t_inp_charge', 'DemoChargeTree', 2, 20, 'itemname', 'nvarchar', '100', '180', '', '', '',
   '项目', '1', '', '', '', '0', '', '', 20, '项目', '0', '180', '1'),
  ('t_inp_charge', 'DemoChargeTree', 3, 30, 'qty', 'count', '', '60', '2', '', '',
   '数量', '1', '', '', '', '1', '', '', 30, '数量', '1', '60', '1'),
  ('t_inp_charge', 'DemoChargeTree', 4, 40, 'amount', 'money', '', '900', '2', '', '',
   '金额', '1', '', '', '', '1', '', '', 40, '金额', '1', '900', '1'),
  ('t_inp_charge', 'DemoChargeTree', 5, 50, 'id', 'bigint', '', '60', '', '', '',
   '序号', '0', '', '', '', '1', '', '', 50, '序号', '1', '60', '0');
