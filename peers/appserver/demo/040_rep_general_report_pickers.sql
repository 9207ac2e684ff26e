-- The demo report 8039101 gets a third angle "按科室选择" whose condition area holds one
-- pop-up condition of each picker kind: one department from a grid with its columns from a
-- data dictionary, several operators from a grid titled by its template, one department from
-- a tree and several departments from a tree under the root "全部科室". The related-report
-- settings grid takes its columns from the dictionary "fRelation_sg".
insert or ignore into t_sys_app_master(id, appcode, code, name, printName, DictPCode, DetailPCode,
    DetailIDList, condition, type, orderno) values
  ('8039101_3', '8039101', '3', '按科室选择', 'InpIncome_Dept.fr3', '', 'Report8039101C', '',
   'Report8039101_cond3', 0, 3);
update t_sys_app_master set hint = '按所选科室汇总所选日期的住院收入'
  where id = '8039101_3' and hint is null;

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('Report8039101_cond3', 'cond3', 'Report8039101', '条件区（按科室选择）',
   '<conditions><condition name="sdate" caption="开始时间" type="qeldatetime" IsNotNULL="1"/><condition name="edate" caption="结束时间" type="qeldatetime" IsNotNULL="1"/><condition name="deptid" caption="科室" type="qelSGRadio" appID="Report8039101_deptpick" appDictName="Report8039101_deptpick" displayField="name" ResultField="id"/><condition name="opterids" caption="收费员" type="qelSGCheckBox" appID="Report8039101_opter" displayField="name" ResultField="id"/><condition name="deptnode" caption="科室（树）" type="qelTVRadio" appID="Report8039101_depttree" displayField="name" ResultField="id"/><condition name="deptnodes" caption="多个科室" type="qelTVCheckBox" appID="Report8039101_depttree" displayField="name" ResultField="id" RootName="全部科室" RootID="0"/></conditions>', 14),
  ('Report8039101_deptpick', 'deptpick', 'Report8039101', '科室选择（字典列）',
   '<sql><Hint>输入科室名称检索</Hint><value>select id, code, name from T_Bas_Dept where state = 0</value><param property="condition!=@null">and name like ''%'' + #condition# + ''%''</param><value>order by code</value></sql>', 15),
  ('Report8039101_depttree', 'depttree', 'Report8039101', '科室树',
   '<sql><value>select id ID, 0 PID, name Name, id, name from T_Bas_Dept where state = 0 order by code</value></sql>', 16),
  ('Report8039101C_1', '1', 'Report8039101C', '所选科室收入',
   '<sql><title>N:科室,F:deptname;N:笔数,F:cnt;N:金额,F:amount;</title><value>select isnull(d.name, '''') deptname, count(*) cnt, sum(c.amount) amount from t_inp_charge c left join T_Bas_Dept d on d.id = c.deptid where c.chargeday between left(#sdate#, 10) and left(#edate#, 10)</value><param property="deptid!=@null">and c.deptid = #deptid#</param><param property="deptnode!=@null">and c.deptid = #deptnode#</param><value>group by d.name order by d.name</value></sql>', 1);

insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_ShowLen, f_DisplayName, f_UseState, f_SQL, f_DataIndex, f_ShowIndex, f_Align) values
  ('T_Bas_Dept', 'Report8039101_deptpick', 1, 1, 'code', 'varchar', '60', '编码', '1', null, null, null, '0'),
  ('T_Bas_Dept', 'Report8039101_deptpick', 2, 2, 'name', 'nvarchar', '120', '科室', '1', null, null, null, '0'),
  ('T_Bas_Dept', 'Report8039101_deptpick', 3, 3, 'id', 'bigint', '0', '科室编号', '0', null, null, null, '0'),
  ('T_Sys_Privilege', 'fRelation_sg', 1, 1, 'name', 'nvarchar', '260', '报表', '1', null, null, null, '0'),
  ('T_Sys_Privilege', 'fRelation_sg', 2, 2, 'code', 'bigint', '90', '编号', '1', null, null, null, '0'),
  ('T_Sys_Privilege', 'fRelation_sg', 3, 3, 'type', 'int', '0', '已关联', '0', null, null, null, '0');
