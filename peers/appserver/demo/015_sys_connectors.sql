-- Connector libraries (outside devices and services) and the client's login texts.
--
-- t_sys_Connector gets the columns the client's connector query reads: pid (the type-0
-- group row), type (0 group, 1 connector) and Explain.
-- param is a scrambled record text
-- with the keys 编号 (connector number), 名称, 文件 (library, "x.dll" = libx.so in the
-- program folder), 类型 (above 9: listed as a payment type), 报销, 负担, 自负.
-- Workstations enable connectors in [user] "Connector" of qelclient3.conf (scrambled):
-- by number ("3,5"), or by row id when the list holds "1_" ("1_,12").
alter table t_sys_Connector add column pid bigint not null default 0;
alter table t_sys_Connector add column type int not null default 1;
alter table t_sys_Connector add column Explain nvarchar(200) not null default '';
create index if not exists ix_sys_connector_pid on t_sys_Connector(pid, type);

insert or ignore into t_sys_Connector(ID, pid, name, type, param, Explain) values
  (1, 0, '医保接口', 0, '', '医保结算类接口'),
  (2, 0, '读卡设备', 0, '', '读卡类设备接口'),
  (12, 1, '测试医保接口', 1, 'WlctTqLsiYRXWJ4tWDiCBuCzWgdzOXrgiYXEHR3tfoNW21Kx2ouH013D2+TWiYehOYOtYqEWWgARQALTiiPtagYtYc3/iu6nDiLtYp==', '测试程序构建的接口库 libqelfakeconn.so'),
  (13, 2, '身份证读卡器', 1, 'WlctTqLBiYRXWJ4t/lV77GgUaW+r5Y07iYXEHR3tfoNWgoIA4ZbUi1IW0csp3ueudAjmii+LsrLtYc/3DxoAdApWBzS3DALT', '身份证阅读器接口'),
  (14, 2, '未配置接口', 1, '', '参数为空：登录时不列出'),
  (15, 1, '电子发票', 1, 'WlctTqL7iYRXWJ4tal6ZOXlPTxEWsWSJrAFT2oTMgowV0VMA2SwU0+mWmde9sqLwii+LsrLtYc/3DxoAdApWBzS3DALm', '类型9以下不进入支付方式列表');

-- Code class 15: patient types bound to a connector (value = connector id).
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno) values
  (15, '21', '医保病人', '12', '', 1),
  (15, '22', '身份证实名病人', '13', '', 2);

-- Navigation texts (scrambled key:value records, one per button): the left bar and the
-- top bar of the main window.
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('sys_Workflow', 'Workflow', 'sys', '左侧导航', '4VzU2qL3dqUwYepmYcTb4VzDq1Ka2qFa2KzU2oBHiEuyf8IF0V3tOG7CHWSAHQUWSouH0MIwf+ntYqaA0VIMdApWSouH0Uwy0ont0oI6GVIt0STe4ZkOgozDdWXSafqZmYR1iEMA0VwnlZkMdAEX4VzU2qL3dqUwYepmYSTb4VzDq1Ka2qF10MzU2oBH0+MsGcTe4ZkOgozDda8G/xXkOi8aiEMA0VwnlZkMdAEX4VzU2qLmiEMA0Vwd4oBMd1BUZ7yO47uLiEuyf8IF0V3tsXZuWXRB/x/Xx/Tb4VzDN8Mm2qLTdVuH2+ntYcTb4VzDq1Ka2qFslZu647yU0cTe4ZkOgozDda04OYCBTJCJiEMA0VwnlZkMdAEX4VzU2qLmiEMA0Vwd4oBMdvuwfBzO47yOiEuyf8IF0V3tsfDszWQBs0YWSouH0MIwf+ntYqW=', 900),
  ('sys_TopFlow', 'TopFlow', 'sys', '顶部导航', '4VzU2qLmiEMA0Vwd4oBMdvImZVuH0vIy479W9VKmG+MH0Axu5u+VmxmWSouH0MIwf+ntYqaA0VIMdApWSouH0Uwy0ontf7MsZ7IAl89W9VKmG+MH0Axu/XRVsXZuW/Tb4VzDN8Mm2qLTdm==', 901);

-- Server parameters the stand-in server answers to message 35 until clients send theirs.
create table if not exists t_qel_server_para (
  name varchar(100) collate QELCI primary key,
  value nvarchar(2000) not null default ''
);
insert or ignore into t_qel_server_para(name, value) values
  ('HospitalName', '演示医院'),
  ('LoginOne', '0'),
  ('MinClientVersion', '3.0.0.0');
