-- The inpatient dispensary "住院配药" (80403000) with its dispensing and drug-return dialogs:
-- the dispensing and return documents with their batch records, the warehouses' class
-- lists, lot rules and item types, the charge lines' returned-to-stock quantity, the list,
-- detail and dialog templates, the grids' dictionaries, print formats (83) and return
-- reasons (1100), the parameters the window reads, the rights and a few drug lines.

-- Stock documents of the dispensary: type 0 a dispensing run (code: the consolidated list
-- number when there is one), type 1 a drug return.
create table if not exists t_cli_clin_outstock (
  id bigint primary key,
  type int not null default 0,
  code varchar(50),
  dwhId bigint,
  opter bigint,
  optdate datetime default current_timestamp
);
alter table t_cli_clin_outstock add column type int not null default 0;
alter table t_cli_clin_outstock add column code varchar(50);
alter table t_cli_clin_outstock add column dwhId bigint;
alter table t_cli_clin_outstock add column opter bigint;
alter table t_cli_clin_outstock add column optdate datetime default current_timestamp;

-- One row per batch moved: type 0 dispensed (qt positive base units), type 1 returned
-- (qt negative). raId is the charge line.
create table if not exists t_cli_clin_outstock_record (
  id bigint primary key,
  type int not null default 0,
  raId bigint,
  rdid bigint,
  dispenseId bigint,
  dwhId bigint,
  drugid bigint,
  qt numeric(18,4) not null default 0,
  uprice numeric(18,4) not null default 0,
  cprice numeric(18,4) not null default 0,
  discount numeric(18,6) not null default 1,
  realamt numeric(18,2) not null default 0,
  producearea nvarchar(100) not null default '',
  lotno varchar(50) not null default '',
  stockno varchar(50) not null default '',
  baseunitcode varchar(20) not null default '',
  packingunit varchar(20) not null default '',
  packingratio numeric(18,4) not null default 1
);

alter table t_cli_clin_outstock_record add column type int not null default 0;
alter table t_cli_clin_outstock_record add column raId bigint;
alter table t_cli_clin_outstock_record add column rdid bigint;
alter table t_cli_clin_outstock_record add column dispenseId bigint;
alter table t_cli_clin_outstock_record add column dwhId bigint;
alter table t_cli_clin_outstock_record add column drugid bigint;
alter table t_cli_clin_outstock_record add column qt numeric(18,4) not null default 0;
alter table t_cli_clin_outstock_record add column uprice numeric(18,4) not null default 0;
alter table t_cli_clin_outstock_record add column cprice numeric(18,4) not null default 0;
alter table t_cli_clin_outstock_record add column discount numeric(18,6) not null default 1;
alter table t_cli_clin_outstock_record add column realamt numeric(18,2) not null default 0;
alter table t_cli_clin_outstock_record add column producearea nvarchar(100) not null default '';
alter table t_cli_clin_outstock_record add column lotno varchar(50) not null default '';
alter table t_cli_clin_outstock_record add column stockno varchar(50) not null default '';
alter table t_cli_clin_outstock_record add column baseunitcode varchar(20) not null default '';
alter table t_cli_clin_outstock_record add column packingunit varchar(20) not null default '';
alter table t_cli_clin_outstock_record add column packingratio numeric(18,4) not null default 1;
create index if not exists ix_clin_outstock_record_line on t_cli_clin_outstock_record(raId, type);
create index if not exists ix_clin_outstock_record_doc on t_cli_clin_outstock_record(dispenseId);

-- Two returns creating the same missing batch: the unique batch index lets one win.
create unique index if not exists ux_stk_stock_batch on T_Stk_Stock(dwhId, goodsid, stockno);
alter table T_Stk_Stock add column producearea nvarchar(100) not null default '';

-- Warehouses: the drug classes each accepts (empty: all), one lot per returned line
-- (lotnoflag 1) and the item type (0 drugs).
alter table T_Bas_Drug_Warehouse add column classlist varchar(500) not null default '';
alter table T_Bas_Drug_Warehouse add column lotnoflag int not null default 0;
alter table T_Bas_Drug_Warehouse add column itemtype int not null default 0;
update T_Bas_Drug_Warehouse set classlist = '3' where id = 2 and classlist = '';

-- Pack units of a charge line that went back to stock.
alter table T_Ihp_Advice_Exe add column drugreturnqt numeric(18,4) not null default 0;

-- Print formats (83) and return reasons (1100).
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno) values
  (1100, '1', '病人出院', '', '', 'brcy', '', 1),
  (1100, '2', '医嘱停止', '', '', 'yztz', '', 2),
  (1100, '3', '药品质量', '', '', 'ypzl', '', 3);
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 0, '1100', '退药原因', '', '', 1100 where not exists (select 1 from T_Bas_code_detail where classid = 0 and code = '1100');

-- Flow parameters (36) of the dispensary (system parameter 48 is there already).
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 36, '25', '配药后打印配药单', '0', '', 25 where not exists (select 1 from T_Bas_code_detail where classid = 36 and code = '25');
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 36, '26', '统领单配药', '0', '', 26 where not exists (select 1 from T_Bas_code_detail where classid = 36 and code = '26');
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 36, '46', '发药单勾选打印', '0', '', 46 where not exists (select 1 from T_Bas_code_detail where classid = 36 and code = '46');
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 36, '72', '已发处方勾选', '0', '', 72 where not exists (select 1 from T_Bas_code_detail where classid = 36 and code = '72');
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 36, '73', '处方医生多选', '0', '', 73 where not exists (select 1 from T_Bas_code_detail where classid = 36 and code = '73');
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 36, '120', '病区多选', '0', '', 120 where not exists (select 1 from T_Bas_code_detail where classid = 36 and code = '120');

-- The six lists, the two details, the dialogs' grids and the condition boxes.
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('DispensaryHospitalVie_Formedicine_sg', 'sg', 'DispensaryHospitalVie_Formedicine', '待发药',
   '<sql><value>select e.advexeid id, e.inid, max(e.adviceid) adviceid, max(e.code) code, p.name 姓名, i.incode 住院号, b.bedno 床号, w.name 病区, sum(e.rtamt) rtamt, max(convert(varchar(19), e.chargetime, 120)) 扣费时间, '''' 统领单号 from T_Ihp_Advice_Exe e join T_Ihp_Inhospital i on i.id = e.inid left join t_cli_patient p on p.id = i.patientid left join T_Ihp_Bed b on b.id = i.bedid left join T_Ihp_Ward w on w.id = i.wardid left join T_Ihp_Advice a on a.id = e.adviceid where e.type = 0 and e.state = 1 and e.sflag &lt;&gt; 4 and e.dispenseid = 0 and a.sflag = 2</value><dynamic prepend="and"><param property="state!=@null">i.state = 1</param></dynamic><dynamic prepend="and"><param property="state_N!=@null">i.state &lt;&gt; 1</param></dynamic><dynamic prepend="and"><param property="Ward!=@null">i.wardid = #Ward#</param></dynamic><dynamic prepend="and"><param property="deptid_advice!=@null">e.deptid = #deptid_advice#</param></dynamic><dynamic prepend="and"><param property="dwhid!=@null">e.dwhid = #dwhid#</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(p.name like ''%'' + #condition# + ''%'' or p.pinyin like #condition# + ''%'' or i.incode like ''%'' + #condition# + ''%'' or b.bedno = #condition#)</param></dynamic><value>group by e.advexeid, e.inid, p.name, i.incode, b.bedno, w.name order by e.advexeid</value></sql>', 1),
  ('DispensaryHospitalVie_Return_sg', 'sg', 'DispensaryHospitalVie_Return', '待退药',
   '<sql><value>select e.advexeid id, e.inid, max(e.adviceid) adviceid, max(e.code) code, p.name 姓名, i.incode 住院号, b.bedno 床号, w.name 病区, sum(e.rtamt) rtamt, max(convert(varchar(19), e.chargetime, 120)) 扣费时间, '''' 统领单号 from T_Ihp_Advice_Exe e join T_Ihp_Inhospital i on i.id = e.inid left join t_cli_patient p on p.id = i.patientid left join T_Ihp_Bed b on b.id = i.bedid left join T_Ihp_Ward w on w.id = i.wardid left join T_Ihp_Advice a on a.id = e.adviceid where e.type = 0 and e.state = 1 and e.sflag &lt;&gt; 4 and e.dispenseid &gt; 0 and -e.returnqt - e.drugreturnqt &gt; 0.001 and a.sflag = 2</value><dynamic prepend="and"><param property="state!=@null">i.state = 1</param></dynamic><dynamic prepend="and"><param property="state_N!=@null">i.state &lt;&gt; 1</param></dynamic><dynamic prepend="and"><param property="Ward!=@null">i.wardid = #Ward#</param></dynamic><dynamic prepend="and"><param property="deptid_advice!=@null">e.deptid = #deptid_advice#</param></dynamic><dynamic prepend="and"><param property="dwhid!=@null">e.dwhid = #dwhid#</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(p.name like ''%'' + #condition# + ''%'' or p.pinyin like #condition# + ''%'' or i.incode like ''%'' + #condition# + ''%'' or b.bedno = #condition#)</param></dynamic><value>group by e.advexeid, e.inid, p.name, i.incode, b.bedno, w.name order by e.advexeid</value></sql>', 2),
  ('DispensaryHospitalVie_SG1_sg', 'sg', 'DispensaryHospitalVie_SG1', '已发处方',
   '<sql><value>select e.advexeid id, e.inid, max(e.adviceid) adviceid, max(e.code) code, p.name 姓名, i.incode 住院号, b.bedno 床号, w.name 病区, sum(e.rtamt) rtamt, max(convert(varchar(19), e.chargetime, 120)) 扣费时间, '''' 统领单号 from T_Ihp_Advice_Exe e join T_Ihp_Inhospital i on i.id = e.inid left join t_cli_patient p on p.id = i.patientid left join T_Ihp_Bed b on b.id = i.bedid left join T_Ihp_Ward w on w.id = i.wardid left join T_Ihp_Advice a on a.id = e.adviceid where e.type = 0 and e.state = 1 and e.sflag &lt;&gt; 4 and e.dispenseid &gt; 0</value><dynamic prepend="and"><param property="state!=@null">i.state = 1</param></dynamic><dynamic prepend="and"><param property="state_N!=@null">i.state &lt;&gt; 1</param></dynamic><dynamic prepend="and"><param property="Ward!=@null">i.wardid = #Ward#</param></dynamic><dynamic prepend="and"><param property="deptid_advice!=@null">e.deptid = #deptid_advice#</param></dynamic><dynamic prepend="and"><param property="dwhid!=@null">e.dwhid = #dwhid#</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(p.name like ''%'' + #condition# + ''%'' or p.pinyin like #condition# + ''%'' or i.incode like ''%'' + #condition# + ''%'' or b.bedno = #condition#)</param></dynamic><dynamic prepend="and"><param property="sdate!=@null">e.chargetime &gt;= #sdate#</param></dynamic><dynamic prepend="and"><param property="edate!=@null">e.chargetime &lt;= #edate#</param></dynamic><value>group by e.advexeid, e.inid, p.name, i.incode, b.bedno, w.name order by e.advexeid</value></sql>', 3),
  ('fmDispensaryIhpDocNur_sg', 'sg', 'fmDispensaryIhpDocNur', '医嘱预领',
   '<sql><value>select e.advexeid id, e.inid, max(e.adviceid) adviceid, max(e.code) code, p.name 姓名, i.incode 住院号, b.bedno 床号, w.name 病区, sum(e.rtamt) rtamt, max(convert(varchar(19), e.chargetime, 120)) 扣费时间, '''' 统领单号 from T_Ihp_Advice_Exe e join T_Ihp_Inhospital i on i.id = e.inid left join t_cli_patient p on p.id = i.patientid left join T_Ihp_Bed b on b.id = i.bedid left join T_Ihp_Ward w on w.id = i.wardid left join T_Ihp_Advice a on a.id = e.adviceid where e.type = 0 and e.state = 1 and e.sflag &lt;&gt; 4 and e.dispenseid = 0 and a.sflag in (0, 1)</value><dynamic prepend="and"><param property="state!=@null">i.state = 1</param></dynamic><dynamic prepend="and"><param property="state_N!=@null">i.state &lt;&gt; 1</param></dynamic><dynamic prepend="and"><param property="Ward!=@null">i.wardid = #Ward#</param></dynamic><dynamic prepend="and"><param property="deptid_advice!=@null">e.deptid = #deptid_advice#</param></dynamic><dynamic prepend="and"><param property="dwhid!=@null">e.dwhid = #dwhid#</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(p.name like ''%'' + #condition# + ''%'' or p.pinyin like #condition# + ''%'' or i.incode like ''%'' + #condition# + ''%'' or b.bedno = #condition#)</param></dynamic><value>group by e.advexeid, e.inid, p.name, i.incode, b.bedno, w.name order by e.advexeid</value></sql>', 4),
  ('DispenNur_Return_sg', 'sg', 'DispenNur_Return', '预领退药',
   '<sql><value>select e.advexeid id, e.inid, max(e.adviceid) adviceid, max(e.code) code, p.name 姓名, i.incode 住院号, b.bedno 床号, w.name 病区, sum(e.rtamt) rtamt, max(convert(varchar(19), e.chargetime, 120)) 扣费时间, '''' 统领单号 from T_Ihp_Advice_Exe e join T_Ihp_Inhospital i on i.id = e.inid left join t_cli_patient p on p.id = i.patientid left join T_Ihp_Bed b on b.id = i.bedid left join T_Ihp_Ward w on w.id = i.wardid left join T_Ihp_Advice a on a.id = e.adviceid where e.type = 0 and e.state = 1 and e.sflag &lt;&gt; 4 and e.dispenseid &gt; 0 and -e.returnqt - e.drugreturnqt &gt; 0.001 and a.sflag in (0, 1)</value><dynamic prepend="and"><param property="state!=@null">i.state = 1</param></dynamic><dynamic prepend="and"><param property="state_N!=@null">i.state &lt;&gt; 1</param></dynamic><dynamic prepend="and"><param property="Ward!=@null">i.wardid = #Ward#</param></dynamic><dynamic prepend="and"><param property="deptid_advice!=@null">e.deptid = #deptid_advice#</param></dynamic><dynamic prepend="and"><param property="dwhid!=@null">e.dwhid = #dwhid#</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(p.name like ''%'' + #condition# + ''%'' or p.pinyin like #condition# + ''%'' or i.incode like ''%'' + #condition# + ''%'' or b.bedno = #condition#)</param></dynamic><value>group by e.advexeid, e.inid, p.name, i.incode, b.bedno, w.name order by e.advexeid</value></sql>', 5),
  ('DispensingDrug_SG1_HS_sg', 'sg', 'DispensingDrug_SG1_HS', '已发药单',
   '<sql><value>select o.id, o.code 统领单号, d.name 发药仓库, u.name 配药员, convert(varchar(19), o.optdate, 120) 配药时间, (select count(1) from t_cli_clin_outstock_record r where r.dispenseId = o.id) 批次数 from t_cli_clin_outstock o left join T_Bas_Drug_Warehouse d on d.id = o.dwhId left join T_Bas_Personnel_Files u on u.id = o.opter where o.type = 0</value><dynamic prepend="and"><param property="dispenDwh!=@null">o.dwhId = #dispenDwh#</param></dynamic><dynamic prepend="and"><param property="sdate!=@null">o.optdate &gt;= #sdate#</param></dynamic><dynamic prepend="and"><param property="edate!=@null">o.optdate &lt;= #edate#</param></dynamic><dynamic prepend="and"><param property="condition!=@null">o.code like ''%'' + #condition# + ''%''</param></dynamic><value>order by o.id desc</value></sql>', 6),
  ('DispensaryHospitalVie_SG2_sg', 'sg', 'DispensaryHospitalVie_SG2', '处方明细',
   '<sql><value>select e.id, e.itemid, c.name 药品名称, c.speccode 规格, e.qt, e.unit 单位, e.uprice 单价, e.rtamt 金额, case when e.dispenseid &gt; 0 then ''已发'' else ''未发'' end 状态, (select isnull(sum(s.stocknum), 0) from T_Stk_Stock s where s.goodsid = e.itemid and s.dwhId = #dwhid#) / c.packingratio stocknum from T_Ihp_Advice_Exe e join T_Bas_Commodities_Dict c on c.id = e.itemid where e.type = 0 and e.sflag &lt;&gt; 4 and e.advexeid = #id#</value><dynamic prepend="and"><param property="inid!=@null">e.inid = #inid#</param></dynamic><value>order by e.id</value></sql>', 7),
  ('DispensingDrug_SG2_HS_sg', 'sg', 'DispensingDrug_SG2_HS', '发药单明细',
   '<sql><value>select r.raId id, c.name 药品名称, c.speccode 规格, r.stockno, r.lotno, r.qt / r.packingratio qt, r.packingunit 单位, r.uprice 单价, r.realamt 金额 from t_cli_clin_outstock_record r join t_cli_clin_outstock o on o.id = r.dispenseId left join T_Bas_Commodities_Dict c on c.id = r.drugid where r.type = 0</value><dynamic prepend="and"><param property="tlcode!=@null">o.code = #tlcode#</param></dynamic><dynamic prepend="and"><param property="tlcode=@null">r.dispenseId = #id#</param></dynamic><value>order by r.id</value></sql>', 8),
  ('DispensingDrug_SG_sg', 'sg', 'DispensingDrug_SG', '配药明细',
   '<sql><value>select e.id, e.advexeid, p.name 姓名, c.name 药品名称, c.speccode 规格, e.qt, e.unit 单位, e.uprice 单价, e.rtamt 金额, (select isnull(sum(s.stocknum), 0) from T_Stk_Stock s where s.goodsid = e.itemid and s.dwhId = #dwhid#) / c.packingratio stocknum from T_Ihp_Advice_Exe e join T_Bas_Commodities_Dict c on c.id = e.itemid left join t_cli_patient p on p.id = e.patientid where e.type = 0 and e.state = 1 and e.sflag &lt;&gt; 4 and e.dispenseid = 0 and charindex('','' + convert(varchar(20), e.advexeid) + '','', '','' + convert(varchar(4000), #advexeid#) + '','') &gt; 0 order by e.advexeid, e.id</value></sql>', 9),
  ('DispensingDrug_Return_SG_sg', 'sg', 'DispensingDrug_Return_SG', '退药明细',
   '<sql><value>select e.id, e.adviceid, 0 groupno, e.dispenseid, e.itemid, e.advexeid AdvExeid, -e.returnqt - e.drugreturnqt zqt, r.stockno, r.lotno, r.producearea, '''' stockid, (r.qt - isnull((select -sum(x.qt) from t_cli_clin_outstock_record x where x.type = 1 and x.raId = e.id and x.stockno = r.stockno), 0)) / e.packingratio outstocknum, '''' qt, '''' returnqt, e.packingratio, e.unit, c.baseunitcode, r.uprice, r.cprice, e.discount, c.feeclassid commoditiesclassid, c.name, c.speccode 规格, e.returnmemo from T_Ihp_Advice_Exe e join (select raId, stockno, max(lotno) lotno, max(producearea) producearea, sum(qt) qt, max(uprice) uprice, max(cprice) cprice from t_cli_clin_outstock_record where type = 0 group by raId, stockno) r on r.raId = e.id join T_Bas_Commodities_Dict c on c.id = e.itemid where e.type = 0 and e.dispenseid &gt; 0 and -e.returnqt - e.drugreturnqt &gt; 0.001 and charindex('','' + convert(varchar(20), e.advexeid) + '','', '','' + convert(varchar(4000), #advexeid#) + '','') &gt; 0</value><dynamic prepend="and"><param property="inid!=@null">e.inid = #inid#</param></dynamic><value>order by e.id, r.stockno</value></sql>', 10),
  ('DispensaryHospitalView_Dept_bte', 'bte', 'DispensaryHospitalView_Dept', '处方科室',
   '<sql><value>select id, name from T_Bas_Dept where state = 0 order by code</value></sql>', 11),
  ('DispensaryHospitalView_Doc_bte', 'bte', 'DispensaryHospitalView_Doc', '处方医生',
   '<sql><value>select id, name from T_Bas_Personnel_Files where state = 0 order by id</value></sql>', 12),
  ('Dept_Multiselect', 'Multiselect', 'Dept', '入院科室',
   '<sql><value>select id, name, 0 pid from T_Bas_Dept where state = 0 order by code</value></sql>', 13),
  ('docid_Multiselect', 'Multiselect', 'docid', '处方医生',
   '<sql><value>select id, name, 0 pid from T_Bas_Personnel_Files where state = 0 order by id</value></sql>', 14),
  ('Ihp_ward', 'ward', 'Ihp', '操作员病区',
   '<sql><value>select w.id, w.name from T_Ihp_Ward w where w.state = 0 and exists (select 1 from t_ihp_user_ward u where u.wardId = w.id and u.userId = #userid#) order by w.id</value></sql>', 15);

-- The grids' dictionaries.
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('DispensaryHospitalView_Advice', 'DispensaryHospitalView_Advice', 1, 10, 'id', 'varchar', '', '0', '', '', '', 'id', '0', '', '', '', '0', '', '', 10, 'id', '0', '0', '0'),
  ('DispensaryHospitalView_Advice', 'DispensaryHospitalView_Advice', 2, 20, 'inid', 'varchar', '', '0', '', '', '', 'inid', '0', '', '', '', '0', '', '', 20, 'inid', '0', '0', '0'),
  ('DispensaryHospitalView_Advice', 'DispensaryHospitalView_Advice', 3, 30, 'adviceid', 'varchar', '', '0', '', '', '', 'adviceid', '0', '', '', '', '0', '', '', 30, 'adviceid', '0', '0', '0'),
  ('DispensaryHospitalView_Advice', 'DispensaryHospitalView_Advice', 4, 40, 'code', 'varchar', '', '110', '', '', '', '单号', '2', '', '', '', '0', '', '', 40, '单号', '0', '110', '2'),
  ('DispensaryHospitalView_Advice', 'DispensaryHospitalView_Advice', 5, 50, '住院号', 'varchar', '', '90', '', '', '', '住院号', '2', '', '', '', '0', '', '', 50, '住院号', '0', '90', '2'),
  ('DispensaryHospitalView_Advice', 'DispensaryHospitalView_Advice', 6, 60, '姓名', 'varchar', '', '80', '', '', '', '姓名', '2', '', '', '', '0', '', '', 60, '姓名', '0', '80', '2'),
  ('DispensaryHospitalView_Advice', 'DispensaryHospitalView_Advice', 7, 70, '床号', 'varchar', '', '60', '', '', '', '床号', '2', '', '', '', '0', '', '', 70, '床号', '0', '60', '2'),
  ('DispensaryHospitalView_Advice', 'DispensaryHospitalView_Advice', 8, 80, '病区', 'varchar', '', '90', '', '', '', '病区', '2', '', '', '', '0', '', '', 80, '病区', '0', '90', '2'),
  ('DispensaryHospitalView_Advice', 'DispensaryHospitalView_Advice', 9, 90, 'rtamt', 'numeric', '', '80', '2', '', '', '金额', '2', '', '', '', '1', '', '', 90, '金额', '1', '80', '2'),
  ('DispensaryHospitalView_Advice', 'DispensaryHospitalView_Advice', 10, 100, '扣费时间', 'varchar', '', '140', '', '', '', '扣费时间', '2', '', '', '', '0', '', '', 100, '扣费时间', '0', '140', '2'),
  ('DispensaryHospitalView_SG1', 'DispensaryHospitalView_SG1', 1, 10, 'id', 'varchar', '', '0', '', '', '', 'id', '0', '', '', '', '0', '', '', 10, 'id', '0', '0', '0'),
  ('DispensaryHospitalView_SG1', 'DispensaryHospitalView_SG1', 2, 20, 'inid', 'varchar', '', '0', '', '', '', 'inid', '0', '', '', '', '0', '', '', 20, 'inid', '0', '0', '0'),
  ('DispensaryHospitalView_SG1', 'DispensaryHospitalView_SG1', 3, 30, 'adviceid', 'varchar', '', '0', '', '', '', 'adviceid', '0', '', '', '', '0', '', '', 30, 'adviceid', '0', '0', '0'),
  ('DispensaryHospitalView_SG1', 'DispensaryHospitalView_SG1', 4, 40, 'code', 'varchar', '', '110', '', '', '', '单号', '2', '', '', '', '0', '', '', 40, '单号', '0', '110', '2'),
  ('DispensaryHospitalView_SG1', 'DispensaryHospitalView_SG1', 5, 50, '住院号', 'varchar', '', '90', '', '', '', '住院号', '2', '', '', '', '0', '', '', 50, '住院号', '0', '90', '2'),
  ('DispensaryHospitalView_SG1', 'DispensaryHospitalView_SG1', 6, 60, '姓名', 'varchar', '', '80', '', '', '', '姓名', '2', '', '', '', '0', '', '', 60, '姓名', '0', '80', '2'),
  ('DispensaryHospitalView_SG1', 'DispensaryHospitalView_SG1', 7, 70, '床号', 'varchar', '', '60', '', '', '', '床号', '2', '', '', '', '0', '', '', 70, '床号', '0', '60', '2'),
  ('DispensaryHospitalView_SG1', 'DispensaryHospitalView_SG1', 8, 80, '病区', 'varchar', '', '90', '', '', '', '病区', '2', '', '', '', '0', '', '', 80, '病区', '0', '90', '2'),
  ('DispensaryHospitalView_SG1', 'DispensaryHospitalView_SG1', 9, 90, 'rtamt', 'numeric', '', '80', '2', '', '', '金额', '2', '', '', '', '1', '', '', 90, '金额', '1', '80', '2'),
  ('DispensaryHospitalView_SG1', 'DispensaryHospitalView_SG1', 10, 100, '扣费时间', 'varchar', '', '140', '', '', '', '扣费时间', '2', '', '', '', '0', '', '', 100, '扣费时间', '0', '140', '2'),
  ('DispensaryHospitalView_SG1_HS', 'DispensaryHospitalView_SG1_HS', 1, 10, 'id', 'varchar', '', '0', '', '', '', 'id', '0', '', '', '', '0', '', '', 10, 'id', '0', '0', '0'),
  ('DispensaryHospitalView_SG1_HS', 'DispensaryHospitalView_SG1_HS', 2, 20, '统领单号', 'varchar', '', '120', '', '', '', '统领单号', '2', '', '', '', '0', '', '', 20, '统领单号', '0', '120', '2'),
  ('DispensaryHospitalView_SG1_HS', 'DispensaryHospitalView_SG1_HS', 3, 30, '发药仓库', 'varchar', '', '100', '', '', '', '发药仓库', '2', '', '', '', '0', '', '', 30, '发药仓库', '0', '100', '2'),
  ('DispensaryHospitalView_SG1_HS', 'DispensaryHospitalView_SG1_HS', 4, 40, '配药员', 'varchar', '', '80', '', '', '', '配药员', '2', '', '', '', '0', '', '', 40, '配药员', '0', '80', '2'),
  ('DispensaryHospitalView_SG1_HS', 'DispensaryHospitalView_SG1_HS', 5, 50, '配药时间', 'varchar', '', '140', '', '', '', '配药时间', '2', '', '', '', '0', '', '', 50, '配药时间', '0', '140', '2'),
  ('DispensaryHospitalView_SG1_HS', 'DispensaryHospitalView_SG1_HS', 6, 60, '批次数', 'numeric', '', '60', '2', '', '', '批次数', '2', '', '', '', '1', '', '', 60, '批次数', '1', '60', '2'),
  ('DispensaryHospitalView_SG2', 'DispensaryHospitalView_SG2', 1, 10, 'id', 'varchar', '', '0', '', '', '', 'id', '0', '', '', '', '0', '', '', 10, 'id', '0', '0', '0'),
  ('DispensaryHospitalView_SG2', 'DispensaryHospitalView_SG2', 2, 20, 'itemid', 'varchar', '', '0', '', '', '', 'itemid', '0', '', '', '', '0', '', '', 20, 'itemid', '0', '0', '0'),
  ('DispensaryHospitalView_SG2', 'DispensaryHospitalView_SG2', 3, 30, '药品名称', 'varchar', '', '160', '', '', '', '药品名称', '2', '', '', '', '0', '', '', 30, '药品名称', '0', '160', '2'),
  ('DispensaryHospitalView_SG2', 'DispensaryHospitalView_SG2', 4, 40, '规格', 'varchar', '', '90', '', '', '', '规格', '2', '', '', '', '0', '', '', 40, '规格', '0', '90', '2'),
  ('DispensaryHospitalView_SG2', 'DispensaryHospitalView_SG2', 5, 50, 'qt', 'numeric', '', '60', '2', '', '', '数量', '2', '', '', '', '1', '', '', 50, '数量', '1', '60', '2'),
  ('DispensaryHospitalView_SG2', 'DispensaryHospitalView_SG2', 6, 60, '单位', 'varchar', '', '50', '', '', '', '单位', '2', '', '', '', '0', '', '', 60, '单位', '0', '50', '2'),
  ('DispensaryHospitalView_SG2', 'DispensaryHospitalView_SG2', 7, 70, '单价', 'numeric', '', '70', '2', '', '', '单价', '2', '', '', '', '1', '', '', 70, '单价', '1', '70', '2'),
  ('DispensaryHospitalView_SG2', 'DispensaryHospitalView_SG2', 8, 80, '金额', 'numeric', '', '80', '2', '', '', '金额', '2', '', '', '', '1', '', '', 80, '金额', '1', '80', '2'),
  ('DispensaryHospitalView_SG2', 'DispensaryHospitalView_SG2', 9, 90, '状态', 'varchar', '', '50', '', '', '', '状态', '2', '', '', '', '0', '', '', 90, '状态', '0', '50', '2'),
  ('DispensaryHospitalView_SG2', 'DispensaryHospitalView_SG2', 10, 100, 'stocknum', 'numeric', '', '70', '2', '', '', '库存', '1', '', '', '', '1', '', '', 100, '库存', '1', '70', '1'),
  ('DispensaryHospitalView_Nur_SG2', 'DispensaryHospitalView_Nur_SG2', 1, 10, 'id', 'varchar', '', '0', '', '', '', 'id', '0', '', '', '', '0', '', '', 10, 'id', '0', '0', '0'),
  ('DispensaryHospitalView_Nur_SG2', 'DispensaryHospitalView_Nur_SG2', 2, 20, 'itemid', 'varchar', '', '0', '', '', '', 'itemid', '0', '', '', '', '0', '', '', 20, 'itemid', '0', '0', '0'),
  ('DispensaryHospitalView_Nur_SG2', 'DispensaryHospitalView_Nur_SG2', 3, 30, '药品名称', 'varchar', '', '160', '', '', '', '药品名称', '2', '', '', '', '0', '', '', 30, '药品名称', '0', '160', '2'),
  ('DispensaryHospitalView_Nur_SG2', 'DispensaryHospitalView_Nur_SG2', 4, 40, '规格', 'varchar', '', '90', '', '', '', '规格', '2', '', '', '', '0', '', '', 40, '规格', '0', '90', '2'),
  ('DispensaryHospitalView_Nur_SG2', 'DispensaryHospitalView_Nur_SG2', 5, 50, 'qt', 'numeric', '', '60', '2', '', '', '数量', '2', '', '', '', '1', '', '', 50, '数量', '1', '60', '2'),
  ('DispensaryHospitalView_Nur_SG2', 'DispensaryHospitalView_Nur_SG2', 6, 60, '单位', 'varchar', '', '50', '', '', '', '单位', '2', '', '', '', '0', '', '', 60, '单位', '0', '50', '2'),
  ('DispensaryHospitalView_Nur_SG2', 'DispensaryHospitalView_Nur_SG2', 7, 70, '单价', 'numeric', '', '70', '2', '', '', '单价', '2', '', '', '', '1', '', '', 70, '单价', '1', '70', '2'),
  ('DispensaryHospitalView_Nur_SG2', 'DispensaryHospitalView_Nur_SG2', 8, 80, '金额', 'numeric', '', '80', '2', '', '', '金额', '2', '', '', '', '1', '', '', 80, '金额', '1', '80', '2'),
  ('DispensaryHospitalView_Nur_SG2', 'DispensaryHospitalView_Nur_SG2', 9, 90, 'stocknum', 'numeric', '', '70', '2', '', '', '库存', '1', '', '', '', '1', '', '', 90, '库存', '1', '70', '1'),
  ('DispensaryHospitalView_SG', 'DispensaryHospitalView_SG', 1, 10, 'id', 'varchar', '', '0', '', '', '', 'id', '0', '', '', '', '0', '', '', 10, 'id', '0', '0', '0'),
  ('DispensaryHospitalView_SG', 'DispensaryHospitalView_SG', 2, 20, 'advexeid', 'varchar', '', '0', '', '', '', 'advexeid', '0', '', '', '', '0', '', '', 20, 'advexeid', '0', '0', '0'),
  ('DispensaryHospitalView_SG', 'DispensaryHospitalView_SG', 3, 30, '姓名', 'varchar', '', '80', '', '', '', '姓名', '2', '', '', '', '0', '', '', 30, '姓名', '0', '80', '2'),
  ('DispensaryHospitalView_SG', 'DispensaryHospitalView_SG', 4, 40, '药品名称', 'varchar', '', '160', '', '', '', '药品名称', '2', '', '', '', '0', '', '', 40, '药品名称', '0', '160', '2'),
  ('DispensaryHospitalView_SG', 'DispensaryHospitalView_SG', 5, 50, '规格', 'varchar', '', '90', '', '', '', '规格', '2', '', '', '', '0', '', '', 50, '规格', '0', '90', '2'),
  ('DispensaryHospitalView_SG', 'DispensaryHospitalView_SG', 6, 60, 'qt', 'numeric', '', '60', '2', '', '', '数量', '2', '', '', '', '1', '', '', 60, '数量', '1', '60', '2'),
  ('DispensaryHospitalView_SG', 'DispensaryHospitalView_SG', 7, 70, '单位', 'varchar', '', '50', '', '', '', '单位', '2', '', '', '', '0', '', '', 70, '单位', '0', '50', '2'),
  ('DispensaryHospitalView_SG', 'DispensaryHospitalView_SG', 8, 80, '单价', 'numeric', '', '70', '2', '', '', '单价', '2', '', '', '', '1', '', '', 80, '单价', '1', '70', '2'),
  ('DispensaryHospitalView_SG', 'DispensaryHospitalView_SG', 9, 90, '金额', 'numeric', '', '80', '2', '', '', '金额', '2', '', '', '', '1', '', '', 90, '金额', '1', '80', '2'),
  ('DispensaryHospitalView_SG', 'DispensaryHospitalView_SG', 10, 100, 'stocknum', 'numeric', '', '70', '2', '', '', '库存', '2', '', '', '', '1', '', '', 100, '库存', '1', '70', '2'),
  ('DispensaryHospitalView_Return_SG', 'DispensaryHospitalView_Return_SG', 1, 10, 'id', 'varchar', '', '0', '', '', '', 'id', '0', '', '', '', '0', '', '', 10, 'id', '0', '0', '0'),
  ('DispensaryHospitalView_Return_SG', 'DispensaryHospitalView_Return_SG', 2, 20, 'adviceid', 'varchar', '', '0', '', '', '', 'adviceid', '0', '', '', '', '0', '', '', 20, 'adviceid', '0', '0', '0'),
  ('DispensaryHospitalView_Return_SG', 'DispensaryHospitalView_Return_SG', 3, 30, 'groupno', 'varchar', '', '0', '', '', '', 'groupno', '0', '', '', '', '0', '', '', 30, 'groupno', '0', '0', '0'),
  ('DispensaryHospitalView_Return_SG', 'DispensaryHospitalView_Return_SG', 4, 40, 'dispenseid', 'varchar', '', '0', '', '', '', 'dispenseid', '0', '', '', '', '0', '', '', 40, 'dispenseid', '0', '0', '0'),
  ('DispensaryHospitalView_Return_SG', 'DispensaryHospitalView_Return_SG', 5, 50, 'itemid', 'varchar', '', '0', '', '', '', 'itemid', '0', '', '', '', '0', '', '', 50, 'itemid', '0', '0', '0'),
  ('DispensaryHospitalView_Return_SG', 'DispensaryHospitalView_Return_SG', 6, 60, 'AdvExeid', 'varchar', '', '0', '', '', '', 'AdvExeid', '0', '', '', '', '0', '', '', 60, 'AdvExeid', '0', '0', '0'),
  ('DispensaryHospitalView_Return_SG', 'DispensaryHospitalView_Return_SG', 7, 70, 'stockid', 'varchar', '', '0', '', '', '', 'stockid', '0', '', '', '', '0', '', '', 70, 'stockid', '0', '0', '0'),
  ('DispensaryHospitalView_Return_SG', 'DispensaryHospitalView_Return_SG', 8, 80, 'packingratio', 'varchar', '', '0', '', '', '', 'packingratio', '0', '', '', '', '0', '', '', 80, 'packingratio', '0', '0', '0'),
  ('DispensaryHospitalView_Return_SG', 'DispensaryHospitalView_Return_SG', 9, 90, 'baseunitcode', 'varchar', '', '0', '', '', '', 'baseunitcode', '0', '', '', '', '0', '', '', 90, 'baseunitcode', '0', '0', '0'),
  ('DispensaryHospitalView_Return_SG', 'DispensaryHospitalView_Return_SG', 10, 100, 'uprice', 'varchar', '', '0', '', '', '', 'uprice', '0', '', '', '', '0', '', '', 100, 'uprice', '0', '0', '0'),
  ('DispensaryHospitalView_Return_SG', 'DispensaryHospitalView_Return_SG', 11, 110, 'cprice', 'varchar', '', '0', '', '', '', 'cprice', '0', '', '', '', '0', '', '', 110, 'cprice', '0', '0', '0'),
  ('DispensaryHospitalView_Return_SG', 'DispensaryHospitalView_Return_SG', 12, 120, 'discount', 'varchar', '', '0', '', '', '', 'discount', '0', '', '', '', '0', '', '', 120, 'discount', '0', '0', '0'),
  ('DispensaryHospitalView_Return_SG', 'DispensaryHospitalView_Return_SG', 13, 130, 'commoditiesclassid', 'varchar', '', '0', '', '', '', 'commoditiesclassid', '0', '', '', '', '0', '', '', 130, 'commoditiesclassid', '0', '0', '0'),
  ('DispensaryHospitalView_Return_SG', 'DispensaryHospitalView_Return_SG', 14, 140, 'returnmemo', 'varchar', '', '0', '', '', '', 'returnmemo', '0', '', '', '', '0', '', '', 140, 'returnmemo', '0', '0', '0'),
  ('DispensaryHospitalView_Return_SG', 'DispensaryHospitalView_Return_SG', 15, 150, 'producearea', 'varchar', '', '0', '', '', '', 'producearea', '0', '', '', '', '0', '', '', 150, 'producearea', '0', '0', '0'),
  ('DispensaryHospitalView_Return_SG', 'DispensaryHospitalView_Return_SG', 16, 160, 'name', 'varchar', '', '150', '', '', '', '药品名称', '2', '', '', '', '0', '', '', 160, '药品名称', '0', '150', '2'),
  ('DispensaryHospitalView_Return_SG', 'DispensaryHospitalView_Return_SG', 17, 170, '规格', 'varchar', '', '80', '', '', '', '规格', '2', '', '', '', '0', '', '', 170, '规格', '0', '80', '2'),
  ('DispensaryHospitalView_Return_SG', 'DispensaryHospitalView_Return_SG', 18, 180, 'unit', 'varchar', '', '50', '', '', '', '单位', '2', '', '', '', '0', '', '', 180, '单位', '0', '50', '2'),
  ('DispensaryHospitalView_Return_SG', 'DispensaryHospitalView_Return_SG', 19, 190, 'zqt', 'numeric', '', '60', '2', '', '', '应退数', '2', '', '', '', '1', '', '', 190, '应退数', '1', '60', '2'),
  ('DispensaryHospitalView_Return_SG', 'DispensaryHospitalView_Return_SG', 20, 200, 'stockno', 'varchar', '', '100', '', '', '', '批次', '2', '', '', '', '0', '', '', 200, '批次', '0', '100', '2'),
  ('DispensaryHospitalView_Return_SG', 'DispensaryHospitalView_Return_SG', 21, 210, 'lotno', 'varchar', '', '90', '', '', '', '批号', '2', '', '', '', '0', '', '', 210, '批号', '0', '90', '2'),
  ('DispensaryHospitalView_Return_SG', 'DispensaryHospitalView_Return_SG', 22, 220, 'outstocknum', 'numeric', '', '60', '2', '', '', '发药数', '2', '', '', '', '1', '', '', 220, '发药数', '1', '60', '2'),
  ('DispensaryHospitalView_Return_SG', 'DispensaryHospitalView_Return_SG', 23, 230, 'qt', 'numeric', '', '70', '2', '', '', '退药数', '1', '', '', '', '1', '', '', 230, '退药数', '1', '70', '1'),
  ('DispensaryHospitalView_Return_SG', 'DispensaryHospitalView_Return_SG', 24, 240, 'returnqt', 'numeric', '', '70', '2', '', '', '未分配数', '2', '', '', '', '1', '', '', 240, '未分配数', '1', '70', '2');

-- The window under the inpatient folder (a menu window) and its action rights.
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80403000, 80403000, '住院配药', 80200000, 80200000, 'IHP', 30, 1),
  (80403001, 80403001, '配药', 80403000, 80403000, 'IHP', 31, 2),
  (80403002, 80403002, '退药', 80403000, 80403000, 'IHP', 32, 2),
  (80403003, 80403003, '导出', 80403000, 80403000, 'IHP', 33, 2),
  (80403004, 80403004, '打印', 80403000, 80403000, 'IHP', 34, 2),
  (80403005, 80403005, '设计', 80403000, 80403000, 'IHP', 35, 2);
insert or ignore into t_sys_privilege_menu(id, type) values
  (80403000, 1), (80403001, 2), (80403002, 2), (80403003, 2), (80403004, 2), (80403005, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80403000, 1), (3, 80403000, 1), (1, 80403001, 1), (3, 80403001, 1),
  (1, 80403002, 1), (3, 80403002, 1), (1, 80403003, 1), (3, 80403003, 1),
  (1, 80403004, 1), (3, 80403004, 1), (1, 80403005, 1), (3, 80403005, 1);

-- Drug lines of stay 9001: a charged document waiting (9620001), one dispensed from two
-- batches with a return applied for (9620002).
insert or ignore into T_Ihp_Advice(id, code, patientid, Babyid, inid, sflag, type, docid, deptid, state, opterid)
  values (962001, 'CF962001', 7001, 0, 9001, 2, 1, 1, 3, 1, 1),
         (962002, 'CF962002', 7001, 0, 9001, 2, 1, 1, 3, 1, 1);
insert or ignore into T_Ihp_Advice_Exe(id, advexeid, code, inid, patientid, adviceid, type, itemid,
    feeclassid, qt, returnqt, unit, packingratio, uprice, rtamt, realamt, dwhid, deptid, state,
    sflag, dispenseid, chargetime, opterid) values
  (96200101, 9620001, 'CF962001', 9001, 7001, 962001, 0, 1002, 1, 2, 0, '盒', 20, 22, 44, 44, 1, 3, 1, 2, 0, datetime('now', 'localtime'), 1),
  (96200102, 9620001, 'CF962001', 9001, 7001, 962001, 0, 1004, 1, 1, 0, '瓶', 100, 9.6, 9.6, 9.6, 1, 3, 1, 2, 0, datetime('now', 'localtime'), 1),
  (96200201, 9620002, 'CF962002', 9001, 7001, 962002, 0, 1003, 1, 10, -10, '片', 1, 2.68, 26.8, 26.8, 1, 3, 1, 2, 9620002, datetime('now', 'localtime'), 1);
insert or ignore into t_cli_clin_outstock(id, type, code, dwhId, opter) values (9620002, 0, '9620002', 1, 1);
insert into t_cli_clin_outstock_record(id, type, raId, rdid, dispenseId, dwhId, drugid, qt, uprice, cprice, lotno, stockno, baseunitcode, packingunit, packingratio)
  select 96200211, 0, 96200201, 96200201, 9620002, 1, 1003, 6, 26.8, 1.45, 'C251120', '2026010003', '片', '盒', 1
  where not exists (select 1 from t_cli_clin_outstock_record where raId = 96200201 and stockno = '2026010003');
insert into t_cli_clin_outstock_record(id, type, raId, rdid, dispenseId, dwhId, drugid, qt, uprice, cprice, lotno, stockno, baseunitcode, packingunit, packingratio)
  select 96200212, 0, 96200201, 96200201, 9620002, 1, 1003, 4, 26.8, 1.45, 'C251220', '2026020003', '片', '盒', 1
  where not exists (select 1 from t_cli_clin_outstock_record where raId = 96200201 and stockno = '2026020003');

-- Document numbers of drug returns.
insert or ignore into t_sys_ListCode(appCode, name, prefix, noLength) values
  ('80404000', '住院退药', 'TY', 4);

-- Stay 9001's account with the drug lines above, as p_Ihp_setAccount keeps it.
update T_Ihp_Inhospital set
  feeamt = (select coalesce(sum(realamt), 0) from T_Ihp_Advice_Exe e
            where e.state = 1 and e.inid = T_Ihp_Inhospital.id),
  useamt = inamt - (select coalesce(sum(realamt), 0) from T_Ihp_Advice_Exe e
                    where e.state = 1 and e.inid = T_Ihp_Inhospital.id)
  where id = 9001;
