-- The shared master-data dialogs and the member-card reader: the department columns the
-- department dialog reads and writes, the code classes (t_bas_code_class) with the
-- diagnosis classes (57), the diagnoses (T_Bas_Diagnosis), the dialogs' templates, the
-- paged department list (fDeptView_sg: state, condition, PageNumber, PageSize, isCount),
-- the persons attached to a card (T_Bas_Card_pat), the payment journal
-- (t_cli_patient_payment), card PINs as digests, the card-association and wrong-PIN
-- templates, the card-reader connector row 2100 and flow parameters 33, 34 and 83.
-- The card check p_check_ReadCard and the count write-back p_bas_CardPassErrTimes are
-- procedure units (procedures/card_check.h).

-- Departments: service object (code list 6), short code, order number, initials. Codes
-- are unique, so a duplicate saved at two workstations at once fails the second save.
alter table T_Bas_Dept add column soCode varchar(10) collate QELCI not null default '';
alter table T_Bas_Dept add column scode varchar(10) not null default '';
alter table T_Bas_Dept add column orderno int not null default 0;
alter table T_Bas_Dept add column pinyin varchar(50) collate QELCI not null default '';
alter table T_Bas_Dept add column wb varchar(50) collate QELCI not null default '';
create unique index if not exists ux_bas_dept_code on T_Bas_Dept(code collate QELCI);
update T_Bas_Dept set soCode = '4', pinyin = 'XXK', wb = 'WTT', orderno = 1
  where id = 1 and soCode = '';
update T_Bas_Dept set soCode = '2', pinyin = 'ZYC', wb = 'WPT', orderno = 2
  where id = 2 and soCode = '';
update T_Bas_Dept set soCode = '4', pinyin = 'NK', wb = 'MT', orderno = 3
  where id = 3 and soCode = '';

-- Code classes (the code list window's tree: type 1 classes under their pid).
create table if not exists t_bas_code_class (
  id int primary key,
  name nvarchar(50) not null,
  pid int not null default 0,
  type int not null default 1,
  orderno int not null default 0,
  state int not null default 0
);
insert or ignore into t_bas_code_class(id, name, pid, type, orderno) values
  (1, '系统开关', 0, 0, 1),
  (2, '系统参数', 0, 0, 2),
  (6, '服务对象', 0, 1, 6),
  (9, '药品类型', 0, 1, 9),
  (13, '性别', 0, 1, 13),
  (14, '付款方式', 0, 1, 14),
  (17, '民族', 0, 1, 17),
  (36, '流程参数', 0, 0, 36),
  (57, '诊断分类', 0, 1, 57);

-- 57 diagnosis classes.
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno) values
  (57, '1', '西医诊断', '', '', 'xyzd', 'SAYO', 1),
  (57, '2', '中医诊断', '', '', 'zyzd', 'KAYO', 2);

-- Flow parameters of card payments: 33 wrong PINs allowed before the card locks (0: no
-- limit), 34 the card must be swiped, 83 the paying card is picked among the patient's
-- linked cards.
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno) values
  (36, '33', '会员卡密码错误次数', '3', '', 33),
  (36, '34', '会员卡消费必须刷卡', '0', '', 34),
  (36, '83', '会员卡消费选择关联卡', '0', '', 83);

create table if not exists T_Bas_Diagnosis (
  id integer primary key autoincrement,
  code varchar(20) collate QELCI not null,
  name nvarchar(100) collate QELCI not null,
  class varchar(10) collate QELCI not null default '',
  pinyin varchar(50) collate QELCI,
  wb varchar(50) collate QELCI,
  state int not null default 0
);
create unique index if not exists ux_bas_diagnosis_code on T_Bas_Diagnosis(code collate QELCI);
insert or ignore into T_Bas_Diagnosis(id, code, name, class, pinyin, wb) values
  (1, 'I10', '原发性高血压', '1', 'YFXGXY', 'DNNYTY'),
  (2, 'J18.9', '肺炎', '1', 'FY', 'EO'),
  (3, 'E11.9', '2型糖尿病', '1', 'XTNB', 'GOIU');

-- The persons attached to a card besides its holder: 李强 (7003) may also pay with 孙丽's
-- card HY1001, so he has two cards to choose from; 钱进 (7001) has his visit card only.
create table if not exists T_Bas_Card_pat (
  id integer primary key autoincrement,
  cardno varchar(20) collate QELCI not null,
  PatientID varchar(20) not null,
  Memo nvarchar(200) not null default '',
  opterID varchar(20)
);
create unique index if not exists ux_bas_card_pat on T_Bas_Card_pat(cardno collate QELCI, PatientID);
insert or ignore into T_Bas_Card_pat(cardno, PatientID, Memo) values ('HY1001', '7003', '家属');

-- The payment journal of member balances: one row per amount moved (payflag 3 cash from
-- the card, 9 gift; a refund carries the negated amount).
create table if not exists t_cli_patient_payment (
  id bigint primary key,
  patientid varchar(20) not null default '',
  sflag int not null default 0,
  code varchar(30) not null default '',
  type int not null default 0,
  payflag varchar(10) not null default '',
  amount money not null default 0,
  checkoutid bigint not null default 0,
  memo nvarchar(200) not null default '',
  opterid varchar(20),
  optdate datetime,
  cardno varchar(20) collate QELCI not null default ''
);
create index if not exists ix_cli_patient_payment_patient on t_cli_patient_payment(patientid);
create index if not exists ix_cli_patient_payment_card on t_cli_patient_payment(cardno collate QELCI);

-- Card PINs, stored as digests salted with the card number: HY1001 "123456", HY2001
-- "888888"; the visit card JZ0001 has none.
update T_Bas_Card set password = 'pbkdf2$f0e425614eee1002f6809515a227f5953100a6fddabb61a775904c1ec8eb1cf6'
  where cardno = 'HY1001' and password = '';
update T_Bas_Card set password = 'pbkdf2$2ba956cb7407fbdf10825583677325ee6e07f1c7a1f8ada41714fb4239d2b2f4'
  where cardno = 'HY2001' and password = '';

-- The card-reader connector: row 2100 of the connector list, the test connector library
-- libqelfakeconn.so (built beside the test programs); param is the scrambled record
-- 编号:2100,名称:会员读卡器,文件:qelfakeconn.dll,类型:1,报销:0,负担:0,自负:0.
-- A workstation enables it by number 2100 in [user] "Connector".
insert or ignore into t_sys_Connector(ID, pid, name, type, param, Explain) values
  (2100, 2, '会员读卡器', 1,
   'WlctTqL/YqpmiYRXWJ4tDQ8nW00kHtA+z/sdTisQdvKM0+2ygVNA0VwDi1IW0csp3ueudAEWWgARQALmiiPtagYtYcsZBiPtdAp=',
   '读会员卡，接口号10；测试连接库 libqelfakeconn.so');

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  -- The department list, one page (isCount 0) or the count (isCount 1).
  ('fDeptView_sg', 'sg', 'fDeptView', '科室列表',
   '<sql><title>科室列表</title><param property="isCount=0" issub="1"><value>select top #PageSize# id, code, name, soCode, scode, pinyin, wb, orderno, state from (select row_number() over (order by code) rownum, id, code, name, soCode, scode, pinyin, wb, orderno, state from T_Bas_Dept where state = #state#</value><dynamic prepend="and"><param property="condition!=@null">(code like ''#condition#%'' or name like ''%#condition#%'' or pinyin like ''#condition#%'' or wb like ''#condition#%'')</param></dynamic><value>) d where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from T_Bas_Dept where state = #state#</value><dynamic prepend="and"><param property="condition!=@null">(code like ''#condition#%'' or name like ''%#condition#%'' or pinyin like ''#condition#%'' or wb like ''#condition#%'')</param></dynamic></param></sql>', 1),
  ('fDeptModify_fm', 'fm', 'fDeptModify', '科室',
   '<sql><title>科室</title><value>select id, code, name, soCode socode, scode, orderno, pinyin, wb from T_Bas_Dept where id = #id#</value></sql>', 1),
  ('fDiagnosistModify_fm', 'fm', 'fDiagnosistModify', '诊断',
   '<sql><title>诊断</title><value>select id, code, name, class, pinyin, wb from T_Bas_Diagnosis where id = #id#</value></sql>', 1),
  -- The cards a patient may pay with: his own and those he is attached to.
  ('fCardAssociation_SG', 'SG', 'fCardAssociation', '卡关联列表',
   '<sql><title>|f:cardno,n:卡号,w:100;f:cardclass,n:卡类别,w:80;f:holder,n:持卡人,w:90;f:amount,n:卡内余额,w:90</title><value>select c.cardno, case when c.CardClassID = ''0'' then ''就诊卡'' else ''会员卡'' end cardclass, p.name holder, c.amount from T_Bas_Card c left join t_cli_patient p on p.id = c.patientid where c.state = 1 and (c.patientid = #PatID# or exists (select 1 from T_Bas_Card_pat cp where cp.cardno = c.cardno and cp.PatientID = #PatID#))</value><dynamic prepend="and"><param property="condition!=@null">(c.cardno like ''%#condition#%'' or p.name like ''%#condition#%'')</param></dynamic><value>order by c.cardno</value></sql>', 1),
  -- The card's wrong-PIN count, written only while the card is as it was read. Card number
  -- and version stand in literals: a text of digits keeps its leading zeros.
  ('fReadCard_passErrTimes', 'passErrTimes', 'fReadCard', '会员卡密码错误次数',
   '<sql><title>会员卡密码错误次数</title><value>exec p_bas_CardPassErrTimes ''#cardno#'', #passErrTimes#, ''#ts#''</value></sql>', 1);

-- The department list's columns.
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_Bas_Dept', 'T_Bas_Dept', 1, 10, 'id', 'bigint', '', '0', '', '', '',
   '编号', '-1', '', '', '', '1', '', '', 10, '编号', '1', '0', '-1'),
  ('T_Bas_Dept', 'T_Bas_Dept', 2, 20, 'code', 'varchar', '20', '70', '', '', '',
   '科室编码', '2', '', '', '', '0', '', '', 20, '科室编码', '0', '70', '2'),
  ('T_Bas_Dept', 'T_Bas_Dept', 3, 30, 'name', 'nvarchar', '50', '140', '', '', '',
   '科室名称', '2', '', '', '', '0', '', '', 30, '科室名称', '0', '140', '2'),
  ('T_Bas_Dept', 'T_Bas_Dept', 4, 40, 'soCode', 'varchar', '10', '60', '', '', '',
   '服务对象', '2', '', '', '', '0', '', '', 40, '服务对象', '0', '60', '2'),
  ('T_Bas_Dept', 'T_Bas_Dept', 5, 50, 'scode', 'varchar', '10', '50', '', '', '',
   '简码', '2', '', '', '', '0', '', '', 50, '简码', '0', '50', '2'),
  ('T_Bas_Dept', 'T_Bas_Dept', 6, 60, 'pinyin', 'varchar', '50', '80', '', '', '',
   '拼音', '2', '', '', '', '0', '', '', 60, '拼音', '0', '80', '2'),
  ('T_Bas_Dept', 'T_Bas_Dept', 7, 70, 'wb', 'varchar', '50', '80', '', '', '',
   '五笔', '2', '', '', '', '0', '', '', 70, '五笔', '0', '80', '2'),
  ('T_Bas_Dept', 'T_Bas_Dept', 8, 80, 'orderno', 'int', '', '50', '', '', '',
   '序号', '2', '', '', '', '1', '', '', 80, '序号', '1', '50', '2');

-- The administrator's rights that the dialogs check when they save (the list windows that
-- own these ids come with the master-data module): department add and modify, the code
-- list (the code dialog saves under it), diagnosis add and modify, and the diagnosis
-- dialog's button that adds a diagnosis class.
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80104001, 1), (1, 80104002, 1), (1, 80109000, 1), (1, 80118001, 1), (1, 80118002, 1),
  (1, 80106101, 1);
