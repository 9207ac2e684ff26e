-- What the module base form reads and writes: queued text messages and their templates
-- (scene "fMessageTemplate"), the patients' phone numbers the templates read, the
-- demonstration window "fQelFormDemo" (privilege, grid dictionary, code classes and a
-- named lookup). The operation log (T_Sys_Opt_Log), the day start (system parameter 1)
-- and the date-range flow parameters 79 and 119 are seeded by earlier files.

create table if not exists t_bas_ShortMessage (
  id integer primary key autoincrement,
  MessType varchar(10) not null,
  PatientID varchar(20),
  SendNum varchar(30) not null,
  Content nvarchar(1000) not null,
  opterID bigint,
  PlanTime datetime,
  state int not null default 0,
  optDate datetime,
  sendDate datetime
);
create index if not exists ix_bas_shortmessage_state on t_bas_ShortMessage(state, PlanTime);

-- Message texts per message type; [column] marks are filled from the type's own query.
create table if not exists t_bas_MessageTemplate (
  id integer primary key autoincrement,
  classid varchar(10) collate QELCI not null,
  name nvarchar(50) not null,
  memo nvarchar(1000) not null default '',
  delayedtime int not null default 0,
  state int not null default 0
);

create table if not exists t_bas_PatientPhone (
  pid varchar(20) collate QELCI not null primary key,
  phone varchar(30) not null
);

-- Message types as the shared-rows file numbers them: 5 admission, 7 discharge, 8 the
-- arrears reminder (databases made before it had 1, 2 and 5; that file moves them).
insert or ignore into t_bas_MessageTemplate(classid, name, memo, delayedtime) values
  ('5', '入院通知', '[姓名]您好，您已办理入院，住院号[住院号]，请按时到病区报到。', 0),
  ('7', '出院通知', '[姓名]您好，您的出院手续已办理完毕。', 0),
  ('8', '欠费提醒', '[姓名]您好，您的预交金余额不足，请及时缴纳。', 30);

insert or ignore into t_bas_PatientPhone(pid, phone) values
  ('Z2026001', '13800000001'), ('Z2026002', '13800000002'), ('Z2026004', '13800000004');

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fMessageTemplate_SQL', 'SQL', 'fMessageTemplate', '短信模板',
   '<sql><title>短信模板</title><value>select delayedtime, memo from t_bas_MessageTemplate where state = 0 and classid = #classid#</value></sql>', 1),
  ('fMessageTemplate_sql_5', 'sql_5', 'fMessageTemplate', '入院通知对象',
   '<sql><title>入院通知对象</title><value>select p.pid 患者ID, p.pid 住院号, p.name 姓名, t.phone 联系电话 from t_inp_patient p left join t_bas_PatientPhone t on t.pid = p.pid where p.pid = #code#</value></sql>', 2),
  ('ParamSql_deptid', 'deptid', 'ParamSql', '科室',
   '<sql><title>科室</title><value>select id 编号, name 名称 from T_Bas_Dept where state = 0 order by code</value></sql>', 3);

-- The demonstration window and a control privilege inside it: administrators hold both,
-- cashiers only the window.
insert or ignore into t_sys_privilege(id, code, name, parentid, appcode, helpFile, orderno) values
  (80101010, 80101010, '公共窗体示例', 80100000, 'SYS', 'help\qelform.htm', 7),
  (80101011, 80101011, '公共窗体示例-审核', 80101010, 'SYS', '', 8);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80101010, 1), (1, 80101011, 1), (2, 80101010, 0);

-- Code classes the window binds: 13 sexes, 17 nations (searchable by name, pinyin, wb;
-- databases made before the shared-rows file had them under 6 and 9).
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno) values
  (13, '1', '男', '', '', 'n', 'l', 1),
  (13, '2', '女', '', '', 'n', 'v', 2),
  (13, '9', '未知', '', '', 'wz', 'ft', 3),
  (17, '01', '汉族', '', '', 'hz', 'iy', 1),
  (17, '02', '蒙古族', '', '', 'mgz', 'adyt', 2),
  (17, '03', '回族', '', '', 'hz', 'lyt', 3);

-- The window's grid: its orders with a code-list column.
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('t_inp_patient', 'fQelFormDemo', 1, 10, 'pid', 'varchar', '20', '90', '', '1', '',
   '住院号', '1', '', '', '', '0', '', '', 10, '住院号', '0', '90', '1'),
  ('t_inp_patient', 'fQelFormDemo', 2, 20, 'name', 'nvarchar', '50', '80', '', '1', '',
   '姓名', '1', '', '', '', '0', '', '', 20, '姓名', '0', '80', '1'),
  ('t_inp_patient', 'fQelFormDemo', 3, 30, 'sex', 'char', '1', '50', '', '', '1',
   '性别', '1',
   'select code, name, pinyin from T_Bas_code_detail where classid=13 and (pinyin like ''{QELHISV3}%'' or name like ''{QELHISV3}%'') order by orderno',
   '0', '1', '2', '', '', 30, '性别', '2', '50', '1'),
  ('t_inp_patient', 'fQelFormDemo', 4, 40, 'deposit', 'money', '', '90', '2', '', '',
   '预交金', '1', '', '', '', '1', '', '', 40, '预交金', '1', '90', '1');

-- Stored hints of the window: its own description and the memo edit inside its frame.
insert or ignore into T_Sys_Control_Hint(FromName, FromCaption, ControlName, ControlCaption, ControlType,
                               hint, ShortCut, NameCaption) values
  ('fQelFormDemo', '公共窗体示例', 'fQelFormDemo', '公共窗体示例', 'TQelForm',
   '演示公共窗体的绑定、权限和日志', '', '公共窗体示例'),
  ('fQelFormDemo', '公共窗体示例', 'frPage_edtMemo', '备注', 'TkivEdit', '备注不超过200字', 'F3', '备注');
