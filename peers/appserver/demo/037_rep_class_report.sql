-- The class report (QelStartup) of privilege 8039020 "分类报表": its whole definition is JSON
-- in t_sys_app_detail. The scene "classReport_8039020" names two angles; each angle names the
-- overview data source (name/value rows), the overview layout (a report grid layout with a
-- merged heading and a linked cell) and its fixed tabs: a cross table (科室 by 项目 with the
-- total column), a list whose frame offers the grouping filter, and a template frame. The
-- linked cell opens the drill-down tabs of "ClassReport8039020_drill".
--
-- The demo income rows are dated on the day the demo database is made, so that the window's
-- default range (today) shows figures.

create table if not exists t_rep_class_income (
  id integer primary key autoincrement,
  chargeday varchar(10) not null,
  deptname nvarchar(50) not null,
  itemname nvarchar(100) not null,
  amount numeric(18, 2) not null default 0,
  pid varchar(20) not null default ''
);
insert into t_rep_class_income(chargeday, deptname, itemname, amount, pid)
  select date('now', 'localtime'), v.column1, v.column2, v.column3, v.column4 from (values
    ('内科', '床位费', 50, 'Z2026001'),
    ('内科', '一级护理', 28, 'Z2026001'),
    ('内科', '西药费', 76.4, 'Z2026001'),
    ('外科', '床位费', 50, 'Z2026002'),
    ('外科', '手术费', 860, 'Z2026002'),
    ('儿科', '床位费', 40, 'Z2026004'),
    ('儿科', '西药费', 32.5, 'Z2026004')) v
  where not exists (select 1 from t_rep_class_income);

-- The demo user (role 3) opens the class report; the administrator has it already. Like the
-- general report it sits at the top of the report menu, where a user's report rows land.
-- The report menu lists report kinds 1 and 2; the window table finds 8039020 by its id first.
update t_sys_privilege set pcode = 1, parentid = 1 where id = 8039020 and pcode <> 1;
update t_sys_privilege set rifelyflag = 1 where id = 8039020 and rifelyflag not in (1, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values (3, 8039020, 1);

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('classReport_8039020', '8039020', 'classReport', '分类报表场景',
   '{"Name":"住院收入分类报表","Angle":[{"Name":"按科室","DateSet":"ClassReport8039020_sum","Style":"ClassReport8039020_style","FixReport":[{"Name":"科室项目交叉","DsClient":{"DateSet":"ClassReport8039020_cross","Title":"f:deptname,n:科室,w:90;","CrossField":"f:ItemName,n:项目","RowField":"amount"}},{"Name":"收入明细","DsClient":{"DateSet":"ClassReport8039020_list","Title":"f:chargeday,n:日期,w:90;f:deptname,n:科室,w:80;f:itemname,n:项目,w:100;f:amount,n:金额,w:80;","FilterType":2}},{"Name":"报表格式","DsClient":{"Style":"fr3","fr3":[{"Name":"日报","File":"IncomeDaily.fr3"},{"Name":"月报","File":"IncomeMonthly.fr3"}]}}]},{"Name":"按项目","DateSet":"ClassReport8039020_sum","Style":"ClassReport8039020_style","FixReport":[{"Name":"项目科室交叉","DsClient":{"DateSet":"ClassReport8039020_cross","Title":"f:itemname,n:项目,w:100;","CrossField":"f:deptname,n:科室","RowField":"amount"}}]}]}', 1),
  ('ClassReport8039020_style', 'style', 'ClassReport8039020', '概览格式',
   '{"ColCount":2,"RowCount":4,"DefaultColWidth":150,"DefaultRowHeight":34,"MergeCells":[{"R":0,"C":0,"colSpan":1}],"Cells":[{"R":0,"C":0,"FontSize":12,"FontBold":true,"FontItalic":false,"FontUnderline":false,"FontStrikeOut":false,"Color":"#DCE6F2","Value":"住院收入概览"},{"R":1,"C":0,"Value":"收入合计"},{"R":1,"C":1,"FontColor":"clBlue","FontBold":false,"FontItalic":false,"FontUnderline":true,"FontStrikeOut":false,"Alignment":1,"FieldName":"f_amount","Value":"0","AppID":"ClassReport8039020_drill"},{"R":2,"C":0,"Value":"笔数"},{"R":2,"C":1,"Alignment":1,"FieldName":"f_count","Value":"0"},{"R":3,"C":0,"Value":"病人数"},{"R":3,"C":1,"Alignment":1,"FieldName":"f_pat","Value":"0"}]}', 2),
  ('ClassReport8039020_sum', 'sum', 'ClassReport8039020', '概览数据',
   '<sql><value>select ''f_amount'' name, convert(varchar(20), convert(numeric(18,2), isnull(sum(amount), 0))) value from t_rep_class_income where chargeday between left(#sDate#, 10) and left(#eDate#, 10) union all select ''f_count'', convert(varchar(20), count(*)) from t_rep_class_income where chargeday between left(#sDate#, 10) and left(#eDate#, 10) union all select ''f_pat'', convert(varchar(20), count(distinct pid)) from t_rep_class_income where chargeday between left(#sDate#, 10) and left(#eDate#, 10)</value></sql>', 3),
  ('ClassReport8039020_cross', 'cross', 'ClassReport8039020', '交叉数据',
   '<sql><value>select deptname, itemname, amount from t_rep_class_income where chargeday between left(#sDate#, 10) and left(#eDate#, 10) order by id</value></sql>', 4),
  ('ClassReport8039020_list', 'list', 'ClassReport8039020', '收入明细',
   '<sql><value>select chargeday, deptname, itemname, amount from t_rep_class_income where chargeday between left(#sDate#, 10) and left(#eDate#, 10) order by id</value></sql>', 5),
  ('ClassReport8039020_drill', 'drill', 'ClassReport8039020', '收入钻取',
   '[{"Name":"科室汇总","DsTop":{"DateSet":"ClassReport8039020_dept","Title":"f:deptname,n:科室,w:90;f:amount,n:金额,w:90;"},"DsClient":{"DateSet":"ClassReport8039020_list","Title":"f:chargeday,n:日期,w:90;f:deptname,n:科室,w:80;f:itemname,n:项目,w:100;f:amount,n:金额,w:80;"}},{"Name":"无主框架"}]', 6),
  ('ClassReport8039020_dept', 'dept', 'ClassReport8039020', '科室汇总',
   '<sql><value>select deptname, sum(amount) amount from t_rep_class_income where chargeday between left(#sDate#, 10) and left(#eDate#, 10) group by deptname order by deptname</value></sql>', 7);

-- The general report's related-report settings ("配置"): the candidate reports of the user,
-- type 1 for those related already; the privilege id arrives as a parsed number.
insert or ignore into t_sys_app_master(id, appcode, name) values ('fRelation', 'fRelation', '相关报表设置');
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fRelation_sg', 'sg', 'fRelation', '相关报表候选',
   '<sql><value>select case when r.id is null then 0 else 1 end type, p.code, p.name from t_sys_privilege p left join T_Sys_Relation r on r.PrivilegeID = #PrivilegeID# and r.RelationID = p.id where p.type = 1 and p.rifelyflag in (1, 2) and not p.id = #PrivilegeID# and exists (select 1 from T_Bas_Personnel_Files u join T_Sys_Role_Privilege g on g.roleid = u.roleid where u.id = #userID# and g.privilegeid = p.id) order by p.code</value></sql>', 1);
