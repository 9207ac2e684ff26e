-- Report classes: the hospital name the report header prints (system parameter "HsName")
-- and the data sources of the demo charge list ("费用清单.fr3"): the patient facts as
-- name/value variables (data set "D", title flag 0) and the charge lines as records with a
-- title map of report names to fields (data set "A0").
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno) values
  (2, 'HsName', '医院名称', '演示人民医院', '报表表头', 5);

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fRepCharges_Info', 'Info', 'fRepCharges', '费用清单病人信息',
   '<sql><title fieldflag="0"></title><value>select ''姓名'' as name, name as value from t_inp_patient where pid = ''#pid#''
union all select ''住院号'', pid from t_inp_patient where pid = ''#pid#''
union all select ''押金'', convert(varchar(20), deposit) from t_inp_patient where pid = ''#pid#''</value></sql>', 1),
  ('fRepCharges_Lines', 'Lines', 'fRepCharges', '费用清单明细',
   '<sql><title>N:日期,F:chargeday;N:项目,F:itemname;N:数量,F:qty;N:金额,F:amount;</title><value>select chargeday, itemname, qty, amount from t_inp_charge where pid = ''#pid#'' order by id</value></sql>', 2);
