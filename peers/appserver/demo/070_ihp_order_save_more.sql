-- Saving the doctor's order sheets, continued: the usage memory's remaining columns, the
-- required-field parameters of the entry grids and today's prices for copied sheets.

-- The doctor's remembered usage (the table is the order entry's): line type, route (kept
-- twice, as the lookups read it) and when it was written.
alter table t_ihp_docoptcustom add column stType int;
alter table t_ihp_docoptcustom add column wayid varchar(20);
alter table t_ihp_docoptcustom add column opttime datetime;
create index if not exists ix_ihp_docoptcustom on t_ihp_docoptcustom(opterid, drugid);

-- System parameters (1: required) of the order lines: western frequency 71 and route 72,
-- herbal frequency 75, route 76, doses 77, footnote 79 and decoction 80, item frequency 81
-- and executing department 82.
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno) values
  (2, '71', '西药频次必填', '0', '', 71),
  (2, '72', '西药用法必填', '0', '', 72),
  (2, '75', '中药频次必填', '0', '', 75),
  (2, '76', '中药用法必填', '0', '', 76),
  (2, '77', '中药付数必填', '0', '', 77),
  (2, '79', '中药煎服脚注必填', '0', '', 79),
  (2, '80', '中药煎法必填', '0', '', 80),
  (2, '81', '项目频次必填', '0', '', 81),
  (2, '82', '项目执行科室必填', '0', '', 82);

-- A copied sheet recalculated (flow parameter 88, "MorePriceFlag" set): each line takes
-- today's price of its drug (per package, or per base unit when the line is in base units)
-- or fee item instead of the stored one.
update t_sys_app_detail set content = replace(content,
    'd.uprice 单价, round(d.qt * d.uprice, 2) 金额',
    '</value><param property="MorePriceFlag=@null">d.uprice 单价, round(d.qt * d.uprice, 2) 金额</param><param property="MorePriceFlag!=@null">isnull(case when d.type = 0 then (select case when c.unitcode = d.unit then c.uprice else c.uprice / nullif(c.packingratio, 0) end from T_Bas_Commodities_Dict c where c.id = d.itemid) when d.type = 1 then (select f.uprice from T_Bas_Fee_Dict f where f.id = d.itemid) end, d.uprice) 单价, round(d.qt * isnull(case when d.type = 0 then (select case when c.unitcode = d.unit then c.uprice else c.uprice / nullif(c.packingratio, 0) end from T_Bas_Commodities_Dict c where c.id = d.itemid) when d.type = 1 then (select f.uprice from T_Bas_Fee_Dict f where f.id = d.itemid) end, d.uprice), 2) 金额</param><value>')
  where appCode = 'adviceModify' and code in ('wst', 'cst', 'all', 'newadvice')
    and content not like '%MorePriceFlag%';

-- A stored herbal sheet gives its header back: the herbal lines carry the names of their
-- frequency, route and decoction beside the codes.
update t_sys_app_detail set content = replace(content,
    'd.frequencyid 频次ID, d.frequencyid 频次id,',
    'd.frequencyid 频次ID, d.frequencyid 频次id, (select f.name from T_Bas_Frequency f where f.id = d.frequencyid) 频次, (select u.name from T_Bas_code_detail u where u.classid = 1102 and u.code = d.usage) 用法, (select j.name from T_Bas_code_detail j where j.classid = 1105 and j.code = d.decoction) 煎法,')
  where appCode = 'adviceModify' and code = 'cst' and content not like '%classid = 1105%';
