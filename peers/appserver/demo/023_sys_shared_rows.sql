-- Shared rows settled once for every module: unique keys that make every seed re-runnable,
-- the code classes and message types as the system numbers them, and the rows that had
-- two meanings. Earlier files now write these rows as this file leaves them; the moves
-- below bring a database made before it to the same state.

-- An application row's id is its code (a row added after the print styles' rebuild had none).
update t_sys_app_master set id = appcode where id is null and code = '';

-- Class 1 code 3 is the installation's initial version (the about window). The update
-- wizard's site code, which shared it, is the class's code "SiteCode".
update T_Bas_code_detail set code = 'SiteCode', orderno = 102
  where classid = 1 and code = '3' and name = '站点编码'
    and not exists (select 1 from T_Bas_code_detail where classid = 1 and code = 'SiteCode');
delete from T_Bas_code_detail where classid = 1 and code = '3' and name = '站点编码';
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 1, 'SiteCode', '站点编码', '0001', '', 102
  where not exists (select 1 from T_Bas_code_detail where classid = 1 and code = 'SiteCode');

-- Code classes: sexes 6 -> 13, nations 9 -> 17, ways of admission 21 -> 40, blood types
-- 20 -> 21, ways of payment 22 -> 14 (bank card and Alipay take codes without another
-- meaning in class 14). Moved by name, so running this again moves nothing.
update T_Bas_code_detail set classid = 13 where classid = 6 and name in ('男', '女', '未知');
update T_Bas_code_detail set classid = 17 where classid = 9 and name in ('汉族', '蒙古族', '回族');
update T_Bas_code_detail set classid = 40 where classid = 21 and name in ('门诊', '急诊', '转院');
update T_Bas_code_detail set classid = 21
  where classid = 20 and name in ('A型', 'B型', 'O型', 'AB型', '不详');
update T_Bas_code_detail set classid = 14
  where classid = 22 and name in ('现金', '医保卡', '银行卡', '支付宝');
update T_Bas_code_detail set code = '7' where classid = 14 and name = '银行卡' and code = '3';
update T_Bas_code_detail set code = '102' where classid = 14 and name = '支付宝' and code = '4';
update t_sys_app_detail set content = replace(content, 'classid = 22 order by', 'classid = 14 order by')
  where id = 'fQueryDemo_PayWay';
update t_sys_DataDict set f_SQL = replace(f_SQL, 'classid=6 and', 'classid=13 and')
  where t_DisplayName = 'fQelFormDemo' and f_Name = 'sex';

-- One row per code of a class, as the code lists are kept.
delete from T_Bas_code_detail where id not in
  (select max(id) from T_Bas_code_detail group by classid, code collate QELCI);
create unique index if not exists ux_bas_code_detail_code
  on T_Bas_code_detail(classid, code collate QELCI);
delete from t_code_detail where id not in
  (select max(id) from t_code_detail group by classid, code collate QELCI);
create unique index if not exists ux_code_detail_code on t_code_detail(classid, code collate QELCI);

insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno) values
  -- 6 service objects (staff accounts, departments, fee items)
  (6, '1', '门诊', '', '', 'mz', '', 1),
  (6, '2', '住院', '', '', 'zy', '', 2),
  (6, '3', '护理', '', '', 'hl', '', 3),
  (6, '4', '通用', '', '', 'ty', '', 4),
  -- 9 drug types
  (9, '1', '西药', '', '', 'xy', '', 1),
  (9, '2', '中成药', '', '', 'zcy', '', 2),
  (9, '3', '中草药', '', '', 'zcy', '', 3),
  -- 14 ways of payment with a meaning of their own: 3 member card balance, 6 arrears,
  -- 9 gift balance, 101 WeChat Pay, 102 Alipay
  (14, '3', '会员卡', '', '', 'hyk', '', 5),
  (14, '6', '欠款', '', '', 'qk', '', 6),
  (14, '9', '赠送金额', '', '', 'zsje', '', 7),
  (14, '101', '微信支付', '', '', 'wxzf', '', 8),
  -- 20 marital status
  (20, '1', '未婚', '', '', 'wh', '', 1),
  (20, '2', '已婚', '', '', 'yh', '', 2),
  (20, '3', '丧偶', '', '', 'so', '', 3),
  (20, '4', '离婚', '', '', 'lh', '', 4),
  (20, '9', '其他', '', '', 'qt', '', 5),
  -- 22 age units (1 years: the admission's default)
  (22, '1', '岁', '', '', 's', '', 1),
  (22, '2', '月', '', '', 'y', '', 2),
  (22, '3', '天', '', '', 't', '', 3),
  (22, '4', '小时', '', '', 'xs', '', 4),
  -- 122 message types of the text messages
  (122, '1', '会员预存', '', '', 'hyyc', '', 1),
  (122, '2', '会员退款', '', '', 'hytk', '', 2),
  (122, '5', '入院通知', '', '', 'rytz', '', 5),
  (122, '6', '预交金', '', '', 'yjj', '', 6),
  (122, '7', '出院结算', '', '', 'cyjs', '', 7),
  (122, '8', '欠费提醒', '', '', 'qftx', '', 8);

-- Message types: 5 admission, 7 discharge; the arrears reminder takes 8.
update t_bas_MessageTemplate set classid = '8' where name = '欠费提醒' and classid = '5';
update t_bas_MessageTemplate set classid = '5' where name = '入院通知' and classid = '1';
update t_bas_MessageTemplate set classid = '7' where name = '出院通知' and classid = '2';
update t_sys_app_detail set id = 'fMessageTemplate_sql_5', code = 'sql_5'
  where id = 'fMessageTemplate_sql_1'
    and not exists (select 1 from t_sys_app_detail where id = 'fMessageTemplate_sql_5');
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fMessageTemplate_sql_7', 'sql_7', 'fMessageTemplate', '出院通知对象',
   '<sql><title>出院通知对象</title><value>select p.pid 患者ID, p.pid 住院号, p.name 姓名, t.phone 联系电话 from t_inp_patient p left join t_bas_PatientPhone t on t.pid = p.pid where p.pid = #code# and p.outdate is not null</value></sql>', 3);
create unique index if not exists ux_bas_messagetemplate_name
  on t_bas_MessageTemplate(name collate QELCI);

-- Dictionaries: one row per field, so a second write of a dictionary replaces its rows.
delete from t_sys_DataDict where id not in
  (select max(id) from t_sys_DataDict group by t_DisplayName collate QELCI, f_Name collate QELCI);
create unique index if not exists ux_sys_datadict_field
  on t_sys_DataDict(t_DisplayName collate QELCI, f_Name collate QELCI);

-- Grants, hints and the demo's binding rows: one row per key.
delete from T_Sys_Role_Privilege where id not in
  (select max(id) from T_Sys_Role_Privilege group by roleid, privilegeid);
create unique index if not exists ux_sys_role_privilege
  on T_Sys_Role_Privilege(roleid, privilegeid);
delete from T_Sys_Control_Hint where id not in
  (select max(id) from T_Sys_Control_Hint group by FromName collate QELCI, ControlName collate QELCI);
create unique index if not exists ux_sys_control_hint
  on T_Sys_Control_Hint(FromName collate QELCI, ControlName collate QELCI);
create unique index if not exists ux_sys_site_code on t_sys_site(code collate QELCI);
create unique index if not exists ux_upgrade_record_version
  on t_upgrade_record(name collate QELCI, versions);
create unique index if not exists ux_bas_pattype_item
  on t_bas_PatType_Item(portType collate QELCI, type, itemid);
create unique index if not exists ux_bas_fee_group_item on t_bas_Fee_Group_Item(sfid, type, itemid);
create unique index if not exists ux_bas_treaty_item on t_bas_Treaty_Item(xdrdid, detailid);
