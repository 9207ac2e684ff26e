-- The shared settings dialogs: columns of the control-hint editor ("T_Sys_Control_Hint") and
-- of the display settings ("t_showcol"), the layout dialog's own columns and alignment list,
-- and a demo list scene whose columns users may lay out for themselves.

insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('系统设置', 'T_Sys_Control_Hint', 1, 1, 'ControlType', 'varchar', '50', '100', '', '', '',
   '类型', '2', '', '', '', '0', '', '控件提示', 1, '类型', '0', '100', '2'),
  ('系统设置', 'T_Sys_Control_Hint', 2, 2, 'ControlName', 'varchar', '100', '140', '', '', '',
   '控件名', '2', '', '', '', '0', '', '控件提示', 2, '控件名', '0', '140', '2'),
  ('系统设置', 'T_Sys_Control_Hint', 3, 3, 'ControlCaption', 'nvarchar', '100', '100', '', '',
   '', '显示名', '2', '', '', '', '0', '', '控件提示', 3, '显示名', '0', '100', '2'),
  ('系统设置', 'T_Sys_Control_Hint', 4, 4, 'hint', 'nvarchar', '500', '220', '', '', '',
   '提示', '1', '', '', '', '0', '', '控件提示', 4, '提示', '0', '220', '1'),
  ('系统设置', 'T_Sys_Control_Hint', 5, 5, 'ShortCut', 'varchar', '50', '90', '', '', '',
   '快捷键', '2', '', '', '', '0', '', '控件提示', 5, '快捷键', '0', '90', '2'),

  ('系统设置', 't_showcol', 1, 1, 'f_ShowOrder', 'int', '', '40', '', '', '',
   '序号', '2', '', '', '', '1', '', '显示设置列', 1, '序号', '1', '40', '2'),
  ('系统设置', 't_showcol', 2, 2, 'f_DisplayName', 'nvarchar', '100', '120', '', '', '',
   '名称', '1', '', '', '', '0', '', '显示设置列', 2, '名称', '0', '120', '1'),
  ('系统设置', 't_showcol', 3, 3, 'f_ShowLen', 'int', '', '60', '', '', '',
   '宽度', '1', '', '', '', '1', '', '显示设置列', 3, '宽度', '1', '60', '1'),
  ('系统设置', 't_showcol', 4, 4, 'f_AlignName', 'varchar', '10', '70', '', '', '',
   '对齐', '1',
   'select 0 f_Align,''左对齐'' f_AlignName  union all select 1 f_Align,''右对齐'' f_AlignName  union all select 2 f_Align,''居中'' f_AlignName',
   '0', '1', '0', '', '显示设置列', 4, '对齐', '0', '70', '1'),
  ('系统设置', 't_showcol', 5, 5, 'f_StateName', 'varchar', '10', '70', '', '', '',
   '状态', '1',
   'select 0 f_State,''隐藏'' f_StateName  union all select 2 f_State,''显示'' f_StateName',
   '0', '1', '0', '', '显示设置列', 5, '状态', '0', '70', '1'),
  ('系统设置', 't_showcol', 6, 6, 'f_DefaultName', 'nvarchar', '100', '120', '', '', '',
   '默认名称', '2', '', '', '', '0', '', '显示设置列', 6, '默认名称', '0', '120', '2'),
  ('系统设置', 't_showcol', 7, 7, 'id', 'int', '', '0', '', '', '', 'id', '0', '', '', '',
   '0', '', '显示设置列', 7, 'id', '0', '0', '0'),
  ('系统设置', 't_showcol', 8, 8, 'f_Align', 'int', '', '0', '', '', '', '对齐值', '0', '',
   '', '', '0', '', '显示设置列', 8, '对齐值', '0', '0', '0'),
  ('系统设置', 't_showcol', 9, 9, 'f_State', 'int', '', '0', '', '', '', '状态值', '0', '', '',
   '', '0', '', '显示设置列', 9, '状态值', '0', '0', '0'),
  ('系统设置', 't_showcol', 10, 10, 'f_UseState', 'int', '', '0', '', '', '', '原状态', '0',
   '', '', '', '0', '', '显示设置列', 10, '原状态', '0', '0', '0');

-- The layout dialog's columns, its alignment list, and a demo patient list scene with a
-- narrow flag column (width 8: never offered) and a system column.
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fDictShowSet_SGTitle', 'SGTitle', 'fDictShowSet', '显示设置列',
   '<sql><title>f:field,n:字段,w:100,state:2;f:seqno,n:序号,w:0,state:0;f:sysName,n:名称,w:110,state:2;f:userName,n:别名,w:110,state:1;f:isShow,n:显示,w:40,state:1,dt:bit;f:sysState,n:显示类型,w:60,state:2;f:defWidth,n:默认宽度,w:60,state:2;f:width,n:宽度,w:60,state:1,dt:int;f:defAlign,n:默认对齐,w:60,state:2;f:align,n:对齐,w:60,state:1</title></sql>', 1),
  ('fDictShowSet_Align', 'Align', 'fDictShowSet', '对齐方式',
   '<sql><title>对齐方式</title><value>select 0 code, ''左对齐'' align union all select 1 code, ''右对齐'' align union all select 2 code, ''居中'' align</value></sql>', 2),
  ('fDemoPatientList_SGList', 'SGList', 'fDemoPatientList', '病人列表',
   '<sql><title>F:pid,N:住院号,W:90,A:0,seqno:1;F:name,N:姓名,W:80,seqno:2;F:sex,N:性别,W:50,A:2,seqno:3;F:flag,N:标志,W:8,seqno:4;F:deposit,N:预交金,W:90,A:1,seqno:5;F:visits,N:住院次数,W:60,A:1,State:10,seqno:6</title><value>select pid, name, sex, '''' flag, deposit, visits from t_inp_patient order by pid</value></sql>', 1);

-- One description per demo dictionary: the dictionary tree lists each under its category.
update t_sys_DataDict set explain = '住院病人列表' where t_DisplayName = 'DemoPatientGrid';
update t_sys_DataDict set explain = '医嘱录入列表' where t_DisplayName = 'DemoOrderGrid';
update t_sys_DataDict set explain = '公共窗体示例列表' where t_DisplayName = 'fQelFormDemo';

-- Layout overrides take their keys from the client's 64-bit key generator.
create table if not exists t_sys_appDetail_Def_new (
  id bigint primary key,
  appDetailID varchar(100) collate QELCI not null,
  userID int,
  content ntext,
  state int not null default 0
);
insert into t_sys_appDetail_Def_new(id, appDetailID, userID, content, state)
  select id, appDetailID, userID, content, state from t_sys_appDetail_Def;
drop table t_sys_appDetail_Def;
alter table t_sys_appDetail_Def_new rename to t_sys_appDetail_Def;
create index if not exists ix_sys_appdetail_def_key on t_sys_appDetail_Def(appDetailID collate QELCI);
