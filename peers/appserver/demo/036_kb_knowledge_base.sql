-- The knowledge base: classes (a tree under the root 0), articles filed under them with
-- labels, the labels; the templates and dictionaries of the knowledge-base window and of
-- its template store page; the window's privilege and the right to run free SQL from it.

-- Classes (state 0 in use, 1 deleted); new ids come from the clients' key generator.
create table if not exists t_kb_Class (
  id bigint primary key,
  PID bigint not null default 0,
  Name nvarchar(100) not null default '',
  state int not null default 0
);
create index if not exists ix_kb_class_pid on t_kb_Class(PID, state);

-- Articles (state 0 in use, 1 deleted). labels: "," + each label id + ","; labelnames: the
-- names, each followed by ",".
create table if not exists t_kb_data (
  id bigint primary key,
  classid bigint not null default 0,
  title nvarchar(200) not null default '',
  content ntext,
  optid bigint,
  labels varchar(200) not null default ',',
  labelnames nvarchar(500) not null default '',
  state int not null default 0
);
create index if not exists ix_kb_data_class on t_kb_data(classid, state);

-- Labels (state 0 在用, 1 停用); a new label's id comes from the database.
create table if not exists t_kb_label (
  id integer primary key autoincrement,
  name nvarchar(50) not null default '',
  state int not null default 0
);

insert or ignore into t_kb_Class(id, PID, Name, state) values
  (1, 0, '系统维护', 0),
  (11, 1, 'SQL脚本', 0),
  (12, 1, '常见问题', 0),
  (2, 0, '临床知识', 0),
  (21, 2, '护理常规', 0),
  (22, 2, '用药指导', 0);

insert or ignore into t_kb_label(id, name, state) values
  (1, '常用', 0), (2, 'SQL', 0), (3, '住院', 0), (4, '门诊', 0), (5, '药品', 0),
  (6, '护理', 0), (7, '收费', 0), (8, '旧版', 1);

insert or ignore into t_kb_data(id, classid, title, content, optid, labels, labelnames, state) values
  (1, 1, '系统维护须知', '维护前先备份数据库，维护时段通知各科室。', 1, ',1,', '常用,', 0),
  (2, 11, '重新启用全部标签', 'update t_kb_label set state = 0 where state = 1', 1, ',2,1,', 'SQL,常用,', 0),
  (3, 11, '查询在院人数', 'select count(*) from T_Ihp_Inhospital where state = 1', 1, ',2,3,', 'SQL,住院,', 0),
  (4, 12, '登录提示密码错误', '确认大小写与输入法状态，仍不能登录请管理员重置密码。', 1, ',1,', '常用,', 0),
  (5, 12, '打印机无响应', '检查打印服务是否运行，再确认默认打印机设置。', 1, ',', '', 0),
  (6, 12, '收费窗口找不到项目', '在收费项目字典中确认项目状态为在用。', 1, ',7,', '收费,', 0),
  (7, 2, '临床知识使用说明', '按科室整理常规，标题写清适用范围。', 1, ',', '', 0),
  (8, 21, '压疮护理常规', '每两小时翻身一次，保持皮肤清洁干燥。', 1, ',6,3,', '护理,住院,', 0),
  (9, 21, '静脉输液巡视', '输液期间每三十分钟巡视一次并记录滴速。', 1, ',6,', '护理,', 0),
  (10, 22, '抗生素使用原则', '严格掌握适应证，按疗程足量使用。', 1, ',5,', '药品,', 0),
  (11, 22, '儿童用药剂量', '按体重计算剂量，注意最大剂量限制。', 1, ',5,4,', '药品,门诊,', 0),
  (12, 22, '药品不良反应上报', '发现不良反应及时停药并在系统中上报。', 1, ',5,1,', '药品,常用,', 0);

-- A template row written without an id (as the template page's scripts write them) takes
-- appCode + "_" + code, or, when that id is taken, the same followed by "_" + its row number.
create trigger if not exists tr_sys_app_detail_id after insert on t_sys_app_detail
  when new.id is null
begin
  update t_sys_app_detail set id = new.appCode || '_' || new.code ||
      case when exists (select 1 from t_sys_app_detail
                        where id = new.appCode || '_' || new.code collate QELCI)
           then '_' || new.rowid else '' end
    where rowid = new.rowid;
end;

-- Articles of a class sub-query (tvcidsql, composed by the window), found by title or
-- content (condition) or by a label id (labelsid); all template rows, or one by ID.
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fKBDATASG_sg', 'sg', 'fKBDATASG', '知识库数据',
   '<sql><title>知识库数据</title><value>select d.id did, d.classid, d.title, d.labelnames, d.content, d.labels, d.optid from t_kb_data d where d.state = 0 and d.classid in (select s.id from ($tvcidsql$) s)</value><param property="condition!=@null">and (d.title like ''%#condition#%'' or d.content like ''%#condition#%'')</param><param property="labelsid!=@null">and d.labels like ''%,#labelsid#,%''</param><value>order by d.classid, d.id</value></sql>', 1),
  ('AppDetail_sg', 'sg', 'AppDetail', '应用场景',
   '<sql><title>应用场景</title><value>select id, appCode appcode, code, name, content from t_sys_app_detail</value><param property="id!=@null">where id = #id#</param><value>order by appCode, code, id</value></sql>', 1);

insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  -- the article grid
  ('t_kb_data', 't_kb_data', 1, 10, 'did', 'bigint', '', '60', '', '', '',
   '编号', '2', '', '', '', '1', '', '', 10, '编号', '1', '60', '2'),
  ('t_kb_data', 't_kb_data', 2, 20, 'classid', 'bigint', '', '60', '', '', '',
   '分类', '2', '', '', '', '1', '', '', 20, '分类', '1', '60', '2'),
  ('t_kb_data', 't_kb_data', 3, 30, 'title', 'nvarchar', '200', '220', '', '', '',
   '标题', '2', '', '', '', '0', '', '', 30, '标题', '0', '220', '2'),
  ('t_kb_data', 't_kb_data', 4, 40, 'labelnames', 'nvarchar', '500', '140', '', '', '',
   '标签', '2', '', '', '', '0', '', '', 40, '标签', '0', '140', '2'),
  ('t_kb_data', 't_kb_data', 5, 50, 'content', 'ntext', '', '300', '', '', '',
   '内容', '2', '', '', '', '0', '', '', 50, '内容', '0', '300', '2'),
  ('t_kb_data', 't_kb_data', 6, 60, 'labels', 'varchar', '200', '0', '', '', '',
   '标签编号', '-1', '', '', '', '0', '', '', 60, '标签编号', '0', '0', '-1'),
  -- the label dialog: the name is typed, the state flips by a click
  ('t_kb_label', 't_kb_label', 1, 10, 'id', 'int', '', '60', '', '', '',
   '编号', '2', '', '', '', '1', '', '', 10, '编号', '1', '60', '2'),
  ('t_kb_label', 't_kb_label', 2, 20, 'name', 'nvarchar', '50', '160', '', '', '',
   '名称', '1', '', '', '', '0', '', '', 20, '名称', '0', '160', '1'),
  ('t_kb_label', 't_kb_label', 3, 30, 'state', 'varchar', '10', '80', '', '', '',
   '状态', '2', '', '', '', '0', '', '', 30, '状态', '0', '80', '2'),
  ('t_kb_label', 't_kb_label', 4, 40, 'stateid', 'int', '', '0', '', '', '',
   '状态值', '-1', '', '', '', '1', '', '', 40, '状态值', '1', '0', '-1'),
  -- the label picker of the article dialog
  ('t_kb_lab', 't_kb_lab', 1, 10, 'choose', 'bit', '', '40', '', '', '',
   '选择', '2', '', '', '', '2', '', '', 10, '选择', '2', '40', '2'),
  ('t_kb_lab', 't_kb_lab', 2, 20, 'labname', 'nvarchar', '50', '140', '', '', '',
   '标签', '2', '', '', '', '0', '', '', 20, '标签', '0', '140', '2'),
  ('t_kb_lab', 't_kb_lab', 3, 30, 'id', 'int', '', '0', '', '', '',
   '编号', '-1', '', '', '', '1', '', '', 30, '编号', '1', '0', '-1'),
  -- the template store page
  ('t_sys_app_detail_kb', 't_sys_app_detail_kb', 1, 10, 'id', 'varchar', '100', '180', '', '', '',
   '编号', '2', '', '', '', '0', '', '', 10, '编号', '0', '180', '2'),
  ('t_sys_app_detail_kb', 't_sys_app_detail_kb', 2, 20, 'appcode', 'varchar', '50', '120', '', '', '',
   '应用编码', '2', '', '', '', '0', '', '', 20, '应用编码', '0', '120', '2'),
  ('t_sys_app_detail_kb', 't_sys_app_detail_kb', 3, 30, 'code', 'varchar', '50', '100', '', '', '',
   '编码', '2', '', '', '', '0', '', '', 30, '编码', '0', '100', '2'),
  ('t_sys_app_detail_kb', 't_sys_app_detail_kb', 4, 40, 'name', 'nvarchar', '100', '160', '', '', '',
   '名称', '2', '', '', '', '0', '', '', 40, '名称', '0', '160', '2'),
  ('t_sys_app_detail_kb', 't_sys_app_detail_kb', 5, 50, 'content', 'ntext', '', '300', '', '', '',
   '内容', '2', '', '', '', '0', '', '', 50, '内容', '0', '300', '2');

-- The knowledge-base window under the system folder, and the right (type 2: checked inside
-- the window, never a menu entry) to run free SQL from it, which only the administrator
-- holds. The demo user opens the window.
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80199200, 80199200, '知识库', 80100000, 80100000, 'SYS', 70, 1),
  (80199201, 80199201, '知识库执行SQL', 80199200, 80199200, 'SYS', 71, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80199200, 1), (1, 80199201, 1),
  (3, 80100000, 1), (3, 80199200, 1);
