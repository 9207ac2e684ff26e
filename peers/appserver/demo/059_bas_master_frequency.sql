-- Dosing frequencies of the master-data module: the columns the frequency window edits on
-- T_Bas_Frequency (times per cycle, cycle length and unit, hours per unit, type, short
-- code, order number, initials), a unique code, the cycle units (code class 59) and
-- frequency types (60), the list and record templates, the column dictionary, the print
-- style, and the window 80107000 under "系统管理" with its buttons for the administrator and
-- the demo user.

create table if not exists T_Bas_Frequency (
  id bigint primary key,
  code varchar(20) collate QELCI not null,
  name nvarchar(40) not null,
  pinyin varchar(20) collate QELCI not null default '',
  state int not null default 0
);
alter table T_Bas_Frequency add column ChineseName nvarchar(30) not null default '';
alter table T_Bas_Frequency add column type varchar(10) not null default '';
alter table T_Bas_Frequency add column clength numeric(18,4);
alter table T_Bas_Frequency add column cunit varchar(10) not null default '';
alter table T_Bas_Frequency add column ctimes int;
alter table T_Bas_Frequency add column conversionclength numeric(18,4);
alter table T_Bas_Frequency add column scode varchar(1) not null default '';
alter table T_Bas_Frequency add column orderno int not null default 0;
alter table T_Bas_Frequency add column pinyin varchar(30) collate QELCI not null default '';
alter table T_Bas_Frequency add column wb varchar(30) collate QELCI not null default '';
alter table T_Bas_Frequency add column state int not null default 0;
-- Two workstations saving the same proposed code: the second is refused.
create unique index if not exists ux_bas_frequency_code on T_Bas_Frequency(code collate QELCI);

-- Initials of the frequencies' names (the dialogs and dbo.f_getPinyin read this table).
insert or ignore into T_Sys_Pinyin(letter, py1, wb) values
  ('每', 'M', 'TXGU'), ('日', 'R', 'JJJJ'), ('一', 'Y', 'GGLL'), ('两', 'L', 'GMWW'), ('次', 'C', 'UQWY'),
  ('晚', 'W', 'JQKQ'), ('小', 'X', 'IHTY'), ('时', 'S', 'JFY'), ('隔', 'G', 'BGKH'), ('立', 'L', 'UUUU'),
  ('即', 'J', 'VCBH'), ('必', 'B', 'NTE'), ('要', 'Y', 'SVF'), ('天', 'T', 'GDI'), ('睡', 'S', 'HTGF'),
  ('前', 'Q', 'UEJJ'), ('使', 'S', 'WGKQ'), ('用', 'Y', 'ETNH'), ('六', 'L', 'UYGY'), ('八', 'B', 'WTY'),
  ('长', 'C', 'TAYI'), ('期', 'Q', 'ADWE'), ('临', 'L', 'JTYJ');

insert or ignore into t_bas_code_class(id, name, pid, type, orderno) values
  (59, '频次周期单位', 0, 1, 59),
  (60, '频次类型', 0, 1, 60);
-- The unit rule of the dialog reads the names 小时, 天 and 周.
insert into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno)
  select * from (values (59, '1', '天', '', '', 'T', 'G', 2), (59, '2', '周', '', '', 'Z', 'M', 1),
    (59, '3', '小时', '', '', 'XS', 'IJ', 3)) v
  where not exists (select 1 from T_Bas_code_detail d where d.classid = v.column1
    and (d.code = v.column2 or d.name = v.column3));
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno) values
  (60, '1', '长期', '', '', 'CQ', 'TA', 2),
  (60, '2', '临时', '', '', 'LS', 'JJ', 1);

-- The frequencies orders already use get their cycle; a dozen in all.
update T_Bas_Frequency set clength = 1, cunit = (select code from T_Bas_code_detail
    where classid = 59 and name = '天'), type = '1', ChineseName = name, orderno = id
  where id in (1, 2, 3, 4) and cunit = '';
update T_Bas_Frequency set ctimes = 1 where ctimes is null;
update T_Bas_Frequency set conversionclength = 24 where conversionclength is null;
insert into T_Bas_Frequency(id, code, name, ChineseName, type, clength, cunit, ctimes,
    conversionclength, scode, orderno, pinyin, wb, state)
  select v.column1, v.column2, v.column3, v.column4, v.column5, v.column6,
    (select code from T_Bas_code_detail where classid = 59 and name = v.column7), v.column8,
    v.column9, '', v.column1, v.column10, v.column11, v.column12
  from (values
    (5, 'QID', '每日四次', '每日四次', '1', 1, '天', 4, 24, 'MRSC', '', 0),
    (6, 'QN', '每晚一次', '每晚睡前一次', '1', 1, '天', 1, 24, 'MWYC', '', 0),
    (7, 'Q2H', '每2小时一次', '每两小时一次', '1', 2, '小时', 1, 1, 'M2XSYC', '', 0),
    (8, 'Q6H', '每6小时一次', '每六小时一次', '1', 6, '小时', 1, 1, 'M6XSYC', '', 0),
    (9, 'Q8H', '每8小时一次', '每八小时一次', '1', 8, '小时', 1, 1, 'M8XSYC', '', 0),
    (10, 'QW', '每周一次', '每周一次', '1', 1, '周', 1, 168, 'MZYC', '', 0),
    (11, 'BIW', '每周两次', '每周两次', '1', 1, '周', 2, 168, 'MZLC', '', 0),
    (12, 'PRN', '必要时', '必要时使用', '2', 1, '天', 1, 24, 'BYS', '', 1)) v
  where not exists (select 1 from T_Bas_Frequency f where f.id = v.column1 or f.code = v.column2);

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  -- One page (isCount 0) or the count (isCount 1) of the list, with the names of the type
  -- and the unit.
  ('fFrequencyView_sg', 'sg', 'fFrequencyView', '频次管理',
   '<sql><title>频次管理</title><param property="isCount=0" issub="1"><value>select top #PageSize# id, code, name, ChineseName, typename, clength, cunitname, ctimes, conversionclength, scode, orderno, pinyin, wb from (select row_number() over (order by f.orderno, f.code) rownum, f.id, f.code, f.name, f.ChineseName, t.name typename, f.clength, u.name cunitname, f.ctimes, cast(f.conversionclength as int) conversionclength, f.scode, f.orderno, f.pinyin, f.wb from T_Bas_Frequency f left join T_Bas_code_detail t on t.classid = 60 and t.code = f.type left join T_Bas_code_detail u on u.classid = 59 and u.code = f.cunit where f.state = #state#</value><dynamic prepend="and"><param property="condition!=@null">(f.code like ''#condition#%'' or f.name like ''%#condition#%'' or f.pinyin like ''#condition#%'' or f.wb like ''#condition#%'')</param></dynamic><value>) d where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from T_Bas_Frequency f where f.state = #state#</value><dynamic prepend="and"><param property="condition!=@null">(f.code like ''#condition#%'' or f.name like ''%#condition#%'' or f.pinyin like ''#condition#%'' or f.wb like ''#condition#%'')</param></dynamic></param></sql>', 1),
  ('fFrequencyModify_fm', 'fm', 'fFrequencyModify', '频次信息',
   '<sql><title>频次信息</title><value>select id, code, name, ChineseName, type, clength, cunit, ctimes, conversionclength, scode, orderno, pinyin, wb from T_Bas_Frequency where id = #id#</value></sql>', 1),
  ('fFrequencyViewPrintSql_1', '1', 'fFrequencyViewPrintSql', '频次目录',
   '<sql><title>频次目录</title><value>select f.code 编号, f.name 名称, f.ChineseName 中文注释, cast(f.clength as varchar(20)) + isnull(u.name, '''') 周期, f.ctimes 执行次数 from T_Bas_Frequency f left join T_Bas_code_detail u on u.classid = 59 and u.code = f.cunit where f.state = #state#</value><dynamic prepend="and"><param property="condition!=@null">(f.code like ''#condition#%'' or f.name like ''%#condition#%'' or f.pinyin like ''#condition#%'' or f.wb like ''#condition#%'')</param></dynamic><value> order by f.orderno, f.code</value></sql>', 1);

insert or ignore into t_sys_app_master(id, appcode, code, name, printName, DictPCode, DetailPCode,
    DetailIDList, type, orderno) values
  ('fFrequencyViewPrint_1', 'fFrequencyViewPrint', '1', '频次目录', '频次目录.fr3', '',
   'fFrequencyViewPrintSql', '', 0, 1);

-- The list's columns.
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_Bas_Frequency', 'T_Bas_Frequency', 1, 10, 'id', 'bigint', '', '0', '', '', '',
   'id', '-1', '', '', '', '1', '', '', 10, 'id', '1', '0', '-1'),
  ('T_Bas_Frequency', 'T_Bas_Frequency', 2, 20, 'code', 'varchar', '20', '70', '', '', '',
   '编号', '2', '', '', '', '0', '', '', 20, '编号', '0', '70', '2'),
  ('T_Bas_Frequency', 'T_Bas_Frequency', 3, 30, 'name', 'nvarchar', '30', '110', '', '', '',
   '名称', '2', '', '', '', '0', '', '', 30, '名称', '0', '110', '2'),
  ('T_Bas_Frequency', 'T_Bas_Frequency', 4, 40, 'ChineseName', 'nvarchar', '30', '130', '', '',
   '', '中文注释', '2', '', '', '', '0', '', '', 40, '中文注释', '0', '130', '2'),
  ('T_Bas_Frequency', 'T_Bas_Frequency', 5, 50, 'typename', 'nvarchar', '30', '70', '', '', '',
   '频次类型', '2', '', '', '', '0', '', '', 50, '频次类型', '0', '70', '2'),
  ('T_Bas_Frequency', 'T_Bas_Frequency', 6, 60, 'clength', 'numeric', '18', '70', '2', '', '',
   '周期长度', '2', '', '', '', '2', '', '', 60, '周期长度', '2', '70', '2'),
  ('T_Bas_Frequency', 'T_Bas_Frequency', 7, 70, 'cunitname', 'nvarchar', '30', '70', '', '', '',
   '周期单位', '2', '', '', '', '0', '', '', 70, '周期单位', '0', '70', '2'),
  ('T_Bas_Frequency', 'T_Bas_Frequency', 8, 80, 'ctimes', 'int', '', '70', '', '', '',
   '执行次数', '2', '', '', '', '2', '', '', 80, '执行次数', '2', '70', '2'),
  ('T_Bas_Frequency', 'T_Bas_Frequency', 9, 90, 'conversionclength', 'int', '', '70', '',
   '', '', '换算长度', '2', '', '', '', '2', '', '', 90, '换算长度', '2', '70', '2'),
  ('T_Bas_Frequency', 'T_Bas_Frequency', 10, 100, 'scode', 'varchar', '1', '50', '', '', '',
   '简码', '2', '', '', '', '0', '', '', 100, '简码', '0', '50', '2'),
  ('T_Bas_Frequency', 'T_Bas_Frequency', 11, 110, 'orderno', 'int', '', '60', '', '', '',
   '排序号', '2', '', '', '', '2', '', '', 110, '排序号', '2', '60', '2'),
  ('T_Bas_Frequency', 'T_Bas_Frequency', 12, 120, 'pinyin', 'varchar', '30', '80', '', '', '',
   '拼音', '2', '', '', '', '0', '', '', 120, '拼音', '0', '80', '2'),
  ('T_Bas_Frequency', 'T_Bas_Frequency', 13, 130, 'wb', 'varchar', '30', '80', '', '', '',
   '五笔', '2', '', '', '', '0', '', '', 130, '五笔', '0', '80', '2');

-- The window under "系统管理" (a menu entry) and its buttons (rights checked inside it).
insert or ignore into t_sys_app_master(id, appcode, name) values ('BAS', 'BAS', '基础数据');
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80107000, 80107000, '频次管理', 80100000, 80100000, 'BAS', 107, 1),
  (80107001, 80107001, '频次新增', 80107000, 80107000, 'BAS', 108, 2),
  (80107002, 80107002, '频次修改', 80107000, 80107000, 'BAS', 109, 2),
  (80107003, 80107003, '频次停用启用', 80107000, 80107000, 'BAS', 110, 2),
  (80107005, 80107005, '频次导出', 80107000, 80107000, 'BAS', 111, 2),
  (80107006, 80107006, '频次打印', 80107000, 80107000, 'BAS', 112, 2),
  (80107007, 80107007, '频次刷新', 80107000, 80107000, 'BAS', 113, 2),
  (80107008, 80107008, '频次显示列', 80107000, 80107000, 'BAS', 114, 2);
update t_sys_privilege set type = 1, parentid = 80100000, pcode = 80100000
  where id = 80107000 and type <> 1;
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag)
  select r.roleid, p.id, 1
  from t_sys_privilege p, (select 1 roleid union all select 3) r
  where p.id in (80100000, 80107000, 80107001, 80107002, 80107003, 80107005, 80107006, 80107007,
    80107008);
