-- A query window's condition scene: the condition XML (one list source of each kind: a
-- drop-down list, a grid picker with check boxes and a tree picker), the list templates it
-- names and the query the chosen conditions fill. The drug picker's columns are the title of
-- its template; its search text arrives as the parameter "condition".
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fQueryDemo_Condition', 'Condition', 'fQueryDemo', '住院患者查询条件',
   '<conditions>
  <condition name="sDate" caption="入院开始" type="qeldatetime" Format="yyyy-mm-dd"/>
  <condition name="eDate" caption="入院结束" type="qeldatetime" Format="yyyy-mm-dd"/>
  <condition name="payway" caption="支付方式" type="qelcbb" appID="fQueryDemo_PayWay" RootName="全部" RootID="%"/>
  <condition name="drugs" caption="药品" type="qelSGCheckBox" appID="fQueryDemo_Drugs" displayField="name" ResultField="code"/>
  <condition name="dept" caption="科室" type="qelTVRadio" appID="fQueryDemo_Depts" displayField="name" ResultField="id" RootName="全部科室" RootID="0"/>
  <condition name="patient" caption="姓名" type="qelEdit" hint="姓名或其中几个字"/>
  <condition name="state" type="qelFixed" ResultField="0"/>
</conditions>', 1),
  ('fQueryDemo_PayWay', 'PayWay', 'fQueryDemo', '支付方式',
   '<sql><value>select code, name from T_Bas_code_detail where state = 0 and classid = 14 order by orderno</value></sql>', 2),
  ('fQueryDemo_Drugs', 'Drugs', 'fQueryDemo', '药品',
   '<sql><title>|f:code,n:编码,w:60;f:name,n:名称,w:160;f:spec,n:规格,w:100</title><value>select code, name, spec from t_bas_drug_dict</value><dynamic prepend="where"><param property="condition!=@null"><![CDATA[(name like ''%#condition#%'' or pinyin like ''#condition#%'')]]></param></dynamic><value>order by code</value></sql>', 3),
  ('fQueryDemo_Depts', 'Depts', 'fQueryDemo', '科室',
   '<sql><value>select id as ID, 0 as PID, name as Name, code from T_Bas_Dept where state = 0 order by code</value></sql>', 4),
  ('fQueryDemo_sql', 'sql', 'fQueryDemo', '住院患者',
   '<sql><value>select pid, name, indate from t_inp_patient</value><dynamic prepend="where"><param property="patient!=@null" prepend="and"><![CDATA[name like ''%#patient#%'']]></param><param property="sdate!=@null" prepend="and"><![CDATA[indate >= ''#sdate#'']]></param><param property="edate!=@null" prepend="and"><![CDATA[indate < ''#edate# 23:59:59'']]></param></dynamic><value>order by pid</value></sql>', 5);
