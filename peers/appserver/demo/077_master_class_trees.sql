-- The class trees of the goods and the fee classes (QelMaster): the goods' class columns
-- (commoditiesclassid, drugclassid), a third level of commodity classes, the drug classes'
-- parent kept in the older PID column as well, the fee classes' columns with a unique code,
-- the finance classes (code class 46) and the fee classes' service objects (58), the
-- templates, print styles and column dictionary, and the windows 80106000, 80124000 and
-- 80103000 with their rights for the administrator and the demo user.

alter table T_Bas_Commodities_Dict add column commoditiesclassid bigint not null default 0;
alter table T_Bas_Commodities_Dict add column drugclassid varchar(20) collate QELCI not null default '';
alter table T_Bas_Commodities_Dict add column itemtype int not null default 0;
create index if not exists ix_bas_commodities_dict_class on T_Bas_Commodities_Dict(commoditiesclassid);
create index if not exists ix_bas_commodities_dict_drugclass on T_Bas_Commodities_Dict(drugclassid collate QELCI);
update T_Bas_Commodities_Dict set commoditiesclassid = 112, drugclassid = '111'
  where id in (1001, 1003) and commoditiesclassid = 0;
update T_Bas_Commodities_Dict set commoditiesclassid = 111, drugclassid = '12'
  where id in (1002, 1004, 1005, 1006) and commoditiesclassid = 0;
update T_Bas_Commodities_Dict set commoditiesclassid = 13, drugclassid = '21'
  where id in (1101, 1102) and commoditiesclassid = 0;

insert or ignore into T_Bas_Commodities_Class(id, code, name, parentid, orderno, pinyin, wb,
    searchpath, itemtype, isdir) values
  (111, '111', '抗生素', 11, '1', 'KSS', 'RTT', '0_1_11_111_', 0, '1'),
  (112, '112', '维生素', 11, '2', 'WSS', 'XTG', '0_1_11_112_', 0, '1');

-- The drug dialog writes parentid; the older tree reads PID.
create trigger if not exists tr_bas_drug_class_pid_insert after insert on t_bas_drug_class
  when new.parentid is not null and new.PID <> new.parentid
begin
  update t_bas_drug_class set PID = new.parentid where ID = new.ID;
end;
create trigger if not exists tr_bas_drug_class_pid_update after update of parentid on t_bas_drug_class
  when new.parentid is not null and new.PID <> new.parentid
begin
  update t_bas_drug_class set PID = new.parentid where ID = new.ID;
end;
update t_bas_drug_class set pinyin = 'XY' where ID = '1' and pinyin = '';
update t_bas_drug_class set pinyin = 'ZCY' where ID = '2' and pinyin = '';

alter table T_Bas_Fee_Class add column code varchar(5) collate QELCI not null default '';
alter table T_Bas_Fee_Class add column acode varchar(20) not null default '';
alter table T_Bas_Fee_Class add column category varchar(20) not null default '';
alter table T_Bas_Fee_Class add column scode varchar(1) not null default '';
alter table T_Bas_Fee_Class add column orderno varchar(5) not null default '';
alter table T_Bas_Fee_Class add column pinyin varchar(30) collate QELCI not null default '';
alter table T_Bas_Fee_Class add column wb varchar(30) collate QELCI not null default '';
alter table T_Bas_Fee_Dict add column category varchar(20) not null default '';
insert or ignore into T_Bas_Fee_Class(id, name, sotype) values (9, '挂号', 0), (10, '诊查', 0);
update T_Bas_Fee_Class set code = printf('%04d', id) where code = '';
-- Rows other features wrote without a code stay out of the unique key.
create unique index if not exists ux_bas_fee_class_code on T_Bas_Fee_Class(code collate QELCI)
  where code <> '';
update T_Bas_Fee_Class set acode = case when id in (1, 2, 3) then '01' when id in (4, 7) then '03'
    when id in (5, 6, 8) then '04' else '05' end
  where acode = '';
update T_Bas_Fee_Class set category = case when id in (1, 2, 3) then '1' else '3' end
  where category = '';
update T_Bas_Fee_Class set orderno = cast(id as varchar(5)) where orderno = '';
update T_Bas_Fee_Class set pinyin = case id when 1 then 'XYF' when 2 then 'ZCYF' when 3 then 'ZCYF'
    when 4 then 'JCF' when 5 then 'ZLF' when 6 then 'CWF' when 7 then 'HYF' when 8 then 'HLF'
    when 9 then 'GH' when 10 then 'ZC' else '' end
  where pinyin = '';

insert or ignore into t_bas_code_class(id, name, pid, type, orderno) values
  (46, '财务分类', 90001, 1, 46),
  (58, '费用种类服务对象', 90001, 1, 58);
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno) values
  (46, '01', '药品收入', '', '', 'YPSR', 'AKLL', 1),
  (46, '02', '材料收入', '', '', 'CLSR', 'SOLL', 2),
  (46, '03', '检查收入', '', '', 'JCSR', 'SSLL', 3),
  (46, '04', '治疗收入', '', '', 'ZLSR', 'IULL', 4),
  (46, '05', '其他收入', '', '', 'QTSR', 'AWLL', 5),
  (58, '0', '收费项目', '', '', 'SFXM', 'RXAH', 1),
  (58, '1', '商品', '', '', 'SP', 'UK', 2),
  (58, '2', '药品及项目', '', '', 'YPJXM', 'AKEA', 3);

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fCommoditiesClassModify_fm', 'fm', 'fCommoditiesClassModify', '商品分类信息',
   '<sql><title>商品分类信息</title><value>select c.id, c.code, c.name, isnull((select p.name from T_Bas_Commodities_Class p where p.id = c.parentid), '''') parentid, c.orderno, c.pinyin, c.wb, c.scode, c.itemtype, c.parentid pid from T_Bas_Commodities_Class c where c.id = #id#</value></sql>', 1),
  ('fDrugClassModify_fm', 'fm', 'fDrugClassModify', '药品分类信息',
   '<sql><title>药品分类信息</title><value>select c.ID id, c.code, c.Name name, isnull((select p.Name from T_Bas_Drug_Class p where p.ID = c.parentid), ''药品分类'') parentid, c.orderno, c.pinyin, c.wb, c.scode, isnull(c.parentid, ''0'') pid from T_Bas_Drug_Class c where c.ID = #id#</value></sql>', 1),
  ('fFeeClassView_sg', 'sg', 'fFeeClassView', '费用种类',
   '<sql><title>费用种类</title><param property="isCount=0" issub="1"><value>select top #PageSize# id, code, name, soname, aname, categoryname, scode, orderno, pinyin, wb from (select row_number() over (order by len(f.orderno), f.orderno, f.code) rownum, f.id, f.code, f.name, s.name soname, a.name aname, g.name categoryname, f.scode, f.orderno, f.pinyin, f.wb from T_Bas_Fee_Class f left join T_Bas_code_detail s on s.classid = 58 and s.code = cast(f.sotype as varchar(10)) left join T_Bas_code_detail a on a.classid = 46 and a.code = f.acode left join (select ''1'' code, ''药品'' name union all select ''2'', ''材料'' union all select ''3'', ''医疗服务'' union all select ''4'', ''其他'') g on g.code = f.category where f.state = #state#</value><dynamic prepend="and"><param property="condition!=@null">(f.code like ''#condition#%'' or f.name like ''%#condition#%'' or f.pinyin like ''#condition#%'' or f.wb like ''#condition#%'')</param></dynamic><value>) a where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from T_Bas_Fee_Class f where f.state = #state#</value><dynamic prepend="and"><param property="condition!=@null">(f.code like ''#condition#%'' or f.name like ''%#condition#%'' or f.pinyin like ''#condition#%'' or f.wb like ''#condition#%'')</param></dynamic></param></sql>', 1),
  ('fFeeClassModify_fm', 'fm', 'fFeeClassModify', '费用种类信息',
   '<sql><title>费用种类信息</title><value>select f.id, f.code, f.name, f.sotype, f.acode, isnull((select a.name from T_Bas_code_detail a where a.classid = 46 and a.code = f.acode), '''') aname, f.category CateGory, f.scode, f.orderno, f.pinyin, f.wb from T_Bas_Fee_Class f where f.id = #id#</value></sql>', 1),
  ('ffeeViewCateGory_CommBox', 'CommBox', 'ffeeViewCateGory', '费用类别',
   '<sql><title>费用类别</title><value>select ''1'' code, ''药品'' name union all select ''2'', ''材料'' union all select ''3'', ''医疗服务'' union all select ''4'', ''其他''</value></sql>', 1),
  ('fCommoditiesClassViewPrintSql_1', '1', 'fCommoditiesClassViewPrintSql', '商品分类目录',
   '<sql><title>商品分类目录</title><value>select c.code 编号, c.name 名称, isnull(p.name, '''') 上级, c.orderno 排序号 from T_Bas_Commodities_Class c left join T_Bas_Commodities_Class p on p.id = c.parentid where c.state = 0 and substring(c.searchpath, 1, 3) = ''0_'' + cast(#state# + 1 as varchar(1)) order by c.searchpath</value></sql>', 1),
  ('fDrugClassViewPrintSql_1', '1', 'fDrugClassViewPrintSql', '药品分类目录',
   '<sql><title>药品分类目录</title><value>select c.code 编号, c.Name 名称, isnull(p.Name, ''药品分类'') 上级, c.orderno 排序号 from T_Bas_Drug_Class c left join T_Bas_Drug_Class p on p.ID = c.parentid where c.state = #state# order by c.searchpath</value></sql>', 1),
  ('fFeeClassViewPrintSql_1', '1', 'fFeeClassViewPrintSql', '费用种类目录',
   '<sql><title>费用种类目录</title><value>select f.code 编号, f.name 名称, isnull(a.name, '''') 财务分类 from T_Bas_Fee_Class f left join T_Bas_code_detail a on a.classid = 46 and a.code = f.acode where f.state = #state# order by f.code</value></sql>', 1);

insert or ignore into t_sys_app_master(id, appcode, code, name, printName, DictPCode, DetailPCode,
    DetailIDList, type, orderno) values
  ('fCommoditiesClassViewPrint_1', 'fCommoditiesClassViewPrint', '1', '商品分类目录', '列表.fr3',
   '', 'fCommoditiesClassViewPrintSql', '', 0, 1),
  ('fDrugClassViewPrint_1', 'fDrugClassViewPrint', '1', '药品分类目录', '列表.fr3', '',
   'fDrugClassViewPrintSql', '', 0, 1),
  ('fFeeClassViewPrint_1', 'fFeeClassViewPrint', '1', '费用种类目录', '列表.fr3', '',
   'fFeeClassViewPrintSql', '', 0, 1);

insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_Bas_Fee_Class', 'T_Bas_Fee_Class', 1, 10, 'id', 'bigint', '', '0', '', '', '',
   'id', '-1', '', '', '', '1', '', '', 10, 'id', '1', '0', '-1'),
  ('T_Bas_Fee_Class', 'T_Bas_Fee_Class', 2, 20, 'code', 'varchar', '5', '60', '', '', '',
   '编号', '2', '', '', '', '0', '', '', 20, '编号', '0', '60', '2'),
  ('T_Bas_Fee_Class', 'T_Bas_Fee_Class', 3, 30, 'name', 'nvarchar', '10', '110', '', '', '',
   '名称', '2', '', '', '', '0', '', '', 30, '名称', '0', '110', '2'),
  ('T_Bas_Fee_Class', 'T_Bas_Fee_Class', 4, 40, 'soname', 'nvarchar', '30', '90', '', '', '',
   '服务对象', '2', '', '', '', '0', '', '', 40, '服务对象', '0', '90', '2'),
  ('T_Bas_Fee_Class', 'T_Bas_Fee_Class', 5, 50, 'aname', 'nvarchar', '30', '90', '', '', '',
   '财务分类', '2', '', '', '', '0', '', '', 50, '财务分类', '0', '90', '2'),
  ('T_Bas_Fee_Class', 'T_Bas_Fee_Class', 6, 60, 'categoryname', 'nvarchar', '30', '80', '', '',
   '', '类别', '2', '', '', '', '0', '', '', 60, '类别', '0', '80', '2'),
  ('T_Bas_Fee_Class', 'T_Bas_Fee_Class', 7, 70, 'scode', 'varchar', '1', '50', '', '', '',
   '简码', '2', '', '', '', '0', '', '', 70, '简码', '0', '50', '2'),
  ('T_Bas_Fee_Class', 'T_Bas_Fee_Class', 8, 80, 'orderno', 'varchar', '5', '60', '', '', '',
   '排序号', '2', '', '', '', '0', '', '', 80, '排序号', '0', '60', '2'),
  ('T_Bas_Fee_Class', 'T_Bas_Fee_Class', 9, 90, 'pinyin', 'varchar', '30', '80', '', '', '',
   '拼音', '2', '', '', '', '0', '', '', 90, '拼音', '0', '80', '2'),
  ('T_Bas_Fee_Class', 'T_Bas_Fee_Class', 10, 100, 'wb', 'varchar', '30', '80', '', '', '',
   '五笔', '2', '', '', '', '0', '', '', 100, '五笔', '0', '80', '2');

-- The rights inside the three windows (the windows are menu entries already).
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type)
  select v.column1, v.column1, v.column2, v.column3, v.column3, 'BAS', v.column1 % 1000, 2
  from (values
    (80106001, '商品分类新增', 80106000), (80106002, '商品分类修改', 80106000),
    (80106003, '商品分类删除启用', 80106000), (80106004, '商品分类打印', 80106000),
    (80106005, '商品分类刷新', 80106000), (80231000, '商品分类全部类型', 80106000),
    (80124001, '药品分类新增', 80124000), (80124002, '药品分类修改', 80124000),
    (80124003, '药品分类删除启用', 80124000), (80124004, '药品分类打印', 80124000),
    (80124005, '药品分类刷新', 80124000),
    (80103001, '费用种类新增', 80103000), (80103002, '费用种类修改', 80103000),
    (80103003, '费用种类停用启用', 80103000), (80103004, '费用种类删除', 80103000),
    (80103005, '费用种类导出', 80103000), (80103006, '费用种类打印', 80103000),
    (80103007, '费用种类刷新', 80103000), (80103008, '费用种类显示列', 80103000),
    (80103101, '费用种类快速新增', 80103000), (80109105, '财务分类快速新增', 80109000)) v;
update t_sys_privilege set type = 2
  where id in (80106001, 80106002, 80106003, 80106004, 80106005, 80231000, 80124001, 80124002,
    80124003, 80124004, 80124005, 80103001, 80103002, 80103003, 80103004, 80103005, 80103006,
    80103007, 80103008, 80103101, 80109105) and type <> 2;
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag)
  select r.roleid, p.id, 1
  from t_sys_privilege p, (select 1 roleid union all select 3) r
  where p.id in (80100000, 80106000, 80124000, 80103000, 80106001, 80106002, 80106003, 80106004,
    80106005, 80231000, 80124001, 80124002, 80124003, 80124004, 80124005, 80103001, 80103002,
    80103003, 80103004, 80103005, 80103006, 80103007, 80103008, 80103101, 80109105);
