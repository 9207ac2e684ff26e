-- The advanced query over inpatient stays: a list template whose node "advCondView" defines
-- one condition of every kind (code, text, number, date, drop-down), a column group of two
-- numbers, sort expressions, the date kinds of the range, and the list's columns
-- (t_sys_DataDict "fIhpStayAdv"). The billing lists add templates of their own; this one sorts
-- as the sort grid says ("advOrder"), by admission date when nothing is chosen.
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fIhpStayAdv_sg', 'sg', 'fIhpStayAdv', '在院病人高级查询',
   '<sql><title>在院病人</title><advCondView>字段名:incode,条件名:i.incode,排序名:i.incode,条件组:advStay,类型:编号,固定时间:入院日期_出院日期;字段名:name,条件名:p.name,排序名:p.name,条件组:advStay;字段名:iptimes,条件名:i.iptimes,条件组:advStay,列组:1,类型:数字;字段名:alertamt,条件名:i.alertamt,条件组:advMoney,列组:1,类型:数字;字段名:indate,条件名:i.indate,排序名:i.indate,条件组:advStay,类型:日期;字段名:deptname,条件名:i.deptid,条件组:advStay,类型:下拉,场景ID:fIhpStayAdv_dept,显示名:name,关键字段:id</advCondView><value>select i.id, i.incode, p.name, i.iptimes, i.alertamt, i.indate, d.name deptname from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid left join T_Bas_Dept d on d.id = i.deptid where i.indate &gt;= ''#advsDate#'' and i.indate &lt;= ''#adveDate#''</value><dynamic prepend="and"><param property="advStay!=@null">$advStay$</param></dynamic><dynamic prepend="and"><param property="advMoney!=@null">$advMoney$</param></dynamic><dynamic><param property="advOrder!=@null">order by $advOrder$</param><param property="advOrder=@null">order by i.indate</param></dynamic></sql>', 1),
  -- The departments a stay's drop-down condition offers; the title shapes the list (its
  -- width, the id column hidden, the name 120 wide).
  ('fIhpStayAdv_dept', 'dept', 'fIhpStayAdv', '科室',
   '<sql><title>gWidth:200,gHeight:160|F:id;F:name,W:120</title><value>select id, name from T_Bas_Dept where state = 0</value><dynamic prepend="and"><param property="condition!=@null">(name like ''%#condition#%'' or pinyin like ''#condition#%'')</param></dynamic></sql>', 2);

insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('fIhpStayAdv', 'fIhpStayAdv', 1, 10, 'id', 'bigint', '', '0', '', '', '',
   '编号', '-1', '', '', '', '1', '', '', 10, '编号', '1', '0', '-1'),
  ('fIhpStayAdv', 'fIhpStayAdv', 2, 20, 'incode', 'varchar', '30', '90', '', '', '',
   '住院号', '2', '', '', '', '0', '', '', 20, '住院号', '0', '90', '2'),
  ('fIhpStayAdv', 'fIhpStayAdv', 3, 30, 'name', 'nvarchar', '50', '80', '', '', '',
   '姓名', '2', '', '', '', '0', '', '', 30, '姓名', '0', '80', '2'),
  ('fIhpStayAdv', 'fIhpStayAdv', 4, 40, 'iptimes', 'int', '', '50', '', '', '',
   '住院次数', '2', '', '', '', '1', '', '', 40, '住院次数', '1', '50', '2'),
  ('fIhpStayAdv', 'fIhpStayAdv', 5, 50, 'alertamt', 'money', '', '80', '2', '', '',
   '警戒金额', '2', '', '', '', '1', '', '', 50, '警戒金额', '1', '80', '2'),
  ('fIhpStayAdv', 'fIhpStayAdv', 6, 60, 'indate', 'datetime', '', '130', '', '', '',
   '入院日期', '2', '', '', '', '0', '', '', 60, '入院日期', '0', '130', '2'),
  ('fIhpStayAdv', 'fIhpStayAdv', 7, 70, 'deptname', 'nvarchar', '50', '90', '', '', '',
   '科室', '2', '', '', '', '0', '', '', 70, '科室', '0', '90', '2');
