-- Administration windows of the reports module (QelStartup): report formulas (80129000),
-- second prices per patient type (80160000), patient consumption and bill trees (8038100,
-- 8038200, statistics windows of report kind 2) and notices between users (80198004; the
-- right 80198005 publishes and changes notices).

-- Fee classes and fee items; drugs get an id, a fee class, a price and a state.
create table if not exists T_Bas_Fee_Class (
  id bigint primary key,
  name nvarchar(50) not null,
  sotype int not null default 0,
  state int not null default 0
);
insert or ignore into T_Bas_Fee_Class(id, name, sotype) values
  (1, '西药费', 1), (2, '中成药费', 1), (3, '中草药费', 1), (4, '检查费', 2), (5, '治疗费', 2),
  (6, '床位费', 2), (7, '化验费', 2), (8, '护理费', 2);

create table if not exists T_Bas_Fee_Dict (
  id bigint primary key,
  code varchar(20) collate QELCI not null,
  name nvarchar(100) collate QELCI not null,
  spec nvarchar(40) not null default '',
  feeclassid bigint not null,
  uprice money not null default 0,
  pinyin varchar(50) collate QELCI not null default '',
  state int not null default 0
);
insert or ignore into T_Bas_Fee_Dict(id, code, name, spec, feeclassid, uprice, pinyin) values
  (100, 'F100', '血常规', '次', 7, 20, 'xcg'),
  (101, 'F101', '胸部X线', '次', 4, 80, 'xbxx'),
  (102, 'F102', '静脉输液', '次', 5, 12.5, 'jmsy'),
  (103, 'F103', '床位费', '日', 6, 50, 'cwf'),
  (104, 'F104', '一级护理', '日', 8, 28, 'yjhl');

alter table t_bas_drug_dict add column id bigint;
alter table t_bas_drug_dict add column feeclassid bigint not null default 1;
alter table t_bas_drug_dict add column uprice money not null default 0;
alter table t_bas_drug_dict add column state int not null default 0;
update t_bas_drug_dict set id = 1000 + cast(substr(code, 2) as int) where id is null;
update t_bas_drug_dict set uprice = 10 where code = 'D001' and uprice = 0;
update t_bas_drug_dict set uprice = 18.6 where code = 'D002' and uprice = 0;
update t_bas_drug_dict set uprice = 23.45, feeclassid = 1 where code = 'D003' and uprice = 0;
update t_bas_drug_dict set uprice = 6, feeclassid = 2 where code = 'D004' and uprice = 0;
update t_bas_drug_dict set uprice = 4.5 where code = 'D005' and uprice = 0;

-- Report formulas: a tree of nodes (type 1 a report, 2 a formula, 0 any other node; sysFlag
-- 0 a system node; listFlag 1 on a report: its formulas may list single items).
create table if not exists t_sys_Formula (
  code varchar(30) collate QELCI not null primary key,
  PCode varchar(30) collate QELCI not null default '0',
  name nvarchar(50) not null default '',
  groupNo int not null default 0,
  type int not null default 0,
  RepeatFlag varchar(1) not null default '0',
  seqno int not null default 0,
  sysFlag int not null default 1,
  listFlag int not null default 0
);
create index if not exists ix_sys_formula_pcode on t_sys_Formula(PCode, seqno);
-- One row per detail: type 2 a whole fee class (itemID 0), 0 a drug, 1 a fee item.
create table if not exists t_sys_Formula_param (
  id integer primary key autoincrement,
  FormulaCode varchar(30) collate QELCI not null,
  feeClassID bigint not null,
  type varchar(2) not null default '2',
  itemID bigint not null default 0
);
create index if not exists ix_sys_formula_param on t_sys_Formula_param(FormulaCode);

insert or ignore into t_sys_Formula(code, PCode, name, groupNo, type, RepeatFlag, seqno, sysFlag,
    listFlag) values
  ('R0', '0', '费用统计报表', 0, 0, '0', 0, 0, 0),
  ('R1', 'R0', '门诊收入报表', 0, 1, '0', 0, 1, 0),
  ('R2', 'R0', '住院收入明细', 0, 1, '1', 1, 1, 1),
  ('F11', 'R1', '西药费', 1, 2, '0', 0, 1, 0),
  ('F12', 'R1', '检查费', 1, 2, '0', 1, 1, 0),
  ('F13', 'R1', '系统合计', 2, 2, '0', 2, 0, 0),
  ('F21', 'R2', '药品', 1, 2, '0', 0, 1, 0),
  ('F22', 'R2', '治疗', 1, 2, '0', 1, 1, 0);
insert into t_sys_Formula_param(FormulaCode, feeClassID, type, itemID)
  select * from (values ('F11', 1, '2', 0), ('F12', 4, '2', 0), ('F21', 1, '2', 0),
                        ('F21', 2, '0', 1004), ('F22', 5, '2', 0)) v
  where not exists (select 1 from t_sys_Formula_param p where p.FormulaCode = v.column1
                    and p.feeClassID = v.column2 and p.type = v.column3 and p.itemID = v.column4);

-- Second prices per patient type: all five values are written as text by the window.
create table if not exists t_bas_moreprice (
  id integer primary key autoincrement,
  itemid varchar(20) collate QELCI not null,
  patienttype varchar(20) collate QELCI not null,
  sflag varchar(20) not null default '',
  type varchar(2) not null,
  uprice money
);
create index if not exists ix_bas_moreprice on t_bas_moreprice(itemid, patienttype, type);
insert into t_bas_moreprice(itemid, patienttype, sflag, type, uprice)
  select '1001', '21', 'YB', '1', 9.5
  where not exists (select 1 from t_bas_moreprice where itemid = '1001' and patienttype = '21');

-- Notices and their receiver rows. The receiver rows are the announcements the main window's
-- bell counts; a notice's row gets its id from the database.
create table if not exists T_Sys_Msg (
  id varchar(30) collate QELCI not null primary key,
  Subject nvarchar(100) not null default '',
  content nvarchar(500) not null default '',
  issuerid bigint not null,
  createtime datetime not null default (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')),
  state int not null default 0,
  deletetime datetime
);
create index if not exists ix_sys_msg_issuer on T_Sys_Msg(issuerid, createtime);
alter table T_Sys_Msg_User add column msgid varchar(30);
alter table T_Sys_Msg_User add column readtime datetime;
alter table T_Sys_Msg_User add column deletetime datetime;
create index if not exists ix_sys_msg_user_msg on T_Sys_Msg_User(msgid, userID);
-- A notice's receivers as a comma list (the editor checks them in its tree).
drop view if exists v_sys_msg_receivers;
create view v_sys_msg_receivers as
  select msgid, group_concat(userID, ',') as userids from T_Sys_Msg_User
  where msgid is not null group by msgid;
create trigger if not exists tr_sys_msg_user_id after insert on T_Sys_Msg_User
  when new.id is null
begin
  update T_Sys_Msg_User set id = (select coalesce(max(id), 0) + 1 from T_Sys_Msg_User)
    where rowid = new.rowid;
end;

insert or ignore into T_Sys_Msg(id, Subject, content, issuerid, createtime) values
  ('9001', '系统维护通知', '本周六晚 22:00 至 24:00 服务器维护，请提前保存工作。', 1,
   strftime('%Y-%m-%d 08:00:00', 'now', 'localtime')),
  ('9002', '病历书写培训', '周三下午在三楼会议室进行病历书写培训，请各科室安排人员参加。', 3,
   strftime('%Y-%m-%d 09:30:00', 'now', 'localtime'));
-- Read already: an unread notice makes the main window ask at start-up.
insert into T_Sys_Msg_User(id, userID, msg, msgid, state, readtime)
  select v.column1, v.column2, v.column3, v.column4, 1,
         strftime('%Y-%m-%d 10:00:00', 'now', 'localtime')
  from (values (9001, 2, '系统维护通知', '9001'), (9002, 3, '系统维护通知', '9001'),
               (9003, 1, '病历书写培训', '9002')) v
  where not exists (select 1 from T_Sys_Msg_User u where u.id = v.column1);
-- The bell: a notice's subject stands in for an empty message text.
update t_sys_app_detail set content = '<sql><title>系统公告</title><value>select count(*) as times, coalesce(max(case when u.msg = '''' then m.Subject else u.msg end), '''') as msg from T_Sys_Msg_User u left join T_Sys_Msg m on m.id = u.msgid where u.state = 0 and u.userID = #opterid#</value></sql>'
  where id = 'QelDefine_sys_msg' and content not like '%T_Sys_Msg m%';

-- Templates.
insert or ignore into t_sys_app_master(id, appcode, name) values
  ('fFormulaView', 'fFormulaView', '报表公式'), ('PatTypeMultiPrice', 'PatTypeMultiPrice', '价格管理'),
  ('TVGrid', 'TVGrid', '患者费用树'), ('TVGrid2', 'TVGrid2', '患者费用明细'),
  ('MsgUser', 'MsgUser', '公告接收者'), ('fMsg', 'fMsg', '公告信息'), ('MsgView', 'MsgView', '公告管理');

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fFormulaView_TV', 'TV', 'fFormulaView', '公式树',
   '<sql><value>select code, PCode, name, type, sysFlag, listFlag, RepeatFlag, groupNo from t_sys_Formula where 1 = 1</value><param property="pcode!=@null">and PCode = #pcode#</param><value>order by type, seqno, code</value></sql>', 1),
  ('fFormulaView_SG', 'SG', 'fFormulaView', '公式明细',
   '<sql><value>select p.id, p.type, case p.type when ''2'' then ''费用种类'' when ''0'' then ''药品'' else ''项目'' end typename, p.feeClassID, c.name feeclassname, p.itemID, case p.type when ''0'' then d.name when ''1'' then f.name else '''' end itemname from t_sys_Formula_param p left join T_Bas_Fee_Class c on c.id = p.feeClassID left join t_bas_drug_dict d on d.id = p.itemID left join T_Bas_Fee_Dict f on f.id = p.itemID where p.FormulaCode = #code# order by p.id</value></sql>', 2),
  ('fFormulaView_feeClass', 'feeClass', 'fFormulaView', '费用种类',
   '<sql><title>HideCol:1|f:feeClassID,w:0;f:feeclassname,n:费用种类,w:160</title><value>select id feeClassID, name feeclassname from T_Bas_Fee_Class where state = 0 and name like ''%'' + #condition# + ''%''</value><param property="RepeatFlag=@null">and id not in (select p.feeClassID from t_sys_Formula_param p join t_sys_Formula f on f.code = p.FormulaCode where f.PCode = #pcode# and f.code &lt;&gt; #formulacode# and p.type = ''2'')</param><param property="feeclassidList!=@null">and charindex('','' + convert(varchar(20), id) + '','', '''' + #feeclassidList#) = 0</param><value>order by id</value></sql>', 3),
  ('fFormulaView_type', 'type', 'fFormulaView', '明细类型',
   '<sql><title>HideCol:1|f:type,w:0;f:typename,n:类型,w:100</title><value>select ''2'' type, ''费用种类'' typename union all select ''0'', ''药品'' union all select ''1'', ''项目''</value></sql>', 4),
  ('fFormulaView_drug', 'drug', 'fFormulaView', '药品',
   '<sql><title>HideCol:2|f:itemID,w:0;f:feeClassID,w:0;f:itemname,n:药品,w:160;f:spec,n:规格,w:90;f:feeclassname,n:费用种类,w:90</title><value>select d.id itemID, d.feeclassid feeClassID, d.name itemname, d.spec, c.name feeclassname from t_bas_drug_dict d left join T_Bas_Fee_Class c on c.id = d.feeclassid where d.state = 0 and (d.name like ''%'' + #condition# + ''%'' or d.pinyin like #condition# + ''%'')</value><param property="feeclassid!=@null">and d.feeclassid = #feeclassid#</param><value>order by d.code</value></sql>', 5),
  ('fFormulaView_fee', 'fee', 'fFormulaView', '项目',
   '<sql><title>HideCol:2|f:itemID,w:0;f:feeClassID,w:0;f:itemname,n:项目,w:160;f:spec,n:单位,w:60;f:feeclassname,n:费用种类,w:90</title><value>select f.id itemID, f.feeclassid feeClassID, f.name itemname, f.spec, c.name feeclassname from T_Bas_Fee_Dict f left join T_Bas_Fee_Class c on c.id = f.feeclassid where f.state = 0 and (f.name like ''%'' + #condition# + ''%'' or f.pinyin like #condition# + ''%'')</value><param property="feeclassid!=@null">and f.feeclassid = #feeclassid#</param><value>order by f.code</value></sql>', 6),
  ('PatTypeMultiPrice_drugdict', 'drugdict', 'PatTypeMultiPrice', '药品价格',
   '<sql><title>f:id,n:编号,w:0;f:histype,w:0;f:isModified,w:0;f:code,n:编码,w:70,state:2;f:name,n:名称,w:180,state:2;f:spec,n:规格,w:110,state:2;f:uprice,n:售价,w:80,state:2;f:Scale,n:比例,w:70,dt:decimal;f:moreuprice,n:病人类型价格,w:110,dt:decimal</title><value>select d.id, ''1'' histype, d.code, d.name, d.spec, d.uprice, m.uprice moreuprice from t_bas_drug_dict d left join t_bas_moreprice m on m.itemid = cast(d.id as varchar(20)) and m.type = ''1'' and m.patienttype = #patienttype# where d.state = #state# and (d.name like ''%'' + #Condition# + ''%'' or d.code like #Condition# + ''%'' or d.pinyin like #Condition# + ''%'') order by d.code</value></sql>', 1),
  ('PatTypeMultiPrice_feedict', 'feedict', 'PatTypeMultiPrice', '项目价格',
   '<sql><title>f:id,n:编号,w:0;f:histype,w:0;f:isModified,w:0;f:code,n:编码,w:70,state:2;f:name,n:名称,w:180,state:2;f:spec,n:单位,w:110,state:2;f:uprice,n:售价,w:80,state:2;f:Scale,n:比例,w:70,dt:decimal;f:moreuprice,n:病人类型价格,w:110,dt:decimal</title><value>select f.id, ''2'' histype, f.code, f.name, f.spec, f.uprice, m.uprice moreuprice from T_Bas_Fee_Dict f left join t_bas_moreprice m on m.itemid = cast(f.id as varchar(20)) and m.type = ''2'' and m.patienttype = #patienttype# where f.state = #state# and (f.name like ''%'' + #Condition# + ''%'' or f.code like #Condition# + ''%'' or f.pinyin like #Condition# + ''%'') order by f.code</value></sql>', 2),
  ('TV_TfPatientConsumeQuery', 'TfPatientConsumeQuery', 'TV', '患者消费树',
   '<sql><value>select distinct p.wardcode id, ''0'' parentid, ''病区 '' + p.wardcode name from t_inp_patient p where exists (select 1 from t_inp_charge c where c.pid = p.pid and c.chargeday &gt;= substring(#sDate#, 1, 10) and c.chargeday &lt;= substring(#eDate#, 1, 10)) union all select p.pid, p.wardcode, p.name + ''（'' + p.pid + ''）'' from t_inp_patient p where exists (select 1 from t_inp_charge c where c.pid = p.pid and c.chargeday &gt;= substring(#sDate#, 1, 10) and c.chargeday &lt;= substring(#eDate#, 1, 10))</value></sql>', 1),
  ('TVGrid_TfPatientConsumeQuery', 'TfPatientConsumeQuery', 'TVGrid', '患者消费（按日）',
   '<sql><title>f:rtdate,n:日期,w:110;f:itemname,n:项目,w:300;f:qty,n:数量,w:60;f:amount,n:金额,w:90</title><value>select chargeday rtdate, chargeday + char(13) + char(10) + ''共'' + cast(count(*) as varchar(10)) + ''项'' itemname, '''' qty, sum(amount) amount from t_inp_charge where pid = #PatID# group by chargeday order by chargeday</value></sql>', 2),
  ('TVGrid2_TfPatientConsumeQuery', 'TfPatientConsumeQuery', 'TVGrid2', '患者消费（明细）',
   '<sql><value>select '''' rtdate, itemname, qty, amount from t_inp_charge where pid = #patid# and chargeday = #rtdate# order by id</value></sql>', 3),
  ('sg_TfPatientCheck', 'TfPatientCheck', 'sg', '患者列表',
   '<sql><title>f:id,n:住院号,w:90;f:name,n:姓名,w:80;f:bedno,n:床号,w:50</title><value>select pid id, name, bedno from t_inp_patient where pid like ''%'' + #VALUES# + ''%'' or name like ''%'' + #VALUES# + ''%'' order by pid</value></sql>', 4),
  ('TVGrid_TfPatientCheck', 'TfPatientCheck', 'TVGrid', '患者账单（按日按科室）',
   '<sql><title>f:rtdate,n:日期,w:110;f:itemname,n:项目,w:300;f:qty,n:数量,w:60;f:amount,n:金额,w:90</title><value>select ''1'' tg, c.chargeday rtdate, '''' feeclassid, '''' docid, cast(c.deptid as varchar(20)) deptid, coalesce(d.name, '''') + char(13) + char(10) + ''共'' + cast(count(*) as varchar(10)) + ''项'' itemname, '''' qty, sum(c.amount) amount from t_inp_charge c left join T_Bas_Dept d on d.id = c.deptid where c.pid = #PatID# group by c.chargeday, c.deptid, d.name order by c.chargeday, c.deptid</value></sql>', 5),
  ('TVGrid2_TfPatientCheck', 'TfPatientCheck', 'TVGrid2', '患者账单（明细）',
   '<sql><value>select '''' tg, '''' rtdate, itemname, qty, amount from t_inp_charge where pid = #patid# and chargeday = #rtdate# and deptid = #deptid# order by id</value></sql>', 6),
  ('MsgUser_sql', 'sql', 'MsgUser', '公告接收者',
   '<sql><value>select -d.id id, 0 parentid, d.name from T_Bas_Dept d where exists (select 1 from v_sys_User u where cast(u.deptid as int) = d.id) union all select u.id, -cast(u.deptid as int), u.name from v_sys_User u order by 1</value></sql>', 1),
  ('fMsg_msgInfo', 'msgInfo', 'fMsg', '公告信息',
   '<sql><value>select m.Subject subject, m.content, coalesce(r.userids, '''') userid from T_Sys_Msg m left join v_sys_msg_receivers r on r.msgid = m.id where m.id = #msgid#</value></sql>', 1),
  ('MsgView_Receive', 'Receive', 'MsgView', '接收公告',
   '<sql><value>select m.id, m.Subject subject, m.content, p.name issuer, m.createtime, case u.state when 0 then ''未读'' else ''已读'' end readstate from T_Sys_Msg_User u join T_Sys_Msg m on m.id = u.msgid left join v_sys_User p on p.id = m.issuerid where u.userID = #optderid# and u.state &lt;&gt; 2 and m.state &lt;&gt; 2 and m.createtime &gt;= #sdate# and m.createtime &lt; #edate#</value><param property="ShowRead=1">and u.state = 0</param><value>order by m.createtime desc</value></sql>', 2),
  ('MsgView_send', 'send', 'MsgView', '发布公告',
   '<sql><value>select m.id, m.Subject subject, m.content, m.createtime, (select count(*) from T_Sys_Msg_User u where u.msgid = m.id) receivers, (select count(*) from T_Sys_Msg_User u where u.msgid = m.id and u.state = 1) readers from T_Sys_Msg m where m.issuerid = #optderid# and m.state &lt;&gt; 2 and m.createtime &gt;= #sdate# and m.createtime &lt; #edate# order by m.createtime desc</value></sql>', 3);

-- Grid dictionaries.
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_ShowLen, f_DisplayName, f_UseState, f_SQL, f_DataIndex, f_ShowIndex, f_Align) values
  ('t_sys_Formula_param', 'sys_Formula_param', 1, 1, 'typename', 'varchar', '100', '类型', '1', 'type', '0', '1', '0'),
  ('t_sys_Formula_param', 'sys_Formula_param', 2, 2, 'feeclassname', 'varchar', '160', '费用种类', '1', 'feeClass', '0', '1', '0'),
  ('t_sys_Formula_param', 'sys_Formula_param', 3, 3, 'itemname', 'varchar', '200', '名称', '1', 'item', '0', '1', '0'),
  ('t_sys_Formula_param', 'sys_Formula_param', 4, 4, 'type', 'varchar', '0', '类型值', '0', null, null, null, '0'),
  ('t_sys_Formula_param', 'sys_Formula_param', 5, 5, 'feeClassID', 'bigint', '0', '费用种类编号', '0', null, null, null, '0'),
  ('t_sys_Formula_param', 'sys_Formula_param', 6, 6, 'itemID', 'bigint', '0', '名称编号', '0', null, null, null, '0'),
  ('T_Sys_Msg', 'MsgView', 1, 1, 'id', 'varchar', '0', '编号', '0', null, null, null, '0'),
  ('T_Sys_Msg', 'MsgView', 2, 2, 'subject', 'nvarchar', '220', '主题', '2', null, null, null, '0'),
  ('T_Sys_Msg', 'MsgView', 3, 3, 'createtime', 'datetime', '140', '发布时间', '2', null, null, null, '0'),
  ('T_Sys_Msg', 'MsgView_Receive', 1, 1, 'id', 'varchar', '0', '编号', '0', null, null, null, '0'),
  ('T_Sys_Msg', 'MsgView_Receive', 2, 2, 'subject', 'nvarchar', '220', '主题', '2', null, null, null, '0'),
  ('T_Sys_Msg', 'MsgView_Receive', 3, 3, 'issuer', 'nvarchar', '90', '发布人', '2', null, null, null, '0'),
  ('T_Sys_Msg', 'MsgView_Receive', 4, 4, 'createtime', 'datetime', '140', '发布时间', '2', null, null, null, '0'),
  ('T_Sys_Msg', 'MsgView_Receive', 5, 5, 'readstate', 'varchar', '60', '状态', '2', null, null, null, '2'),
  ('T_Sys_Msg', 'MsgView_Receive', 6, 6, 'content', 'nvarchar', '360', '内容', '2', null, null, null, '0'),
  ('T_Sys_Msg', 'MsgView_send', 1, 1, 'id', 'varchar', '0', '编号', '0', null, null, null, '0'),
  ('T_Sys_Msg', 'MsgView_send', 2, 2, 'subject', 'nvarchar', '220', '主题', '2', null, null, null, '0'),
  ('T_Sys_Msg', 'MsgView_send', 3, 3, 'createtime', 'datetime', '140', '发布时间', '2', null, null, null, '0'),
  ('T_Sys_Msg', 'MsgView_send', 4, 4, 'receivers', 'int', '70', '接收人数', '2', null, null, null, '1'),
  ('T_Sys_Msg', 'MsgView_send', 5, 5, 'readers', 'int', '70', '已阅人数', '2', null, null, null, '1'),
  ('T_Sys_Msg', 'MsgView_send', 6, 6, 'content', 'nvarchar', '360', '内容', '2', null, null, null, '0');

-- Patient types (class 15) bound to connectors: 21 to the insurance connector, whose
-- scrambled parameter carries "类型" 11; 23 to a connector without a parameter; 24 to one whose
-- parameter ("名称:自费结算,地址:本地,") has no "类型" (type 2: no connector library to load).
insert or ignore into t_sys_Connector(ID, pid, name, type, param, Explain) values
  (17, 1, '自费结算', 2, 'mrDsTAxZBi6IHl8i3//BVug7dx+QaGhW', '价格管理的病人类型：参数没有类型');
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno) values
  (15, '23', '自费病人', '14', '', 3),
  (15, '24', '自费结算病人', '17', '', 4);

-- Privileges: the windows under the system folder and the report menu, their rights.
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type,
    rifelyflag) values
  (80129000, 80129000, '报表公式', 80100000, 80100000, 'SYS', 60, 1, 0),
  (80160000, 80160000, '价格管理', 80100000, 80100000, 'SYS', 61, 1, 0),
  (80160001, 80160001, '保存价格', 80160000, 80160000, 'SYS', 62, 2, 0),
  (80160002, 80160002, '导出价格', 80160000, 80160000, 'SYS', 63, 2, 0),
  (80198004, 80198004, '公告管理', 80100000, 80100000, 'SYS', 64, 1, 0),
  (80198005, 80198005, '发布公告', 80198004, 80198004, 'SYS', 65, 2, 0),
  (8038100, 8038100, '患者消费查询', 1, 1, 'RPT', 25, 1, 2),
  (8038200, 8038200, '患者账单查询', 1, 1, 'RPT', 26, 1, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80129000, 1), (1, 80160000, 1), (1, 80160001, 1), (1, 80160002, 1), (1, 80198004, 1),
  (1, 80198005, 1), (1, 8038100, 2), (1, 8038200, 2),
  (2, 80198004, 1),
  (3, 80100000, 1), (3, 80129000, 1), (3, 80160000, 1), (3, 80160001, 1), (3, 80160002, 1),
  (3, 80198004, 1), (3, 80198005, 1), (3, 8038100, 2), (3, 8038200, 2);
