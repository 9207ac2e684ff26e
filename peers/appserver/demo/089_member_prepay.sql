-- Member prepayment and refund (80114011) and the prepayment records: payment methods,
-- the member summary and records, the persons handling a card, the records list with its
-- dictionary, the receipts, the code classes, the SMS of types 1 and 2, the right.

-- Tables the dialog reads and writes, for databases made before them.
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
alter table t_cli_patient_payment add column patientid varchar(20) not null default '';
alter table t_cli_patient_payment add column sflag int not null default 0;
alter table t_cli_patient_payment add column code varchar(30) not null default '';
alter table t_cli_patient_payment add column type int not null default 0;
alter table t_cli_patient_payment add column payflag varchar(10) not null default '';
alter table t_cli_patient_payment add column amount money not null default 0;
alter table t_cli_patient_payment add column checkoutid bigint not null default 0;
alter table t_cli_patient_payment add column memo nvarchar(200) not null default '';
alter table t_cli_patient_payment add column opterid varchar(20);
alter table t_cli_patient_payment add column optdate datetime;
alter table t_cli_patient_payment add column cardno varchar(20) collate QELCI not null default '';
alter table T_Bas_Card add column typeid varchar(20);
alter table T_Bas_Card add column groupno bigint;
alter table T_Bas_Card add column amount money not null default 0;
alter table T_Bas_Card add column cashmt money not null default 0;
alter table T_Bas_Card add column disamt money not null default 0;
alter table T_Bas_Card add column state int not null default 0;
alter table T_Bas_Card add column patientid varchar(20) not null default '';
alter table T_Bas_Card add column Issueer varchar(20);
alter table T_Bas_Card add column Issuedate datetime;
alter table T_Bas_Card add column optdatetime datetime;
alter table T_Bas_Card add column score numeric(18,2) not null default 0;
alter table t_cli_patient add column cardno varchar(20);
alter table t_cli_patient add column typeid varchar(20);
alter table t_cli_patient add column cliamt money not null default 0;
alter table t_cli_patient add column disamt money not null default 0;
alter table t_cli_patient add column score numeric(18,2) not null default 0;
alter table t_cli_patient add column cellphoneno varchar(20);
create index if not exists ix_cli_patient_payment_code on t_cli_patient_payment(code);

-- Code classes: 100 payment notes, 107 movement types of the records.
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno) values
  (0, '100', '付款说明', '', '', 'fksm', '', 100),
  (0, '107', '预存类型', '', '', 'yclx', '', 107),
  (100, '1', '会员预存', '', '', 'hyyc', '', 1),
  (100, '2', '活动充值', '', '', 'hdcz', '', 2),
  (100, '3', '会员退款', '', '', 'hytk', '', 3),
  (107, '0', '预存', '', '', 'yc', '', 1),
  (107, '1', '退款', '', '', 'tk', '', 2);

-- Payment methods: cash, and for a prepayment the two scan-code methods. The summary by
-- patient joins the card of the class the dialog read from the patient's card: a class-1
-- card's balances are the card's.
insert or replace into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fPayType_sql', 'sql', 'fPayType', '会员付款方式',
   '<sql><title>会员付款方式</title><value>select code, name from T_Bas_code_detail where state = 0 and classid = 14 and (code = ''1'' or (#paytype# = 1 and code in (''101'', ''102''))) order by orderno, code</value></sql>', 1),
  ('PatientMember_fm', 'fm', 'PatientMember', '会员预存汇总',
   '<sql><title>会员预存汇总</title><param property="cardno!=@null" issub="1"><value>select top 1 p.id patientid, p.name, c.cardno, case when c.CardClassID = ''1'' then c.cashmt else p.cliamt end cliamt, c.amount, case when c.CardClassID = ''1'' then c.amount - c.cashmt else p.disamt end disamt, isnull(c.typeid, p.typeid) typeid, t.name typename, case when c.CardClassID = ''0'' then p.score else c.score end Score from T_Bas_Card c join t_cli_patient p on cast(p.id as varchar(20)) = c.patientid left join T_Bas_Member_Type_Score t on cast(t.id as varchar(20)) = c.typeid where c.cardno = ''#cardno#'' and c.CardClassID = ''#cardclass#''</value></param><param property="patientid!=@null" issub="1"><value>select top 1 p.id patientid, p.name, isnull(c.cardno, '''') cardno, case when c.CardClassID = ''1'' then c.cashmt else p.cliamt end cliamt, isnull(c.amount, 0) amount, case when c.CardClassID = ''1'' then c.amount - c.cashmt else p.disamt end disamt, isnull(c.typeid, cast(p.typeid as varchar(20))) typeid, t.name typename, case when isnull(c.CardClassID, ''0'') = ''0'' then p.score else c.score end Score from t_cli_patient p left join T_Bas_Card c on c.cardno = p.cardno and c.CardClassID = ''#cardclass#'' left join T_Bas_Member_Type_Score t on cast(t.id as varchar(20)) = isnull(c.typeid, cast(p.typeid as varchar(20))) where cast(p.id as varchar(20)) = ''#patientid#''</value></param></sql>', 1),
  ('PatientMember_Record', 'Record', 'PatientMember', '会员记录',
   '<sql><title>f:code,n:收据号,w:130;f:type,w:0;f:typename,n:类型,w:50;f:payname,n:付款方式,w:80;f:amount,n:金额,w:80,dt:money;f:memo,n:说明,w:120;f:optdate,n:时间,w:140</title><value>select pp.code, pp.type, case when pp.type = 1 then ''退款'' else ''预存'' end typename, case when pp.payflag = ''9'' then ''赠送'' else isnull(c.name, pp.payflag) end payname, pp.amount, pp.memo, convert(varchar(19), pp.optdate, 120) optdate from t_cli_patient_payment pp left join T_Bas_code_detail c on c.classid = 14 and c.code = pp.payflag where pp.sflag = 3</value><param property="cardno!=@null">and pp.cardno = ''#cardno#''</param><param property="patientid!=@null">and pp.patientid = ''#patientid#''</param><value>order by pp.optdate desc, pp.id desc</value></sql>', 2),
  ('CardPat_btn', 'btn', 'CardPat', '经手人员',
   '<sql><title>经手人员</title><value>select p.id, p.name from t_cli_patient p where cast(p.id as varchar(20)) = ''#patientid#'' union select p.id, p.name from T_Bas_Card_pat cp join t_cli_patient p on cast(p.id as varchar(20)) = cp.PatientID where cp.cardno = ''#cardno#''</value></sql>', 1);

-- The records list: payment rows of the prepayment dialog by period and filters.
insert or replace into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fMemberRecordView_sg', 'sg', 'fMemberRecordView', '就诊卡预存查询',
   '<sql><title>就诊卡预存查询</title><param property="isCount=0" issub="1"><value>select top #PageSize# id, code, cardno, name, type, typename, payname, amount, memo, optername, optdate from (select row_number() over (order by pp.optdate desc, pp.id desc) rownum, pp.id, pp.code, pp.cardno, p.name, pp.type, case when pp.type = 1 then ''退款'' else ''预存'' end typename, case when pp.payflag = ''9'' then ''赠送'' else isnull(c.name, pp.payflag) end payname, pp.amount, pp.memo, u.name optername, convert(varchar(19), pp.optdate, 120) optdate from t_cli_patient_payment pp left join t_cli_patient p on cast(p.id as varchar(20)) = pp.patientid left join T_Bas_Personnel_Files u on cast(u.id as varchar(20)) = pp.opterid left join T_Bas_code_detail c on c.classid = 14 and c.code = pp.payflag where pp.sflag = 3 and pp.optdate between ''#SDate#'' and ''#EDate#''</value><param property="opter!=@null">and pp.opterid = ''#opter#''</param><param property="type!=@null">and cast(pp.type as varchar(10)) = ''#type#''</param><param property="cardno!=@null">and pp.cardno like ''%#cardno#%''</param><param property="name!=@null">and p.name like ''%#name#%''</param><param property="optername!=@null">and u.name like ''%#optername#%''</param><value>) d where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from t_cli_patient_payment pp left join t_cli_patient p on cast(p.id as varchar(20)) = pp.patientid left join T_Bas_Personnel_Files u on cast(u.id as varchar(20)) = pp.opterid where pp.sflag = 3 and pp.optdate between ''#SDate#'' and ''#EDate#''</value><param property="opter!=@null">and pp.opterid = ''#opter#''</param><param property="type!=@null">and cast(pp.type as varchar(10)) = ''#type#''</param><param property="cardno!=@null">and pp.cardno like ''%#cardno#%''</param><param property="name!=@null">and p.name like ''%#name#%''</param><param property="optername!=@null">and u.name like ''%#optername#%''</param></param></sql>', 1);

delete from t_sys_DataDict where t_DisplayName = 'T_Cli_MemberRecord';
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_Cli_MemberRecord', 'T_Cli_MemberRecord', 1, 10, 'id', 'bigint', '', '0', '', '', '', 'ID', '-1', '', '', '', '0', '', '', 10, 'ID', '0', '0', '-1'),
  ('T_Cli_MemberRecord', 'T_Cli_MemberRecord', 2, 20, 'code', 'varchar', '', '130', '', '', '', '收据号', '2', '', '', '', '0', '', '', 20, '收据号', '0', '130', '2'),
  ('T_Cli_MemberRecord', 'T_Cli_MemberRecord', 3, 30, 'cardno', 'varchar', '', '100', '', '', '', '卡号', '2', '', '', '', '0', '', '', 30, '卡号', '0', '100', '2'),
  ('T_Cli_MemberRecord', 'T_Cli_MemberRecord', 4, 40, 'name', 'nvarchar', '', '80', '', '', '', '姓名', '2', '', '', '', '0', '', '', 40, '姓名', '0', '80', '2'),
  ('T_Cli_MemberRecord', 'T_Cli_MemberRecord', 5, 50, 'typename', 'nvarchar', '', '50', '', '', '', '类型', '2', '', '', '', '2', '', '', 50, '类型', '2', '50', '2'),
  ('T_Cli_MemberRecord', 'T_Cli_MemberRecord', 6, 60, 'payname', 'nvarchar', '', '80', '', '', '', '付款方式', '2', '', '', '', '0', '', '', 60, '付款方式', '0', '80', '2'),
  ('T_Cli_MemberRecord', 'T_Cli_MemberRecord', 7, 70, 'amount', 'money', '', '90', '2', '', '', '金额', '2', '', '', '', '1', '', '', 70, '金额', '1', '90', '2'),
  ('T_Cli_MemberRecord', 'T_Cli_MemberRecord', 8, 80, 'memo', 'nvarchar', '', '120', '', '', '', '说明', '2', '', '', '', '0', '', '', 80, '说明', '0', '120', '2'),
  ('T_Cli_MemberRecord', 'T_Cli_MemberRecord', 9, 90, 'optername', 'nvarchar', '', '80', '', '', '', '操作员', '2', '', '', '', '0', '', '', 90, '操作员', '0', '80', '2'),
  ('T_Cli_MemberRecord', 'T_Cli_MemberRecord', 10, 100, 'optdate', 'varchar', '', '140', '', '', '', '时间', '2', '', '', '', '0', '', '', 100, '时间', '0', '140', '2'),
  ('T_Cli_MemberRecord', 'T_Cli_MemberRecord', 11, 110, 'type', 'int', '', '0', '', '', '', '类型号', '-1', '', '', '', '0', '', '', 110, '类型号', '0', '0', '-1');

-- Receipts: one save's rows by its receipt code; the records list as printed.
insert or ignore into t_sys_app_master(id, appcode, code, name, printName, DictPCode, DetailPCode,
    DetailIDList, type, orderno) values
  ('CardPrePrint_1', 'CardPrePrint', '1', '会员预存收据', '收据.fr3', '', 'CardPrePrintSql', '', 0, 1),
  ('fMemberRecordViewPrint_1', 'fMemberRecordViewPrint', '1', '就诊卡预存查询', '收据.fr3', '',
   'fMemberRecordViewPrintSql', '', 0, 1);
insert or replace into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('CardPrePrintSql_1', '1', 'CardPrePrintSql', '会员预存收据',
   '<sql><title>会员预存收据</title><value>select pp.code, pp.cardno, case when pp.type = 1 then ''退款'' else ''预存'' end typename, case when pp.payflag = ''9'' then ''赠送'' else isnull(c.name, pp.payflag) end payname, pp.amount, pp.memo, p.name, convert(varchar(19), pp.optdate, 120) optdate from t_cli_patient_payment pp left join t_cli_patient p on cast(p.id as varchar(20)) = pp.patientid left join T_Bas_code_detail c on c.classid = 14 and c.code = pp.payflag where pp.sflag = 3 and pp.code = ''#code#''</value></sql>', 1),
  ('fMemberRecordViewPrintSql_1', '1', 'fMemberRecordViewPrintSql', '就诊卡预存查询',
   '<sql><title>就诊卡预存查询</title><value>select pp.code, pp.cardno, p.name, case when pp.type = 1 then ''退款'' else ''预存'' end typename, pp.amount, pp.memo, convert(varchar(19), pp.optdate, 120) optdate from t_cli_patient_payment pp left join t_cli_patient p on cast(p.id as varchar(20)) = pp.patientid where pp.sflag = 3 and pp.optdate between ''#SDate#'' and ''#EDate#'' order by pp.optdate</value></sql>', 1);

-- SMS of a prepayment (1) and a refund (2): the member of the save's receipt code.
insert or replace into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fMessageTemplate_sql_1', 'sql_1', 'fMessageTemplate', '会员预存对象',
   '<sql><title>会员预存对象</title><value>select top 1 p.id 患者ID, p.name 姓名, p.cellphoneno 联系电话, (select sum(x.amount) from t_cli_patient_payment x where x.code = c.code) 金额, p.cliamt 余额 from t_cli_patient_payment c join t_cli_patient p on cast(p.id as varchar(20)) = c.patientid where c.sflag = 3 and c.code = ''#code#''</value></sql>', 4),
  ('fMessageTemplate_sql_2', 'sql_2', 'fMessageTemplate', '会员退款对象',
   '<sql><title>会员退款对象</title><value>select top 1 p.id 患者ID, p.name 姓名, p.cellphoneno 联系电话, (select sum(x.amount) from t_cli_patient_payment x where x.code = c.code) 金额, p.cliamt 余额 from t_cli_patient_payment c join t_cli_patient p on cast(p.id as varchar(20)) = c.patientid where c.sflag = 3 and c.code = ''#code#''</value></sql>', 5);

-- The dialog opens from other windows only: a right under the patient window.
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80114011, 80114011, '会员充值', 80114000, 80114000, 'BAS', 11, 2);
insert or ignore into t_sys_privilege_menu(id, type) values (80114011, 2);
update t_sys_privilege_menu set type = 2 where id = 80114011;
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80114011, 1), (3, 80114011, 1);
