-- The general report (QelStartup): angles of a report privilege are rows of
-- t_sys_app_master with appcode = the privilege id (printName, DetailPCode, DetailIDList,
-- condition, hint); their condition and data-source templates are rows of t_sys_app_detail.
-- Related reports (T_Sys_Relation) fill the window's report menu through the template
-- "fReport_pmRelated"; "Report_explain" is the text of its second status panel.
--
-- The demo report 8039101 "住院收入日报" reads the demo charges of t_inp_charge, which get the
-- department and the operator of each charge. Its two angles print "Report_InpIncome_Item.fr3"
-- and "Report_InpIncome_Dept.fr3" of the reports folder (the angle record is read
-- lower-cased; the window finds the files without regard to case).

alter table t_sys_app_master add column hint nvarchar(500);

create table if not exists T_Sys_Relation (
  id integer primary key autoincrement,
  PrivilegeID bigint not null,
  RelationID bigint not null,
  orderno int not null default 0
);
create unique index if not exists ux_sys_relation on T_Sys_Relation(PrivilegeID, RelationID);

-- Who charged what for which department.
alter table t_inp_charge add column deptid bigint;
alter table t_inp_charge add column opterid bigint;
update t_inp_charge set deptid = 3 where deptid is null and pid = 'Z2026001';
update t_inp_charge set deptid = 2 where deptid is null;
update t_inp_charge set opterid = 2 where opterid is null;

-- Basic parameter "pri_8039101": its name, report kind 1 for the demo user (role 3) and the
-- administrator. Export, design and print of report windows (and printing from their
-- preview) are the administrator's only.
insert or ignore into t_sys_privilege(id, code, name, parentid, appcode, helpFile, orderno) values
  (80189006, 80189006, '报表预览打印', 8039000, 'RPT', '', 30),
  (80220001, 80220001, '报表导出', 8039000, 'RPT', '', 31),
  (80220002, 80220002, '报表设计', 8039000, 'RPT', '', 32),
  (80220003, 80220003, '报表打印', 8039000, 'RPT', '', 33);
update t_sys_privilege set pcode = parentid, type = 2
  where id in (80189006, 80220001, 80220002, 80220003) and type <> 2;
-- The general report sits at the top of the report menu (parent 1), where the report rows of
-- a user land.
update t_sys_privilege set pcode = 1, parentid = 1 where id = 8039101 and pcode <> 1;
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (3, 8039101, 1),
  (1, 80189006, 0), (1, 80220001, 0), (1, 80220002, 0), (1, 80220003, 0);

-- System parameter 88 (default dates: 0 the first preset, 1 today, 2 the last dates of the
-- run) and flow parameter 97 (dates limited for users without the date right).
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno) values
  (2, '88', '报表默认日期', '2', '', 88),
  (36, '97', '报表日期权限', '1', '', 97);
-- The demo user reports on every department and operator (report scope 1) and chooses any
-- dates (the date right); the cashier keeps the limited presets.
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno) values
  (90, '3', 'demo', '1', '报表范围', 6),
  (87, '3', 'demo', '1', '日期权限', 7);

-- The angles.
insert or ignore into t_sys_app_master(id, appcode, code, name, printName, DictPCode, DetailPCode,
    DetailIDList, condition, type, orderno) values
  ('8039101_1', '8039101', '1', '按项目', 'InpIncome_Item.fr3', '', 'Report8039101',
   'Report8039101_1,Report8039101_2,Report8039101_3', 'Report8039101_cond1', 0, 1),
  ('8039101_2', '8039101', '2', '按科室', 'InpIncome_Dept.fr3', '', 'Report8039101B', '',
   'Report8039101_cond2', 0, 2);
-- An earlier file rebuilds the table from the columns it knows, so the hints are set where
-- they are missing.
update t_sys_app_master set hint = '按收费项目列出所选日期的住院收入'
  where id = '8039101_1' and hint is null;
update t_sys_app_master set hint = '按科室汇总所选日期的住院收入'
  where id = '8039101_2' and hint is null;

insert or ignore into t_sys_app_master(id, appcode, name) values ('fReport', 'fReport', '通用报表');
insert or ignore into T_Sys_Relation(PrivilegeID, RelationID, orderno) values (8039101, 89990001, 1);

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fReport_pmRelated', 'pmRelated', 'fReport', '相关报表菜单',
   '<sql><value>select p.code, p.name from T_Sys_Relation r join t_sys_privilege p on p.id = r.RelationID where r.PrivilegeID = #PrivilegeID# and exists (select 1 from T_Bas_Personnel_Files u join T_Sys_Role_Privilege g on g.roleid = u.roleid where u.id = #userID# and g.privilegeid = p.id) order by r.orderno</value></sql>', 1),
  ('Report_explain', 'explain', 'Report', '报表说明',
   '报表数据来自住院费用；选择角度和条件后按“查询”生成报表', 1),
  ('Report8039101_cond1', 'cond1', 'Report8039101', '条件区（按项目）',
   '<conditions><condition name="sdate" caption="开始时间" type="qeldatetime" IsNotNULL="1"/><condition name="edate" caption="结束时间" type="qeldatetime" IsNotNULL="1"/><condition name="deptid" caption="科室" type="qelSGRadio" appID="Report8039101_dept" displayField="name" ResultField="id" Privilege="dept"/><condition name="opterid" caption="收费员" type="qelSGRadio" appID="Report8039101_opter" displayField="name" ResultField="id" Privilege="opter"/></conditions>', 10),
  ('Report8039101_cond2', 'cond2', 'Report8039101', '条件区（按科室）',
   '<conditions><condition name="sdate" caption="开始时间" type="qeldatetime" IsNotNULL="1"/><condition name="edate" caption="结束时间" type="qeldatetime" IsNotNULL="1"/><condition name="opterid" caption="收费员" type="qelSGRadio" appID="Report8039101_opter" displayField="name" ResultField="id" Privilege="opter"/><condition name="deptid" caption="科室" type="qelSGRadio" appID="Report8039101_dept" displayField="name" ResultField="id" Privilege="dept"/></conditions>', 11),
  ('Report8039101_dept', 'dept', 'Report8039101', '科室选择',
   '<sql><title>f:id,n:编号,w:60;f:name,n:科室,w:120;</title><value>select id, name from T_Bas_Dept where state = 0 order by code</value></sql>', 12),
  ('Report8039101_opter', 'opter', 'Report8039101', '收费员选择',
   '<sql><title>f:id,n:编号,w:60;f:name,n:姓名,w:120;</title><value>select id, name from T_Bas_Personnel_Files where state = 0 order by code</value></sql>', 13),
  ('Report8039101_1', '1', 'Report8039101', '收入明细',
   '<sql><title>N:日期,F:chargeday;N:科室,F:deptname;N:项目,F:itemname;N:数量,F:qty;N:金额,F:amount;</title><value>select c.chargeday, isnull(d.name, '''') deptname, c.itemname, c.qty, c.amount from t_inp_charge c left join T_Bas_Dept d on d.id = c.deptid where c.chargeday between left(#sdate#, 10) and left(#edate#, 10)</value><param property="deptid!=@null">and c.deptid = #deptid#</param><param property="opterid!=@null">and c.opterid = #opterid#</param><value>order by c.chargeday, c.id</value></sql>', 1),
  ('Report8039101_2', '2', 'Report8039101', '收入汇总',
   '<sql><title fieldflag="0">收入汇总</title><value>select ''收入合计'' name, convert(varchar(20), convert(numeric(18,2), isnull(sum(c.amount), 0))) value from t_inp_charge c where c.chargeday between left(#sdate#, 10) and left(#edate#, 10)</value><param property="deptid!=@null">and c.deptid = #deptid#</param><param property="opterid!=@null">and c.opterid = #opterid#</param><value>union all select ''病人数'', convert(varchar(20), count(distinct c.pid)) from t_inp_charge c where c.chargeday between left(#sdate#, 10) and left(#edate#, 10)</value><param property="deptid!=@null">and c.deptid = #deptid#</param><param property="opterid!=@null">and c.opterid = #opterid#</param></sql>', 2),
  ('Report8039101_3', '3', 'Report8039101', '每日收入',
   '<sql><sgtype/><title>f:chargeday,n:日期,w:100;f:deptname,n:科室,w:120;f:amount,n:金额,w:100,dt:money;</title><value>select c.chargeday, isnull(d.name, '''') deptname, sum(c.amount) amount from t_inp_charge c left join T_Bas_Dept d on d.id = c.deptid where c.chargeday between left(#sdate#, 10) and left(#edate#, 10)</value><param property="deptid!=@null">and c.deptid = #deptid#</param><param property="opterid!=@null">and c.opterid = #opterid#</param><value>group by c.chargeday, d.name order by c.chargeday, d.name</value></sql>', 3),
  ('Report8039101B_1', '1', 'Report8039101B', '科室收入',
   '<sql><title>N:科室,F:deptname;N:笔数,F:cnt;N:金额,F:amount;</title><value>select isnull(d.name, '''') deptname, count(*) cnt, sum(c.amount) amount from t_inp_charge c left join T_Bas_Dept d on d.id = c.deptid where c.chargeday between left(#sdate#, 10) and left(#edate#, 10)</value><param property="deptid!=@null">and c.deptid = #deptid#</param><param property="opterid!=@null">and c.opterid = #opterid#</param><value>group by d.name order by d.name</value></sql>', 1),
  ('Report8039101B_2', '2', 'Report8039101B', '科室收入汇总',
   '<sql><title fieldflag="0">收入汇总</title><value>select ''收入合计'' name, convert(varchar(20), convert(numeric(18,2), isnull(sum(c.amount), 0))) value from t_inp_charge c where c.chargeday between left(#sdate#, 10) and left(#edate#, 10)</value><param property="deptid!=@null">and c.deptid = #deptid#</param><param property="opterid!=@null">and c.opterid = #opterid#</param></sql>', 2),
  ('Report8039101B_3', '3', 'Report8039101B', '科室每日收入',
   '<sql><sgtype/><title>f:chargeday,n:日期,w:100;f:deptname,n:科室,w:120;f:amount,n:金额,w:100,dt:money;</title><value>select c.chargeday, isnull(d.name, '''') deptname, sum(c.amount) amount from t_inp_charge c left join T_Bas_Dept d on d.id = c.deptid where c.chargeday between left(#sdate#, 10) and left(#edate#, 10)</value><param property="deptid!=@null">and c.deptid = #deptid#</param><param property="opterid!=@null">and c.opterid = #opterid#</param><value>group by c.chargeday, d.name order by c.chargeday, d.name</value></sql>', 3);
