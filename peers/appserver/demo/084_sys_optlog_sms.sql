-- The operation-log viewer "操作日志" (80125000), the SMS templates "短信模板" (80180000) and
-- the queued SMS list "短信发送" (80190000): their list scenes, dictionaries and print style,
-- the templates table that replaces t_bas_MessageTemplate as the source of the message texts
-- (one default per type), log rows over the last months with the same months in the
-- server's business log, and queued messages.

-- ---- operation log

-- A month of one module reads the month's index entries, not its rows: the date index gains
-- the privilege code (and the date-only one goes, or the planner walks that one).
create index if not exists ix_sys_opt_log_date_code on T_Sys_Opt_Log(optdate, optcode);
drop index if exists ix_sys_opt_log_date;

-- The list: a top menu by the first 3 digits of the privilege code, a module or window by 6;
-- the search text under the parameter its kind picks.
insert or replace into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('sgSysOptlog_sg', 'sg', 'sgSysOptlog', '操作日志列表',
   '<sql><title>操作日志列表</title><param property="isCount=0" issub="1"><value>select top #PageSize# id, optdate, optcode, optsubject, opterid, optername, message, mcode, dblog from (select row_number() over (order by l.optdate desc, l.id desc) rownum, l.id, convert(varchar(19), l.optdate, 120) optdate, l.optcode, p.name optsubject, l.opterid, f.name optername, l.message, l.mcode, l.dblog from T_Sys_Opt_Log l left join t_sys_privilege p on p.id = l.optcode left join T_Bas_Personnel_Files f on f.id = l.opterid where l.optdate between ''#opstime#'' and ''#opetime#''</value><dynamic prepend="and"><param property="optcode3!=@null" prepend="and">l.optcode between #optcode3# * 100000 and #optcode3# * 100000 + 99999</param><param property="optcode!=@null" prepend="and">l.optcode between #optcode# * 100 and #optcode# * 100 + 99</param><param property="condition!=@null" prepend="and">(l.message like ''%#condition#%'' or p.name like ''%#condition#%'' or f.name like ''%#condition#%'')</param><param property="optername!=@null" prepend="and">f.name like ''%#optername#%''</param><param property="optsubject!=@null" prepend="and">p.name like ''%#optsubject#%''</param><param property="message!=@null" prepend="and">l.message like ''%#message#%''</param></dynamic><value>) d where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from T_Sys_Opt_Log l left join t_sys_privilege p on p.id = l.optcode left join T_Bas_Personnel_Files f on f.id = l.opterid where l.optdate between ''#opstime#'' and ''#opetime#''</value><dynamic prepend="and"><param property="optcode3!=@null" prepend="and">l.optcode between #optcode3# * 100000 and #optcode3# * 100000 + 99999</param><param property="optcode!=@null" prepend="and">l.optcode between #optcode# * 100 and #optcode# * 100 + 99</param><param property="condition!=@null" prepend="and">(l.message like ''%#condition#%'' or p.name like ''%#condition#%'' or f.name like ''%#condition#%'')</param><param property="optername!=@null" prepend="and">f.name like ''%#optername#%''</param><param property="optsubject!=@null" prepend="and">p.name like ''%#optsubject#%''</param><param property="message!=@null" prepend="and">l.message like ''%#message#%''</param></dynamic></param></sql>', 1),
  ('OptLog_cbb', 'cbb', 'OptLog', '日志检索类型',
   '<sql><title>日志检索类型</title><value>select 0 code, ''综合'' name union all select 3, ''操作员'' union all select 4, ''功能'' union all select 5, ''日志内容''</value></sql>', 1);

delete from t_sys_DataDict where t_DisplayName = 'T_Sys_Opt_Log';
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_Sys_Opt_Log', 'T_Sys_Opt_Log', 1, 10, 'id', 'bigint', '', '0', '', '', '', 'ID', '-1', '', '', '', '0', '', '', 10, 'ID', '0', '0', '-1'),
  ('T_Sys_Opt_Log', 'T_Sys_Opt_Log', 2, 20, 'optdate', 'varchar', '', '140', '', '', '', '时间', '2', '', '', '', '0', '', '', 20, '时间', '0', '140', '2'),
  ('T_Sys_Opt_Log', 'T_Sys_Opt_Log', 3, 30, 'optsubject', 'nvarchar', '', '110', '', '', '', '功能', '2', '', '', '', '0', '', '', 30, '功能', '0', '110', '2'),
  ('T_Sys_Opt_Log', 'T_Sys_Opt_Log', 4, 40, 'optername', 'nvarchar', '', '80', '', '', '', '操作员', '2', '', '', '', '0', '', '', 40, '操作员', '0', '80', '2'),
  ('T_Sys_Opt_Log', 'T_Sys_Opt_Log', 5, 50, 'message', 'nvarchar', '', '360', '', '', '', '日志', '2', '', '', '', '0', '', '', 50, '日志', '0', '360', '2'),
  ('T_Sys_Opt_Log', 'T_Sys_Opt_Log', 6, 60, 'mcode', 'varchar', '', '60', '', '', '', '系统', '2', '', '', '', '0', '', '', 60, '系统', '0', '60', '2'),
  ('T_Sys_Opt_Log', 'T_Sys_Opt_Log', 7, 70, 'dblog', 'nvarchar', '', '100', '', '', '', '关键字', '2', '', '', '', '0', '', '', 70, '关键字', '0', '100', '2'),
  ('T_Sys_Opt_Log', 'T_Sys_Opt_Log', 8, 80, 'optcode', 'bigint', '', '0', '', '', '', '功能号', '-1', '', '', '', '0', '', '', 80, '功能号', '0', '0', '-1');

-- Log rows of the last four months, written as the windows write them, and the same
-- statements in the business log the import reads.
insert into T_Sys_Opt_Log(optdate, optcode, opterid, message, mcode, loglevel, dblog)
  select strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-' || (n * 9) || ' days', '-' || n || ' hours'),
         case n % 4 when 0 then 80107000 when 1 then 80104000 when 2 then 80401000 else 80408000 end,
         case n % 3 when 0 then 1 when 1 then 2 else 3 end,
         case n % 4 when 0 then '修改频次:每日两次' when 1 then '停用科室' || n when 2 then '入院登记' || n else '缴纳押金' || n end,
         'HIS', 0, 'demo-' || n
  from (with recursive k(n) as (select 0 union all select n + 1 from k where n < 13) select n from k)
  where not exists (select 1 from T_Sys_Opt_Log where dblog like 'demo-%');
insert into t_qel_business_log(log_time, log_month, client, log_text)
  select optdate, strftime('%Y%m', optdate), 'demo',
         'insert into T_Sys_Opt_Log(optdate,optcode, opterid, message, mcode, loglevel, dblog)values(''' ||
         optdate || ''',' || optcode || ',' || opterid || ',''' || message || ''',''HIS'',0,''' || dblog || ''')'
  from T_Sys_Opt_Log
  where dblog like 'demo-%'
    and not exists (select 1 from t_qel_business_log where log_text like '%''demo-%');

-- ---- SMS templates

create table if not exists T_Bas_SMS_Template (
  id integer primary key autoincrement,
  name nvarchar(15) not null,
  classid int not null,
  memo nvarchar(1000) not null default '',
  delayedtime varchar(1),
  flag int not null default 0,
  pinyin varchar(30),
  wb varchar(30),
  state int not null default 0
);
create index if not exists ix_bas_sms_template_class on T_Bas_SMS_Template(classid, flag);

-- The earlier templates carried over, each the default of its type, and one for each type
-- that had none.
insert into T_Bas_SMS_Template(name, classid, memo, delayedtime, flag, state)
  select name, cast(classid as int), memo, cast(delayedtime as varchar(1)), 1, state
  from t_bas_MessageTemplate t
  where not exists (select 1 from T_Bas_SMS_Template s where s.name = t.name);
insert into T_Bas_SMS_Template(name, classid, memo, flag, pinyin, wb)
  select v.name, v.classid, v.memo, v.flag, v.py, '' from (
    select '预存到账' name, 1 classid, '[姓名]您好，您的会员卡已预存[金额]元，余额[余额]元。' memo, 1 flag, 'ycdz' py
    union all select '退款到账', 2, '[姓名]您好，您的会员卡已退款[金额]元，余额[余额]元。', 1, 'tkdz'
    union all select '押金到账', 6, '[姓名]您好，您已缴纳住院押金[金额]元。', 1, 'yjdz'
    union all select '入院提醒(简)', 5, '[姓名]，请到病区报到。', 0, 'rytxj') v
  where not exists (select 1 from T_Bas_SMS_Template s where s.name = v.name);

-- The patient's key is text: the code goes in as a literal, so "0" (the dialog's probe for
-- the columns) is no number compared with it.
insert or replace into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fMessageTemplate_sql_5', 'sql_5', 'fMessageTemplate', '入院通知对象',
   '<sql><title>入院通知对象</title><value>select p.pid 患者ID, p.pid 住院号, p.name 姓名, t.phone 联系电话 from t_inp_patient p left join t_bas_PatientPhone t on t.pid = p.pid where p.pid = ''#code#''</value></sql>', 2),
  ('fMessageTemplate_sql_7', 'sql_7', 'fMessageTemplate', '出院通知对象',
   '<sql><title>出院通知对象</title><value>select p.pid 患者ID, p.pid 住院号, p.name 姓名, t.phone 联系电话 from t_inp_patient p left join t_bas_PatientPhone t on t.pid = p.pid where p.pid = ''#code#'' and p.outdate is not null</value></sql>', 3);

-- The message text is the type's default template.
insert or replace into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fMessageTemplate_SQL', 'SQL', 'fMessageTemplate', '短信模板',
   '<sql><title>短信模板</title><value>select top 1 delayedtime, memo from T_Bas_SMS_Template where state = 0 and flag = 1 and classid = #classid# order by id</value></sql>', 1);
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fMessageTemplate_sql_1', 'sql_1', 'fMessageTemplate', '会员预存对象',
   '<sql><title>会员预存对象</title><value>select p.id 患者ID, p.name 姓名, p.cellphoneno 联系电话, c.amount 金额, p.cliamt 余额 from t_cli_patient_payment c join t_cli_patient p on cast(p.id as varchar(20)) = c.patientid where c.id = #code#</value></sql>', 4),
  ('fMessageTemplate_sql_2', 'sql_2', 'fMessageTemplate', '会员退款对象',
   '<sql><title>会员退款对象</title><value>select p.id 患者ID, p.name 姓名, p.cellphoneno 联系电话, -c.amount 金额, p.cliamt 余额 from t_cli_patient_payment c join t_cli_patient p on cast(p.id as varchar(20)) = c.patientid where c.id = #code#</value></sql>', 5),
  ('fMessageTemplate_sql_6', 'sql_6', 'fMessageTemplate', '押金对象',
   '<sql><title>押金对象</title><value>select top 1 p.id 患者ID, p.name 姓名, p.cellphoneno 联系电话, (select sum(x.amount) from t_cli_patient_payment x where charindex('','' + cast(x.id as varchar(20)) + '','', '',#code#,'') > 0) 金额 from t_cli_patient_payment c join t_cli_patient p on cast(p.id as varchar(20)) = c.patientid where charindex('','' + cast(c.id as varchar(20)) + '','', '',#code#,'') > 0</value></sql>', 6);

insert or replace into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fMessageTemplateView_sg', 'sg', 'fMessageTemplateView', '短信模板列表',
   '<sql><title>短信模板列表</title><param property="isCount=0" issub="1"><value>select top #PageSize# id, name, classid, typename, memo, flagname, pinyin, wb, state from (select row_number() over (order by t.flag desc, t.id) rownum, t.id, t.name, t.classid, c.name typename, t.memo, case when t.flag = 1 then ''是'' else '''' end flagname, t.pinyin, t.wb, t.state from T_Bas_SMS_Template t left join t_bas_code_detail c on c.classid = 122 and c.code = cast(t.classid as varchar(10)) where t.state = #state# and t.classid = #classid#</value><dynamic prepend="and"><param property="condition!=@null" prepend="and">(t.name like ''%#condition#%'' or t.pinyin like ''#condition#%'' or t.wb like ''#condition#%'')</param></dynamic><value>) d where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from T_Bas_SMS_Template t where t.state = #state# and t.classid = #classid#</value><dynamic prepend="and"><param property="condition!=@null" prepend="and">(t.name like ''%#condition#%'' or t.pinyin like ''#condition#%'' or t.wb like ''#condition#%'')</param></dynamic></param></sql>', 1),
  ('TfMessageTemplate_fm', 'fm', 'TfMessageTemplate', '短信模板',
   '<sql><title>短信模板</title><value>select id, name, classid, memo, delayedtime, flag, pinyin, wb from T_Bas_SMS_Template where id = #id#</value></sql>', 1);

delete from t_sys_DataDict where t_DisplayName in ('T_Bas_SMS_Template', 't_bas_ShortMessage');
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_Bas_SMS_Template', 'T_Bas_SMS_Template', 1, 10, 'id', 'bigint', '', '0', '', '', '', 'ID', '-1', '', '', '', '0', '', '', 10, 'ID', '0', '0', '-1'),
  ('T_Bas_SMS_Template', 'T_Bas_SMS_Template', 2, 20, 'name', 'nvarchar', '', '120', '', '', '', '名称', '2', '', '', '', '0', '', '', 20, '名称', '0', '120', '2'),
  ('T_Bas_SMS_Template', 'T_Bas_SMS_Template', 3, 30, 'typename', 'nvarchar', '', '80', '', '', '', '类型', '2', '', '', '', '0', '', '', 30, '类型', '0', '80', '2'),
  ('T_Bas_SMS_Template', 'T_Bas_SMS_Template', 4, 40, 'flagname', 'nvarchar', '', '60', '', '', '', '默认', '2', '', '', '', '2', '', '', 40, '默认', '2', '60', '2'),
  ('T_Bas_SMS_Template', 'T_Bas_SMS_Template', 5, 50, 'memo', 'nvarchar', '', '420', '', '', '', '短信内容', '2', '', '', '', '0', '', '', 50, '短信内容', '0', '420', '2'),
  ('T_Bas_SMS_Template', 'T_Bas_SMS_Template', 6, 60, 'pinyin', 'varchar', '', '70', '', '', '', '拼音', '2', '', '', '', '0', '', '', 60, '拼音', '0', '70', '2'),
  ('T_Bas_SMS_Template', 'T_Bas_SMS_Template', 7, 70, 'classid', 'int', '', '0', '', '', '', '类型号', '-1', '', '', '', '0', '', '', 70, '类型号', '0', '0', '-1'),
  ('t_bas_ShortMessage', 't_bas_ShortMessage', 1, 10, 'id', 'bigint', '', '0', '', '', '', 'ID', '-1', '', '', '', '0', '', '', 10, 'ID', '0', '0', '-1'),
  ('t_bas_ShortMessage', 't_bas_ShortMessage', 2, 20, 'typename', 'nvarchar', '', '80', '', '', '', '类型', '2', '', '', '', '0', '', '', 20, '类型', '0', '80', '2'),
  ('t_bas_ShortMessage', 't_bas_ShortMessage', 3, 30, 'SendNum', 'varchar', '', '100', '', '', '', '手机号', '2', '', '', '', '0', '', '', 30, '手机号', '0', '100', '2'),
  ('t_bas_ShortMessage', 't_bas_ShortMessage', 4, 40, 'Content', 'nvarchar', '', '380', '', '', '', '短信内容', '2', '', '', '', '0', '', '', 40, '短信内容', '0', '380', '2'),
  ('t_bas_ShortMessage', 't_bas_ShortMessage', 5, 50, 'PlanTime', 'varchar', '', '140', '', '', '', '计划发送', '2', '', '', '', '0', '', '', 50, '计划发送', '0', '140', '2'),
  ('t_bas_ShortMessage', 't_bas_ShortMessage', 6, 60, 'statename', 'nvarchar', '', '60', '', '', '', '状态', '2', '', '', '', '2', '', '', 60, '状态', '2', '60', '2'),
  ('t_bas_ShortMessage', 't_bas_ShortMessage', 7, 70, 'optername', 'nvarchar', '', '80', '', '', '', '操作员', '2', '', '', '', '0', '', '', 70, '操作员', '0', '80', '2'),
  ('t_bas_ShortMessage', 't_bas_ShortMessage', 8, 80, 'optDate', 'varchar', '', '140', '', '', '', '写入时间', '2', '', '', '', '0', '', '', 80, '写入时间', '0', '140', '2');

-- ---- SMS queue

insert or replace into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fShortMessageView_sg', 'sg', 'fShortMessageView', '短信发送列表',
   '<sql><title>短信发送列表</title><param property="isCount=0" issub="1"><value>select top #PageSize# id, MessType, typename, PatientID, SendNum, Content, PlanTime, statename, optername, optDate from (select row_number() over (order by s.optDate desc, s.id desc) rownum, s.id, s.MessType, c.name typename, s.PatientID, s.SendNum, s.Content, convert(varchar(19), s.PlanTime, 120) PlanTime, case when s.state = 0 then ''待发送'' else ''已发送'' end statename, f.name optername, convert(varchar(19), s.optDate, 120) optDate from t_bas_ShortMessage s left join t_bas_code_detail c on c.classid = 122 and c.code = s.MessType left join T_Bas_Personnel_Files f on f.id = s.opterID where s.optDate between $SDate$ and $EDate$</value><dynamic prepend="and"><param property="type!=@null" prepend="and">s.MessType = cast($type$ as varchar(10))</param><param property="condition!=@null" prepend="and">(s.SendNum like ''#condition#%'' or s.Content like ''%#condition#%'')</param></dynamic><value>) d where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from t_bas_ShortMessage s where s.optDate between $SDate$ and $EDate$</value><dynamic prepend="and"><param property="type!=@null" prepend="and">s.MessType = cast($type$ as varchar(10))</param><param property="condition!=@null" prepend="and">(s.SendNum like ''#condition#%'' or s.Content like ''%#condition#%'')</param></dynamic></param></sql>', 1);

insert or ignore into t_sys_app_master(id, appcode, code, name, printName, DictPCode, DetailPCode,
    DetailIDList, type, orderno) values
  ('fShortMessageViewPrint_1', 'fShortMessageViewPrint', '1', '短信发送清单', '清单.fr3', '',
   'fShortMessageViewPrintSql', '', 0, 1);
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fShortMessageViewPrintSql_1', '1', 'fShortMessageViewPrintSql', '短信发送清单',
   '<sql><title>短信发送清单</title><value>select s.SendNum, s.Content, convert(varchar(19), s.PlanTime, 120) PlanTime from t_bas_ShortMessage s where s.optDate between $SDate$ and $EDate$ order by s.optDate desc</value></sql>', 1);

insert into t_bas_ShortMessage(MessType, PatientID, SendNum, Content, opterID, PlanTime, state, optDate)
  select v.t, v.p, v.n, v.c, 3, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', v.d),
         v.s, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', v.d)
  from (select '5' t, 'Z2026001' p, '13800000001' n, '李明您好，您已办理入院，住院号Z2026001，请按时到病区报到。' c, '-1 days' d, 0 s
        union all select '6', 'Z2026002', '13800000002', '王芳您好，您已缴纳住院押金2000元。', '-2 days', 1
        union all select '7', 'Z2026004', '13800000004', '赵强您好，您的出院手续已办理完毕。', '-3 hours', 0
        union all select '8', 'Z2026002', '13800000002', '王芳您好，您的预交金余额不足，请及时缴纳。', '-20 days', 1) v
  where not exists (select 1 from t_bas_ShortMessage where SendNum = v.n and Content = v.c);

-- ---- rights

insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80180001, 80180001, '新增', 80180000, 80180000, 'SYS', 1, 2),
  (80180002, 80180002, '修改', 80180000, 80180000, 'SYS', 2, 2),
  (80180003, 80180003, '停用/启用', 80180000, 80180000, 'SYS', 3, 2),
  (80180004, 80180004, '刷新', 80180000, 80180000, 'SYS', 4, 2),
  (80180005, 80180005, '列设置', 80180000, 80180000, 'SYS', 5, 2),
  (80190001, 80190001, '导出', 80190000, 80190000, 'SYS', 1, 2),
  (80190002, 80190002, '打印', 80190000, 80190000, 'SYS', 2, 2),
  (80190003, 80190003, '列设置', 80190000, 80190000, 'SYS', 3, 2);
insert or ignore into t_sys_privilege_menu(id, type) values
  (80125000, 1), (80180000, 1), (80190000, 1),
  (80180001, 2), (80180002, 2), (80180003, 2), (80180004, 2), (80180005, 2),
  (80190001, 2), (80190002, 2), (80190003, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80125000, 1), (3, 80125000, 1), (1, 80180000, 1), (3, 80180000, 1),
  (1, 80190000, 1), (3, 80190000, 1),
  (1, 80180001, 1), (3, 80180001, 1), (1, 80180002, 1), (3, 80180002, 1),
  (1, 80180003, 1), (3, 80180003, 1), (1, 80180004, 1), (3, 80180004, 1),
  (1, 80180005, 1), (3, 80180005, 1),
  (1, 80190001, 1), (3, 80190001, 1), (1, 80190002, 1), (3, 80190002, 1),
  (1, 80190003, 1), (3, 80190003, 1);
